/*
 * Prints a 32-bit picture with transparent pixels in horizontal bands. For each band Draw calls
 * FillBand32, which copies the pixels and marks the transparent ones with a key colour, and then
 * PrintBand, which turns the key into zero alpha and blends the band onto the canvas. Both derive
 * the key from TransparentColor, so it must not change between the two calls.
 */
#include "printing/TransparentPrintBitmapSmart.h"

#include "foundation/pictures/BitmapSmart.h"
#include "platform/gdi/Dc.h"
#include "printing/PrintPrinter.h"

#include <algorithm>
#include <cmath>
#include <vector>

TTransparentPrintBitmapSmart::TTransparentPrintBitmapSmart(TBitmapSmart *picture, const QRect &source)
    : FPicture(picture), FSource(source.normalized())
{
}

void TTransparentPrintBitmapSmart::FillBand32(QImage &band, const QRect &source, const QRect &bandRect) const
{
    if (!FPicture || FPicture->BitsPerPixel() != 32 || band.isNull() || bandRect.isEmpty() || source.isEmpty())
        return;
    const LBitmap &bits = FPicture->Bitmap;
    // Source pixels per band pixel: a source 100 wide in a band 50 wide steps by 2 and reads
    // columns 0, 2, 4 and so on. Draw passes equal sizes, so both steps are 1 there.
    const double hStep = double(std::abs(source.width())) / bandRect.width();
    const double vStep = double(source.height()) / std::abs(bandRect.height());
    const int lastBandRow = std::min(bandRect.bottom(), band.height() - 1);
    const int lastBandColumn = std::min(bandRect.right(), band.width() - 1);
    // TransparentColor has red in its lowest byte, QRgb has blue there, so the two are swapped:
    // 0x0000FF becomes 0xFFFF0000.
    const QRgb key = 0xFF000000u | QRgb(TransparentColor & 0xFF) << 16 | QRgb((TransparentColor >> 8) & 0xFF) << 8 |
                     QRgb((TransparentColor >> 16) & 0xFF);
    double yPos = source.top();
    for (int row = bandRect.top(); row <= lastBandRow; ++row, yPos += vStep) {
        const int sy = int(std::trunc(yPos));
        // A row outside the picture ends the fill; the band rows from there on keep what they
        // held.
        if (sy < 0 || sy >= bits.Height)
            break;
        const uchar *in = bits.Row(sy);
        QRgb *out = reinterpret_cast<QRgb *>(band.scanLine(row));
        double xPos = source.left();
        for (int col = bandRect.left(); col <= lastBandColumn; ++col, xPos += hStep) {
            const int sx = int(std::trunc(xPos));
            if (sx < 0 || sx >= bits.Width)
                break;
            const uchar *p = in + size_t(sx) * 4;
            // The bytes are blue, green, red, alpha. Alpha is a plain switch here: 2 becomes the
            // key, 3 is already drawn fully opaque.
            if (p[3] < 3) {
                out[col] = key;
                continue;
            }
            const QRgb colour = qRgb(p[2], p[1], p[0]);
            // Only transparent pixels may carry the key colour.
            out[col] = colour == key ? 0xFFFFFFFFu : colour;
        }
    }
}

namespace {

// The band with its key-coloured pixels transparent. A transparent pixel keeps the colour of
// the nearest opaque pixel of its row (rows without one that of the nearest such row): a
// viewer or printer that smooths the stretched band then blends an edge only with the
// picture's own colours, never with the key colour or black.
QImage MaskedBand(const QImage &band, QRgb key)
{
    QImage out(band.size(), QImage::Format_ARGB32);
    const int w = band.width();
    std::vector<int> nextOpaque(size_t(w) + 1);
    std::vector<char> rowHasOpaque(size_t(band.height()), 0);
    for (int y = 0; y < band.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(band.constScanLine(y));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        nextOpaque[size_t(w)] = -1;
        // Going from right to left, each entry gets the first opaque column at or after x, or -1
        // when there is none. The extra entry at w starts the chain.
        for (int x = w - 1; x >= 0; --x)
            nextOpaque[size_t(x)] = (in[x] | 0xFF000000u) != key ? x : nextOpaque[size_t(x) + 1];
        int previous = -1;
        for (int x = 0; x < w; ++x) {
            const QRgb c = in[x] | 0xFF000000u;
            if (c != key) {
                o[x] = c;
                previous = x;
                continue;
            }
            const int next = nextOpaque[size_t(x)];
            // The nearer side wins and a tie goes left. With opaque columns 2 and 7, column 4
            // takes its colour from 2 and column 5 from 7.
            const int from = previous < 0 ? next : next < 0 || x - previous <= next - x ? previous : next;
            // Alpha stays 0, only the colour is borrowed. A row without opaque pixels becomes
            // transparent white until the pass below.
            o[x] = from < 0 ? 0x00FFFFFFu : in[from] & 0x00FFFFFFu;
        }
        rowHasOpaque[size_t(y)] = nextOpaque[0] >= 0;
    }
    // Rows wholly transparent take the colours of the nearest row that has opaque pixels.
    int last = -1;
    for (int y = 0; y < out.height(); ++y) {
        if (rowHasOpaque[size_t(y)]) {
            last = y;
            continue;
        }
        int source = last;
        // Looks down only while that is nearer than the opaque row above, so a tie goes up. With
        // opaque rows 3 and 8, row 5 takes row 3 and row 6 takes row 8.
        for (int n = y + 1; n < out.height() && (source < 0 || n - y < y - source); ++n)
            if (rowHasOpaque[size_t(n)]) {
                source = n;
                break;
            }
        // No row of the band has an opaque pixel, so it stays transparent white.
        if (source < 0)
            continue;
        const QRgb *from = reinterpret_cast<const QRgb *>(out.constScanLine(source));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            o[x] = from[x] & 0x00FFFFFFu;
    }
    return out;
}

} // namespace

void TTransparentPrintBitmapSmart::PrintBand(TDc &dc, const QImage &band, const QRect &destination) const
{
    if (band.isNull() || destination.isEmpty())
        return;
    const QRgb key = 0xFF000000u | QRgb(TransparentColor & 0xFF) << 16 | QRgb((TransparentColor >> 8) & 0xFF) << 8 |
                     QRgb((TransparentColor >> 16) & 0xFF);
    dc.AlphaBlend(destination.left(), destination.top(), destination.width(), destination.height(),
                  MaskedBand(band, key), 0, 0, band.width(), band.height(), 255);
}

void TTransparentPrintBitmapSmart::Draw(TDc &dc, const QRect &destination)
{
    if (!FPicture || FPicture->BitsPerPixel() != 32)
        return;
    // The fitting works on copies, and the bands are planned from its result, so FSource stays as
    // given for another call.
    QRect src = FSource, dst = destination;
    if (!FitSourceToPicture(QSize(FPicture->GetWidth(), FPicture->GetHeight()), src, dst))
        return;
    const TBandPlan plan = PlanBands(src.width(), src.height(), dst.height());
    // One work band, reused: its rows are those of the largest band.
    QImage band;
    for (int k = 0; k < plan.Count; ++k) {
        const int rows = plan.SourceCount(k, src.height());
        const int destRows = plan.DestCount(k);
        if (rows <= 0 || destRows <= 0)
            continue;
        // PrintBand stretches the whole image, so it must have exactly this band's rows; a band of
        // another height needs a new one.
        if (band.width() != src.width() || band.height() != rows)
            band = QImage(src.width(), rows, QImage::Format_RGB32);
        // QImage is null when its memory cannot be had. Drawing stops, and the bands already
        // blended stay on the page.
        if (band.isNull())
            return;
        const QRect from(src.left(), src.top() + plan.SourceTop(k), src.width(), rows);
        FillBand32(band, from, band.rect());
        PrintBand(dc, band, QRect(dst.left(), plan.DestTop(k, dst.top()), dst.width(), destRows));
    }
}

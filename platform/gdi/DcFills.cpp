// Device context: rectangles and regions filled, framed and inverted, pattern blits, gradient
// fills, single pixels and flood fill.
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtEndian>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>

namespace {
// Work of the pixels that are computed one by one, against 1 for a pixel the painter fills:
// a gradient pixel is shaded from three weights, a flood-filled one is read, marked and pushed.
constexpr qint64 kShadeWork = 8;
// Both factors are qint64, so a product such as kFloodWork * w * h is formed in 64 bits; a 16384
// by 16384 area gives 2^32, which an int could not hold.
constexpr qint64 kFloodWork = 16;
} // namespace

// ---------------------------------------------------------------- rectangles and regions

void TDc::FillRect(const QRect &rect, const TBrush &brush)
{
    // The edges are rebuilt from width and height because QRect::right() and bottom() name the
    // last pixel inside: QRect(10, 0, 5, 5) must pass 15 as its right edge, not 14.
    FillRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), brush);
}

void TDc::FillRect(int left, int top, int right, int bottom, const TBrush &brush)
{
    // Rectangle draws with the selected pen and brush, so both are swapped in for the one call and
    // put back afterwards, leaving the caller's selection as it was.
    if (FRecorder) {
        // Recorded as a filled rectangle without outline, the way GDI records it.
        const TPen oldPen = SelectPen(TPen(psNull, 0, 0));
        const TBrush oldBrush = SelectBrush(brush);
        Rectangle(left, top, right, bottom);
        SelectBrush(oldBrush);
        SelectPen(oldPen);
        return;
    }
    const TRop2 mix = SetROP2(r2CopyPen); // rectangle fills copy the brush
    // Under an axis-aligned mapping the result is still a rectangle in device space. Otherwise the
    // four corners are mapped one by one and filled as a closed polygon.
    if (IsAxisAligned()) {
        FillDeviceRect(ToDeviceRect(left, top, right, bottom), brush);
    } else {
        QPainterPath p;
        p.addPolygon(QPolygonF(
            ToDevice(QPolygon({QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)}))));
        p.closeSubpath();
        FillDevicePath(p, brush);
    }
    SetROP2(mix);
}

void TDc::FrameRect(int left, int top, int right, int bottom, const TBrush &brush)
{
    const QRect d = ToDeviceRect(left, top, right, bottom);
    if (d.width() <= 0 || d.height() <= 0)
        return;
    if (FRecorder) {
        // The region is built from the mapped rectangle, so FrameRgn gets device coordinates and
        // must not map them again.
        const TRegion r = TRegion::FromRect(d);
        FrameRgn(r, brush, 1, 1);
        return;
    }
    const TRop2 mix = SetROP2(r2CopyPen);
    QRegion frame(d);
    // The frame is one device pixel thick whatever the mapping: a 5 by 4 rectangle loses a 3 by 2
    // hole. At a width or height of 2 or less the hole is empty and the whole rectangle is filled.
    frame -= QRegion(d.adjusted(1, 1, -1, -1));
    FillDeviceRegion(frame, brush);
    SetROP2(mix);
}

void TDc::InvertRect(int left, int top, int right, int bottom)
{
    const TRegion r = TRegion::FromRect(ToDeviceRect(left, top, right, bottom));
    InvertRgn(r);
}

void TDc::DrawFocusRect(int left, int top, int right, int bottom)
{
    const QRect d = ToDeviceRect(left, top, right, bottom);
    if (d.width() <= 0 || d.height() <= 0 || FRecorder || FTarget != dtRaster)
        return;
    if (!BeginClippedPainter())
        return;
    // XOR with white flips the colour bits, so drawing the same focus rectangle a second time
    // restores the pixels.
    FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    FPainter->setPen(Qt::NoPen);
    // Every second pixel of the frame, starting at the top-left corner; each pixel once.
    const int l = d.left(), t = d.top(), r = d.left() + d.width() - 1, b = d.top() + d.height() - 1;
    std::vector<QPoint> dots;
    // The top and bottom rows take both corners' columns into account. When the frame is one pixel
    // high they are the same row, and adding it twice would XOR the dots away again.
    for (int x = l; x <= r; x += 2) {
        dots.emplace_back(x, t);
        if (b != t)
            dots.emplace_back(x, b);
    }
    // The sides start two below the top and stop before the bottom row, which is already done. A 5
    // by 5 frame at 0,0 gets x = 0, 2, 4 in both rows and y = 2 on both sides, 8 dots in all.
    for (int y = t + 2; y < b; y += 2) {
        dots.emplace_back(l, y);
        if (r != l)
            dots.emplace_back(r, y);
    }
    for (const QPoint &p : dots)
        FPainter->fillRect(QRect(p, QSize(1, 1)), Qt::white);
}

bool TDc::PatBlt(int left, int top, int width, int height, std::uint32_t rop)
{
    const TRegion r = TRegion::FromRect(ToDeviceRect(left, top, left + width, top + height));
    TRop2 mix;
    TBrush brush = FState.Brush;
    // Each supported code is turned into a mix mode plus a brush; only the pattern codes keep the
    // selected brush. An unsupported code returns false before anything is recorded or drawn.
    switch (rop) {
    case ropPatCopy: mix = r2CopyPen; break;
    case ropPatInvert: mix = r2XorPen; break;
    case ropDstInvert: mix = r2Not; brush = TBrush(0xFFFFFF); break;
    case ropBlackness: mix = r2CopyPen; brush = TBrush(0); break;
    case ropWhiteness: mix = r2CopyPen; brush = TBrush(0xFFFFFF); break;
    default: return false;
    }
    if (FRecorder) {
        FillRgn(r, brush);
        return true;
    }
    const TRop2 old = SetROP2(mix);
    FillDeviceRegion(r.ToQRegion(), brush);
    SetROP2(old);
    return true;
}

// The region is taken in device coordinates. Unlike FillRect, this sets no mix mode, so the one
// currently selected stays in force.
void TDc::FillRgn(const TRegion &region, const TBrush &brush)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteRegion(emrFillRgn, region, &brush, 0, 0);
    }
    FillDeviceRegion(region.ToQRegion(), brush);
}

void TDc::PaintRgn(const TRegion &region)
{
    if (FRecorder) {
        // No brush goes into the record, as the fill uses whichever brush is selected.
        FRecorder->BeforeDrawing();
        FRecorder->WriteRegion(emrPaintRgn, region, nullptr, 0, 0);
    }
    FillDeviceRegion(region.ToQRegion(), FState.Brush);
}

void TDc::FrameRgn(const TRegion &region, const TBrush &brush, int width, int height)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteRegion(emrFrameRgn, region, &brush, width, height);
    }
    const QRegion &r = region.ToQRegion();
    // The clamp bounds the number of passes in the loops below. The record written above keeps the
    // caller's own values.
    width = std::clamp(width, 0, 256);
    height = std::clamp(height, 0, 256);
    // Every step of the frame's width intersects the whole region twice.
    if (!FRecorder && !SpendWork(4 * qint64(width + height) * r.rectCount()))
        return;
    QRegion inner = r;
    // Shrinks the region from both sides by intersecting it with shifted copies of itself. For
    // columns 0 to 9 and width 2, the first pass leaves 1 to 8 and the second 2 to 7, so two
    // columns on each side become frame. The passes in between matter: shifting by 2 alone could
    // jump over a gap one pixel wide. A width of 0 leaves the left and right edges unframed.
    for (int k = 1; k <= std::clamp(width, 0, 256); ++k)
        inner &= r.translated(k, 0) & r.translated(-k, 0);
    for (int k = 1; k <= std::clamp(height, 0, 256); ++k)
        inner &= r.translated(0, k) & r.translated(0, -k);
    FillDeviceRegion(r - inner, brush);
}

void TDc::InvertRgn(const TRegion &region)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteRegion(emrInvertRgn, region, nullptr, 0, 0);
        // This branch returns before FillDeviceRegion, so it has to note the bounds itself.
        NoteBounds(QRectF(region.Bounds()));
        return;
    }
    const TRop2 old = SetROP2(r2Not);
    FillDeviceRegion(region.ToQRegion(), TBrush(0xFFFFFF));
    SetROP2(old);
}

void TDc::GradientFillRect(int left, int top, int right, int bottom, TColorRef c1, TColorRef c2, bool vertical)
{
    const QRect d = ToDeviceRect(left, top, right, bottom);
    if (d.isEmpty())
        return;
    if (FRecorder) {
        NoteBounds(QRectF(d));
        return;
    }
    if (!SpendWork(AreaWithin(d)) || !PreparePaint())
        return;
    // The two axis points differ in one logical coordinate, so the colour changes in that
    // direction alone. They are mapped from the caller's corners rather than taken from d, which
    // keeps c1 at the logical left or top even if the mapping mirrors.
    const QPointF a = ToDeviceF(left, top), b = ToDeviceF(vertical ? left : right, vertical ? bottom : top);
    QLinearGradient gradient(a, b);
    gradient.setColorAt(0, ColorRefToQColor(c1));
    gradient.setColorAt(1, ColorRefToQColor(c2));
    FPainter->fillRect(d, gradient);
}

void TDc::GradientFillTriangle(const QPolygon &corners, TColorRef c0, TColorRef c1, TColorRef c2)
{
    if (corners.size() != 3 || WorkExhausted())
        return;
    const QPolygon d = ToDevice(corners);
    if (FRecorder) {
        NoteBounds(QRectF(d.boundingRect()));
        return;
    }
    // The triangle is shaded pixel by pixel, inside the visible box only.
    TRegionBuild build = RegionBuild(true);
    const std::optional<TRegion> area = TRegion::FromPolygon(d, pfAlternate, build);
    // A polygon that yields no region gives an empty box, which the next test rejects.
    const QRect box = area ? area->Bounds() : QRect();
    // SpendWork comes first in the condition so that the work of building the region is charged
    // even when the box turns out empty. The pixel limit bounds the image allocated below; 4096 by
    // 4096 is exactly 1 << 24 and still passes.
    if (!SpendWork(build.Work + kShadeWork * box.width() * box.height()) || box.isEmpty() ||
        qint64(box.width()) * box.height() > (1 << 24) || !PreparePaint())
        return;
    // Barycentric shading of every pixel centre of the bounding box, drawn through the triangle.
    const QPointF p0 = d[0], p1 = d[1], p2 = d[2];
    // This is twice the signed area of the triangle. The corners are whole device pixels, so it is
    // either 0, when they lie on one line, or at least 1 in size; the test below prevents the
    // division by zero. Corners (0,0), (10,0), (0,10) give 100.
    const double den = (p1.y() - p2.y()) * (p0.x() - p2.x()) + (p2.x() - p1.x()) * (p0.y() - p2.y());
    if (std::abs(den) < 1e-9)
        return;
    QImage shade(box.size(), QImage::Format_RGB32);
    const QColor k0 = ColorRefToQColor(c0), k1 = ColorRefToQColor(c1), k2 = ColorRefToQColor(c2);
    const double r0 = k0.red(), g0 = k0.green(), b0 = k0.blue(), r1 = k1.red(), g1 = k1.green(), b1 = k1.blue();
    const double r2 = k2.red(), g2 = k2.green(), b2 = k2.blue();
    // The weights are linear in x: each row starts from its first pixel and steps.
    const double dw0 = (p1.y() - p2.y()) / den, dw1 = (p2.y() - p0.y()) / den;
    for (int y = 0; y < box.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(shade.scanLine(y));
        const double py = box.top() + y + 0.5, px0 = box.left() + 0.5;
        // With those corners the first pixel's centre (0.5, 0.5) gets u = 0.9 and v = 0.05,
        // leaving 0.05 for the third corner; the next pixel to the right has u = 0.8.
        double u = ((p1.y() - p2.y()) * (px0 - p2.x()) + (p2.x() - p1.x()) * (py - p2.y())) / den;
        double v = ((p2.y() - p0.y()) * (px0 - p2.x()) + (p0.x() - p2.x()) * (py - p2.y())) / den;
        for (int x = 0; x < box.width(); ++x, u += dw0, v += dw1) {
            // Box pixels beyond the triangle get weights outside 0 to 1. They are shaded all the
            // same, since the clip region set below keeps them off the target.
            const double w0 = std::clamp(u, 0.0, 1.0), w1 = std::clamp(v, 0.0, 1.0);
            const double w2 = std::clamp(1 - w0 - w1, 0.0, 1.0);
            line[x] = qRgb(int(r0 * w0 + r1 * w1 + r2 * w2), int(g0 * w0 + g1 * w1 + g2 * w2),
                           int(b0 * w0 + b1 * w1 + b2 * w2));
        }
    }
    // Without a clip the box is enough, because the triangle's region already lies within it.
    const QRegion visible = area->ToQRegion() & (EffectiveClip() ? EffectiveClip()->ToQRegion() : QRegion(box));
    FPainter->save();
    FPainter->setClipRegion(visible);
    FPainter->drawImage(box.topLeft(), shade);
    FPainter->restore();
    FClipDirty = true;
}

TColorRef TDc::SetPixel(int x, int y, TColorRef color)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        // The payload is x, y and colour, four bytes each, little-endian, with the coordinates
        // still logical.
        QByteArray p(12, '\0');
        qToLittleEndian<std::int32_t>(x, p.data());
        qToLittleEndian<std::int32_t>(y, p.data() + 4);
        qToLittleEndian<std::uint32_t>(color, p.data() + 8);
        FRecorder->Write(emrSetPixelV, p);
        NoteBounds(QRectF(QPointF(ToDevice(x, y)), QSizeF(1, 1)));
        return color;
    }
    if (!SpendWork(1) || !BeginClippedPainter())
        return 0xFFFFFFFF;
    // Source mode replaces the pixel whatever mix mode is selected.
    FPainter->setCompositionMode(QPainter::CompositionMode_Source);
    FPainter->fillRect(QRect(ToDevice(x, y), QSize(1, 1)), ColorRefToQColor(color));
    // The mask keeps a successful result within 24 bits, so it cannot be mistaken for the failure
    // value 0xFFFFFFFF.
    return color & 0xFFFFFF;
}

TColorRef TDc::GetPixel(int x, int y) const
{
    // While the work image is in use it is the one read, here and in ExtFloodFill.
    const QImage *img = FUsesWorkImage ? &FWorkImage : FImage;
    if (FTarget != dtRaster || !img)
        return 0xFFFFFFFF;
    const QPoint d = ToDevice(x, y);
    if (!img->rect().contains(d))
        return 0xFFFFFFFF;
    return QRgbToColorRef(img->pixel(d));
}

bool TDc::ExtFloodFill(int x, int y, TColorRef color, TFloodFillType type)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(16, '\0');
        qToLittleEndian<std::int32_t>(x, p.data());
        qToLittleEndian<std::int32_t>(y, p.data() + 4);
        qToLittleEndian<std::uint32_t>(color, p.data() + 8);
        qToLittleEndian<std::uint32_t>(std::uint32_t(type), p.data() + 12);
        FRecorder->Write(emrExtFloodFill, p);
        return true;
    }
    const QImage *img = FUsesWorkImage ? &FWorkImage : FImage;
    if (FTarget != dtRaster || !img)
        return false;
    const QPoint start = ToDevice(x, y);
    const std::optional<TRegion> clip = EffectiveClip();
    QRect area = img->rect();
    // The clip's bounding box limits the search; its exact shape is applied to the finished region
    // before painting.
    if (clip)
        area &= clip->Bounds();
    if (!area.contains(start))
        return false;
    // The top byte is dropped on both sides, so alpha plays no part in the comparison.
    const QRgb target = ColorRefToQColor(color).rgb() & 0xFFFFFF;
    auto fillable = [&](int px, int py) {
        const QRgb c = img->pixel(px, py) & 0xFFFFFF;
        // With ffSurface the fill spreads over pixels of the given colour; otherwise it spreads
        // until it meets that colour as a border.
        return type == ffSurface ? c == target : c != target;
    };
    if (!fillable(start.x(), start.y()))
        return false;
    // Scanline fill over a visited mask; memory is bounded by the image size, and so is the work:
    // the mask, and each pixel looked at a few times.
    const int w = area.width(), h = area.height();
    if (!SpendWork(kFloodWork * w * h))
        return false;
    std::vector<std::uint8_t> seen(size_t(w) * size_t(h), 0);
    std::vector<QPoint> stack{start};
    std::vector<QRect> rows;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const int py = p.y();
        int x0 = p.x();
        auto idx = [&](int px) { return size_t(py - area.top()) * size_t(w) + size_t(px - area.left()); };
        // A pixel can be pushed more than once, from the row above and the row below, and is
        // pushed without a colour test. Both checks are therefore made when it is popped.
        if (seen[idx(x0)] || !fillable(x0, py))
            continue;
        // Grows the run to the left, then to the right. Starting at x = 5 with 3 to 8 fillable, it
        // ends as x0 = 3, x1 = 8 and is stored as a row 6 wide.
        while (x0 > area.left() && !seen[idx(x0 - 1)] && fillable(x0 - 1, py))
            --x0;
        int x1 = p.x();
        while (x1 + 1 < area.left() + w && !seen[idx(x1 + 1)] && fillable(x1 + 1, py))
            ++x1;
        for (int px = x0; px <= x1; ++px)
            seen[idx(px)] = 1;
        rows.push_back(QRect(x0, py, x1 - x0 + 1, 1));
        for (int ny : {py - 1, py + 1}) {
            if (ny < area.top() || ny >= area.top() + h)
                continue;
            for (int px = x0; px <= x1; ++px)
                if (!seen[size_t(ny - area.top()) * size_t(w) + size_t(px - area.left())])
                    stack.push_back(QPoint(px, ny));
        }
    }
    // The runs are charged once their number is known. Nothing has been painted yet, so a refusal
    // leaves the image untouched.
    if (!SpendWork(kFloodWork * qint64(rows.size())))
        return false;
    QRegion filled = TRegion::FromSpans(std::move(rows)).ToQRegion();
    if (clip)
        filled &= clip->ToQRegion();
    const TRop2 mix = SetROP2(r2CopyPen);
    // Painting waits until the search is over, because fillable reads the same image and would
    // otherwise see freshly painted pixels.
    FillDeviceRegion(filled, FState.Brush);
    SetROP2(mix);
    return true;
}

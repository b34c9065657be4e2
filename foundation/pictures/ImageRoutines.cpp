/*
 * Paints gradients and scales, fits and copies pictures, some held as QImage and some as
 * TBitmapSmart. GradientFill builds its colour run from clipped polygons. For fitted drawing,
 * FittedRect gives the place, StretchGraphicBilinear the scaled pixels and StretchDrawGraphic the
 * transfer to the canvas. The alpha and zoom copies share StretchRows, which fetches a destination
 * row, lets the caller change some of its pixels and puts it back. The transparent drawer brings
 * its source to 24 bits with a key colour for the see-through pixels and hands it to one keyed
 * transfer. The 24- and 32-bit rows hold blue, green and red in that order.
 */
#include "foundation/pictures/ImageRoutines.h"

#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/Numbers.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

float Frac(float v) { return v - std::trunc(v); }

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Moves q towards its anchor p until it lies within the right, top and bottom edges.
QPoint ClipGradientEdge(QPoint q, const QPoint &p, int right, int top, int bottom)
{
    if (q.x() > right) {
        // The new y is worked out before x is overwritten, because the slope needs the old x.
        // Adding 0.01 to a whole-number difference keeps the divisor from being 0 when both points
        // share a column. With q (120, 50), p (0, 90) and right 100, q moves to (100, 57).
        q.setY(int(Round((right - q.x()) * (p.y() - q.y()) / (p.x() - q.x() + 0.01) + q.y())));
        q.setX(right);
    }
    // This test sees the y already moved by the right-edge step, so a point beyond a corner is cut
    // twice.
    if (q.y() < top) {
        q.setX(int(Round((top - q.y()) * (p.x() - q.x()) / (p.y() - q.y() + 0.01) + q.x())));
        q.setY(top);
    } else if (q.y() > bottom) {
        q.setX(int(Round((bottom - q.y()) * (p.x() - q.x()) / (p.y() - q.y() + 0.01) + q.x())));
        q.setY(bottom);
    }
    return q;
}

// The outline has the colour of the filling, so neighbouring bands overlap along their shared edge
// and leave no gaps. The previous brush and pen are put back for the caller.
void PaintBand(TDc &dc, const QPolygon &band, TColorRef colour)
{
    const TBrush oldBrush = dc.SelectBrush(TBrush(colour));
    const TPen oldPen = dc.SelectPen(TPen(psSolid, 1, colour));
    dc.Polygon(band);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

QImage To24(const QImage &image) { return image.convertToFormat(QImage::Format_BGR888); }

// Walks destination rows top..bottom, each sampling the source row under a position that
// starts at sourceY and moves on by step for every destination row, those above the bitmap
// included; rows outside either bitmap are left alone. copyRow(out, in, y) fills destination
// row y from source row in.
template <typename TCopyRow>
void StretchRows(TBitmapSmart &destination, const TBitmapSmart &source, int top, int bottom, float sourceY, float step,
                 TCopyRow copyRow)
{
    for (int y = top; y <= bottom; ++y, sourceY += step) {
        if (y < 0)
            continue;
        // Rows only move down, so nothing can follow once the bitmap's end is passed; rows above
        // it are skipped one by one to keep sourceY in step.
        if (y >= destination.GetHeight())
            break;
        // Cutting towards zero takes a position between -1 and 0 to row 0, so rows are skipped as
        // lying above the source only from -1 on.
        const int sourceRow = int(std::trunc(sourceY));
        if (sourceRow < 0)
            continue;
        if (sourceRow >= source.GetHeight())
            break;
        // The destination row is read first so that pixels copyRow does not touch keep their value
        // when the whole row is written back.
        std::vector<uchar> out = destination.GetRow(y);
        const std::vector<uchar> in = source.GetRow(sourceRow);
        copyRow(out, in, y);
        destination.PutRow(out, y);
    }
}

} // namespace

QPoint GradientBandEnd(const QPoint &q, const QPoint &anchor, int right, int top, int bottom)
{
    return ClipGradientEdge(q, anchor, right, top, bottom);
}

// The bands are strips that start on the left edge and then on the top or bottom edge, and run
// across the rectangle at the given angle. Their colours go from color1 to color2 in equal steps.
// An empty rectangle or an angle outside 0 to 360 draws nothing.
void GradientFill(TDc &dc, const QRect &rect, TColorRef color1, TColorRef color2, int angle, int bands)
{
    int left = rect.x(), top = rect.y();
    const int right = RectRight(rect), bottom = RectBottom(rect);
    // Parts left of or above 0 are cut off before the geometry is worked out, so the colour run
    // starts at the cut edge.
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (right <= left || bottom <= top || angle < 0 || angle > 360)
        return;
    // Only the low eight bits count: 300 gives 44 bands, and 256 gives 0, which ends in the plain
    // fill below.
    bands &= 255;
    color1 &= 0xFFFFFF;
    color2 &= 0xFFFFFF;
    // Besides being a single colour, this case would make bands - 1, the divisor in colourOf, 0 or
    // negative.
    if (bands < 2) {
        dc.FillRect(left, top, right, bottom, TBrush(color1));
        return;
    }
    // Half a turn gives the same lines with the colours in reverse, so 270 degrees is drawn as 90
    // with the two exchanged, and only 0 to 180 need handling below.
    if (angle > 180) {
        std::swap(color1, color2);
        angle -= 180;
    }
    const float radians = float(angle) * std::numbers::pi_v<float> / 180.0f;
    const float s = std::sin(radians), c = std::cos(radians);
    const int width = right - left, height = bottom - top;
    // The diagonal is the longest line the rectangle can hold, so a band side of this length
    // reaches the far edges and can then be clipped.
    const float d = std::sqrt(float(width) * width + float(height) * height);
    const int start[3] = {ColorRefRed(color1), ColorRefGreen(color1), ColorRefBlue(color1)};
    const int diff[3] = {ColorRefRed(color2) - start[0], ColorRefGreen(color2) - start[1], ColorRefBlue(color2) - start[2]};
    float t;
    if (c > 0.1f)
        t = 0.0009f;
    else if (c > 0)
        t = -0.03f;
    else if (c >= -0.1f)
        t = 0.03f;
    else
        t = -0.0009f;
    // The squared cosine shares the bands between the two passes. With 64 bands at 45 degrees,
    // (0.7071 - 0.0009) squared x 64 is 31.9, so k is 32 and half go down the left edge. At 0
    // degrees nearly the whole number goes there, at 90 almost none.
    const int k = int(Round(bands * double(c - t) * double(c - t)));
    const bool firstQuadrant = angle <= 90;
    const int u = firstQuadrant ? 1 : -1;
    const int y0 = firstQuadrant ? top : bottom, y1 = firstQuadrant ? bottom : top;
    // The sign u makes ox zero or positive in both quadrants, so far ends never lie left of their
    // anchor; that is why the clipping has no left edge.
    const float ox = u * d * c, oy = -u * d * s;
    // The index runs up to bands while the divisor is bands - 1, so the last colour can overshoot.
    // With 11 bands from 5 to 255, index 11 gives 5 + 275 = 280, which is held at 255.
    auto colourOf = [&](int index) {
        return MakeColorRef(Clamp255(start[0] + MulDiv(index, diff[0], bands - 1)),
                            Clamp255(start[1] + MulDiv(index, diff[1], bands - 1)),
                            Clamp255(start[2] + MulDiv(index, diff[2], bands - 1)));
    };
    auto pass = [&](bool down, int firstIndex, int lastIndex, float step) {
        // The fraction of the step is saved up in f and paid out as one extra pixel when it passes
        // 1, so the bands fill the edge without drifting. A step of 2.5 gives widths 2, 2, 3, 2,
        // 3.
        float f = Frac(step);
        int remembered = 0;
        QPoint p0, p1, p2, p3, previousP1, previousP2;
        for (int index = firstIndex; index <= lastIndex; ++index) {
            const bool first = index == firstIndex;
            const int extra = f > 1 ? 1 : 0;
            if (down) {
                // Each later band starts where the one before ended and takes over its far end as
                // p3, so rounding cannot open a seam between them.
                p0 = first ? QPoint(left, y0) : QPoint(left, previousP1.y());
                p1 = QPoint(left, std::clamp(p0.y() + u * int(std::trunc(step)) + u * extra, top, bottom));
            } else {
                p0 = first ? QPoint(left, y1) : QPoint(previousP1.x(), y1);
                p1 = QPoint(std::min(p0.x() + int(std::trunc(step)) + extra, right), y1);
            }
            p3 = first ? ClipGradientEdge(QPoint(int(Round(p0.x() + ox)), int(Round(p0.y() + oy))), p0, right, top, bottom)
                       : previousP2;
            p2 = ClipGradientEdge(QPoint(int(Round(p1.x() + ox)), int(Round(p1.y() + oy))), p1, right, top, bottom);
            // Here the band straddles a corner: one far end is on the right edge, the other has
            // not reached it. Raising or lowering p2 to the height of p3 makes the band cover the
            // corner, which a straight line between the two would cut off.
            if (p2.x() == right && p3.x() < right) {
                remembered = p3.y();
                p2.setY(remembered);
            } else if (remembered != 0) {
                p3.setY(remembered);
                remembered = 0;
            }
            if (f > 1)
                f -= 1;
            f += Frac(step);
            PaintBand(dc, QPolygon({p0, p1, p2, p3}), colourOf(index));
            previousP1 = p1;
            previousP2 = p2;
        }
    };
    // The tests also keep the step divisors k and bands - k from being 0. Both passes draw index
    // k, so the colour carries on around the corner where they meet.
    if (k > 0)
        pass(true, 0, k, float(height) / k);
    if (k < bands)
        pass(false, k, bands, float(width) / (bands - k));
}

QImage StretchGraphicBilinear(const QImage &graphic, int width, int height)
{
    if (width < graphic.width() || height < graphic.height()) {
        // Reductions (thumbnails, fitted previews) average the area under each pixel, as the
        // imaging layer's resampler does; two taps would alias fine detail.
        LBitmap picture;
        // When the imaging layer cannot take or resize the picture, control falls through and the
        // two-tap code below does the reduction after all.
        if (LFromImage(picture, To24(graphic)) == LSuccess && LSizeBitmap(picture, width, height, LSizeResample) == LSuccess)
            return picture.WrapImage().copy();   // the bitmap ends here
    }
    const QImage s = To24(graphic);
    QImage t(width, height, QImage::Format_BGR888);
    const int sw = s.width(), sh = s.height();
    // The step is the plain size ratio, so the end pixels repeat instead of being spread out. Two
    // pixels of 10 and 20 widened to four are read at 0, 0.5, 1 and 1.5 and give 10, 15, 20, 20.
    const double stepY = double(sh) / height, stepX = double(sw) / width;
    double sy = 0;
    for (int y = 0; y < height; ++y, sy += stepY) {
        const bool lastRow = y == height - 1;
        // Both taps are held to the last row, because positions near the end, and the tap after
        // them, can reach past the source.
        const int y0 = std::min(int(sy), sh - 1);
        const int y1 = lastRow ? y0 : std::min(y0 + 1, sh - 1);
        const double fy = lastRow ? 0 : sy - y0;
        const uchar *r0 = s.constScanLine(y0), *r1 = s.constScanLine(y1);
        uchar *out = t.scanLine(y);
        double sx = 0;
        for (int x = 0; x < width; ++x, sx += stepX) {
            const int x0 = std::min(int(sx), sw - 1);
            const int x1 = x == width - 1 ? x0 : std::min(x0 + 1, sw - 1);
            const double fx = sx - x0;
            for (int ch = 0; ch < 3; ++ch) {
                const double top = (1 - fx) * r0[3 * x0 + ch] + fx * r0[3 * x1 + ch];
                const double bottom = (1 - fx) * r1[3 * x0 + ch] + fx * r1[3 * x1 + ch];
                out[3 * x + ch] = uchar(std::clamp(int(std::trunc((1 - fy) * top + fy * bottom)), 0, 255));
            }
        }
    }
    return t;
}

void StretchDrawGraphic(TDc &canvas, const QRect &rect, const QImage &graphic)
{
    if (graphic.width() == 0 || graphic.height() == 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    const QImage t = StretchGraphicBilinear(graphic, rect.width(), rect.height());
    // The picture already has its final size here, so this transfer copies pixel for pixel and the
    // canvas's own stretching has no part in the quality.
    canvas.StretchDIBits(rect.x(), rect.y(), t.width(), t.height(), 0, 0, t.width(), t.height(), t, ropSrcCopy);
}

// A picture that fits is centred at its own size and never enlarged. A larger one fills the
// tighter side: 800 x 600 in 200 x 200 has the flatter shape, so the width becomes 200, the height
// 600 / 4 = 150, and the top 25. Any side of 0 or less gives an empty rectangle.
QRect FittedRect(int tw, int th, int sw, int sh)
{
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return {};
    if (sw <= tw && sh <= th)
        return QRect((tw - sw) / 2, (th - sh) / 2, sw, sh);
    if (double(sh) / sw > double(th) / tw) {
        const int fitted = int(Round(sw / (double(sh) / th)));
        return QRect(int(Round((tw - fitted) / 2.0)), 0, fitted, th);
    }
    const int fitted = int(Round(sh / (double(sw) / tw)));
    return QRect(0, int(Round((th - fitted) / 2.0)), tw, fitted);
}

void DrawBitmapFitted(QImage &target, const QImage &source, bool resizeTarget, QRect &rect)
{
    const int tw = target.width(), th = target.height(), sw = source.width(), sh = source.height();
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) {
        rect = QRect();
        return;
    }
    rect = FittedRect(tw, th, sw, sh);
    if (resizeTarget) {
        // The new target is exactly as large as the fitted picture, so the centring offset must
        // go. The caller receives the rectangle in the coordinates of the new image. Without
        // resizing, the area around the picture keeps its old contents.
        rect.moveTo(0, 0);
        target = QImage(rect.width(), rect.height(), target.format() == QImage::Format_Invalid ? QImage::Format_RGB32 : target.format());
    }
    TDc dc(&target);
    StretchDrawGraphic(dc, rect, source);
}

// The fallback is used only when there is no such file. For another extension, a failed decode or
// an exception, bitmap keeps what it held, so the caller gets no sign of failure.
void LoadPreviewPicture(QImage &bitmap, const QImage *fallback, const QString &path)
{
    try {
        if (!QFileInfo(path).isFile()) {
            if (fallback)
                bitmap = *fallback;
            return;
        }
        const QString ext = QFileInfo(path).suffix().toLower();
        LBitmap decoded;
        if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
            // The pixels are copied because decoded ends with this function while bitmap lives on.
            if (LLoadBitmap(path, decoded, 24) == LSuccess)
                bitmap = decoded.WrapImage().copy();
        } else if (ext == QLatin1String("bmp")) {
            if (LLoadBitmap(path, decoded, 0) == LSuccess)
                bitmap = LToImage(decoded);
        }
    } catch (...) {
    }
}

// Mixes two colours half and half, rounding down: 200 and 101 give 150. The pixel has blue in its
// lowest byte, and the result is written blue first to suit a 24-bit row.
void AverageColorBGR(TColorRef colour, uchar out[3], uint32_t pixel)
{
    out[0] = uchar((ColorRefBlue(colour) + int(pixel & 255)) >> 1);
    out[1] = uchar((ColorRefGreen(colour) + int((pixel >> 8) & 255)) >> 1);
    out[2] = uchar((ColorRefRed(colour) + int((pixel >> 16) & 255)) >> 1);
}

// A null bitmap on return means that no mask is needed: there is no region, or it has at most one
// rectangle. DrawAlphaBitmapInRegion then lets every pixel through. Otherwise marker is the value
// of pixels outside the region.
void BuildRegionMask(QImage &bitmap, int width, int height, uchar &marker, const TRegion *clipRegion)
{
    bitmap = QImage();
    marker = 0;
    if (!clipRegion || clipRegion->Rects().size() <= 1 || width <= 0 || height <= 0)
        return;
    bitmap = QImage(width, height, QImage::Format_Grayscale8);
    bitmap.fill(0);
    // Read before the region is painted, so it is the outside value even when the region covers
    // the first pixel.
    marker = bitmap.constScanLine(0)[0];
    // The fill covers (0, 0, width - 1, height - 1) with its right and bottom edge left out.
    const QRect area(0, 0, width - 1, height - 1);
    const uchar inside = marker == 0 ? 255 : 0;
    for (const QRect &r : clipRegion->Rects()) {
        // Cutting to the area keeps the fill below within the row memory when a region reaches
        // beyond the bitmap.
        const QRect part = r.intersected(area);
        for (int y = part.top(); y <= part.bottom() && !part.isEmpty(); ++y)
            std::memset(bitmap.scanLine(y) + part.left(), inside, size_t(part.width()));
    }
}

// Alpha acts as a switch, not as a blend: a pixel is copied whole or not at all. The destination
// must be 24-bit and the source 32-bit, as the offsets of 3 and 4 bytes assume; other depths draw
// nothing. The right and bottom edges of the destination rectangle are included.
void DrawAlphaBitmapInRegion(TBitmapSmart &destination, const TBitmapSmart &source, const QRect &destinationRect,
                             const QRect &sourceRect, const TRegion *clipRegion)
{
    const int dl = destinationRect.x(), dt = destinationRect.y(), dr = RectRight(destinationRect), db = RectBottom(destinationRect);
    if (!destination.HasBitmap || !source.HasBitmap || dr - dl <= 0 || db - dt <= 0)
        return;
    if (destination.BitsPerPixel() != 24 || source.BitsPerPixel() != 32)
        return;
    const float stepX = std::abs(float(sourceRect.width())) / float(dr - dl);
    const float stepY = float(sourceRect.height()) / std::abs(float(db - dt));
    QImage mask;
    uchar marker = 0;
    BuildRegionMask(mask, destination.GetWidth(), destination.GetHeight(), marker, clipRegion);
    StretchRows(destination, source, dt, db, float(sourceRect.y()), stepY,
                [&](std::vector<uchar> &out, const std::vector<uchar> &in, int y) {
                    float sx = float(sourceRect.x());
                    // The source position advances in the loop header so that columns skipped on
                    // the left still count, and the visible part stays aligned with the source.
                    for (int x = dl; x <= dr; ++x, sx += stepX) {
                        if (x < 0)
                            continue;
                        if (x >= destination.GetWidth())
                            break;
                        const int column = int(std::trunc(sx));
                        if (column >= source.GetWidth())
                            break;
                        if (column < 0)
                            continue;
                        const uchar *p = in.data() + 4 * column;
                        // Alpha values 0 to 2 count as see-through, the same limit ConvertTo24
                        // uses. The mask has the size of the destination and is therefore read at
                        // destination coordinates.
                        if (p[3] > 2 && (mask.isNull() || mask.constScanLine(y)[x] != marker)) {
                            out[size_t(3 * x)] = p[0];
                            out[size_t(3 * x + 1)] = p[1];
                            out[size_t(3 * x + 2)] = p[2];
                        }
                    }
                });
}

// A TBitmapSmart cannot be copied, so Source refers to the caller's picture, which must outlive
// this object.
TTransparentStretchBitmapSmart::TTransparentStretchBitmapSmart(TDc &destination, const QRect &sourceRect,
                                                               TBitmapSmart &source)
    : SourceRect(sourceRect), Source(source), KeyColor(TransparentKeyColor), Destination(destination)
{
}

TTransparentStretchBitmapSmart::~TTransparentStretchBitmapSmart() { FreeMask(); }

// A 24-bit source is drawn directly. Other depths go through a temporary 24-bit picture, which
// leaves the source unchanged, and nothing is drawn if that picture cannot be made.
void TTransparentStretchBitmapSmart::Draw(const QRect &destinationRect)
{
    if (!Source.HasBitmap)
        return;
    if (Source.BitsPerPixel() == 24) {
        DrawMasked(Source, destinationRect);
        return;
    }
    TBitmapSmart picture;
    if (Source.BitsPerPixel() == 32) {
        if (!picture.Allocate(Source.GetWidth(), Source.GetHeight(), 24))
            return;
        // ConvertTo24 includes both ends of its rectangles, so the last column and row are passed
        // instead of the size: a width of 10 gives 9 and covers columns 0 to 9.
        const QRect whole = WinRect(0, 0, Source.GetWidth() - 1, Source.GetHeight() - 1);
        ConvertTo24(picture, whole, whole);
    } else {
        // Other depths hold no alpha: their colours as they stand, the key colour transparent.
        picture.HasBitmap = LColorResBitmap(Source.Bitmap, picture.Bitmap, 24) == LSuccess;
        // The flag was set by hand above because the imaging call fills the bitmap directly;
        // without it the temporary picture would look empty and its destructor would not free the
        // pixels.
        if (!picture.HasBitmap)
            return;
    }
    DrawMasked(picture, destinationRect);
}

// Copies without scaling, over the smaller extent of the two rectangles. The result has no alpha,
// so transparency is carried by the key colour alone.
void TTransparentStretchBitmapSmart::ConvertTo24(TBitmapSmart &target, const QRect &targetRect, const QRect &sourceRect)
{
    // Rows are read as 32-bit and written as 24-bit pixels.
    if (Source.BitsPerPixel() != 32 || target.BitsPerPixel() != 24)
        return;
    const uchar key[3] = {uchar(ColorRefBlue(KeyColor)), uchar(ColorRefGreen(KeyColor)), uchar(ColorRefRed(KeyColor))};
    const int rows = std::min(RectBottom(sourceRect) - sourceRect.y(), RectBottom(targetRect) - targetRect.y());
    const int columns = std::min(RectRight(sourceRect) - sourceRect.x(), RectRight(targetRect) - targetRect.x());
    for (int i = 0; i <= rows; ++i) {
        const int sy = sourceRect.y() + i, ty = targetRect.y() + i;
        // Source and target move together, so a row outside either one is skipped without shifting
        // the rows after it.
        if (sy < 0 || ty < 0 || sy >= Source.GetHeight() || ty >= target.GetHeight())
            continue;
        std::vector<uchar> in = Source.GetRow(sy);
        std::vector<uchar> out = target.GetRow(ty);
        for (int j = 0; j <= columns; ++j) {
            const int sx = sourceRect.x() + j, tx = targetRect.x() + j;
            if (sx < 0 || tx < 0 || sx >= Source.GetWidth() || tx >= target.GetWidth())
                continue;
            const uchar *p = in.data() + 4 * sx;
            uchar *q = out.data() + 3 * tx;
            // A see-through pixel becomes the key colour, which the keyed transfer later leaves
            // out.
            if (p[3] <= 2) {
                std::memcpy(q, key, 3);
            } else if (p[0] == key[0] && p[1] == key[1] && p[2] == key[2]) {
                // A visible pixel that happens to have the key colour would vanish in the
                // transfer, so it is changed to white.
                q[0] = q[1] = q[2] = 255;
            } else {
                std::memcpy(q, p, 3);
            }
        }
        target.PutRow(out, ty);
    }
}

void TTransparentStretchBitmapSmart::MakeMask(TBitmapSmart &picture)
{
    // White where the picture shows the key colour, black elsewhere, as a blit of a colour
    // picture onto a monochrome bitmap with the key as background colour gives.
    Mask = QImage(picture.GetWidth(), picture.GetHeight(), QImage::Format_RGB32);
    const uchar b = uchar(ColorRefBlue(KeyColor)), g = uchar(ColorRefGreen(KeyColor)), r = uchar(ColorRefRed(KeyColor));
    for (int y = 0; y < picture.GetHeight(); ++y) {
        const uchar *in = picture.Bitmap.Row(y);
        auto *out = reinterpret_cast<QRgb *>(Mask.scanLine(y));
        for (int x = 0; x < picture.GetWidth(); ++x, in += 3)
            out[x] = (in[0] == b && in[1] == g && in[2] == r) ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

void TTransparentStretchBitmapSmart::DrawMasked(TBitmapSmart &picture, const QRect &destinationRect)
{
    // One keyed transfer leaves the same pixels as inverting the picture onto the destination,
    // ANDing the mask and inverting the picture again, with a third of the passes over the
    // pixels, and also on targets that have no raster operations (printers, metafiles).
    QImage bits = picture.Bitmap.WrapImage();
    // Some bitmaps cannot be wrapped as an image in place; their pixels are converted into a
    // separate one instead.
    if (bits.isNull())
        bits = LToImage(picture.Bitmap);
    // A temporary picture has the same size as Source, so SourceRect fits either without
    // conversion.
    Destination.TransparentBlt(destinationRect.x(), destinationRect.y(), destinationRect.width(),
                               destinationRect.height(), bits, SourceRect.x(), SourceRect.y(), SourceRect.width(),
                               SourceRect.height(), KeyColor);
}

void TTransparentStretchBitmapSmart::StretchMask(const QRect &destinationRect)
{
    // The mask covers exactly what the two picture paints around it cover: larger extents would
    // scale it differently from the picture and leave a band of the picture unmasked.
    const TColorRef text = Destination.SetTextColor(0);
    const TColorRef back = Destination.SetBkColor(0xFFFFFF);
    Destination.StretchDIBits(destinationRect.x(), destinationRect.y(), destinationRect.width(),
                              destinationRect.height(), SourceRect.x(), SourceRect.y(), SourceRect.width(),
                              SourceRect.height(), Mask, ropSrcAnd);
    Destination.SetTextColor(text);
    Destination.SetBkColor(back);
}

void TTransparentStretchBitmapSmart::FreeMask() { Mask = QImage(); }

void DrawTransparentStretch(TDc &destination, TBitmapSmart &source, const QRect &destinationRect, const QRect &sourceRect)
{
    TTransparentStretchBitmapSmart drawer(destination, sourceRect, source);
    drawer.Draw(destinationRect);
}

// Copies a zoomed part of the source, taking the nearest pixel without blending. The size of the
// source part follows from zoom and the destination rectangle: at zoom 2 the step is 0.5, so each
// source pixel covers two columns and two rows.
void StretchCopyRows(TBitmapSmart &destination, const TBitmapSmart &source, const QRect &destinationRect, float zoom,
                     const QPoint &sourceOrigin)
{
    // Rows are copied as 24-bit pixels on both sides.
    if (!destination.HasBitmap || !source.HasBitmap || zoom <= 0 || destination.BitsPerPixel() != 24
        || source.BitsPerPixel() != 24)
        return;
    int left = destinationRect.x(), top = destinationRect.y();
    int right = RectRight(destinationRect), bottom = RectBottom(destinationRect);
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    if (right < 0 || bottom < 0 || left >= dw || top >= dh)
        return;
    int skipColumns = 0, skipRows = 0;
    if (left < 0) {
        // The part cut off on the left is turned into source pixels, so the picture stays in place
        // when it is partly outside: left -30 at zoom 2 skips 15 source columns.
        skipColumns = int(Round(-left / zoom));
        left = 0;
    }
    // The right and bottom limits are inclusive from here on, as StretchRows and the column loop
    // run up to and including them.
    right = std::min(right, dw - 1);
    if (top < 0) {
        skipRows = int(Round(-top / zoom));
        top = 0;
    }
    bottom = std::min(bottom, dh - 1);
    const float step = 1.0f / zoom;
    StretchRows(destination, source, top, bottom, float(sourceOrigin.y() + skipRows), step,
                [&](std::vector<uchar> &out, const std::vector<uchar> &in, int) {
                    float sx = float(sourceOrigin.x() + skipColumns);
                    for (int x = left; x <= right; ++x) {
                        const int column = int(std::trunc(sx));
                        if (column >= source.GetWidth())
                            break;
                        // A column left of the source draws nothing but still advances the
                        // position below.
                        if (column >= 0) {
                            const uchar *p = in.data() + 3 * column;
                            // The bytes are blue first, so the colour left out is red 255, green
                            // 247, blue 247. The destination shows through wherever the source has
                            // exactly this value.
                            if (!(p[0] == 247 && p[1] == 247 && p[2] == 255))
                                std::memcpy(out.data() + 3 * x, p, 3);
                        }
                        sx += step;
                    }
                });
}

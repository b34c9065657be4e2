// Device context: how drawing reaches the painter. The current pen and brush as Qt pens and
// brushes, the raster operations, and the device primitives every drawing call ends in
// (strokes, fills of paths, regions and rectangles, straight writes into raster targets).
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

QPainter::CompositionMode CompositionFor(TRop2 mix)
{
    switch (mix) {
    case r2NotMergePen: return QPainter::RasterOp_NotSourceAndNotDestination;
    case r2MaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case r2NotCopyPen: return QPainter::RasterOp_NotSource;
    case r2MaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case r2Not: return QPainter::RasterOp_NotDestination;
    case r2XorPen: return QPainter::RasterOp_SourceXorDestination;
    case r2NotMaskPen: return QPainter::RasterOp_NotSourceOrNotDestination;
    case r2MaskPen: return QPainter::RasterOp_SourceAndDestination;
    case r2NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case r2MergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case r2MergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case r2MergePen: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Dash patterns of cosmetic styled pens, in pixels.
QList<qreal> DashesFor(TPenStyle style)
{
    switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    case psAlternate: return {1, 1};
    default: return {};
    }
}

// The 8 x 8 hatch patterns in device pixels, one byte a row, the top bit the leftmost pixel.
// The forward diagonal runs down from the top left, the backward one up from the bottom left.
const std::uint8_t *HatchRows(THatchStyle hatch)
{
    static const std::uint8_t rows[6][8] = {
        {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // horizontal
        {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
        {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // cross
        {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
    };
    return rows[std::clamp(int(hatch), 0, 5)];
}

// The hatch lines in the colour, the rest transparent (the background is drawn beforehand).
QImage HatchTile(THatchStyle hatch, const QColor &color)
{
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    const std::uint8_t *rows = HatchRows(hatch);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y] & (0x80 >> x))
                tile.setPixel(x, y, color.rgba());
    return tile;
}

// One-pixel lines as the raster engine should draw them: from the first point up to, but not
// including, the last. QPainter covers [min, max) along the major axis whatever the direction,
// so a segment that runs backwards is drawn reversed and moved one pixel forward.
QVector<QLineF> CosmeticSegments(const QPolygon &points, bool closed)
{
    QVector<QLineF> lines;
    const int n = int(points.size());
    const int count = closed ? n : n - 1;
    lines.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        const QPoint a = points[i], b = points[(i + 1) % n];
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        if (dx == 0 && dy == 0)
            continue;
        const int major = std::max(std::abs(dx), std::abs(dy));
        const bool forward = std::abs(dx) >= std::abs(dy) ? dx > 0 : dy > 0;
        if (forward) {
            lines.append(QLineF(a, b));
            continue;
        }
        // Up to the first point, which is left out, then the first point itself as a pixel of
        // its own: drawn from a moved end, the first pixel came out beside it on some rows
        // (and on others not, as the painter clipped the line at an edge).
        const QPointF step(-qreal(dx) / major, -qreal(dy) / major);
        if (major > 1)
            lines.append(QLineF(QPointF(b) + step, QPointF(a)));
        lines.append(std::abs(dx) >= std::abs(dy) ? QLineF(a, a + QPoint(1, 0)) : QLineF(a, a + QPoint(0, 1)));
    }
    return lines;
}

qint64 StrokeWork(const QPolygon &points, bool closed, const QRect &box, qreal penWidth)
{
    // Each segment costs its length, but no more than it can cover of the box.
    const qint64 reach = qint64(box.width()) + box.height();
    const int n = int(points.size());
    qint64 work = n;
    for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const QPoint a = points[i], b = points[(i + 1) % n];
        work += std::min(reach, qint64(std::max(std::abs(qint64(b.x()) - a.x()), std::abs(qint64(b.y()) - a.y()))));
    }
    return work * qint64(std::ceil(std::min<qreal>(penWidth, 32000)));
}

qint64 PathStrokeWork(const QPainterPath &path, const QRect &box, qreal penWidth)
{
    const QRect r = path.boundingRect().toAlignedRect() & box;
    const qint64 reach = r.isEmpty() ? 0 : qint64(r.width()) + r.height();
    return path.elementCount() + 2 * reach * qint64(std::ceil(std::min<qreal>(penWidth, 32000)));
}

} // namespace

bool TDc::BeginClippedPainter()
{
    BeginPainter();
    if (!FPainter)
        return false;
    ApplyClip();
    return true;
}

bool TDc::PreparePaint()
{
    if (FRecorder)
        return true;
    if (FState.Rop2 == r2Nop)
        return false;
    if (!BeginClippedPainter())
        return false;
    ApplyMix(FState.Rop2);
    return true;
}

void TDc::ApplyMix(TRop2 mix)
{
    if (!FPainter)
        return;
    FPainter->setCompositionMode(FTarget == dtRaster ? CompositionFor(mix) : QPainter::CompositionMode_SourceOver);
}

static QColor MixColor(TRop2 mix, TColorRef color)
{
    if (mix == r2Black)
        return Qt::black;
    if (mix == r2White)
        return Qt::white;
    return ColorRefToQColor(color);
}

void TDc::UsePenForStroke()
{
    const TPen &p = FState.Pen;
    if (p.IsNull()) {
        FPainter->setPen(Qt::NoPen);
        return;
    }
    QPen pen(MixColor(FState.Rop2, p.Color));
    if (PenIsOnePixel()) {
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        const QList<qreal> dashes = p.Style == psUserStyle ? p.UserDashes : DashesFor(p.Style);
        if (!dashes.isEmpty())
            pen.setDashPattern(dashes);
    } else {
        const qreal w = std::min<qreal>(DevicePenWidth(), 32000); // the widest pen QPen takes
        pen.setWidthF(w);
        pen.setCapStyle(p.EndCap == pcFlat ? Qt::FlatCap : p.EndCap == pcSquare ? Qt::SquareCap : Qt::RoundCap);
        pen.setJoinStyle(p.Join == pjBevel ? Qt::BevelJoin : p.Join == pjMiter ? Qt::MiterJoin : Qt::RoundJoin);
        pen.setMiterLimit(FState.MiterLimit);
        QList<qreal> dashes = p.Style == psUserStyle ? p.UserDashes : DashesFor(p.Style);
        if (!dashes.isEmpty()) {
            if (p.Style != psUserStyle)
                for (qreal &d : dashes)
                    d /= 3; // geometric styles are in pen widths
            pen.setDashPattern(dashes);
        }
    }
    FPainter->setPen(pen);
}

QBrush TDc::DeviceBrush(const TBrush &b) const
{
    switch (b.Style) {
    case bsNull: return Qt::NoBrush;
    case bsHatched: {
        QBrush brush(HatchTile(b.Hatch, MixColor(FState.Rop2, b.Color)));
        brush.setTransform(QTransform::fromTranslate(FState.BrushOrg.x(), FState.BrushOrg.y()));
        return brush;
    }
    case bsPattern:
    case bsDibPattern:
    case bsDibPatternPt:
        if (!b.Pattern.isNull()) {
            QImage tile = b.Pattern;
            if (tile.format() == QImage::Format_Mono || tile.format() == QImage::Format_MonoLSB) {
                // Monochrome patterns take the text and background colours.
                tile = tile.convertToFormat(QImage::Format_Indexed8);
                tile.setColorCount(2);
                tile.setColor(0, ColorRefToQColor(FState.TextColor).rgb());
                tile.setColor(1, ColorRefToQColor(FState.BkColor).rgb());
            }
            QBrush brush(tile.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            brush.setTransform(QTransform::fromTranslate(FState.BrushOrg.x(), FState.BrushOrg.y()));
            return brush;
        }
        return QBrush(MixColor(FState.Rop2, b.Color));
    case bsSolid:
    default: return QBrush(MixColor(FState.Rop2, b.Color));
    }
}

void TDc::NoteBounds(const QRectF &deviceBounds)
{
    if (!FRecorder)
        return;
    const std::optional<TRegion> clip = EffectiveClip();
    FRecorder->NoteBounds(clip ? deviceBounds.intersected(QRectF(clip->Bounds())) : deviceBounds);
}

static qreal HalfPen(const TPen &pen, qreal width) { return pen.IsNull() ? 0 : width / 2; }

void TDc::StrokeDevicePolyline(const QPolygon &points, bool closed)
{
    if (points.size() < 2 || FState.Pen.IsNull())
        return;
    if (FRecorder) {
        const qreal h = HalfPen(FState.Pen, PenIsOnePixel() ? 0 : DevicePenWidth());
        NoteBounds(QRectF(points.boundingRect()).adjusted(-h, -h, h, h));
        return;
    }
    const bool onePixel = PenIsOnePixel();
    const QRect visible = VisibleBox();
    if (!SpendWork(StrokeWork(points, closed, visible, onePixel ? 1 : DevicePenWidth())))
        return;
    // One-pixel lines stay within their points' box: outlines beside the strip a scroll draws
    // are left at once.
    if (onePixel && !points.boundingRect().intersects(visible))
        return;
    if (!PreparePaint())
        return;
    const TStrokeTurn turn(*this);
    FPainter->setBrush(Qt::NoBrush);
    if (!onePixel) {
        UsePenForStroke();
        closed ? FPainter->drawPolygon(points) : FPainter->drawPolyline(points);
        return;
    }
    const QVector<QLineF> lines = CosmeticSegments(points, closed);
    const bool styled = FState.Pen.Style != psSolid && FState.Pen.Style != psInsideFrame;
    if (styled && FState.BkMode == bmOpaque) {
        FPainter->setPen(QPen(ColorRefToQColor(FState.BkColor), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        FPainter->drawLines(lines);
    }
    if (!styled && FillAxisAlignedLines(lines, MixColor(FState.Rop2, FState.Pen.Color)))
        return;
    UsePenForStroke();
    if (!styled) {
        FPainter->drawLines(lines);
        return;
    }
    // The dash pattern runs on across the segments.
    QPen pen = FPainter->pen();
    qreal offset = 0;
    for (const QLineF &line : lines) {
        pen.setDashOffset(offset);
        FPainter->setPen(pen);
        FPainter->drawLine(line);
        offset += std::max(std::abs(line.dx()), std::abs(line.dy()));
    }
}

// Solid one-pixel lines that all run straight across or down (region outlines, frames, handles)
// cover whole rows or columns of pixels: on a raster they are filled as those one-pixel-wide
// rectangles, the same pixels in the same mix. The painter's line drawing hands the spans of a
// longer outline to its thread pool, which costs more than the pixels.
bool TDc::FillAxisAlignedLines(const QVector<QLineF> &lines, const QColor &color)
{
    if (FTarget != dtRaster || FPainter->transform().type() != QTransform::TxNone
        || FPainter->testRenderHint(QPainter::Antialiasing))
        return false;
    for (const QLineF &line : lines)
        if (line.dx() != 0 && line.dy() != 0)
            return false;
    QVarLengthArray<QRect, 8> rects;
    for (const QLineF &line : lines) {
        const QPoint a = line.p1().toPoint(), b = line.p2().toPoint();
        rects.append(line.dy() == 0 ? QRect(a.x(), a.y(), b.x() - a.x(), 1) : QRect(a.x(), a.y(), 1, b.y() - a.y()));
    }
    FillRectsInColor(rects.constData(), rects.size(), color);
    return true;
}

// Rectangles (or lines, whose pixels the mix takes one after the other) filled in one colour
// in one call. Where the colour simply replaces the pixels of a 24 or 32-bit raster within one
// clip rectangle, they are written straight into it: region outlines are many rectangles of a
// pixel or two, and the painter's set-up for each cost far more than their pixels. Elsewhere
// the painter fills them one by one as fillRect does, without setting up its filler again.
void TDc::FillRectsInColor(const QRect *rects, qsizetype count, const QColor &color)
{
    if (WriteRectsInColor(rects, count, color))
        return;
    FPainter->setPen(Qt::NoPen);
    FPainter->setBrush(color);
    FPainter->drawRects(rects, int(count));
}

bool TDc::WriteRectsInColor(const QRect *rects, qsizetype count, const QColor &color)
{
    QImage *image = FTarget == dtRaster ? (FUsesWorkImage ? &FWorkImage : FImage) : nullptr;
    if (!image || !image->isDetached() || color.alpha() != 255
        || (image->format() != QImage::Format_BGR888 && image->format() != QImage::Format_RGB32)
        || FPainter->compositionMode() != QPainter::CompositionMode_SourceOver
        || FPainter->transform().type() != QTransform::TxNone || FPainter->opacity() != 1.0)
        return false;
    // The painter's clip is the context's clip (PreparePaint has applied it).
    const std::optional<TRegion> clip = EffectiveClip();
    if (FPainter->hasClipping() != clip.has_value() || (clip && clip->ToQRegion().rectCount() > 1))
        return false;
    const QRect box = clip ? image->rect() & clip->ToQRegion().boundingRect() : image->rect();
    const QRgb rgb = color.rgb();
    const uchar bgr[3] = {uchar(qBlue(rgb)), uchar(qGreen(rgb)), uchar(qRed(rgb))};
    const bool wide = image->format() == QImage::Format_RGB32;
    uchar *bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const QRect &rect : std::span(rects, size_t(count))) {
        const QRect r = rect.normalized() & box;
        if (r.isEmpty())
            continue;
        uchar *first = bits + qsizetype(r.top()) * stride + qsizetype(r.left()) * (wide ? 4 : 3);
        // Most are a pixel or two wide (the sides of outlines): those are written row by row,
        // wider ones copied down from their first row.
        const int written = r.width() <= 8 ? r.height() : 1;
        for (int y = 0; y < written; ++y) {
            uchar *row = first + qsizetype(y) * stride;
            if (wide)
                std::fill_n(reinterpret_cast<QRgb *>(row), r.width(), rgb);
            else
                for (int x = 0; x < r.width(); ++x)
                    std::memcpy(row + 3 * x, bgr, 3);
        }
        const size_t rowBytes = size_t(r.width()) * (wide ? 4 : 3);
        for (int y = written; y < r.height(); ++y)
            std::memcpy(first + qsizetype(y) * stride, first, rowBytes);
    }
    return true;
}

void TDc::StrokeDevicePath(const QPainterPath &path)
{
    if (path.isEmpty() || FState.Pen.IsNull())
        return;
    if (FRecorder) {
        const qreal h = HalfPen(FState.Pen, PenIsOnePixel() ? 0 : DevicePenWidth());
        NoteBounds(path.boundingRect().adjusted(-h, -h, h, h));
        return;
    }
    if (!SpendWork(PathStrokeWork(path, VisibleBox(), PenIsOnePixel() ? 1 : DevicePenWidth())) || !PreparePaint())
        return;
    const TStrokeTurn turn(*this);
    FPainter->setBrush(Qt::NoBrush);
    UsePenForStroke();
    FPainter->drawPath(path);
}

void TDc::FillDevicePath(const QPainterPath &path, const TBrush &brush)
{
    if (path.isEmpty() || brush.IsNull())
        return;
    if (FRecorder) {
        NoteBounds(path.boundingRect());
        return;
    }
    if (!SpendWork(path.elementCount() + AreaWithin(path.boundingRect())) || !PreparePaint())
        return;
    FPainter->setPen(Qt::NoPen);
    if (brush.Style == bsHatched && FState.BkMode == bmOpaque) {
        FPainter->setBrush(ColorRefToQColor(FState.BkColor));
        FPainter->drawPath(path);
    }
    FPainter->setBrush(DeviceBrush(brush));
    FPainter->drawPath(path);
}

void TDc::FillDeviceRegion(const QRegion &region, const TBrush &brush)
{
    if (region.isEmpty() || brush.IsNull())
        return;
    if (FRecorder) {
        NoteBounds(QRectF(region.boundingRect()));
        return;
    }
    FillDeviceRects(region.begin(), region.rectCount(), region.boundingRect(), brush);
}

void TDc::FillDeviceRects(const QRect *rects, qsizetype count, const QRect &bounds, const TBrush &brush)
{
    if (count == 0 || brush.IsNull())
        return;
    if (!SpendWork(count + AreaWithin(bounds)) || !PreparePaint())
        return;
    if (brush.Style == bsSolid) {
        FillRectsInColor(rects, count, MixColor(FState.Rop2, brush.Color));
        return;
    }
    const QBrush b = DeviceBrush(brush);
    for (const QRect &r : std::span(rects, size_t(count))) {
        if (brush.Style == bsHatched && FState.BkMode == bmOpaque)
            FPainter->fillRect(r, ColorRefToQColor(FState.BkColor));
        FPainter->fillRect(r, b);
    }
}

void TDc::FillDeviceRect(const QRect &rect, const TBrush &brush)
{
    // Solid rectangles, the most common fill of all, go straight to the painter's colour fill.
    if (brush.Style != bsSolid || FRecorder) {
        FillDeviceRegion(QRegion(rect), brush);
        return;
    }
    if (rect.isEmpty() || !SpendWork(1 + AreaWithin(rect)) || !PreparePaint())
        return;
    FPainter->fillRect(rect, MixColor(FState.Rop2, brush.Color));
}

// A closed device figure: filled with the brush (current fill mode), outlined with the pen.
void TDc::DrawClosedShape(const QPainterPath &devicePath, const QPainterPath *fill)
{
    if (FPathOpen) {
        AddToPath(devicePath, false);
        FPathClosedFigure = true;
        return;
    }
    if (!fill) {
        StrokeAndFill(devicePath, true);
        return;
    }
    FillDevicePath(*fill, FState.Brush);
    StrokeDevicePath(devicePath);
}

void TDc::StrokeAndFill(const QPainterPath &devicePath, bool fill)
{
    QPainterPath p = devicePath;
    p.setFillRule(FState.FillMode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill)
        FillDevicePath(p, FState.Brush);
    StrokeDevicePath(p);
}

void TDc::AddToPath(const QPainterPath &devicePath, bool continueFigure)
{
    if (continueFigure && !FPathClosedFigure && FPath.elementCount() > 0)
        FPath.connectPath(devicePath);
    else
        FPath.addPath(devicePath);
    FPathClosedFigure = false;
}

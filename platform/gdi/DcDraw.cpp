// Device context: lines, curves, shapes, regions, pixels and paths.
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

constexpr int kArc = 0, kChord = 1, kPie = 2;

// One-pixel lines as the raster engine should draw them: from the first point up to, but not
// including, the last. QPainter covers [min, max) along the major axis whatever the direction,
// so a segment that runs backwards is drawn reversed and moved one pixel forward.
QVector<QLineF> CosmeticSegments(const QPolygon &points, bool closed)
{
    QVector<QLineF> lines;
    const int n = int(points.size());
    const int count = closed ? n : n - 1;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPoint a = points[i], b = points[(i + 1) % n];
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        if (dx == 0 && dy == 0)
            continue;
        const int major = std::max(std::abs(dx), std::abs(dy));
        const bool forward = std::abs(dx) >= std::abs(dy) ? dx > 0 : dy > 0;
        if (forward) {
            lines.append(QLineF(a, b));
        } else {
            const QPointF step(-qreal(dx) / major, -qreal(dy) / major);
            lines.append(QLineF(QPointF(b) + step, QPointF(a) + step));
        }
    }
    return lines;
}

// Work of the pixels that are computed one by one, against 1 for a pixel the painter fills:
// a gradient pixel is shaded from three weights, a flood-filled one is read, marked and pushed.
constexpr qint64 kShadeWork = 8;
constexpr qint64 kFloodWork = 16;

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

// ---------------------------------------------------------------- lines and curves

QPoint TDc::MoveTo(int x, int y)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(8, '\0');
        qToLittleEndian<std::int32_t>(x, p.data());
        qToLittleEndian<std::int32_t>(y, p.data() + 4);
        FRecorder->Write(emrMoveToEx, p);
    }
    const QPoint old = std::exchange(FState.Position, QPoint(x, y));
    if (FPathOpen) {
        FPath.moveTo(ToDevice(x, y));
        FPathClosedFigure = false;
    }
    return old;
}

void TDc::LineTo(int x, int y)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(8, '\0');
        qToLittleEndian<std::int32_t>(x, p.data());
        qToLittleEndian<std::int32_t>(y, p.data() + 4);
        FRecorder->Write(emrLineTo, p);
    }
    const QPoint a = ToDevice(FState.Position.x(), FState.Position.y()), b = ToDevice(x, y);
    FState.Position = QPoint(x, y);
    if (FPathOpen) {
        QPainterPath seg(a);
        seg.lineTo(b);
        AddToPath(seg, true);
        return;
    }
    StrokeDevicePolyline(QPolygon({a, b}), false);
}

void TDc::Polyline(const QPolygon &points)
{
    if (points.size() < 2)
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolyline, emrPolyline16, points);
    }
    const QPolygon d = ToDevice(points);
    if (FPathOpen) {
        QPainterPath p;
        p.addPolygon(QPolygonF(d));
        AddToPath(p, false);
        return;
    }
    StrokeDevicePolyline(d, false);
}

void TDc::PolylineTo(const QPolygon &points)
{
    if (points.isEmpty())
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolylineTo, emrPolylineTo16, points);
    }
    QPolygon all;
    all.reserve(points.size() + 1);
    all.append(FState.Position);
    all += points;
    FState.Position = points.last();
    const QPolygon d = ToDevice(all);
    if (FPathOpen) {
        QPainterPath p;
        p.addPolygon(QPolygonF(d));
        AddToPath(p, true);
        return;
    }
    StrokeDevicePolyline(d, false);
}

void TDc::PolyPolyline(const QVector<QPolygon> &polylines)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePolyPoints(emrPolyPolyline, emrPolyPolyline16, polylines);
    }
    for (const QPolygon &poly : polylines) {
        if (poly.size() < 2)
            continue;
        const QPolygon d = ToDevice(poly);
        if (FPathOpen) {
            QPainterPath p;
            p.addPolygon(QPolygonF(d));
            AddToPath(p, false);
        } else {
            StrokeDevicePolyline(d, false);
        }
    }
}

static QPainterPath BezierPath(const QPolygonF &pts, int start)
{
    QPainterPath path(pts[start]);
    for (int i = start + 1; i + 2 < pts.size(); i += 3) {
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    }
    return path;
}

void TDc::PolyBezier(const QPolygon &points)
{
    if (points.size() < 4)
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolyBezier, emrPolyBezier16, points);
    }
    const QPainterPath path = BezierPath(QPolygonF(ToDevice(points)), 0);
    if (FPathOpen) {
        AddToPath(path, false);
        return;
    }
    StrokeDevicePath(path);
}

void TDc::PolyBezierTo(const QPolygon &points)
{
    if (points.size() < 3)
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolyBezierTo, emrPolyBezierTo16, points);
    }
    QPolygon all;
    all.append(FState.Position);
    all += points.mid(0, points.size() / 3 * 3);
    FState.Position = all.last();
    const QPainterPath path = BezierPath(QPolygonF(ToDevice(all)), 0);
    if (FPathOpen) {
        AddToPath(path, true);
        return;
    }
    StrokeDevicePath(path);
}

struct TArcAngles {
    double Start = 0, Sweep = 0; // degrees, counter-clockwise as QPainterPath counts them
};

// The angles of the elliptic arc of a box from the ray through start to the ray through end.
static TArcAngles ArcAngles(const QRectF &box, QPointF start, QPointF end, bool counterClockwise)
{
    const QPointF c = box.center();
    const double a = box.width() / 2, b = box.height() / 2;
    auto angleOf = [&](QPointF p) {
        if (a <= 0 || b <= 0)
            return 0.0;
        return std::atan2(-(p.y() - c.y()) / b, (p.x() - c.x()) / a) * 180 / std::numbers::pi;
    };
    const double sa = angleOf(start), ea = angleOf(end);
    double sweep = counterClockwise ? ea - sa : -(sa - ea);
    if (counterClockwise) {
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    if (std::abs(start.x() - end.x()) < 1e-9 && std::abs(start.y() - end.y()) < 1e-9)
        sweep = counterClockwise ? 360 : -360;
    return {sa, sweep};
}

static QPainterPath ArcIn(const QRectF &box, const TArcAngles &angles, int kind, const QPointF *joinFrom)
{
    QPainterPath path;
    if (kind == kPie) {
        path.moveTo(box.center());
        path.arcTo(box, angles.Start, angles.Sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, angles.Start);
        if (joinFrom) {
            QPainterPath joined(*joinFrom);
            joined.lineTo(path.currentPosition());
            path = joined;
        }
        path.arcTo(box, angles.Start, angles.Sweep);
        if (kind == kChord)
            path.closeSubpath();
    }
    return path;
}

// A box of whole device pixels (right and bottom exclusive) as the two shapes GDI draws in it:
// the fill covers the pixels whose centres lie inside the box's figure, the one-pixel outline
// runs through the centres of the outermost pixels. Both are symmetric in the box and reach
// its left, top, right - 1 and bottom - 1 pixels, as Ellipse does.
struct TPixelBoxes {
    QRectF Fill, Outline;
};

static TPixelBoxes PixelBoxes(const QRect &d)
{
    return {QRectF(d.left(), d.top(), d.width(), d.height()),
            QRectF(d.left() + 0.5, d.top() + 0.5, std::max(0, d.width() - 1), std::max(0, d.height() - 1))};
}

// ---- shapes in a box of pixels, as pixel rows
//
// Ellipse, RoundRect, Chord, Pie and Arc cover the pixels whose centres lie inside the figure of
// their box (right and bottom exclusive); a one-pixel pen draws the outermost of those pixels.
// Computed row by row and only within the window that can be seen, so huge boxes cost no more
// than the device.

namespace {

// Columns [From, To) of a row, in the box's normalised space: u from -1 (left) to 1 (right).
struct TSpan {
    double From, To;
};

// The part of a span where a*u + c >= 0.
std::optional<TSpan> KeepWhere(const TSpan &span, double a, double c)
{
    if (std::abs(a) < 1e-12)
        return c >= -1e-12 ? std::optional<TSpan>(span) : std::nullopt;
    const double k = -c / a;
    TSpan out = span;
    if (a > 0)
        out.From = std::max(out.From, k);
    else
        out.To = std::min(out.To, k);
    if (out.From > out.To)
        return std::nullopt;
    return out;
}

// Runs [From, To] of pixels in one row, left to right.
using TRuns = std::vector<std::pair<int, int>>;

class TBoxRows {
public:
    TBoxRows(const QRect &box, const QRect &window) : FBox(box), FWindow(window.intersected(box)) {}

    // The rounded rectangle whose corners are quarters of a cw x ch ellipse; an ellipse when
    // they are the box's own size. kind and angles cut a chord or a pie out of an ellipse.
    QRegion Shape(int cw, int ch, int kind, const TArcAngles *angles) const
    {
        QVector<QRect> rects;
        if (FWindow.isEmpty())
            return {};
        const double b = FBox.height() / 2.0, cy = FBox.top() + b;
        for (int y = FWindow.top(); y <= FWindow.bottom(); ++y) {
            const std::optional<TSpan> row = RowSpan(y, cw, ch);
            if (!row)
                continue;
            std::vector<TSpan> spans{*row};
            if (angles && kind != kArc)
                spans = CutSector(spans.front(), -(y + 0.5 - cy) / b, *angles, kind);
            for (const TSpan &span : spans) {
                const auto [from, to] = PixelsOf(span);
                if (from <= to)
                    rects.append(QRect(from, y, to - from + 1, 1));
            }
        }
        QRegion region;
        region.setRects(rects.constData(), int(rects.size()));
        return region;
    }

    // The shape without cuts (an ellipse or a rounded rectangle) holds one run of pixels a row:
    // those runs from the window's top down, a row without pixels as a run with From > To.
    TRuns UncutRuns(int cw, int ch) const
    {
        TRuns runs;
        if (FWindow.isEmpty())
            return runs;
        runs.reserve(size_t(FWindow.height()));
        for (int y = FWindow.top(); y <= FWindow.bottom(); ++y) {
            const std::optional<TSpan> row = RowSpan(y, cw, ch);
            runs.push_back(row ? PixelsOf(*row) : std::pair(0, -1));
        }
        return runs;
    }

    int WindowTop() const { return FWindow.top(); }
    bool Empty() const { return FWindow.isEmpty(); }

    // Whether an arc goes all the way round a box with an inside (its pixels are then the whole
    // outline).
    bool WholeTurn(const TArcAngles &angles) const
    {
        return CounterClockwise(angles).Sweep >= 360 && FBox.width() > 0 && FBox.height() > 0;
    }

    // The pixels of an arc: the outermost pixels of the ellipse whose centres lie in the angles.
    QRegion ArcPixels(const QRegion &outline, const TArcAngles &angles) const
    {
        const double a = FBox.width() / 2.0, b = FBox.height() / 2.0;
        const double cx = FBox.left() + a, cy = FBox.top() + b;
        const TArcAngles ccw = CounterClockwise(angles);
        // A whole turn keeps every pixel of the outline (a box without height or width has none).
        if (WholeTurn(angles))
            return outline;
        std::vector<QPoint> kept;
        for (const QRect &r : outline)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    double angle = std::atan2(-(y + 0.5 - cy) / b, (x + 0.5 - cx) / a) * 180 / std::numbers::pi;
                    angle = std::fmod(angle - ccw.Start + 720.0, 360.0);
                    if (angle <= ccw.Sweep + 1e-9)
                        kept.emplace_back(x, y);
                }
        // Row by row, runs joined, in the order a region is built from.
        std::sort(kept.begin(), kept.end(), [](QPoint p, QPoint q) { return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x(); });
        QVector<QRect> rects;
        for (const QPoint p : kept) {
            if (!rects.isEmpty() && rects.last().top() == p.y() && rects.last().right() + 1 == p.x())
                rects.last().setRight(p.x());
            else
                rects.append(QRect(p, QSize(1, 1)));
        }
        QRegion region;
        region.setRects(rects.constData(), int(rects.size()));
        return region;
    }

private:
    // The row's extent in the box's normalised space, before any cut, for corners of cw x ch.
    std::optional<TSpan> RowSpan(int y, int cw, int ch) const
    {
        const double a = FBox.width() / 2.0, b = FBox.height() / 2.0;
        const double cy = FBox.top() + b;
        const double rx = cw / 2.0, ry = ch / 2.0;
        const double yc = y + 0.5;
        // Horizontal extent of the row in pixels' centre coordinates.
        double half = a;
        const double cornerY = std::abs(yc - cy) - (b - ry);
        if (ry > 0 && cornerY > 0) {
            const double t = cornerY / ry;
            if (t > 1)
                return std::nullopt;
            half = a - rx + rx * std::sqrt(std::max(0.0, 1 - t * t));
        }
        return TSpan{-half / a, half / a};
    }

    // The window's pixels whose centres lie in a span: columns [first, second].
    std::pair<int, int> PixelsOf(const TSpan &span) const
    {
        const double a = FBox.width() / 2.0, cx = FBox.left() + a;
        return {std::max(FWindow.left(), int(std::ceil(cx + span.From * a - 0.5))),
                std::min(FWindow.right(), int(std::floor(cx + span.To * a - 0.5)))};
    }

    static TArcAngles CounterClockwise(const TArcAngles &angles)
    {
        return angles.Sweep >= 0 ? angles : TArcAngles{angles.Start + angles.Sweep, -angles.Sweep};
    }

    // The part of a row at height v (normalised, up positive) inside the chord or pie.
    static std::vector<TSpan> CutSector(const TSpan &span, double v, const TArcAngles &angles, int kind)
    {
        const TArcAngles ccw = CounterClockwise(angles);
        if (ccw.Sweep >= 360 - 1e-9)
            return {span};
        const double s = ccw.Start * std::numbers::pi / 180, e = (ccw.Start + ccw.Sweep) * std::numbers::pi / 180;
        std::vector<TSpan> out;
        if (kind == kChord) {
            // The side of the line from the start point to the end point that holds the arc.
            const double m = (s + e) / 2;
            const double nx = -(std::sin(e) - std::sin(s)), ny = std::cos(e) - std::cos(s);
            double c = -(nx * std::cos(s) + ny * std::sin(s));
            double sign = nx * std::cos(m) + ny * std::sin(m) + c >= 0 ? 1 : -1;
            if (auto kept = KeepWhere(span, sign * nx, sign * (ny * v + c)))
                out.push_back(*kept);
            return out;
        }
        // Counter-clockwise of the start ray, and clockwise of the end ray.
        const auto afterStart = KeepWhere(span, -std::sin(s), std::cos(s) * v);
        const auto beforeEnd = KeepWhere(span, std::sin(e), -std::cos(e) * v);
        if (ccw.Sweep <= 180) {
            if (afterStart && beforeEnd) {
                const TSpan both{std::max(afterStart->From, beforeEnd->From), std::min(afterStart->To, beforeEnd->To)};
                if (both.From <= both.To)
                    out.push_back(both);
            }
            return out;
        }
        for (const auto &part : {afterStart, beforeEnd})
            if (part)
                out.push_back(*part);
        if (out.size() == 2) {
            if (out[0].From > out[1].From)
                std::swap(out[0], out[1]);
            if (out[1].From <= out[0].To) // overlapping: one span
                out = {TSpan{out[0].From, std::max(out[0].To, out[1].To)}};
        }
        return out;
    }

    QRect FBox, FWindow;
};

TRuns IntersectRuns(const TRuns &a, const TRuns &b)
{
    TRuns out;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        const int from = std::max(a[i].first, b[j].first), to = std::min(a[i].second, b[j].second);
        if (from <= to)
            out.emplace_back(from, to);
        a[i].second < b[j].second ? ++i : ++j;
    }
    return out;
}

// The pixels of a shape that touch the outside on a side: its one-pixel outline. Worked out row
// by row from the shape's runs: a pixel is inside when its row's run reaches past it both ways
// and the rows above and below hold it.
QRegion OutlineOf(const QRegion &shape)
{
    if (shape.isEmpty())
        return {};
    const QRect bounds = shape.boundingRect();
    std::vector<TRuns> rows(size_t(bounds.height()) + 2);
    for (const QRect &r : shape)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            TRuns &row = rows[size_t(y - bounds.top() + 1)];
            if (!row.empty() && r.left() <= row.back().second + 1) // touching rects make one run
                row.back().second = std::max(row.back().second, r.right());
            else
                row.emplace_back(r.left(), r.right());
        }
    QVector<QRect> rects;
    for (size_t k = 1; k + 1 < rows.size(); ++k) {
        const TRuns &row = rows[k];
        TRuns inner;
        for (const auto &[from, to] : row)
            if (from + 1 <= to - 1)
                inner.emplace_back(from + 1, to - 1);
        inner = IntersectRuns(IntersectRuns(inner, rows[k - 1]), rows[k + 1]);
        const int y = bounds.top() + int(k) - 1;
        // The row's runs less the inner ones; every inner run lies within one of the row's runs.
        size_t n = 0;
        for (const auto &[from, to] : row) {
            int x = from;
            for (; n < inner.size() && inner[n].second <= to; ++n) {
                if (inner[n].first > x)
                    rects.append(QRect(x, y, inner[n].first - x, 1));
                x = inner[n].second + 1;
            }
            if (x <= to)
                rects.append(QRect(x, y, to - x + 1, 1));
        }
    }
    QRegion outline;
    outline.setRects(rects.constData(), int(rects.size()));
    return outline;
}

// The outline of a shape of one run a row (rows from top down, From > To for none), the same
// pixels as OutlineOf finds, as the rectangles of each row: a row's run less the pixels that
// have the shape on both sides and in the rows above and below.
struct TRowRects {
    QVector<QRect> Rects;
    QRect Bounds;
};

TRowRects OutlineOfRuns(int top, const TRuns &runs)
{
    TRowRects out;
    out.Rects.reserve(qsizetype(runs.size()) * 2);
    const auto none = std::pair(0, -1);
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min(), first = -1, last = -1;
    for (size_t k = 0; k < runs.size(); ++k) {
        const auto [from, to] = runs[k];
        if (from > to)
            continue;
        const auto above = k > 0 ? runs[k - 1] : none, below = k + 1 < runs.size() ? runs[k + 1] : none;
        const int innerFrom = std::max({from + 1, above.first, below.first});
        const int innerTo = std::min({to - 1, above.second, below.second});
        const int y = top + int(k);
        left = std::min(left, from);
        right = std::max(right, to);
        first = first < 0 ? y : first;
        last = y;
        if (innerFrom > innerTo) { // also where a row above or below holds no pixels
            out.Rects.append(QRect(from, y, to - from + 1, 1));
            continue;
        }
        out.Rects.append(QRect(from, y, innerFrom - from, 1));
        out.Rects.append(QRect(innerTo + 1, y, to - innerTo, 1));
    }
    if (first >= 0)
        out.Bounds = QRect(QPoint(left, first), QPoint(right, last));
    return out;
}

} // namespace

QRect TDc::DrawingWindow() const
{
    QRect window(QPoint(0, 0), DeviceSize());
    if (const std::optional<TRegion> clip = EffectiveClip())
        window &= clip->Bounds();
    // One pixel more each way, so that the outline is found right at the window's edges.
    return window.adjusted(-1, -1, 1, 1);
}

// A shape of whole pixels: filled with the brush, its outermost pixels drawn with a solid
// one-pixel pen; other pens stroke the outline path.
void TDc::DrawPixelShape(const QRegion &pixels, const QPainterPath &outlinePath)
{
    const TPen &pen = FState.Pen;
    const bool pixelPen = !pen.IsNull() && PenIsOnePixel() && (pen.Style == psSolid || pen.Style == psInsideFrame);
    const QRegion outline = pixelPen ? OutlineOf(pixels) : QRegion();
    FillDeviceRegion(pixelPen ? pixels - outline : pixels, FState.Brush);
    if (pixelPen)
        FillDeviceRegion(outline, TBrush(pen.Color));
    else
        StrokeDevicePath(outlinePath);
}

// Whether a shape is drawn from its pixel rows: on a device with pixels, unmapped by rotation.
bool TDc::DrawsPixelShapes() const { return !FRecorder && !FPathOpen && IsAxisAligned() && !DeviceSize().isEmpty(); }

QPainterPath TDc::ArcPath(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, int kind,
                          bool continueFromPosition, QPainterPath *fill) const
{
    const bool ccw = FState.ArcDir == adCounterClockwise;
    if (IsAxisAligned()) {
        const QRect d = ToDeviceRect(left, top, right, bottom);
        const QTransform t = LogicalToDevice();
        const bool flipped = t.m11() * t.m22() < 0;
        const QPointF start(ToDevice(xs, ys)), end(ToDevice(xe, ye));
        if (FPathOpen) {
            // A figure of a path: the box through the outermost pixels' corners, as other figures.
            const QRectF box(d.left(), d.top(), std::max(0, d.width() - 1), std::max(0, d.height() - 1));
            const QPointF from = QPointF(ToDevice(FState.Position.x(), FState.Position.y()));
            return ArcIn(box, ArcAngles(box, start, end, ccw != flipped), kind, continueFromPosition ? &from : nullptr);
        }
        const TPixelBoxes boxes = PixelBoxes(d);
        const TArcAngles angles = ArcAngles(boxes.Fill, start, end, ccw != flipped);
        if (fill)
            *fill = ArcIn(boxes.Fill, angles, kind, nullptr);
        const QPointF from = QPointF(ToDevice(FState.Position.x(), FState.Position.y())) + QPointF(0.5, 0.5);
        return ArcIn(boxes.Outline, angles, kind, continueFromPosition ? &from : nullptr);
    }
    const QRectF box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    const QPointF from(FState.Position);
    const QPainterPath path = ToDevice(
        ArcIn(box, ArcAngles(box, QPointF(xs, ys), QPointF(xe, ye), ccw), kind, continueFromPosition ? &from : nullptr));
    if (fill)
        *fill = path;
    return path;
}

void TDc::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteArc(emrArc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    }
    DrawArcShape(left, top, right, bottom, xStart, yStart, xEnd, yEnd, kArc);
}

void TDc::DrawArcShape(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, int kind)
{
    QPainterPath fill;
    auto pathOf = [&] { return ArcPath(left, top, right, bottom, xs, ys, xe, ye, kind, false, &fill); };
    if (!DrawsPixelShapes()) {
        const QPainterPath path = pathOf();
        if (kind != kArc)
            DrawClosedShape(path, &fill);
        else if (FPathOpen)
            AddToPath(path, false);
        else
            StrokeDevicePath(path);
        return;
    }
    const QRect d = ToDeviceRect(left, top, right, bottom);
    const TBoxRows rows(d, DrawingWindow());
    const TPen &pen = FState.Pen;
    const bool pixelPen = !pen.IsNull() && PenIsOnePixel() && (pen.Style == psSolid || pen.Style == psInsideFrame);
    // Such an arc's pixels lie in its box.
    if (kind == kArc && pixelPen && rows.Empty())
        return;
    const QTransform t = LogicalToDevice();
    const TArcAngles angles = ArcAngles(PixelBoxes(d).Fill, QPointF(ToDevice(xs, ys)), QPointF(ToDevice(xe, ye)),
                                        (FState.ArcDir == adCounterClockwise) != (t.m11() * t.m22() < 0));
    if (kind != kArc) {
        DrawPixelShape(rows.Shape(d.width(), d.height(), kind, &angles), pathOf());
        return;
    }
    // A solid one-pixel arc is drawn from its pixels alone, without the curve of its path.
    if (!pixelPen) {
        StrokeDevicePath(pathOf());
        return;
    }
    if (rows.WholeTurn(angles)) {
        // An ellipse's outline, straight from the rows' runs.
        const TRowRects outline = OutlineOfRuns(rows.WindowTop(), rows.UncutRuns(d.width(), d.height()));
        FillDeviceRects(outline.Rects.constData(), outline.Rects.size(), outline.Bounds, TBrush(pen.Color));
        return;
    }
    const QRegion arc = rows.ArcPixels(OutlineOf(rows.Shape(d.width(), d.height(), kArc, nullptr)), angles);
    FillDeviceRegion(arc, TBrush(pen.Color));
}

void TDc::ArcTo(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteArc(emrArcTo, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    }
    const QPainterPath path = ArcPath(left, top, right, bottom, xStart, yStart, xEnd, yEnd, kArc, true);
    bool invertible = false;
    const QPointF end = LogicalToDevice().inverted(&invertible).map(path.currentPosition());
    auto clamp = [](qreal v) { return int(std::lround(std::clamp<qreal>(std::isfinite(v) ? v : 0, -(1 << 26), 1 << 26))); };
    FState.Position = QPoint(clamp(end.x()), clamp(end.y()));
    if (FPathOpen) {
        AddToPath(path, true);
        return;
    }
    StrokeDevicePath(path);
}

// ---------------------------------------------------------------- filled shapes

void TDc::Polygon(const QPolygon &points)
{
    if (points.size() < 2)
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolygon, emrPolygon16, points);
    }
    const QPolygon d = ToDevice(points);
    if (FPathOpen) {
        QPainterPath p;
        p.addPolygon(QPolygonF(d));
        p.closeSubpath();
        AddToPath(p, false);
        FPathClosedFigure = true;
        return;
    }
    if (FRecorder) {
        StrokeDevicePolyline(d, true);
        NoteBounds(QRectF(d.boundingRect()));
        return;
    }
    if (!SpendWork(d.size() + (FState.Brush.IsNull() ? 0 : AreaWithin(d.boundingRect()))) || !PreparePaint())
        return;
    const Qt::FillRule rule = FState.FillMode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill;
    if (!FState.Brush.IsNull()) {
        FPainter->setPen(Qt::NoPen);
        if (FState.Brush.Style == bsHatched && FState.BkMode == bmOpaque) {
            FPainter->setBrush(ColorRefToQColor(FState.BkColor));
            FPainter->drawPolygon(d, rule);
        }
        FPainter->setBrush(DeviceBrush(FState.Brush));
        FPainter->drawPolygon(d, rule);
    }
    StrokeDevicePolyline(d, true);
}

void TDc::PolyPolygon(const QVector<QPolygon> &polygons)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePolyPoints(emrPolyPolygon, emrPolyPolygon16, polygons);
    }
    QPainterPath path;
    for (const QPolygon &poly : polygons) {
        if (poly.size() < 2)
            continue;
        path.addPolygon(QPolygonF(ToDevice(poly)));
        path.closeSubpath();
    }
    DrawClosedShape(path);
}

void TDc::Rectangle(int left, int top, int right, int bottom)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteRect(emrRectangle, left, top, right, bottom);
    }
    if (FillPlainSolidRect(left, top, right, bottom))
        return;
    QTransform product;
    const QTransform &map = LogicalToDevice(product);
    if (std::abs(map.m12()) >= 1e-9 || std::abs(map.m21()) >= 1e-9 || FPathOpen) {
        const QPolygon d = ToDevice(QPolygon({QPoint(left, top), QPoint(right, top), QPoint(right, bottom),
                                              QPoint(left, bottom)}));
        QPainterPath p;
        p.addPolygon(QPolygonF(d));
        p.closeSubpath();
        DrawClosedShape(p);
        return;
    }
    const QRect d = ToDeviceRect(map, left, top, right, bottom);
    if (d.width() <= 0 || d.height() <= 0)
        return;
    const bool pen = !FState.Pen.IsNull();
    const bool thin = pen && PenIsOnePixel();
    if (!FState.Brush.IsNull()) {
        const QRect inner = thin ? d.adjusted(1, 1, -1, -1) : d;
        if (inner.width() > 0 && inner.height() > 0)
            FillDeviceRect(inner, FState.Brush);
    }
    if (!pen)
        return;
    if (thin) {
        StrokeDevicePolyline(QPolygon(QRect(d.left(), d.top(), d.width() - 1, d.height() - 1), true).mid(0, 4), true);
        return;
    }
    QPainterPath p;
    p.addRect(QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1));
    StrokeDevicePath(p);
}

// The rectangle pictures draw most, a solid fill without outline on a page that maps logical
// units to pixels one to one, straight to the painter: the same pixels and work as the steps of
// the general case, which cost as much as the fill of a small rectangle. False when the
// rectangle or the context is any other.
bool TDc::FillPlainSolidRect(int left, int top, int right, int bottom)
{
    if (!FPainter || FClipDirty || FPathOpen || FTarget != dtRaster || !FImage || FState.Rop2 != r2CopyPen ||
        FState.Clip || FState.MetaClip || !FState.Pen.IsNull() || FState.Brush.Style != bsSolid)
        return false;
    if (FState.WindowExt != FState.ViewportExt || FState.WindowOrg != FState.ViewportOrg ||
        !FState.World.isIdentity() || !FState.Base.isIdentity())
        return false;
    const QSize size = FImage->size();
    if (size.isEmpty())
        return false;
    // Mapping leaves the corners as they are; rounding only limits them.
    auto coord = [](int v) { return std::clamp(v, -(1 << 27), 1 << 27); };
    const int ax = coord(left), bx = coord(right), ay = coord(top), by = coord(bottom);
    const QRect d(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay));
    if (d.width() <= 0 || d.height() <= 0)
        return true;
    const qint64 w = qint64(std::min(d.right(), size.width() - 1)) - std::max(d.left(), 0) + 1;
    const qint64 h = qint64(std::min(d.bottom(), size.height() - 1)) - std::max(d.top(), 0) + 1;
    if (!SpendWork(1 + (w > 0 && h > 0 ? w * h : 0)))
        return true;
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->fillRect(d, ColorRefToQColor(FState.Brush.Color));
    return true;
}

void TDc::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(24, '\0');
        const std::int32_t v[6] = {left, top, right, bottom, cornerWidth, cornerHeight};
        for (int i = 0; i < 6; ++i)
            qToLittleEndian<std::int32_t>(v[i], p.data() + 4 * i);
        FRecorder->Write(emrRoundRect, p);
    }
    QPainterPath path;
    if (IsAxisAligned()) {
        const QRect d = ToDeviceRect(left, top, right, bottom);
        const QPoint c0 = ToDevice(0, 0), c1 = ToDevice(cornerWidth, cornerHeight);
        const int cw = std::min(std::abs(c1.x() - c0.x()), d.width()), ch = std::min(std::abs(c1.y() - c0.y()), d.height());
        if (DrawsPixelShapes()) {
            // The corners are the quarters of the ellipse of a cw x ch pixel box, drawn as Ellipse.
            path.addRoundedRect(PixelBoxes(d).Outline, std::max(0, cw - 1) / 2.0, std::max(0, ch - 1) / 2.0);
            DrawPixelShape(TBoxRows(d, DrawingWindow()).Shape(cw, ch, kArc, nullptr), path);
            return;
        }
        const qreal rx = std::min<qreal>(cw / 2.0, (d.width() - 1) / 2.0);
        const qreal ry = std::min<qreal>(ch / 2.0, (d.height() - 1) / 2.0);
        path.addRoundedRect(QRectF(d.left(), d.top(), std::max(0, d.width() - 1), std::max(0, d.height() - 1)),
                            std::max<qreal>(0, rx), std::max<qreal>(0, ry));
    } else {
        QPainterPath logical;
        logical.addRoundedRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized(),
                               std::abs(cornerWidth) / 2.0, std::abs(cornerHeight) / 2.0);
        path = ToDevice(logical);
    }
    DrawClosedShape(path);
}

void TDc::Ellipse(int left, int top, int right, int bottom)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteRect(emrEllipse, left, top, right, bottom);
    }
    QPainterPath path;
    if (IsAxisAligned()) {
        const QRect d = ToDeviceRect(left, top, right, bottom);
        if (d.width() <= 0 || d.height() <= 0)
            return;
        if (DrawsPixelShapes()) {
            path.addEllipse(PixelBoxes(d).Outline);
            DrawPixelShape(TBoxRows(d, DrawingWindow()).Shape(d.width(), d.height(), kArc, nullptr), path);
            return;
        }
        path.addEllipse(QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1));
    } else {
        QPainterPath logical;
        logical.addEllipse(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
        path = ToDevice(logical);
    }
    DrawClosedShape(path);
}

void TDc::Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteArc(emrChord, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    }
    DrawArcShape(left, top, right, bottom, xStart, yStart, xEnd, yEnd, kChord);
}

void TDc::Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WriteArc(emrPie, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    }
    DrawArcShape(left, top, right, bottom, xStart, yStart, xEnd, yEnd, kPie);
}

// ---------------------------------------------------------------- rectangles and regions

void TDc::FillRect(const QRect &rect, const TBrush &brush)
{
    FillRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), brush);
}

void TDc::FillRect(int left, int top, int right, int bottom, const TBrush &brush)
{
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
        const TRegion r = TRegion::FromRect(d);
        FrameRgn(r, brush, 1, 1);
        return;
    }
    const TRop2 mix = SetROP2(r2CopyPen);
    QRegion frame(d);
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
    FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    FPainter->setPen(Qt::NoPen);
    // Every second pixel of the frame, starting at the top-left corner; each pixel once.
    const int l = d.left(), t = d.top(), r = d.left() + d.width() - 1, b = d.top() + d.height() - 1;
    std::vector<QPoint> dots;
    for (int x = l; x <= r; x += 2) {
        dots.emplace_back(x, t);
        if (b != t)
            dots.emplace_back(x, b);
    }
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
    width = std::clamp(width, 0, 256);
    height = std::clamp(height, 0, 256);
    // Every step of the frame's width intersects the whole region twice.
    if (!FRecorder && !SpendWork(4 * qint64(width + height) * r.rectCount()))
        return;
    QRegion inner = r;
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
    const QRect box = area ? area->Bounds() : QRect();
    if (!SpendWork(build.Work + kShadeWork * box.width() * box.height()) || box.isEmpty() ||
        qint64(box.width()) * box.height() > (1 << 24) || !PreparePaint())
        return;
    // Barycentric shading of every pixel centre of the bounding box, drawn through the triangle.
    const QPointF p0 = d[0], p1 = d[1], p2 = d[2];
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
        double u = ((p1.y() - p2.y()) * (px0 - p2.x()) + (p2.x() - p1.x()) * (py - p2.y())) / den;
        double v = ((p2.y() - p0.y()) * (px0 - p2.x()) + (p0.x() - p2.x()) * (py - p2.y())) / den;
        for (int x = 0; x < box.width(); ++x, u += dw0, v += dw1) {
            const double w0 = std::clamp(u, 0.0, 1.0), w1 = std::clamp(v, 0.0, 1.0);
            const double w2 = std::clamp(1 - w0 - w1, 0.0, 1.0);
            line[x] = qRgb(int(r0 * w0 + r1 * w1 + r2 * w2), int(g0 * w0 + g1 * w1 + g2 * w2),
                           int(b0 * w0 + b1 * w1 + b2 * w2));
        }
    }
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
    FPainter->setCompositionMode(QPainter::CompositionMode_Source);
    FPainter->fillRect(QRect(ToDevice(x, y), QSize(1, 1)), ColorRefToQColor(color));
    return color & 0xFFFFFF;
}

TColorRef TDc::GetPixel(int x, int y) const
{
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
    if (clip)
        area &= clip->Bounds();
    if (!area.contains(start))
        return false;
    const QRgb target = ColorRefToQColor(color).rgb() & 0xFFFFFF;
    auto fillable = [&](int px, int py) {
        const QRgb c = img->pixel(px, py) & 0xFFFFFF;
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
        if (seen[idx(x0)] || !fillable(x0, py))
            continue;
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
    if (!SpendWork(kFloodWork * qint64(rows.size())))
        return false;
    QRegion filled = TRegion::FromSpans(std::move(rows)).ToQRegion();
    if (clip)
        filled &= clip->ToQRegion();
    const TRop2 mix = SetROP2(r2CopyPen);
    FillDeviceRegion(filled, FState.Brush);
    SetROP2(mix);
    return true;
}

// ---------------------------------------------------------------- paths

bool TDc::BeginPath()
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->Write(emrBeginPath, {});
    }
    FPath = QPainterPath();
    FPathOpen = true;
    FPathClosedFigure = true;
    return true;
}

bool TDc::EndPath()
{
    if (!FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrEndPath, {});
    FPathOpen = false;
    return true;
}

bool TDc::AbortPath()
{
    if (FRecorder)
        FRecorder->Write(emrAbortPath, {});
    FPath = QPainterPath();
    FPathOpen = false;
    return true;
}

bool TDc::CloseFigure()
{
    if (!FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrCloseFigure, {});
    FPath.closeSubpath();
    FPathClosedFigure = true;
    return true;
}

bool TDc::FlattenPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrFlattenPath, {});
    QPainterPath flat;
    for (const QPolygonF &poly : FPath.toSubpathPolygons())
        flat.addPolygon(poly);
    FPath = flat;
    return true;
}

bool TDc::WidenPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrWidenPath, {});
    QPainterPathStroker stroker;
    stroker.setWidth(DevicePenWidth());
    FPath = stroker.createStroke(FPath);
    return true;
}

bool TDc::StrokePath()
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(16, '\0');
        FRecorder->Write(emrStrokePath, p);
    }
    StrokeDevicePath(FPath);
    FPath = QPainterPath();
    return true;
}

bool TDc::FillPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->Write(emrFillPath, QByteArray(16, '\0'));
    }
    QPainterPath p = FPath;
    p.setFillRule(FState.FillMode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill);
    FillDevicePath(p, FState.Brush);
    FPath = QPainterPath();
    return true;
}

bool TDc::StrokeAndFillPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->Write(emrStrokeAndFillPath, QByteArray(16, '\0'));
    }
    StrokeAndFill(FPath, true);
    FPath = QPainterPath();
    return true;
}

bool TDc::SelectClipPath(TRegionCombine mode)
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        QByteArray p(4, '\0');
        qToLittleEndian<std::uint32_t>(std::uint32_t(mode), p.data());
        FRecorder->Write(emrSelectClipPath, p);
    }
    const std::optional<TRegion> r = PathToRegion();
    if (!r)
        return false;
    return ExtSelectClipRgn(&*r, mode) != rkError;
}

std::optional<TRegion> TDc::PathToRegion()
{
    if (FPathOpen)
        return std::nullopt;
    QPainterPath p = FPath;
    p.setFillRule(FState.FillMode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill);
    FPath = QPainterPath();
    TRegionBuild build = RegionBuild(false);
    std::optional<TRegion> region = TRegion::FromPath(p, build);
    if (!SpendWork(build.Work))
        return std::nullopt;
    return region;
}

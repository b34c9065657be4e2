// Device context: arcs and the closed shapes (ellipse, rounded rectangle, chord, pie, polygon,
// rectangle). Shapes in a box of pixels are computed as pixel rows, as GDI covers them.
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

// The three figures of an elliptic arc.
constexpr int kArc = 0, kChord = 1, kPie = 2;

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

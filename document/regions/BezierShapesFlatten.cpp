// Flattening of regions into connected pixel outlines, and the window form of their points.
#include "document/regions/BezierShapes.h"

#include "document/regions/BezierShapesMath.h"

#include <algorithm>
#include <cmath>

using namespace shapemath;

// ---------------------------------------------------------------- pixel routines

void AppendBresenhamLine(std::vector<QPoint> &out, QPoint from, QPoint to, bool skipFirst)
{
    // Both ends are emitted, so a line from a point to itself gives that one point, or nothing
    // when skipFirst is set. dy is kept negative, which lets a single error term serve both axes.
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), sx = x < to.x() ? 1 : -1;
    const int dy = -std::abs(to.y() - y), sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    bool first = true;
    for (;;) {
        if (!(first && skipFirst))
            out.emplace_back(x, y);
        first = false;
        if (x == to.x() && y == to.y())
            break;
        // Both tests use the same e2, so one pass can step in x and in y, and successive pixels
        // touch at least by a corner. From (0,0) to (3,1) err starts at 2 and the pixels are
        // (0,0), (1,0), (2,1), (3,1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Walks from (0, b) down to y = 0 in one quadrant; FlattenEllipse mirrors the result into the
// other three. dx and dy hold the gradient terms 2 * b2 * x and 2 * a2 * y, and the stepping axis
// changes once dx reaches dy. With a = b = 1 the result is (0,1), (1,0).
std::vector<QPoint> MidpointEllipseQuadrant(int a, int b)
{
    std::vector<QPoint> q;
    const double a2 = double(a) * a, b2 = double(b) * b;
    int x = 0, y = b;
    double dx = 0, dy = 2 * a2 * y;
    // The ellipse equation at the midpoint (1, b - 0.5). A negative value puts the midpoint inside
    // the ellipse, so y stays for that step.
    double d1 = b2 - a2 * b + 0.25 * a2;
    while (dx < dy) {
        q.emplace_back(x, y);
        ++x;
        dx += 2 * b2;
        if (d1 < 0) {
            d1 += dx + b2;
        } else {
            --y;
            dy -= 2 * a2;
            d1 += dx - dy + b2;
        }
    }
    // From here y is the axis that steps on each pass, so the decision value is computed afresh at
    // (x + 0.5, y - 1). When it is positive the midpoint is outside and x stays.
    double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * double(y - 1) * (y - 1) - a2 * b2;
    while (y >= 0) {
        q.emplace_back(x, y);
        --y;
        dy -= 2 * a2;
        if (d2 > 0) {
            d2 += a2 - dy;
        } else {
            ++x;
            dx += 2 * b2;
            d2 += dx - dy + a2;
        }
    }
    return q;
}

// Computes one octant in integers and appends it again backwards with x and y swapped, which gives
// a run from (0, r) to (r, 0). Radius 3 gives (0,3), (1,3), (2,2), (3,1), (3,0); radius 0 gives
// the single point (0,0), which makes a square corner.
std::vector<QPoint> MidpointCircleQuadrant(int r)
{
    std::vector<QPoint> octant;
    int x = 0, y = r, d = 1 - r;
    while (x <= y) {
        octant.emplace_back(x, y);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    std::vector<QPoint> q = octant;
    for (auto it = octant.rbegin(); it != octant.rend(); ++it) {
        const QPoint m(it->y(), it->x());
        // A pixel on the diagonal is its own mirror image and would otherwise appear twice in a
        // row.
        if (q.back() != m)
            q.push_back(m);
    }
    return q;
}

// Samples the curve at n even steps of t, with n taken from the length of the control polygon,
// which is at least the length of the curve. A polygon 18 long gives 10 points; one so short that
// n rounds to 0 adds nothing.
void AppendCubicSegment(std::vector<QPoint> &out, QPointF p0, QPointF p1, QPointF p2, QPointF p3)
{
    auto length = [](QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); };
    const double l = length(p0, p1) + length(p1, p2) + length(p2, p3);
    const int n = RoundInt(l / 1.8);
    if (n <= 0)
        return;
    // Coefficients of the cubic in powers of t, so that each sample below is three multiplications
    // and additions per axis.
    const QPointF a = 3 * p1 + p3 - p0 - 3 * p2;
    const QPointF b = 3 * p0 + 3 * p2 - 6 * p1;
    const QPointF c = 3 * p1 - 3 * p0;
    // t stops short of 1, so p3 is not emitted here; a following segment that starts at p3
    // supplies it at t = 0.
    for (int s = 0; s < n; ++s) {
        const double t = double(s) / n;
        out.emplace_back(RoundInt(((a.x() * t + b.x()) * t + c.x()) * t + p0.x()),
                         RoundInt(((a.y() * t + b.y()) * t + c.y()) * t + p0.y()));
    }
}

namespace {

QPoint Q(TShapePoint p)
{
    return QPoint(p.x, p.y);
}

// Adds a point unless it repeats the last one, so joined pieces stay one connected outline.
void AppendJoined(std::vector<QPoint> &out, const std::vector<QPoint> &piece)
{
    for (const QPoint &p : piece)
        if (out.empty() || out.back() != p)
            out.push_back(p);
}

// Closed outlines are stored without repeating the start. The size test keeps an outline of one
// point, whose front and back are the same element.
void CloseOutline(std::vector<QPoint> &out)
{
    if (out.size() > 1 && out.back() == out.front())
        out.pop_back();
}

// Takes the bounds from the points at 0, 3, ... 24 and writes the corner diameter, not the radius,
// to corner, which may be null. Without points the bounds collapse to (0,0) and the corner is 0.
QRect RoundRectGeometryOf(const std::vector<QPoint> &pts, int rotation, int *corner)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (size_t k = 0; k < pts.size() && k <= 24; k += 3) {
        const QPoint p = pts[k];
        if (!any) {
            left = right = p.x();
            top = bottom = p.y();
            any = true;
        }
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    int d = 0;
    if (pts.size() >= 2) {
        const bool onY = rotation == 90 || rotation == 270;
        const double lo = onY ? top : left, hi = onY ? bottom : right;
        const double mid = (lo + hi) / 2;
        const double v = onY ? (pts[0].y() + pts[1].y()) / 2.0 : (pts[0].x() + pts[1].x()) / 2.0;
        // v is the middle of the first two points along the edge, and c the share of the half side
        // left between v and the nearer end. With lo 0, hi 100 and v 10, c is 0.2 and the diameter
        // 20. A side of no length has hi == mid and would divide by zero.
        const double c = hi == mid ? 0.0 : 1.0 - std::fabs(v - mid) / (hi - mid);
        d = RoundInt((right - left) * c);
        if (onY)
            d = RoundInt((bottom - top) * c);
        // Limits the diameter to the shorter side, so two corners cannot overlap on it.
        d = std::clamp(d, 0, std::min(right - left, bottom - top));
    }
    if (corner)
        *corner = d;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}   // namespace

// ---------------------------------------------------------------- region outlines

void TBezierShapes::ControlPointsToScratch(int i, bool toWindow)
{
    // Scratch is shared with the Flatten methods, so its contents last only until the next call
    // that fills it.
    Scratch.clear();
    const uint8_t kind = Shapes[i].ShapeKind;
    std::vector<TShapePoint> pts = ViewOwnPoints(i);
    // The corner geometry is read from the first 25 points; a further point is not part of the
    // outline.
    if (kind == skRoundRect && pts.size() > 25)
        pts.resize(25);
    Scratch.reserve(pts.size());
    for (const TShapePoint &p : pts) {
        if (toWindow) {
            const int x = MirrorsRegion(i) ? FrameWidth - p.x : p.x;
            Scratch.push_back(ToWindow(x, p.y));
        } else {
            Scratch.emplace_back(p.x, p.y);
        }
    }
}

// Works on whatever Scratch holds, so ControlPointsToScratch has to run for a rounded rectangle
// first. The result is in the coordinates chosen there by toWindow.
QRect TBezierShapes::RoundRectGeometry(int *corner) const
{
    return RoundRectGeometryOf(Scratch, FrameRotation, corner);
}

// Returns the radius, half of the diameter that RoundRectGeometryOf reports, and 0 for other
// kinds. It reads the stored points directly and leaves Scratch alone.
int TBezierShapes::RoundRectCornerHint(int i)
{
    if (Shapes[i].ShapeKind != skRoundRect)
        return 0;
    std::vector<QPoint> pts;
    const int first = Shapes[i].FirstPoint;
    for (int k = 0; k < 25; ++k)
        pts.push_back(Q(Points[first + k]));
    int corner = 0;
    RoundRectGeometryOf(pts, FrameRotation, &corner);
    return corner / 2;
}

void TBezierShapes::FlattenRectangle(int i)
{
    const int f = Shapes[i].FirstPoint;
    // The first entry is repeated at the end so that four edges close the loop. AppendJoined drops
    // the corner shared by two edges, and CloseOutline drops the repeated start.
    const int order[5] = {9, 6, 3, 12, 9};
    for (int s = 0; s < 4; ++s) {
        std::vector<QPoint> piece;
        AppendBresenhamLine(piece, Q(Points[f + order[s]]), Q(Points[f + order[s + 1]]));
        AppendJoined(Scratch, piece);
    }
    CloseOutline(Scratch);
}

void TBezierShapes::FlattenEllipse(int i, double scale)
{
    const int f = Shapes[i].FirstPoint;
    auto dist = [&](int a, int b) {
        return std::hypot(double(Points[f + a].x - Points[f + b].x), double(Points[f + a].y - Points[f + b].y));
    };
    // The axes are measured between opposite points, which stays right when the ellipse is turned.
    // A radius of at least 1 keeps a collapsed ellipse visible as a few pixels.
    const int a = std::max(1, RoundInt(dist(10, 4) * scale / 2));
    const int b = std::max(1, RoundInt(dist(7, 2) * scale / 2));
    const TShapePoint ll = LowerLeft(i, true), ur = UpperRight(i, true);
    const int cx = RoundInt(scale * (ll.x + ur.x) / 2.0), cy = RoundInt(scale * (ur.y + ll.y) / 2.0);
    double angle = ShapeAngle(i);
    // Angles in this band, just short of a full turn, count as no rotation. At 6.279 the sine is
    // about -0.0042, which would already shift the end of a 200 pixel radius by a pixel.
    if (angle > 6.2785 && angle < 6.282)
        angle = 0.0;
    const double ca = std::cos(angle), sa = std::sin(angle);

    // The pixel outline has about 4 (a + b) points; far beyond the outline cap (a region of a
    // hostile block at a high zoom) the ellipse is sampled instead, with as many points as the
    // cap allows, in the same order round it.
    if (4.0 * (double(a) + b + 2) > MaxOutlinePoints) {
        const int n = MaxOutlinePoints;
        std::vector<QPoint> sampled;
        sampled.reserve(size_t(n));
        for (int k = 0; k < n; ++k) {
            // Starting at -Pi / 2 puts the first sample at (0, -b) before turning, the same start
            // as the ring built below.
            const double t = -Pi / 2 + 2 * Pi * k / n;
            const double x = a * std::cos(t), y = b * std::sin(t);
            sampled.emplace_back(cx + RoundInt(x * ca - y * sa), cy + RoundInt(x * sa + y * ca));
        }
        AppendJoined(Scratch, sampled);
        CloseOutline(Scratch);
        return;
    }
    // The quadrant is used four times, forwards and backwards in turn, to run from (0, -b) through
    // (a, 0), (0, b) and (-a, 0) back to the start. Reversing every second pass makes each piece
    // begin where the one before ended.
    const std::vector<QPoint> q = MidpointEllipseQuadrant(a, b);
    std::vector<QPoint> ring;
    for (const QPoint &p : q)
        ring.emplace_back(p.x(), -p.y());
    for (auto it = q.rbegin(); it != q.rend(); ++it)
        ring.emplace_back(it->x(), it->y());
    for (const QPoint &p : q)
        ring.emplace_back(-p.x(), p.y());
    for (auto it = q.rbegin(); it != q.rend(); ++it)
        ring.emplace_back(-it->x(), -it->y());
    // Turning comes last, on the whole ring about the origin. Rounding can put neighbours on the
    // same pixel, and AppendJoined then keeps one of them.
    std::vector<QPoint> turned;
    turned.reserve(ring.size());
    for (const QPoint &p : ring)
        turned.emplace_back(cx + RoundInt(p.x() * ca - p.y() * sa), cy + RoundInt(p.x() * sa + p.y() * ca));
    AppendJoined(Scratch, turned);
    CloseOutline(Scratch);
}

// Builds the outline in a local vector, top edge first and then round by the right side, so that
// it can be rotated before it goes to Scratch.
void TBezierShapes::FlattenRoundRect(int i)
{
    std::vector<QPoint> pts;
    const int first = Shapes[i].FirstPoint;
    for (int k = 0; k < 25; ++k)
        pts.push_back(Q(Points[first + k]));
    int corner = 0;
    const QRect g = RoundRectGeometryOf(pts, FrameRotation, &corner);
    const int l = g.left(), t = g.top(), r = g.right(), b = g.bottom();
    const int rad = corner / 2;
    const std::vector<QPoint> q = MidpointCircleQuadrant(rad);
    std::vector<QPoint> out;
    auto line = [&](QPoint from, QPoint to) {
        std::vector<QPoint> piece;
        AppendBresenhamLine(piece, from, to);
        AppendJoined(out, piece);
    };
    auto arc = [&](int cx, int cy, int sx, int sy, bool reversed) {
        std::vector<QPoint> piece;
        if (reversed)
            for (auto it = q.rbegin(); it != q.rend(); ++it)
                piece.emplace_back(cx + sx * it->x(), cy + sy * it->y());
        else
            for (const QPoint &p : q)
                piece.emplace_back(cx + sx * p.x(), cy + sy * p.y());
        AppendJoined(out, piece);
    };
    line(QPoint(l + rad, t), QPoint(r - rad, t));
    arc(r - rad, t + rad, 1, -1, false);
    // Index of (r, t + rad), where the top right arc ends and the right edge begins.
    const size_t rightSide = out.size() - 1;
    line(QPoint(r, t + rad), QPoint(r, b - rad));
    arc(r - rad, b - rad, 1, 1, true);
    line(QPoint(r - rad, b), QPoint(l + rad, b));
    arc(l + rad, b - rad, -1, 1, false);
    line(QPoint(l, b - rad), QPoint(l, t + rad));
    arc(l + rad, t + rad, -1, -1, true);
    CloseOutline(out);
    // A turned frame starts its outline at the top right corner instead of the top left.
    if ((FrameRotation == 90 || FrameRotation == 270) && rightSide < out.size())
        std::rotate(out.begin(), out.begin() + rightSide, out.end());
    AppendJoined(Scratch, out);
}

void TBezierShapes::FlattenCurve(int i)
{
    const std::vector<TShapePoint> pts = ViewOwnPoints(i);
    // Neighbouring segments share an anchor, hence the step of 3: seven points give segments at 0
    // and 3. The cap is tested between segments, so the last one added may run past it.
    for (size_t s = 0; s + 3 < pts.size() && Scratch.size() < size_t(MaxOutlinePoints); s += 3)
        AppendCubicSegment(Scratch, QPointF(pts[s].x, pts[s].y), QPointF(pts[s + 1].x, pts[s + 1].y),
                           QPointF(pts[s + 2].x, pts[s + 2].y), QPointF(pts[s + 3].x, pts[s + 3].y));
}

void TBezierShapes::FlattenPolygon(int i)
{
    const std::vector<TShapePoint> pts = ViewOwnPoints(i);
    // A single point has no edge to draw, so it is added directly.
    if (pts.size() == 1)
        Scratch.push_back(Q(pts[0]));
    for (size_t s = 0; s + 1 < pts.size() && Scratch.size() < size_t(MaxOutlinePoints); ++s) {
        std::vector<QPoint> piece;
        AppendBresenhamLine(piece, Q(pts[s]), Q(pts[s + 1]));
        AppendJoined(Scratch, piece);
    }
}

void TBezierShapes::FlattenShape(int i, double scale)
{
    // Only the ellipse is built at the given scale; the other kinds keep their design coordinates.
    // An unknown kind leaves Scratch empty.
    Scratch.clear();
    const int f = Shapes[i].FirstPoint;
    switch (Shapes[i].ShapeKind) {
    case skLine: AppendBresenhamLine(Scratch, Q(Points[f]), Q(Points[f + 3])); break;
    case skRectangle: FlattenRectangle(i); break;
    case skEllipse: FlattenEllipse(i, scale); break;
    case skRoundRect: FlattenRoundRect(i); break;
    case skCurve: FlattenCurve(i); break;
    case skPolygon: FlattenPolygon(i); break;
    default: break;
    }
    if (MirrorsRegion(i)) {
        // The axis is scaled like the ellipse. Mirroring also reverses the direction in which the
        // outline runs.
        const int axis = RoundInt(scale * FrameWidth);
        // A damaged frame can put points near the int range; the mirror saturates there.
        for (QPoint &p : Scratch)
            p.setX(RoundInt(double(axis) - p.x()));
    }
}

void TBezierShapes::FlattenToWindow(int i, double scale)
{
    FlattenShape(i, scale);
    // An outline made at scale 1 still needs the zoom; one made at another scale is taken as
    // already zoomed and is only shifted.
    const double f = scale == 1.0 ? Zoom : 1.0;
    const int ox = DrawOffsetX + ScrollOriginX, oy = DrawOffsetY + ScrollOriginY;
    for (QPoint &p : Scratch)
        p = QPoint(ox + RoundInt(p.x() * f), oy + RoundInt(p.y() * f));
}

// Construction of regions from mouse input, dragging of points and handles, rotation, the
// bounding-box stretch of curves and polygons, and the whole-region operations.
#include "document/regions/BezierShapes.h"

#include "document/regions/BezierShapesMath.h"

#include <algorithm>
#include <cmath>

using namespace shapemath;

namespace {

// Creates and edits regions in stored coordinates. A press puts the index of the grabbed or new
// point into HotPoint, each drag step moves that point with the points depending on it, and the
// end of the press clears this state. Regions share one flat array of points, so an insertion or
// deletion has to shift the start index of later regions. Curves and polygons carry two extra
// points, the corners of a box their own points are stretched into. BackupPoints and the rotation
// centre hold the start of a drag, and a stale value would corrupt the next one.
TShapePoint Turn(TShapePoint p, double cx, double cy, double a)
{
    const double dx = p.x - cx, dy = p.y - cy;
    return MakePoint(static_cast<long long>(cx) + RoundInt(dx * std::cos(a) - dy * std::sin(a)),
                     static_cast<long long>(cy) + RoundInt(dx * std::sin(a) + dy * std::cos(a)));
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// The point at distance d from `from` along the axis-parallel side towards `to`.
TShapePoint AlongSide(TShapePoint from, TShapePoint to, int d)
{
    // The side is parallel to an axis, so one of the two signs is zero and only the other
    // coordinate moves: from (0,0) towards (100,0) with d = 12 gives (12,0).
    return MakePoint(from.x + Sign(to.x - from.x) * d, from.y + Sign(to.y - from.y) * d);
}

}   // namespace

// ---------------------------------------------------------------- stretch of curves and polygons

TBezierShapes::TStretch TBezierShapes::ComputeStretch(int i) const
{
    TStretch s;
    const int last = ShapeRange(i).second;
    s.C1 = Points[last - 1];
    s.C2 = Points[last];
    // A contour in a turned frame has its box corners in other roles, so the coordinates are
    // exchanged until C1 is lower left and C2 upper right again.
    if (IsContour(i)) {
        if (FrameRotation == 90)
            std::swap(s.C1.y, s.C2.y);
        else if (FrameRotation == 270)
            std::swap(s.C1.x, s.C2.x);
        else if (FrameRotation == 180)
            std::swap(s.C1, s.C2);
    }
    const int wx = s.C2.x - s.C1.x, wy = s.C1.y - s.C2.y;
    // The box lies 15 units outside the points, and a box too narrow for that gives half its width
    // on each side. The sign follows the box, so a box turned inside out gets a negative factor
    // and mirrors the points.
    s.Mx = std::abs(wx) > 15 ? (s.C2.x > s.C1.x ? 15 : -15) : wx / 2;
    s.My = std::abs(wy) > 15 ? (s.C1.y > s.C2.y ? 15 : -15) : wy / 2;
    const TShapePoint ll = LowerLeft(i, false), ur = UpperRight(i, false);
    s.MinX = ll.x;
    s.MinY = ur.y;
    const int dx = wx - 2 * s.Mx, dy = wy - 2 * s.My;
    const int spanX = ur.x - ll.x, spanY = ll.y - ur.y;
    // A region without extent on one axis is not stretched on it: dividing its zero extent
    // would collapse the control points of a curve onto its on-curve points.
    s.Sx = spanX == 0 ? 1.0 : (dx == 0 ? 1000.0 : double(spanX) / dx);
    s.Sy = spanY == 0 ? 1.0 : (dy == 0 ? 1000.0 : double(spanY) / dy);
    // Only the factors are compared, not the position. A box moved without its points would have
    // no effect here, so moves have to shift both together.
    s.Identity = s.Sx == 1.0 && s.Sy == 1.0;
    return s;
}

TShapePoint TBezierShapes::MapStretch(const TStretch &s, TShapePoint p) const
{
    if (s.Identity)
        return p;
    // The factors are the points' extent divided by the box's inner extent, hence the division.
    // Points spanning 100 in a box with 200 inside have factor 0.5, so a point 50 from the left
    // edge lands 100 from it.
    return MakePoint(s.C1.x + s.Mx + RoundInt((p.x - s.MinX) / s.Sx),
                     s.C2.y + s.My + RoundInt((p.y - s.MinY) / s.Sy));
}

std::pair<double, double> TBezierShapes::StretchFactors(int i) const
{
    const TStretch s = ComputeStretch(i);
    return {s.Sx, s.Sy};
}

TShapePoint TBezierShapes::StretchedPoint(int i, int index) const
{
    const uint8_t kind = Shapes[i].ShapeKind;
    if (kind != skCurve && kind != skPolygon)
        return Points[index];
    const int last = ShapeRange(i).second;
    // The last two points are the box corners themselves and are returned as stored.
    if (index > last - 2)
        return Points[index];
    return MapStretch(ComputeStretch(i), Points[index]);
}

TShapePoint TBezierShapes::ViewPoint(int i, int index) const
{
    return ViewScale() <= 1.0f ? StretchedPoint(i, index) : Points[index];
}

std::vector<TShapePoint> TBezierShapes::ViewOwnPoints(int i) const
{
    const auto [first, last] = ShapeRange(i);
    const uint8_t kind = Shapes[i].ShapeKind;
    const bool path = kind == skCurve || kind == skPolygon;
    const int end = path ? last - 2 : last;
    // The max keeps the range valid for a path without points, where end + 1 lies before first;
    // the result is then empty.
    std::vector<TShapePoint> out(Points.begin() + first, Points.begin() + std::max(first, end + 1));
    if (path && ViewScale() <= 1.0f && end >= first) {
        // The stretch is computed once for all points, since it scans the region for its extent.
        const TStretch s = ComputeStretch(i);
        if (!s.Identity)
            for (TShapePoint &p : out)
                p = MapStretch(s, p);
    }
    return out;
}

// Writes the displayed position into the stored points. Callers do this before changing a point,
// because new coordinates come from the displayed shape, and then refit the box with RecomputeBox.
void TBezierShapes::ApplyStretch(int i)
{
    const auto [first, last] = ShapeRange(i);
    if (last - first < 2)
        return;
    const TStretch s = ComputeStretch(i);
    if (s.Identity)
        return;
    for (int k = first; k <= last - 2; ++k)
        Points[k] = MapStretch(s, Points[k]);
}

void TBezierShapes::RecomputeBox(int i)
{
    const auto [first, last] = ShapeRange(i);
    if (last - first < 2)
        return;
    const TShapePoint ll = LowerLeft(i, false), ur = UpperRight(i, false);
    // The 15 units match the margin ComputeStretch removes, so the factors become exactly 1.
    // Points from x 100 to 200 get corners at 85 and 215, and 130 less two margins is 100 again.
    Points[last - 1] = MakePoint(ll.x - 15, ll.y + 15);
    Points[last] = MakePoint(ur.x + 15, ur.y - 15);
}

// ---------------------------------------------------------------- point list edits

void TBezierShapes::ShiftFirstPointsAfter(int i, int delta)
{
    // Has to follow each change in the number of a region's points; otherwise later regions would
    // read their neighbours' points. InsertPoints does not do it itself.
    for (int j = i + 1; j < Count; ++j)
        Shapes[j].FirstPoint += delta;
}

void TBezierShapes::InsertPoints(int at, const std::vector<TShapePoint> &pts)
{
    Points.insert(Points.begin() + at, pts.begin(), pts.end());
}

// ---------------------------------------------------------------- tools and the press

bool TBezierShapes::SetShapeTool(int tool)
{
    CurrentTool = static_cast<uint8_t>(tool);
    PolyDrawing = (tool == skCurve || tool == skPolygon) ? 1 : 0;
    G().PolyDrawingFlag = PolyDrawing;
    DeselectAll();
    CurrentShape = -1;
    HotOffset = -1;
    // Tool 0 means no tool. With another tool the next press on empty space starts a region.
    ReadyToCreate = tool != 0 ? 1 : 0;
    return PolyDrawing != 0;
}

bool TBezierShapes::MouseDown(int x, int y, bool noCreate)
{
    // An existing point of the current shape wins over creating or selecting. The value -1 means
    // nothing was hit; lower values stand for handles that are not stored points.
    HotPoint = HitTestCurrentShape(x, y, true).Index;
    bool regionHit = false;
    // This has to run before the conditions below, because starting a curve or polygon changes
    // ReadyToCreate and PolyDrawing, which they test.
    if (!noCreate && ReadyToCreate && HotPoint == -1)
        BeginNewShape();
    const int ox = ScrollOriginX + DrawOffsetX, oy = ScrollOriginY + DrawOffsetY;
    if (HotPoint == -1 && (!ReadyToCreate || (!PolyDrawing && noCreate)))
        regionHit = HitTestRegions(x - ox, y - oy, true);
    // While a path is being drawn, each press that misses a handle adds a point to it instead of
    // starting a region.
    if (HotPoint == -1 && (PolyDrawing || (ReadyToCreate && !noCreate)))
        AddShapePoints(x - ox, y - oy, Zoom);
    return regionHit;
}

void TBezierShapes::BeginNewShape()
{
    if (CurrentTool == 0)
        return;
    // Room is required for 26 points, the size of a rounded rectangle and the largest fixed point
    // count, whatever the tool is.
    if (Count >= MaxShapeCount || static_cast<int>(Points.size()) + 26 > MaxPointCount)
        return;   // no room for another region
    if (CurrentShape >= 0 && CurrentShape < Count)
        Shapes[CurrentShape].Selected = 0;
    TShapeRecord r;
    r.Selected = 1;
    r.ShapeKind = CurrentTool;
    // The region starts empty at the end of the array, and its points are added by a separate
    // call.
    r.FirstPoint = static_cast<int32_t>(Points.size());
    Shapes.push_back(r);
    // Outsets runs parallel to Shapes by index, so both must grow together.
    Outsets.push_back(0);
    CurrentShape = Count;
    ++Count;
    HotOffset = -1;
    if (CurrentTool == skCurve || CurrentTool == skPolygon) {
        // Clearing this makes the next press extend the new path rather than begin another one.
        ReadyToCreate = 0;
        PolyDrawing = 1;
        G().PolyDrawingFlag = 1;
    }
}

void TBezierShapes::AddShapePoints(int x, int y, double zoom)
{
    if (CurrentShape < 0 || CurrentShape >= Count)
        return;
    // Window distances become stored units through the zoom, and a region shown mirrored gets its
    // x measured from the other edge of the frame.
    int dx = RoundInt(x / zoom), dy = RoundInt(y / zoom);
    if (MirrorsRegion(CurrentShape))
        dx = FrameWidth - dx;
    if (CurrentTool == skCurve || CurrentTool == skPolygon)
        AddPolyPoint(dx, dy, CurrentTool == skCurve);
    else
        AddShapePointsAt(dx, dy);
}

// The points of a new line, rectangle, ellipse or rounded rectangle, all at one position.
void TBezierShapes::AddShapePointsAt(int dx, int dy)
{
    const int i = CurrentShape;
    int n = 0, hot = 0;
    // The point count and the corner the mouse will drag. A rectangle has four sides of three
    // points plus the repeated start, 13 in all; a rounded rectangle has 25 outline points plus
    // the rounding handle.
    switch (CurrentTool) {
    case skLine: n = 4; hot = 3; break;
    case skRectangle:
    case skEllipse: n = 13; hot = 3; break;
    case skRoundRect: n = 26; hot = 2; break;
    default: return;
    }
    if (static_cast<long long>(Points.size()) + n > MaxPointCount)
        return;
    // All points start at the press position; the drag that follows gives the shape its size.
    std::vector<TShapePoint> pts(n, MakePoint(dx, dy));
    if (CurrentTool == skRoundRect)
        pts[25] = MakePoint(dx, dy + 12);
    if (CurrentTool == skRectangle || CurrentTool == skEllipse)
        Shapes[i].Angle = 0.0;
    const int at = ShapeRange(i).second + 1;
    InsertPoints(at, pts);
    ShiftFirstPointsAfter(i, n);
    HotPoint = Shapes[i].FirstPoint + hot;
}

void TBezierShapes::AlignControl(int control, int s, int r)
{
    // Moves the control to the side of S opposite R, keeping its distance from S, so that the
    // curve passes S without a kink. With S (100,100), R (70,60) and distance 50 the angle has
    // cosine 0.6 and sine 0.8, which gives (130,140). The slope loses the direction, so the
    // comparisons at the end restore the quadrant; 1000 stands in for a vertical line.
    const TShapePoint c = Points[control], S = Points[s], R = Points[r];
    const double d = std::hypot(double(c.x - S.x), double(c.y - S.y));
    const double m = S.x == R.x ? 1000.0 : double(R.y - S.y) / double(S.x - R.x);
    const double e = std::fabs(std::atan(m));
    const int ox = RoundInt(std::cos(e) * d), oy = RoundInt(std::sin(e) * d);
    Points[control] = MakePoint(R.x < S.x ? S.x + ox : S.x - ox, R.y < S.y ? S.y + oy : S.y - oy);
}

void TBezierShapes::AddPolyPoint(int x, int y, bool smooth)
{
    const int i = CurrentShape;
    auto [first, last] = ShapeRange(i);
    const int pointCount = last - first + 1;
    // The two box corners at the end are not counted as points of the path.
    const int own = std::max(0, pointCount - 2);
    if (static_cast<long long>(Points.size()) + 5 > MaxPointCount)
        return;   // no room for another point
    // The new point is given where the user sees the path, so the stretch is written into the old
    // points first.
    if (own >= 1)
        ApplyStretch(i);

    const TShapePoint fresh = MakePoint(x, y);
    // With the first point hot, the path grows at its start; otherwise the point goes to its end.
    const bool prepend = HotOffset == 0 && own >= 2;
    int inserted = 0;
    int ins;
    if (prepend) {
        Points.insert(Points.begin() + first, fresh);
        ++inserted;
        ins = first + 1;
    } else if (pointCount == 0) {
        // An empty path gets its box corners first, 15 units around the point, and the point is
        // then inserted in front of them.
        InsertPoints(first, {MakePoint(x - 15, y + 15), MakePoint(x + 15, y - 15)});
        inserted += 2;
        ins = first;
    } else {
        // Index of the first box corner; inserting there keeps both corners at the end of the
        // region.
        ins = last - 1;
    }

    if (smooth && own >= 1) {
        // prepend: the old first point now sits at first + 1
        const int p = prepend ? first + 1 : last - 2;
        const TShapePoint P = Points[p];
        const TShapePoint a = MakePoint(P.x + RoundInt((fresh.x - P.x) / 3.0), P.y + RoundInt((fresh.y - P.y) / 3.0));
        // For an appended point the new segment starts out straight, with controls at one and two
        // thirds of the way: from (0,0) to (90,30) they are (30,10) and (60,20). The first is then
        // turned to continue the previous segment smoothly.
        const TShapePoint b =
            MakePoint(P.x + RoundInt(2.0 * (fresh.x - P.x) / 3.0), P.y + RoundInt(2.0 * (fresh.y - P.y) / 3.0));
        InsertPoints(ins, {a, b});
        inserted += 2;
        if (own >= 2) {
            if (prepend) {
                // B (at ins + 1) about the old first point (now ins + 2), away from its next control
                AlignControl(ins + 1, ins + 2, ins + 3);
            } else {
                // A (at ins) about P, away from the control point before P
                AlignControl(ins, p, p - 1);
            }
        }
        ins += 2;
    }

    if (prepend) {
        HotPoint = first;
        HotOffset = 0;
    } else {
        Points.insert(Points.begin() + ins, fresh);
        ++inserted;
        HotPoint = ins;
        HotOffset = ins - first;
    }
    // The shift is done once with the total of the insertions above, which can be one, three or,
    // for a first point, the point and its two corners.
    ShiftFirstPointsAfter(i, inserted);
    if (own >= 1) {
        RecomputeBox(i);
        RedrawCurve = 1;
    }
}

void TBezierShapes::UpdatePolyDrawing(int first, int last)
{
    // Drawing goes on only from an end of the path. With 7 own points last - first is 8, so
    // HotOffset 6 continues at the end, 0 continues at the start, and 3 stops and arms the tool
    // for a new region.
    if (HotOffset != 0 && last - first != HotOffset + 2) {
        PolyDrawing = 0;
        ReadyToCreate = 1;
    } else {
        const int own = last - first - 1;
        // A path whose last own point equals its first is closed and takes no more points.
        PolyDrawing = (own > 1 && Points[first] == Points[last - 2]) ? 0 : 1;
        ReadyToCreate = 0;
    }
    G().PolyDrawingFlag = PolyDrawing;
}

// ---------------------------------------------------------------- dragging

void TBezierShapes::DragPoint(int x, int y)
{
    if (CurrentShape < 0 || CurrentShape >= Count || HotPoint == -1)
        return;
    int dx = RoundInt((x - ScrollOriginX - DrawOffsetX) / Zoom);
    const int dy = RoundInt((y - ScrollOriginY - DrawOffsetY) / Zoom);
    if (MirrorsRegion(CurrentShape))
        dx = FrameWidth - dx;
    switch (CurrentTool) {
    case skLine: DragLineEnd(dx, dy); break;
    case skRectangle:
    case skEllipse:
        // An index below -1 names a handle instead of a stored point: the rotation handle here, a
        // corner of the stretch box for curves and polygons below.
        if (HotPoint < 0)
            RotateDrag(dx, dy);
        else
            DragRectCorner(dx, dy);
        break;
    case skRoundRect: DragRoundRect(dx, dy); break;
    case skCurve:
    case skPolygon:
        if (HotPoint < 0)
            DragBoxCorner(dx, dy);
        else
            DragPolyPoint(dx, dy, CurrentTool == skCurve);
        break;
    default: break;
    }
}

std::pair<int, int> TBezierShapes::SnapToEndPoint(int x, int y, bool includeOwn) const
{
    const double z = Zoom > 1.5 ? 1.4 : Zoom;
    // Tolerance in stored units: 2.5 at zoom 0.5, 4 at zoom 1, and 5.6 for zooms above 1.5. The
    // first end found within it wins, not the nearest, and the result is the correction to add to
    // the position.
    const double c = (Zoom > 0.75 ? 4 : 5) * z;
    for (int i = 0; i < Count; ++i) {
        const uint8_t kind = Shapes[i].ShapeKind;
        if (kind != skLine && kind != skCurve && kind != skPolygon)
            continue;
        const auto [first, last] = ShapeRange(i);
        const bool own = HotPoint >= first && HotPoint <= last;
        if (own && !includeOwn)
            continue;
        const int lastOwn = kind == skLine ? last : last - 2;
        if (lastOwn < first)
            continue;
        const int ends[2] = {first, lastOwn};
        for (int e : ends) {
            // The dragged point is still stored at its old place, so a small movement would snap
            // straight back to it.
            if (includeOwn && e == HotPoint)
                continue;
            const TShapePoint p = ViewPoint(i, e);
            const int dx = p.x - x, dy = p.y - y;
            if (std::abs(dx) < c && std::abs(dy) < c)
                return {dx, dy};
        }
    }
    return {0, 0};
}

void TBezierShapes::DragLineEnd(int x, int y)
{
    const int first = Shapes[CurrentShape].FirstPoint;
    if (HotPoint < first)
        return;
    const auto [dx, dy] = SnapToEndPoint(x, y, false);
    // The control point next to the dragged end is laid on that end, which keeps the line
    // straight.
    const int control = HotPoint == first ? first + 1 : HotPoint - 1;
    Points[HotPoint] = MakePoint(x + dx, y + dy);
    Points[control] = Points[HotPoint];
}

void TBezierShapes::DragPolyPoint(int x, int y, bool smooth)
{
    const int i = CurrentShape;
    // Has to come before the point is replaced, since the pointer position refers to the stretched
    // path.
    ApplyStretch(i);
    const auto [first, last] = ShapeRange(i);
    if (HotPoint < first || HotPoint > last)
        return;
    const auto [dx, dy] = SnapToEndPoint(x, y, true);
    const TShapePoint before = Points[HotPoint];
    Points[HotPoint] = MakePoint(x + dx, y + dy);
    const int k = HotPoint - first;
    // An on-curve point takes its neighbouring controls along by the same step, so the curve keeps
    // its direction there. The test against last - 2 keeps the final point from moving a box
    // corner.
    if (smooth && k % 3 == 0) {
        const int mx = Points[HotPoint].x - before.x, my = Points[HotPoint].y - before.y;
        if (k >= 1)
            Points[HotPoint - 1] = MakePoint(Points[HotPoint - 1].x + mx, Points[HotPoint - 1].y + my);
        if (HotPoint < last - 2)
            Points[HotPoint + 1] = MakePoint(Points[HotPoint + 1].x + mx, Points[HotPoint + 1].y + my);
    }
    RecomputeBox(i);
}

void TBezierShapes::DragBoxCorner(int x, int y)
{
    const int last = ShapeRange(CurrentShape).second;
    // Only the box changes here. The path's own points stay as they are and follow through
    // ComputeStretch when they are read.
    TShapePoint &c1 = Points[last - 1];
    TShapePoint &c2 = Points[last];
    // The last digit of the negative handle index selects the corner. Cases 4 and 5 are the two
    // corners made of one coordinate from each stored point.
    switch ((-HotPoint) % 10) {
    case 2: c1 = MakePoint(x, y); break;
    case 3: c2 = MakePoint(x, y); break;
    case 4: c1.x = ToCoord(x); c2.y = ToCoord(y); break;
    case 5: c1.y = ToCoord(y); c2.x = ToCoord(x); break;
    default: break;
    }
}

void TBezierShapes::RebuildRectangleSides(int first)
{
    // The two points between corners both hold the side's midpoint, for example points 1 and 2
    // between corners 0 and 3. Point 12 must already equal point 0, or the last side would use a
    // stale corner.
    for (int j = 0; j < 4; ++j) {
        const TShapePoint a = Points[first + 3 * j], b = Points[first + 3 * j + 3];
        const TShapePoint m = MakePoint(RoundInt((a.x + b.x) / 2.0), RoundInt((a.y + b.y) / 2.0));
        Points[first + 3 * j + 1] = m;
        Points[first + 3 * j + 2] = m;
    }
}

void TBezierShapes::DragRectCorner(int x, int y)
{
    const int i = CurrentShape;
    const int first = Shapes[i].FirstPoint;
    if (HotPoint < first || HotPoint > first + 12)
        return;
    // An empty backup marks the first step of a drag. The centre is fixed at this moment, because
    // recomputing it while the shape changes would make the region drift.
    if (BackupPoints.empty()) {
        const TShapePoint c = ShapeCentre(i);
        RotationCentreX = c.x;
        RotationCentreY = c.y;
    }
    Points[HotPoint] = MakePoint(x, y);
    double a = Shapes[i].Angle;
    if (a > 6.2785 && a < 6.282)
        a = 0.0;
    const bool centred = RotationCentreX != -1000;
    // The shape is turned upright about the fixed centre, together with the dragged point, so that
    // a corner can be moved with plain x and y arithmetic. It is turned back at the end.
    if (centred)
        for (int k = 0; k <= 12; ++k)
            Points[first + k] = Turn(Points[first + k], RotationCentreX, RotationCentreY, -a);
    // Taken once and upright. Later steps start from these corners, so the opposite side stays put
    // and rounding errors do not build up.
    if (BackupPoints.empty())
        BackupPoints.assign(Points.begin() + first, Points.begin() + first + 13);

    TShapePoint n = Points[HotPoint];
    int k = HotPoint - first;
    // Point 12 is the repeated first corner and is handled as corner 0.
    if (k == 12)
        k = 0;
    TShapePoint c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = BackupPoints[3 * j];
    // Holds at least 3 units between the moved point and the opposite side, so the shape cannot
    // collapse: with the opposite x at 100, a new x of 101 becomes 103 and 98 becomes 97.
    auto keepApart = [](TShapePoint &np, TShapePoint an, bool xAxis, bool yAxis) {
        if (xAxis && std::abs(np.x - an.x) < 3)
            np.x = ToCoord(np.x >= an.x ? an.x + 3 : an.x - 3);
        if (yAxis && std::abs(np.y - an.y) < 3)
            np.y = ToCoord(np.y > an.y ? an.y + 3 : an.y - 3);
    };
    if (k % 3 == 0) {
        // The opposite corner is two further on, so dragging corner 1 keeps corner 3. The
        // remaining two take one coordinate from each of these.
        const int ci = k / 3, oi = (ci + 2) % 4;
        keepApart(n, c[oi], true, true);
        c[ci] = n;
        if (ci == 0 || ci == 2) {
            c[1] = TShapePoint{c[2].x, c[0].y};
            c[3] = TShapePoint{c[0].x, c[2].y};
        } else {
            c[0] = TShapePoint{c[3].x, c[1].y};
            c[2] = TShapePoint{c[1].x, c[3].y};
        }
    } else {
        const int j = k / 3;                  // the side from corner j to corner j + 1
        const int a1 = j, a2 = (j + 1) % 4;
        const TShapePoint across = c[(j + 2) % 4];
        const bool moveY = j == 0 || j == 2;  // sides 0-3 and 6-9 move across in y
        keepApart(n, across, !moveY, moveY);
        if (moveY) {
            c[a1].y = n.y;
            c[a2].y = n.y;
        } else {
            c[a1].x = n.x;
            c[a2].x = n.x;
        }
    }
    for (int j = 0; j < 4; ++j)
        Points[first + 3 * j] = c[j];
    Points[first + 12] = c[0];
    if (centred)
        for (int q = 0; q <= 12; q += 3)
            Points[first + q] = Turn(Points[first + q], RotationCentreX, RotationCentreY, a);
    // Copied instead of relying on its own turn, so that the closing point is identical to the
    // first before the midpoints are rebuilt.
    Points[first + 12] = Points[first];
    RebuildRectangleSides(first);
}

double TBezierShapes::PointerAngle(QPoint c, QPoint p)
{
    // Returns an angle from 0 up to a full turn, measured from the positive x axis towards
    // positive y. An offset of (-1,1) gives an arctangent of a quarter Pi and the result 3/4 Pi;
    // two equal points give 0.
    const int dx = p.x() - c.x(), dy = p.y() - c.y();
    if (dx == 0) {
        if (dy > 0)
            return Pi / 2;
        if (dy < 0)
            return 4.7123889804;
        return 0.0;
    }
    const double r = std::fabs(std::atan(double(dy) / double(dx)));
    if (dx > 0)
        return dy >= 0 ? r : 2 * Pi - r;
    return dy >= 0 ? Pi - r : Pi + r;
}

void TBezierShapes::RotateDrag(int x, int y)
{
    const int i = CurrentShape;
    const uint8_t kind = Shapes[i].ShapeKind;
    if (kind != skRectangle && kind != skEllipse)
        return;
    const int first = Shapes[i].FirstPoint;
    // The first step records the centre, the points and the pointer's angle. Later steps turn
    // those saved points by the total angle so far, so rounding does not add up over a long drag.
    if (RotationCentreX == -1000) {
        const TShapePoint c = ShapeCentre(i);
        RotationCentreX = c.x;
        RotationCentreY = c.y;
        BackupPoints.assign(Points.begin() + first, Points.begin() + first + 13);
        StartAngle = PointerAngle(QPoint(c.x, c.y), QPoint(x, y));
    }
    if (BackupPoints.size() < 13)
        return;
    const double a = PointerAngle(QPoint(RotationCentreX, RotationCentreY), QPoint(x, y)) - StartAngle;
    for (int k = 0; k <= 12; ++k)
        Points[first + k] = Turn(BackupPoints[k], RotationCentreX, RotationCentreY, a);
    RebuildRectangleSides(first);
}

double TBezierShapes::ShapeAngle(int i) const
{
    const uint8_t kind = Shapes[i].ShapeKind;
    if (kind != skRectangle && kind != skEllipse)
        return 0.0;
    const TShapePoint m4 = GetShapePoint(i, 4), m10 = GetShapePoint(i, 10);
    // The angle is read from the line between the midpoints of two opposite sides. Where that pair
    // is too close on an axis to be used, the other pair serves, and a quarter turn is added
    // because its line is perpendicular.
    if (std::abs(m4.x - m10.x) > 2 && (std::abs(m4.y - m10.y) > 2 || Shapes[i].Angle == 0.0))
        return PointerAngle(QPoint(m10.x, m10.y), QPoint(m4.x, m4.y));
    const TShapePoint p7 = GetShapePoint(i, 7), p2 = GetShapePoint(i, 2);
    double a = PointerAngle(QPoint(p7.x, p7.y), QPoint(p2.x, p2.y)) + Pi / 2;
    if (a > 2 * Pi)
        a -= 2 * Pi;
    return a;
}

void TBezierShapes::EndRotation(bool force)
{
    // The centre value -1000 means no turn or corner drag has set one; force measures the angle
    // regardless.
    if (RotationCentreX == -1000 && !force)
        return;
    const int i = CurrentShape;
    if (i >= 0 && i < Count && (Shapes[i].ShapeKind == skRectangle || Shapes[i].ShapeKind == skEllipse)) {
        const double a = ShapeAngle(i);
        Shapes[i].Angle = a;
        const bool square = (a >= 0 && a < 0.01) || (a > Pi - 0.01 && a < Pi + 0.01) ||
                            (a > 2 * Pi - 0.01 && a < 2 * Pi + 0.01);
        // Within 0.01 of no turn, a half turn or a full turn, corners 3 and 9 are rebuilt from 0
        // and 6, so the sides become exactly parallel to the axes despite rounding.
        if (square) {
            const int f = Shapes[i].FirstPoint;
            Points[f + 3].y = Points[f].y;
            Points[f + 9].x = Points[f].x;
            Points[f + 3].x = Points[f + 6].x;
            Points[f + 9].y = Points[f + 6].y;
        }
    }
    RotationCentreX = -1000;
    RotationCentreY = -1000;
}

void TBezierShapes::PlaceRoundRectOutline(int first)
{
    auto P = [&](int k) -> TShapePoint & { return Points[first + k]; };
    const TShapePoint A = P(2), B = P(8), C = P(14), D = P(20);
    const int L = std::min(B.x, C.x);
    const int hw = std::abs(D.x - B.x) / 2, hh = std::abs(D.y - B.y) / 2;
    const int m = std::min(hw, hh);
    // The handle's distance from the left edge sets the rounding, from 0 to twice m, where m is
    // half the shorter side. In a 200 by 100 region m is 50: distance 30 gives s = 30 and e = 0,
    // distance 80 gives s = 50 and e = 30. The corners 2, 8, 14 and 20 are read but not changed.
    const int d = std::clamp(P(25).x - L, 0, 2 * m);
    const int s = std::min(d, m), e = std::max(0, d - m);
    P(0) = P(24) = AlongSide(A, D, s);
    P(1) = AlongSide(A, D, e);
    P(3) = P(4) = P(5) = AlongSide(A, B, s);
    P(6) = AlongSide(B, A, s);
    P(7) = AlongSide(B, A, e);
    P(9) = P(10) = P(11) = AlongSide(B, C, s);
    P(12) = AlongSide(C, B, s);
    P(13) = AlongSide(C, B, e);
    P(15) = P(16) = P(17) = AlongSide(C, D, s);
    P(18) = AlongSide(D, C, s);
    P(19) = AlongSide(D, C, e);
    P(21) = P(22) = P(23) = AlongSide(D, A, s);
}

void TBezierShapes::DragRoundRect(int x, int y)
{
    const int first = Shapes[CurrentShape].FirstPoint;
    auto P = [&](int k) -> TShapePoint & { return Points[first + k]; };
    const int k = HotPoint - first;
    auto geometry = [&](int &L, int &m) {
        L = std::min(P(8).x, P(14).x);
        const int hw = std::abs(P(20).x - P(8).x) / 2, hh = std::abs(P(20).y - P(8).y) / 2;
        m = std::min(hw, hh);
    };
    int L, m;
    geometry(L, m);
    // Measured before a corner moves, because the rounding for the new size is derived from the
    // old one.
    const int d = std::clamp(P(25).x - L, 0, 2 * m);
    if (k == 2 || k == 8 || k == 14 || k == 20) {
        // The corner diagonally opposite stays fixed: 2 pairs with 14 and 8 with 20.
        const TShapePoint o = P((k + 12) % 24);
        auto apart = [](int v, int ov) {
            // Keeps the dragged corner at least 3 units from the opposite one: differences of 0, 1
            // and 2 become 3, 3 and 4.
            const int diff = v - ov;
            if (diff == 0) return ov + 3;
            if (std::abs(diff) == 1) return ov + 3 * diff;
            if (std::abs(diff) == 2) return ov + 2 * diff;
            return v;
        };
        const TShapePoint n = MakePoint(apart(x, o.x), apart(y, o.y));
        P(k) = n;
        // The two neighbouring corners each share one coordinate with the dragged one and have to
        // follow, or the sides would no longer be parallel to the axes.
        switch (k) {
        case 2: P(8).x = n.x; P(20).y = n.y; break;
        case 8: P(2).x = n.x; P(14).y = n.y; break;
        case 14: P(20).x = n.x; P(8).y = n.y; break;
        default: P(14).x = n.x; P(2).y = n.y; break;
        }
        int L2, m2;
        geometry(L2, m2);
        // The handle keeps its offset from the middle of its range: with m = 50 and d = 80, a new
        // m of 60 gives 90. The clamp applies when the region becomes too small for that.
        const int d2 = std::clamp(d - m + m2, 0, 2 * m2);
        const int maxY = std::max({P(2).y, P(8).y, P(14).y, P(20).y});
        P(25) = MakePoint(L2 + d2, maxY + 12);
    } else if (k == 25) {
        P(25).x = ToCoord(std::clamp(x, L, L + 2 * m));
    } else {
        return;
    }
    PlaceRoundRectOutline(first);
}

// ---------------------------------------------------------------- end of a press

void TBezierShapes::EndEdit(bool resetTool, bool clearMarks)
{
    HotPoint = -1;
    // The angle must be stored before CurrentShape may be reset below, since EndRotation works on
    // the current shape.
    if (CurrentShape >= 0 && CurrentShape < Count)
        EndRotation(false);
    // An empty backup is what tells the next corner drag to record its own start.
    BackupPoints.clear();
    if (resetTool) {
        CurrentTool = 0;
        PolyDrawing = 0;
        G().PolyDrawingFlag = 0;
        CurrentShape = -1;
        DeselectAll();
    }
    if (clearMarks)
        for (TShapeRecord &r : Shapes)
            r.ContourMark = 0;
}

// ---------------------------------------------------------------- whole regions

void TBezierShapes::MoveSelected(int dx, int dy)
{
    const int ex = RoundInt(dx / Zoom), ey = RoundInt(dy / Zoom);
    for (int i = 0; i < Count; ++i) {
        if (!Shapes[i].Selected)
            continue;
        const uint8_t k = Shapes[i].ObjectKind;
        const bool second = k == okLine2 || k == okText2 || k == okImage2 || k == okCalendar2;
        const bool first = k == okLine || k == okText || k == okImage || k == okCalendar;
        // Contours and first-side objects appear mirrored while the second side is shown, and
        // second-side objects while the first is shown. For these a movement to the right lowers
        // the stored x.
        const bool reverse = (G().SecondSideShown && (k == okContour || first)) || (!G().SecondSideShown && second);
        ShiftShape(reverse ? -ex : ex, ey, i);
    }
}

void TBezierShapes::ShiftShape(int dx, int dy, int i)
{
    const auto [first, last] = ShapeRange(i);
    // The range includes the box corners of a path, so its stretch is unchanged by the move.
    for (int k = first; k <= last; ++k)
        Points[k] = MakePoint(Points[k].x + dx, Points[k].y + dy);
}

void TBezierShapes::MirrorShape(int axis, int i)
{
    const auto [first, last] = ShapeRange(i);
    const uint8_t kind = Shapes[i].ShapeKind;
    if (kind == skCurve || kind == skPolygon) {
        // Mirroring the box alone is enough for a path, because an inverted box gives a negative
        // factor. With axis 1000, corners at 85 and 215 become 915 and 785, the factor is -1, and
        // a point at 100 is shown at 900.
        for (int k = last - 1; k <= last; ++k)
            Points[k].x = ToCoord(axis - Points[k].x);
    } else if (kind == skRoundRect) {
        // Both values are saved before the loop overwrites them. The rounding handle is measured
        // from the left edge, so it keeps that distance instead of being mirrored: with axis 1000,
        // sides at 100 and 300 and the handle at 130, it moves to 730, again 30 from the left edge
        // at 700.
        const int p14 = Points[first + 14].x, handle = Points[first + 25].x;
        for (int k = first; k < first + 25; ++k)
            Points[k].x = ToCoord(axis - Points[k].x);
        Points[first + 25].x = ToCoord(Points[first + 8].x - (p14 - handle));
    } else {
        for (int k = first; k <= last; ++k)
            Points[k].x = ToCoord(axis - Points[k].x);
    }
    if (CurrentShape >= 0 && CurrentShape < Count)
        EndRotation(true);
}

void TBezierShapes::SetShapeBounds(int i, int left, int bottom, int right, int top)
{
    // The corner drag below starts from the region's own points; a copy left by another
    // operation (an upgrade, a rendering turn) would be taken for them.
    BackupPoints.clear();
    const int saved = CurrentShape;
    // Reuses the drag code by posing as a drag of one corner to right and bottom. The region's
    // points must already lie at left and top, since that opposite corner is what the drag leaves
    // in place.
    CurrentShape = i;
    const int first = Shapes[i].FirstPoint;
    switch (Shapes[i].ShapeKind) {
    case skLine:
        HotPoint = first + 3;
        DragLineEnd(right, bottom);
        break;
    case skRectangle:
    case skEllipse:
        HotPoint = first + 3;
        DragRectCorner(right, bottom);
        // The corner drag has set a centre for this region; left in place it would be used for the
        // next one.
        RotationCentreX = RotationCentreY = -1000;
        break;
    case skRoundRect:
        HotPoint = first + 2;
        DragRoundRect(right, bottom);
        HotPoint = first + 25;
        // The rounding handle goes to one seventh of the width: from 0 to 140 that is x = 20.
        DragRoundRect(RoundInt((right - left) / 7.0 + left), bottom - top);
        break;
    default: break;
    }
    BackupPoints.clear();
    CurrentShape = saved;
}

void TBezierShapes::ChangeShapeKind(int i, int kind)
{
    if (kind < skLine || kind > skPolygon)
        return;
    int left, top, right, bottom;
    const uint8_t old = Shapes[i].ShapeKind;
    if (old == skCurve || old == skPolygon) {
        // The extent has to be taken first, because the region's points are deleted below and the
        // new ones are fitted into it.
        const auto [ll, ur] = CurveBounds(i);
        left = ll.x; bottom = ll.y; right = ur.x; top = ur.y;
    } else {
        const TShapePoint ll = LowerLeft(i, false), ur = UpperRight(i, false);
        left = ll.x; bottom = ll.y; right = ur.x; top = ur.y;
    }
    const auto [first, last] = ShapeRange(i);
    DeletePoints(first, last);
    ShiftFirstPointsAfter(i, -(last - first + 1));
    // The point-building calls below choose their layout by CurrentTool, not by the region's own
    // kind.
    CurrentTool = static_cast<uint8_t>(kind);
    PolyDrawing = (kind == skCurve || kind == skPolygon) ? 1 : 0;
    G().PolyDrawingFlag = PolyDrawing;
    Shapes[i].ShapeKind = static_cast<uint8_t>(kind);
    const int saved = CurrentShape;
    CurrentShape = i;
    if (kind == skCurve || kind == skPolygon) {
        InsertPoints(first, {MakePoint(left, top), MakePoint(left - 15, top + 15), MakePoint(left + 15, top - 15)});
        ShiftFirstPointsAfter(i, 3);
        // With -1, AddPolyPoint appends at the end; a leftover 0 could make it insert before the
        // first point.
        HotOffset = -1;
        if (kind == skCurve) {
            AddPolyPoint(right, bottom, true);
            const uint8_t ok = Shapes[i].ObjectKind;
            const int midY = RoundInt((top + bottom) / 2.0);
            // Replaces the straight controls with a bend. For an extent of 200 by 100 from the
            // origin they are (0,50) and (200,50); for image kinds the second one is (100,100).
            Points[first + 1] = MakePoint(left, midY);
            Points[first + 2] = (ok == okImage || ok == okImage2) ? MakePoint(RoundInt((left + right) / 2.0), bottom)
                                                                 : MakePoint(right, midY);
        } else {
            AddPolyPoint(right, top, false);
            AddPolyPoint(right, bottom, false);
        }
    } else {
        // in place and without the second-side mirror: the extent is already in stored coordinates
        AddShapePointsAt(left, top);
        SetShapeBounds(i, left, bottom, right, top);
    }
    CurrentShape = saved;
    BackupPoints.clear();
    HotPoint = -1;
}

void TBezierShapes::AddShapeFromSpec(const TShapeSpec &spec)
{
    if (spec.Kind < skLine || spec.Kind > skRoundRect)
        return;
    CurrentTool = spec.Kind;
    const int before = Count;
    BeginNewShape();
    // BeginNewShape returns silently when there is no room, so the unchanged count is the only
    // sign of it.
    if (Count == before)
        return;
    G().SecondSideShown = 0;
    // Specs come from settings files; held to the range of the points first, so that no size
    // computed from them can overflow.
    const int left = ToCoord(RoundInt(spec.Left)), top = ToCoord(RoundInt(spec.Top));
    // The right and bottom edges are inclusive: left 0 with width 100 ends at 99.
    const int right = ToCoord(RoundInt(spec.Left + spec.Width - 1));
    const int bottom = ToCoord(RoundInt(spec.Top + spec.Height - 1));
    AddShapePointsAt(left, top);
    SetShapeBounds(CurrentShape, left, bottom, right, top);
    // The region was built through the interactive path, so selection, tool and hot point are
    // cleared to keep the next press from continuing it.
    Shapes[CurrentShape].Selected = 0;
    CurrentShape = -1;
    BackupPoints.clear();
    CurrentTool = 0;
    HotPoint = -1;
}

void TBezierShapes::AddShapeRegion(int kind, float width, float height)
{
    TShapeSpec spec;
    spec.Kind = static_cast<uint8_t>(kind);
    // An ellipse starts one unit inside the origin.
    spec.Left = spec.Top = kind == skEllipse ? 1.0f : 0.0f;
    spec.Width = width;
    spec.Height = height;
    AddShapeFromSpec(spec);
}

void TBezierShapes::RotateAll(int cx, int cy, double a)
{
    // A copy of all points, which RestoreFromBackup uses to undo the turn without rounding loss.
    BackupPoints = Points;
    const bool second = ViewSecondSide();
    const int gx = second ? FrameWidth - cx : cx;
    // After a quarter turn the frame's width and height change places, so the result is moved to
    // the new centre. On the first side, a centre of (500,300) gets h = -200 and v = 200 and lands
    // on (300,500).
    int h = second ? cx - cy : cy - cx;
    int v = cx - cy;
    if (std::fabs(a - Pi) < 1e-5) {
        v = 0;
        if (!second)
            h = 0;
    }
    const double ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < Count; ++i) {
        if (IsOtherSide(i))
            continue;
        // Contours seen from the second side are mirrored before the turn and mirrored back after
        // it, so that they turn in the direction the user sees.
        const bool mirror = second && IsContour(i);
        const auto [first, last] = ShapeRange(i);
        for (int k = first; k <= last; ++k) {
            const int x = mirror ? FrameWidth - Points[k].x : Points[k].x;
            const int dx = x - gx, dy = Points[k].y - cy;
            int nx = gx + RoundInt(dx * ca - dy * sa) + h;
            const int ny = cy + RoundInt(dx * sa + dy * ca) + v;
            if (mirror)
                nx = FrameWidth - nx;
            Points[k] = MakePoint(nx, ny);
        }
    }
}

int TBezierShapes::SetRoundRectRadius(int i, int r)
{
    const int previous = RoundRectCornerHint(i);
    if (Shapes[i].ShapeKind != skRoundRect || r < 0)
        return previous;
    const int first = Shapes[i].FirstPoint;
    const int w = std::abs(Points[first + 20].x - Points[first + 8].x);
    const int h = std::abs(Points[first + 20].y - Points[first + 8].y);
    // A radius cannot exceed half the shorter side, where opposite corners would meet.
    r = std::min({r, w / 2, h / 2});
    const int L = std::min(Points[first + 8].x, Points[first + 14].x);
    const int savedShape = CurrentShape, savedHot = HotPoint;
    CurrentShape = i;
    HotPoint = first + 25;
    // The handle's range is twice the largest radius, so a radius of 20 with the left edge at 100
    // puts it at 140. The outline is then rebuilt by the normal drag of point 25.
    DragRoundRect(L + 2 * r, Points[first + 25].y);
    CurrentShape = savedShape;
    HotPoint = savedHot;
    return previous;
}

void TBezierShapes::RestoreFromBackup()
{
    // The backup may hold only the 13 points of one dragged region, so it is restored only when
    // its size matches the complete array.
    if (BackupPoints.size() == Points.size())
        Points = BackupPoints;
    // The turn is over; the next corner drag must not take this copy for its own start.
    BackupPoints.clear();
}

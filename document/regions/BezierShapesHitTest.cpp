// What lies under the pointer: points and handles of the current region, regions of the frame,
// and the selection by click and by rubber rectangle.
#include "document/regions/BezierShapes.h"

#include "document/regions/BezierShapesMath.h"

#include <algorithm>
#include <cmath>

using namespace shapemath;

int TBezierShapes::HitPoint(int x, int y, int step, int last, int start) const
{
    // x and y are zoomed coordinates with the scroll and draw offsets already removed. The reach
    // is strict, so below zoom 2 a point answers up to 3 pixels away, and from zoom 2 on up to 7.
    const int t = Zoom >= 2 ? 8 : 4;
    const int region = CurrentShape;
    // start and last are absolute indexes into Points, last included. Where points overlap, the
    // lowest index wins.
    for (int k = start; k <= last; k += step) {
        const QPoint p = region >= 0 ? ToZoomed(region, Points[k])
                                     : QPoint(RoundInt(Points[k].x * Zoom), RoundInt(Points[k].y * Zoom));
        if (std::abs(p.x() - x) < t && std::abs(p.y() - y) < t)
            return k;
    }
    return -1;
}

bool TBezierShapes::HandleKind(int region, int code) const
{
    // The same formula that HitTestCurrentShape uses for the rotation handle. With FirstPoint 13
    // the code is -(10 * 16 + 6) = -166.
    return code == -(10 * (Shapes[region].FirstPoint + 3) + 6);
}

QPoint TBezierShapes::RotationHandlePosition(int i) const
{
    // Works in zoomed coordinates, so the handle keeps its pixel distance from the corner whatever
    // the size of the region.
    auto zoomed = [&](int k) {
        const QPoint p = ToZoomed(i, GetShapePoint(i, k));
        return QPointF(p);
    };
    const QPointF p0 = zoomed(0), p3 = zoomed(3), p6 = zoomed(6), p9 = zoomed(9);
    auto len = [](QPointF v) { return std::hypot(v.x(), v.y()); };
    // The lower bound of 1 avoids a division by zero when corners coincide.
    const double t = std::max(1.0, len(p9 - p0)), u = std::max(1.0, len(p9 - p6));
    const double v = std::min(t, u);
    // b lies on the longer side, one short side away from its end next to p3. For a rectangle the
    // direction from b to p3 is then 45 degrees to the sides, whatever its proportions.
    const QPointF b = t > u ? p0 + (p9 - p0) * (v / t) : p6 + (p9 - p6) * (v / u);
    const double f = Zoom > 3 ? 3.0 : (Zoom > 1 ? 2.0 : std::max(1.0, Zoom));
    // Moves outwards from p3 by 16, 32 or 48 pixels depending on zoom. At zoom 1 with p0 (100,40),
    // p3 (100,0), p6 (0,0) and p9 (0,40), b is (60,40) and the handle lands at (111,-11).
    const QPointF h = p3 + (p3 - b) * 16.0 / std::max(len(p3 - b), 1.0) * f;
    return QPoint(RoundInt(h.x()), RoundInt(h.y()));
}

THitResult TBezierShapes::HitTestCurrentShape(int x, int y, bool setHot)
{
    THitResult result;
    // This call comes first because SelectedCount can also set CurrentShape and CurrentTool, both
    // of which are read below.
    if (SelectedCount() != 1)
        return result;
    const int i = CurrentShape;
    if (i < 0 || i >= Count)
        return result;
    if (Shapes[i].ObjectKind != okContour && IsOtherSide(i))
        return result;
    // From window to zoomed frame coordinates, the form HitPoint and ToZoomed work in.
    x -= ScrollOriginX + DrawOffsetX;
    y -= ScrollOriginY + DrawOffsetY;
    const auto [first, last] = ShapeRange(i);
    int hit = -1;
    switch (CurrentTool) {
    case skLine:
        // A line is grabbed at its two ends, points 0 and 3; a step of 3 passes over those
        // between.
        hit = HitPoint(x, y, 3, first + 3, first);
        break;
    case skRectangle:
    case skEllipse: {
        hit = HitPoint(x, y, 1, first + 12, first);
        if (hit == -1) {
            const QPoint h = RotationHandlePosition(i);
            // The box grows with the zoom. The 3 added to the pointer shifts it up and left: at
            // zoom 1 it takes x from h.x() - 7 to h.x() + 1.
            const int d = Zoom > 1.5 ? RoundInt(Zoom) - 1 : 0;
            if (x + 3 >= h.x() - d - 4 && x + 3 <= h.x() + d + 4 && y + 3 >= h.y() - d - 4 && y + 3 <= h.y() + d + 4)
                hit = -(10 * (first + 3) + 6);
        }
        break;
    }
    case skRoundRect:
        // Tries points 2, 8, 14 and 20 first, then point 25 by itself, which lies after the 25
        // outline points.
        hit = HitPoint(x, y, 6, first + 20, first + 2);
        if (hit == -1)
            hit = HitPoint(x, y, 1, first + 25, first + 25);
        break;
    case skCurve:
    case skPolygon: {
        // While a point is hot it stays the answer, wherever the pointer is.
        if (HotPoint != -1) {
            hit = HotPoint;
            break;
        }
        const std::vector<TShapePoint> own = ViewOwnPoints(i);
        for (size_t k = 0; k < own.size(); ++k) {
            const QPoint p = ToZoomed(i, own[k]);
            if (std::abs(p.x() - x) < 4 && std::abs(p.y() - y) < 4) {
                const int kk = static_cast<int>(k);
                hit = first + kk;
                // On a curve the points at multiples of 3 are anchors and the others are controls.
                // A control answers only next to the hot anchor: with HotOffset 3, points 2 and 4
                // can be hit but 5 cannot.
                const bool control = CurrentTool == skCurve && kk % 3 != 0;
                if (control && std::abs(HotOffset - kk) > 1)
                    hit = -1;
                if (setHot && !control)
                    HotOffset = kk;
                break;
            }
        }
        if (hit == -1 && own.size() >= 2) {
            // The last two points of a path's range are opposite corners of its frame; the other
            // two corners are combined from them.
            const QPoint c1 = ToZoomed(i, Points[last - 1]), c2 = ToZoomed(i, Points[last]);
            const QPoint corners[4] = {c1, c2, QPoint(c1.x(), c2.y()), QPoint(c2.x(), c1.y())};
            for (int c = 0; c < 4; ++c) {
                if (std::abs(corners[c].x() - x) < 3 && std::abs(corners[c].y() - y) < 3) {
                    // Codes start at -2, which keeps them apart from -1 for no hit. Corner 1 of
                    // region 3 gives -33.
                    hit = -(10 * i + 2 + c);
                    break;
                }
            }
        }
        break;
    }
    default:
        break;
    }
    result.Index = hit;
    // Kind 2 marks the rotation handle and kind 1 a frame corner of a path. For a plain point or a
    // miss Kind keeps its initial value.
    if ((CurrentTool == skRectangle || CurrentTool == skEllipse) && hit < -1 && HandleKind(i, hit))
        result.Kind = 2;
    else if (hit < -1)
        result.Kind = 1;
    return result;
}

bool TBezierShapes::IsClosedPath(int i) const
{
    const uint8_t kind = Shapes[i].ShapeKind;
    if (kind == skLine)
        return false;
    if (kind == skCurve || kind == skPolygon) {
        const auto [first, last] = ShapeRange(i);
        // The path's own points end at last - 2, before the two frame corners. It is closed when
        // it has at least two points and the last repeats the first.
        return last - 2 > first && Points[first] == Points[last - 2];
    }
    return true;
}

bool TBezierShapes::HitLine(int x, int y, int i) const
{
    const TShapePoint a = GetShapePoint(i, 0), b = GetShapePoint(i, 3);
    // A vertical line has no finite slope, so 1000 stands in for it and the last test of this
    // method decides.
    const double m = a.x == b.x ? 1000.0 : double(a.y - b.y) / double(a.x - b.x);
    const double r = (b.x - x) * m;
    if (x < std::min(a.x, b.x) - 1 || x > std::max(a.x, b.x) + 2)
        return false;
    // The distance is measured vertically. For a line from (0,0) to (10,10) and the pointer at
    // (4,6), r is 6 and off is -2, a hit.
    const double off = (b.y - y) - r;
    if (off >= -3 && off <= 3)
        return true;
    // On a steep line one pixel sideways makes off very large, so being between the ends in y is
    // enough here.
    return std::fabs(m) > 50 && std::min(a.y, b.y) < y && y < std::max(a.y, b.y);
}

bool TBezierShapes::HitsShortPath(int i, int x, int y)
{
    const auto [first, last] = ShapeRange(i);
    // The count includes the two frame corners, so at most five own points pass.
    if (last - first + 1 > 7)
        return false;
    const QRect e = ViewExtent(i);
    if (e.isNull() || x < e.left() - 1 || x > e.right() + 1 || y < e.top() - 1 || y > e.bottom() + 1)
        return false;
    // Replaces the contents of Scratch and clears it afterwards, so no caller may be holding an
    // outline there. At scale 1 the outline is in design pixels, like x and y.
    FlattenShape(i, 1.0);
    bool hit = false;
    for (const QPoint &p : Scratch)
        if (std::abs(p.x() - x) <= 1 && std::abs(p.y() - y) <= 1) {
            hit = true;
            break;
        }
    Scratch.clear();
    return hit;
}

// The extent of a region's own points as drawn (through the stretch, mirrored on the second
// side), in design pixels. Every outline the geometry draws or flattens lies inside it.
QRect TBezierShapes::ViewExtent(int i) const
{
    const auto [first, last] = ShapeRange(i);
    const uint8_t kind = Shapes[i].ShapeKind;
    const bool path = kind == skCurve || kind == skPolygon;
    // Leaves out the two frame corners of a path. A path without own points gives a null
    // rectangle, which callers test for.
    const int end = path ? last - 2 : last;
    if (end < first)
        return QRect();
    TStretch stretch;
    if (path && ViewScale() <= 1.0f)
        stretch = ComputeStretch(i);
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int k = first; k <= end; ++k) {
        const TShapePoint p = MapStretch(stretch, Points[k]);
        minX = std::min<int>(minX, p.x);
        maxX = std::max<int>(maxX, p.x);
        minY = std::min<int>(minY, p.y);
        maxY = std::max<int>(maxY, p.y);
    }
    if (MirrorsRegion(i)) {
        // Mirroring swaps the two ends: with a frame width of 100, 10 to 30 becomes 70 to 90.
        const int a = FrameWidth - maxX, b = FrameWidth - minX;
        minX = a;
        maxX = b;
    }
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

// A cheap test before a region is built: whether the pointer's neighbourhood can touch it.
bool TBezierShapes::PointerNearExtent(int i, QPoint w, int margin) const
{
    const QRect e = ViewExtent(i);
    if (e.isNull())
        return false;
    const QPoint a = ToWindow(e.left(), e.top()), b = ToWindow(e.right(), e.bottom());
    return w.x() >= a.x() - margin && w.x() <= b.x() + margin && w.y() >= a.y() - margin && w.y() <= b.y() + margin;
}

bool TBezierShapes::HitTestRegions(int x, int y, bool select)
{
    if ((CurrentTool == skCurve || CurrentTool == skPolygon) && PolyDrawing)
        return false;
    // x and y are relative to the frame without scroll. dx and dy serve the tests on design
    // points, w those on built regions.
    const double f = Zoom * G().DesignScale;
    const int dx = RoundInt(x / f), dy = RoundInt(y / f);
    const QPoint w(x + ScrollOriginX + DrawOffsetX, y + ScrollOriginY + DrawOffsetY);
    // Runs from the highest index down, so of overlapping regions the later one is found.
    for (int i = Count - 1; i >= 0; --i) {
        const TShapeRecord &r = Shapes[i];
        const bool contour = r.ObjectKind == okContour;
        if (contour && G().ContoursFixed) {
            if (select)
                CurrentShape = -1;
            continue;
        }
        if (!contour && IsOtherSide(i)) {
            if (select)
                CurrentShape = -1;
            continue;
        }
        const uint8_t ok = r.ObjectKind;
        // These kinds are hit anywhere inside; the remaining ones, apart from lines, only near
        // their border.
        const bool filledKind = (ok == okImage || ok == okImage2 || ok == okCalendar || ok == okCalendar2) &&
                                r.ShapeKind != skLine;
        const bool filledText = (ok == okText || ok == okText2) && IsClosedPath(i);
        bool hit = false;
        if (filledKind || filledText) {
            if (PointerNearExtent(i, w, 2)) {
                const std::unique_ptr<TRegion> region = MakeRegion(nullptr, i, false);
                hit = region->ContainsPoint(w.x(), w.y());
            }
        } else if (r.ShapeKind == skLine) {
            // The pointer is mirrored instead of the line.
            const int lx = (MirrorsRegion(i)) ? FrameWidth - dx : dx;
            hit = HitLine(lx, dy, i);
        } else {
            int n = Zoom > 3 ? 2 : 1;
            if ((ok == okLine || ok == okLine2) && r.LineWidth > 1) {
                // Half the side of the test square. A line width of 5 gives 3, and 6 at zoom 2; a
                // width of 2 stays 2 until zoom 2.
                n = r.LineWidth;
                if (n > 2)
                    n -= 2;
                if (Zoom >= 2 || n >= 4)
                    n = RoundInt(n * Zoom);
            }
            // The width comes from the design file; no window reaches past the 16-bit range.
            n = std::clamp(n, 0, 1 << 16);
            if (PointerNearExtent(i, w, n + 2)) {
                // Some but not all of the (2n + 1)^2 pixels round the pointer lie inside the
                // region: counted as the area of the region inside that square.
                const std::unique_ptr<TRegion> region = MakeRegion(nullptr, i, false);
                const TRegion square = TRegion::FromRect(w.x() - n, w.y() - n, w.x() + n + 1, w.y() + n + 1);
                long long inside = 0;
                for (const QRect &r : region->Combined(square, rcAnd).Rects())
                    inside += static_cast<long long>(r.width()) * r.height();
                // With n at its limit of 65536 the square has about 1.7e10 pixels, more than an
                // int holds.
                const long long all = static_cast<long long>(2 * n + 1) * (2 * n + 1);
                // A square wholly inside the region is no hit, which leaves the interior open to
                // regions further down.
                hit = inside > 0 && inside < all;
            }
        }
        if (!hit && (r.ShapeKind == skCurve || r.ShapeKind == skPolygon))
            hit = HitsShortPath(i, dx, dy);
        if (hit) {
            // A region that is already selected keeps the whole selection as it is, so a click on
            // one of several does not drop the others.
            if (select && !Shapes[i].Selected) {
                DeselectAll();
                CurrentShape = i;
                Shapes[i].Selected = 1;
                CurrentTool = Shapes[i].ShapeKind;
            }
            return true;
        }
        if (select)
            CurrentShape = -1;
    }
    return false;
}

bool TBezierShapes::HitTestRegionsProbe(int x, int y, bool allowWhileDrawing)
{
    // Takes window coordinates, and passes select as false so that the selection stays untouched.
    // With ReadyToCreate set it tests only if allowWhileDrawing is true and no path is being
    // drawn.
    if (!ReadyToCreate || (!PolyDrawing && allowWhileDrawing))
        return HitTestRegions(x - ScrollOriginX - DrawOffsetX, y - ScrollOriginY - DrawOffsetY, false);
    return false;
}

void TBezierShapes::SelectInRect(int x1, int y1, int y2, int x2)
{
    // Note the parameter order: y2 comes before x2. The corners may come from a drag in either
    // direction, as the bounds are sorted below.
    HotOffset = -1;
    CurrentShape = -1;
    const int ox = ScrollOriginX + DrawOffsetX, oy = ScrollOriginY + DrawOffsetY;
    const int left = RoundInt((std::min(x1, x2) - ox) / Zoom), right = RoundInt((std::max(x1, x2) - ox) / Zoom);
    const int top = RoundInt((std::min(y1, y2) - oy) / Zoom), bottom = RoundInt((std::max(y1, y2) - oy) / Zoom);
    int selected = 0, only = -1;
    for (int i = 0; i < Count; ++i) {
        const bool contour = IsContour(i);
        if (contour && G().ContoursFixed) {
            // Fixed contours keep their selection but still count, so one of them can become the
            // current region.
            if (Shapes[i].Selected) {
                ++selected;
                only = i;
            }
            continue;
        }
        bool inside = false;
        if (contour || !IsOtherSide(i)) {
            const auto [first, last] = ShapeRange(i);
            // One point strictly inside the rectangle is enough to select the region; the search
            // stops there.
            for (int k = first; k < last && !inside; ++k) {
                const int px = MirrorsRegion(i) ? FrameWidth - Points[k].x : Points[k].x;
                const int py = Points[k].y;
                inside = px > left && px < right && py > top && py < bottom;
            }
        }
        // Replaces the earlier selection, so regions outside the rectangle are deselected.
        Shapes[i].Selected = inside ? 1 : 0;
        if (inside) {
            ++selected;
            only = i;
        }
    }
    // With none or several selected, CurrentShape stays -1.
    if (selected == 1)
        CurrentShape = only;
}

int TBezierShapes::SelectedCount()
{
    int n = 0, only = -1;
    for (int i = 0; i < Count; ++i)
        if (Shapes[i].Selected) {
            ++n;
            only = i;
        }
    // Besides counting, this makes a sole selected region current if none is, for instance after
    // HitTestRegions has reset CurrentShape on its way down.
    if (CurrentShape == -1 && n == 1)
        CurrentShape = only;
    // Keeps the tool in step with the current region, even when that region is not selected.
    if (CurrentShape >= 0 && CurrentShape < Count)
        CurrentTool = Shapes[CurrentShape].ShapeKind;
    return n;
}

// Outlines and editing handles of regions, their GDI regions, dashed perforation lines and the
// redraw rectangle.
#include "document/regions/BezierShapes.h"

#include "document/regions/BezierShapesMath.h"
#include "platform/gdi/Dc.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace shapemath;

namespace {

// Draws regions in window coordinates and turns them into GDI regions, with one shared buffer,
// Scratch, carrying the points between steps. For an outline pass, the drawing loop filters
// regions by side and mode, chooses pen and raster mode, and hands each region to a helper that
// loads Scratch and draws handles, outline or both. Building a clip region and drawing dashes
// refill the same buffer, so a step that still needs its points has to copy them first. The last
// part works in stored coordinates: it widens the global update rectangle around selected regions
// and tests regions against it.
TPen ContourPenOf(const TOutlinePens &p)
{
    return TPen(psSolid, 1, p.ContourColour);
}
TPen PlacingContourPen() { return TPen(psDot, 0, 8947848); }
TPen LightPen() { return TPen(psSolid, 1, 13408682); }
TPen SelectionPen() { return TPen(psDot, 1, 1118481); }
TPen HandleLinePen() { return TPen(psSolid, 1, 13421568); }
TPen HotPointPen() { return TPen(psSolid, 1, 1144763); }

bool IsPerforation(uint8_t k)
{
    return k == okLine || k == okLine2;
}

bool IsDark(int32_t colour)
{
    // The three low bytes must each be below 68 and the top byte is ignored, so 0x434343 counts as
    // dark and 0x444343 does not.
    const uint32_t c = static_cast<uint32_t>(colour);
    return (c & 0xFF) < 68 && ((c >> 8) & 0xFF) < 68 && ((c >> 16) & 0xFF) < 68;
}

QPolygon ToPolygon(const std::vector<QPoint> &pts)
{
    QPolygon poly;
    poly.reserve(static_cast<int>(pts.size()));
    for (const QPoint &p : pts)
        poly.append(p);
    return poly;
}

QRect Square(QPoint c, int half)
{
    // Built from two corner points, so right() and bottom() return centre plus half exactly. A
    // half of 4 therefore covers 9 rows and 9 columns.
    return QRect(QPoint(c.x() - half, c.y() - half), QPoint(c.x() + half, c.y() + half));
}

}   // namespace

// ---------------------------------------------------------------- pens and handles

void TBezierShapes::SelectOutlinePen(TDc &dc, int i, bool withObjects)
{
    // The reference below binds either to the active context or to this local, so the local has to
    // live as long as view does.
    const TRenderContext program = FDrawing ? TRenderContext() : ProgramRenderContext();
    const TRenderContext &view = FDrawing ? *FDrawing : program;
    // The pen already in dc is kept here, as it is below for kinds without a case, such as
    // perforation lines.
    if (view.Placing && withObjects && view.EditView)
        return;
    switch (Shapes[i].ObjectKind) {
    case okContour:
        dc.SelectPen(view.ShowContour && view.Placing ? PlacingContourPen() : ContourPenOf(Pens));
        break;
    case okText:
    case okText2: dc.SelectPen(TPen(psSolid, 1, Pens.TextColour)); break;
    case okImage:
    case okImage2:
    case okCalendar:
    case okCalendar2: dc.SelectPen(TPen(psSolid, 1, Pens.ImageColour)); break;
    default: break;
    }
}

void TBezierShapes::DrawHandle(TDc &dc, const QRect &r)
{
    if (ViewPlacing())
        return;
    // The square is filled row by row with the current pen and raster mode. At zoom 2 it grows by
    // 2 pixels on each side, so a handle of half 4 takes 13 rows instead of 9; below zoom 1.5 it
    // does not grow.
    const int a = Zoom >= 1.5 ? RoundInt(Zoom) : 0;
    for (int y = r.top() - a; y <= r.bottom() + a; ++y) {
        dc.MoveTo(r.left() - a, y);
        dc.LineTo(r.right() + a, y);
    }
}

// ---------------------------------------------------------------- outlines

void TBezierShapes::DrawShapeOutline(TDc &dc, int i)
{
    // Indices of two opposite corners of the ellipse's frame in Scratch: 3 and 9 without frame
    // rotation, 6 and 12 with one.
    const int rotationPair[2][2] = {{3, 9}, {6, 12}};
    switch (Shapes[i].ShapeKind) {
    case skLine:
    case skCurve:
        // A cubic Bezier needs four points for its first segment; a shorter path has nothing to
        // draw yet.
        if (Scratch.size() >= 4)
            dc.PolyBezier(ToPolygon(Scratch));
        break;
    case skRectangle: {
        if (Scratch.size() < 13)
            break;
        // Corners sit at every third index and point 12 repeats point 0, which closes the
        // polyline.
        dc.Polyline(QPolygon({Scratch[0], Scratch[3], Scratch[6], Scratch[9], Scratch[12]}));
        break;
    }
    case skEllipse: {
        if (Scratch.size() < 13)
            break;
        if (ShapeAngle(i) == 0.0) {
            const int *pair = rotationPair[FrameRotation == 0 ? 0 : 1];
            const QPoint a = Scratch[pair[0]], b = Scratch[pair[1]];
            // An ellipse less than 3 pixels wide or high is replaced by a straight line between
            // its two corners.
            if (std::abs(a.x() - b.x()) < 3 || std::abs(a.y() - b.y()) < 3) {
                dc.MoveTo(a.x(), a.y());
                dc.LineTo(b.x(), b.y());
            } else {
                // The start and end points of the arc are equal, which makes GDI draw the complete
                // ellipse. The min and max calls put the corners in order when the region has been
                // dragged inside out.
                dc.Arc(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                       std::max(a.y(), b.y()), b.x(), b.y(), b.x(), b.y());
            }
        } else {
            // Flattening replaces the control points in Scratch with points along the turned
            // ellipse, so they are set aside and put back afterwards.
            const std::vector<QPoint> saved = Scratch;
            FlattenToWindow(i, Zoom);
            QPolygon poly = ToPolygon(Scratch);
            // A polyline does not close itself, so the first point is repeated at the end.
            if (!poly.isEmpty())
                poly.append(poly.first());
            dc.Polyline(poly);
            Scratch = saved;
        }
        break;
    }
    case skRoundRect: {
        int corner = 0;
        const QRect g = RoundRectGeometry(&corner);
        int l = g.left(), t = g.top(), r = g.right(), b = g.bottom();
        if (r - l < 2)
            r += 1;
        if (b - t < 2)
            b += 1;
        const TBrush old = dc.SelectBrush(TBrush::Hollow());
        dc.RoundRect(l, t, r, b, corner, corner);
        dc.SelectBrush(old);
        break;
    }
    case skPolygon:
        dc.Polyline(ToPolygon(Scratch));
        break;
    default: break;
    }
}

// Handles come before the outline. Mode 3 shows them even during a drag, while modes 2 and 3 both
// suppress the outline. A perforation line gets its solid outline only while it is selected and
// being dragged or has a hot point. The caller must have a drawing context active, because
// FDrawing is dereferenced here.
void TBezierShapes::DrawSimpleShape(TDc &dc, int i, int mode, bool dragging)
{
    const TShapeRecord &r = Shapes[i];
    const bool hot = HotPoint != -1;
    ControlPointsToScratch(i, true);
    if (r.Selected && ((!hot && !dragging) || mode == 3)) {
        const TPen outline = dc.Pen();
        if (IsPerforation(r.ObjectKind))
            dc.SelectPen(IsDark(r.Colour) ? LightPen() : ContourPenOf(Pens));
        // Neighbouring equal points get one handle, and the last point is left out because it
        // repeats an earlier one: point 12 of a rectangle equals point 0. Under the XOR mode a
        // second square on the same spot would erase the first.
        for (size_t k = 0; k + 1 < Scratch.size(); ++k)
            if (k == 0 || Scratch[k] != Scratch[k - 1])
                DrawHandle(dc, Square(Scratch[k], 4));
        dc.SelectPen(outline);
        if ((r.ShapeKind == skRectangle || r.ShapeKind == skEllipse) && !FDrawing->Placing && FDrawing->EditView) {
            const QPoint h = RotationHandlePosition(i) + QPoint(DrawOffsetX + ScrollOriginX, DrawOffsetY + ScrollOriginY);
            dc.MoveTo(Scratch[3].x(), Scratch[3].y());
            dc.LineTo(h.x(), h.y());
            // Radius of the rotation handle: 7 at zoom 3, 5 between 0.5 and 1.5, and 4 at zoom 0.5
            // or less.
            const int b = Zoom > 1.5 ? RoundInt(Zoom) - 1 : (Zoom > 0.5 ? 0 : -1);
            const int radius = 5 + b;
            const TBrush old = dc.SelectBrush(TBrush::Hollow());
            dc.Ellipse(h.x() - radius, h.y() - radius, h.x() + radius, h.y() + radius);
            dc.SelectBrush(old);
        }
    }
    const bool perforation = IsPerforation(r.ObjectKind);
    const bool draw = perforation ? (r.Selected && (dragging || hot)) : (mode != 2 && mode != 3);
    if (draw)
        DrawShapeOutline(dc, i);
}

void TBezierShapes::DrawRoundRectShape(TDc &dc, int i, int mode, bool dragging)
{
    const TShapeRecord &r = Shapes[i];
    const bool hot = HotPoint != -1;
    const int first = r.FirstPoint;
    if (r.Selected && ((!hot && !dragging) || mode == 3)) {
        ControlPointsToScratch(i, true);
        for (int k : {2, 8, 14, 20})
            DrawHandle(dc, Square(Scratch[k], 4));
        const TPen outline = dc.SelectPen(HandleLinePen());
        // Point 25 is the handle for the corner rounding and not part of the outline. It is read
        // from the stored points, so the mirror for the second side is applied here by hand.
        const TShapePoint h = Points[first + 25];
        DrawHandle(dc, Square(ToWindow(MirrorsRegion(i) ? FrameWidth - h.x : h.x, h.y), 4));
        dc.SelectPen(outline);
        // The handle pen has replaced the outline pen, so the outline pen is chosen again, except
        // during a drag, where the selection pen must stay.
        if (!((hot || dragging) && r.Selected))
            SelectOutlinePen(dc, i, true);
    }
    ControlPointsToScratch(i, true);
    if (mode != 2 && mode != 3)
        DrawShapeOutline(dc, i);
}

void TBezierShapes::DrawPathShape(TDc &dc, int i, int mode, bool dragging)
{
    const TShapeRecord &r = Shapes[i];
    const auto [first, last] = ShapeRange(i);
    const bool curve = r.ShapeKind == skCurve;
    // Painting also refreshes the editing state: whether the next press extends this path is
    // decided here from its current points.
    if (r.Selected && !ViewPlacing() && i == CurrentShape)
        UpdatePolyDrawing(first, last);
    const bool hot = HotPoint != -1;
    ControlPointsToScratch(i, true);
    const std::vector<QPoint> own = Scratch;
    if (r.Selected && !ViewPlacing()) {
        const TPen outline = dc.Pen();
        const bool closed = IsClosedPath(i);
        for (size_t k = 0; k < own.size(); ++k) {
            const int kk = static_cast<int>(k);
            const bool onCurve = !curve || kk % 3 == 0;
            // The last point of a closed path lies on the first one, which already has its handle.
            if (closed && k + 1 == own.size() && !dragging)
                continue;
            // HotPoint indexes the array of all points, while kk counts within this region, so the
            // two are compared through first.
            if (first + kk == HotPoint) {
                dc.SelectPen(HotPointPen());
                DrawHandle(dc, Square(own[k], 5));
                dc.SelectPen(outline);
            } else if (onCurve || dragging) {
                DrawHandle(dc, Square(own[k], 4));
            }
        }
        // The control points beside the last touched on-curve point get smaller handles and
        // connecting lines. At either end of the path one neighbour is missing and is skipped.
        if (curve && !dragging && HotOffset >= 0 && HotOffset % 3 == 0 && HotOffset < int(own.size())) {
            dc.SelectPen(HandleLinePen());
            for (int c : {HotOffset - 1, HotOffset + 1}) {
                if (c < 0 || c >= int(own.size()))
                    continue;
                dc.MoveTo(own[HotOffset].x(), own[HotOffset].y());
                dc.LineTo(own[c].x(), own[c].y());
                DrawHandle(dc, Square(own[c], 3));
            }
            dc.SelectPen(outline);
        }
        // The last two stored points are opposite corners of the stretch box; combining their x
        // and y values gives all four corners.
        if (i == CurrentShape && own.size() >= 2) {
            dc.SelectPen(HandleLinePen());
            const QPoint c1 = ToZoomed(i, Points[last - 1]), c2 = ToZoomed(i, Points[last]);
            const QPoint off(DrawOffsetX + ScrollOriginX, DrawOffsetY + ScrollOriginY);
            for (const QPoint &c : {c1, c2, QPoint(c1.x(), c2.y()), QPoint(c2.x(), c1.y())})
                DrawHandle(dc, Square(c + off, 3));
            dc.SelectPen(outline);
        }
    }
    if (mode == 2 || mode == 3)
        return;
    Scratch = own;
    const int k = HotPoint - first;
    // During a drag only the parts touching the hot point are drawn. In a curve of 7 points, hot
    // point 3 redraws segments 0 and 1, hot point 4 only segment 1, and hot point 6 also only
    // segment 1.
    if ((dragging || hot) && r.Selected && !RedrawCurve && k >= 0 && k < int(own.size())) {
        if (curve) {
            std::vector<int> segments;
            if (k % 3 == 0) {
                if (k >= 3)
                    segments.push_back(k / 3 - 1);
                if (k + 3 < int(own.size()))
                    segments.push_back(k / 3);
            } else {
                segments.push_back(k / 3);
            }
            for (int s : segments)
                if (3 * s + 3 < int(own.size()))
                    dc.PolyBezier(QPolygon({own[3 * s], own[3 * s + 1], own[3 * s + 2], own[3 * s + 3]}));
        } else {
            QPolygon part;
            for (int c = std::max(0, k - 1); c <= std::min<int>(own.size() - 1, k + 1); ++c)
                part.append(own[c]);
            dc.Polyline(part);
        }
    } else {
        DrawShapeOutline(dc, i);
    }
    // The request to draw the complete path is good for one outline pass; calls that draw handles
    // only return earlier and leave it set.
    RedrawCurve = 0;
}

void TBezierShapes::DrawOutlines(TDc &dc, int mode, bool marksOnly, bool withObjects, bool dragging)
{
    DrawOutlines(dc, ProgramRenderContext(), mode, marksOnly, withObjects, dragging);
}

// Mode 1 draws selected regions only, mode 2 draws handles and is skipped during a drag or with a
// hot point, and mode 3 draws handles in either state. The scope object covers the loop because
// helpers read the context through FDrawing.
void TBezierShapes::DrawOutlines(TDc &dc, const TRenderContext &context, int mode, bool marksOnly, bool withObjects,
                                 bool dragging)
{
    const TDrawingScope drawing(*this, context);
    const bool editView = context.EditView, showContour = context.ShowContour;
    for (int i = 0; i < Count; ++i) {
        const TShapeRecord &r = Shapes[i];
        const uint8_t ok = r.ObjectKind;
        const bool contour = ok == okContour;
        if (!editView && !contour && !IsPerforation(ok))
            continue;
        if (!editView && contour && !showContour)
            continue;
        if (showContour && !contour && !withObjects)
            continue;
        const bool shownLine = (ok == okLine && !context.SecondSide) || (ok == okLine2 && context.SecondSide);
        const bool visible = (contour && r.ContourMark) || shownLine || (!marksOnly && (contour || !IsOtherSide(i)));
        if (!visible || (!r.Selected && mode == 1))
            continue;
        if (mode == 2 && (HotPoint != -1 || dragging))
            continue;
        const bool hot = HotPoint != -1;
        const bool xorDraw = r.Selected && (dragging || hot);
        // Drawing the same line twice in the XOR mode restores the pixels beneath, so a drag can
        // remove its previous outline without a repaint.
        dc.SetROP2(xorDraw ? r2NotXorPen : r2CopyPen);
        if (!r.Selected || (!hot && !dragging) || mode == 3)
            SelectOutlinePen(dc, i, withObjects);
        if (xorDraw && mode != 3)
            dc.SelectPen(SelectionPen());
        switch (r.ShapeKind) {
        case skLine:
        case skRectangle:
        case skEllipse: DrawSimpleShape(dc, i, mode, dragging); break;
        case skRoundRect: DrawRoundRectShape(dc, i, mode, dragging); break;
        case skCurve:
        case skPolygon: DrawPathShape(dc, i, mode, dragging); break;
        default: break;
        }
        Scratch.clear();
    }
    dc.SetROP2(r2CopyPen);
}

// ---------------------------------------------------------------- GDI regions

std::unique_ptr<TRegion> TBezierShapes::MakePolygonRegion()
{
    QPolygon poly;
    const int n = static_cast<int>(Scratch.size());
    // Very long outlines are thinned to at most 16300 points by taking them at a fixed step: 40000
    // points give step 3 and 13333 points. The polygon closes itself, so dropping the tail leaves
    // no gap.
    if (n > 16300) {
        const int k = (n - 1) / 16300;
        const int step = k + 1, count = n / step;
        poly.reserve(count);
        for (int j = 0; j < count; ++j)
            poly.append(Scratch[size_t(j) * step]);
    } else {
        poly = ToPolygon(Scratch);
    }
    return std::make_unique<TRegion>(TRegion::FromPolygon(poly, pfAlternate));
}

// The caller owns the returned region. With a dc it also becomes the clip region, and while
// placing it is first cut to the frame clip, so the returned region is cut too. Passing square
// ignores the corner rounding. Scratch is empty afterwards.
std::unique_ptr<TRegion> TBezierShapes::MakeRegion(TDc *dc, int i, bool square, const TRenderContext *context)
{
    std::optional<TDrawingScope> drawing;
    if (context)
        drawing.emplace(*this, *context);
    std::unique_ptr<TRegion> region;
    switch (Shapes[i].ShapeKind) {
    case skLine:
        ControlPointsToScratch(i, true);
        region = std::make_unique<TRegion>(TRegion::FromPolygon(QPolygon({Scratch[0], Scratch[3]}), pfWinding));
        break;
    case skRectangle:
        ControlPointsToScratch(i, true);
        region = std::make_unique<TRegion>(TRegion::FromPolygon(
            QPolygon({Scratch[0], Scratch[3], Scratch[6], Scratch[9], Scratch[12]}), pfAlternate));
        break;
    case skEllipse:
        if (ShapeAngle(i) != 0.0) {
            FlattenToWindow(i, Zoom);
            region = MakePolygonRegion();
        } else {
            ControlPointsToScratch(i, true);
            QPoint a = FrameRotation != 0 ? Scratch[12] : Scratch[9];
            const QPoint b = FrameRotation != 0 ? Scratch[6] : Scratch[3];
            // A width or height under 2 pixels is enlarged by moving one corner by 3, so that the
            // ellipse keeps an area.
            if (std::abs(a.x() - b.x()) < 2)
                a.rx() += 3;
            if (std::abs(a.y() - b.y()) < 2)
                a.ry() += 3;
            region = std::make_unique<TRegion>(TRegion::FromEllipse(std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                                                    std::max(a.x(), b.x()), std::max(a.y(), b.y())));
        }
        break;
    case skRoundRect: {
        ControlPointsToScratch(i, true);
        int corner = 0;
        const QRect g = RoundRectGeometry(&corner);
        int l = g.left(), t = g.top(), r = g.right(), b = g.bottom();
        if (r - l < 2)
            r += 2;
        if (b - t < 2)
            b += 2;
        region = std::make_unique<TRegion>(square ? TRegion::FromRect(l, t, r, b)
                                                  : TRegion::FromRoundRect(l, t, r, b, corner, corner));
        break;
    }
    case skCurve:
    case skPolygon:
        FlattenToWindow(i, 1.0);
        region = MakePolygonRegion();
        break;
    default:
        region = std::make_unique<TRegion>();
        break;
    }
    Scratch.clear();
    if (dc) {
        if (context && context->Placing && context->FrameClip)
            *region = region->Combined(*context->FrameClip, rcAnd);
        dc->SelectClipRgn(region.get());
    }
    return region;
}

// ---------------------------------------------------------------- dashed perforation lines

void TBezierShapes::DrawDashed(TDc &dc, int i, int width)
{
    FlattenToWindow(i, 1.0);
    const std::vector<QPoint> path = Scratch;
    Scratch.clear();
    if (path.empty())
        return;
    // Dash and gap lengths follow the zoom down to 0.5 and are fixed below it. At zoom 1 a dash is
    // 20 long; the gap is 20 for width 5, 25 for width 12 and 36 for width 20.
    const double dash = Zoom < 0.5 ? 10.0 : 20.0 * Zoom;
    const int e = width >= 15 ? RoundInt(width * 1.8) : (width < 10 ? 20 : 25);
    const double gap = Zoom < 0.5 ? e * 0.5 : e * Zoom;
    bool inDash = true;
    double acc = 0;
    QPolygon piece;
    piece.append(path[0]);
    for (size_t k = 1; k < path.size(); ++k) {
        // Length is summed along the flattened path and a change happens only at its points, so a
        // dash or gap ends at the first point that reaches its length.
        acc += std::hypot(double(path[k].x() - path[k - 1].x()), double(path[k].y() - path[k - 1].y()));
        if (inDash) {
            piece.append(path[k]);
            if (acc >= dash) {
                dc.Polyline(piece);
                inDash = false;
                acc = 0;
            }
        } else if (acc >= gap) {
            inDash = true;
            acc = 0;
            piece.clear();
            piece.append(path[k]);
        }
    }
    // Draws the dash that was still open when the path ended, provided it has more than its
    // starting point.
    if (inDash && piece.size() >= 2)
        dc.Polyline(piece);
}

// ---------------------------------------------------------------- redraw rectangle

namespace {
struct TBox {
    // The box starts inside out, so the first point added sets all four sides.
    int MinX = 32767, MinY = 32767, MaxX = -32768, MaxY = -32768;
    void Add(int x, int y)
    {
        MinX = std::min(MinX, x);
        MaxX = std::max(MaxX, x);
        MinY = std::min(MinY, y);
        MaxY = std::max(MaxY, y);
    }
};
}   // namespace

void TBezierShapes::ExtendUpdateRect()
{
    // The margin is in stored units and shrinks as the zoom grows: 30 at zoom 1, 10 at zoom 3, 15
    // at zoom 4.
    const int m = Zoom > 3 ? RoundInt(60 / Zoom) : RoundInt(30 / Zoom);
    TUpdateRect &u = G().UpdateRect;
    for (int i = 0; i < Count; ++i) {
        if (!Shapes[i].Selected)
            continue;
        TBox box;
        const auto [first, last] = ShapeRange(i);
        // The path points are taken as displayed, with the stretch applied. The loop after this
        // one adds the stored box corners, and for other kinds it has nothing left to add.
        const std::vector<TShapePoint> own = ViewOwnPoints(i);
        for (const TShapePoint &p : own)
            box.Add(p.x, p.y);
        for (int k = first + static_cast<int>(own.size()); k <= last; ++k)
            box.Add(Points[k].x, Points[k].y);
        const uint8_t ok = Shapes[i].ObjectKind;
        if (ok == okLine2 || ok == okText2 || ok == okImage2 || ok == okCalendar2) {
            // Second-side objects are mirrored across the frame, which exchanges the box's left
            // and right: 100 to 300 in a frame 1000 wide becomes 700 to 900.
            const int a = FrameWidth - box.MaxX, b = FrameWidth - box.MinX;
            box.MinX = a;
            box.MaxX = b;
        }
        int grow = m + 4;
        if (Outsets[i] > 0)
            grow += RoundInt(Outsets[i] * 1.6 + 3);
        const int l = box.MinX - grow, t = box.MinY - grow, r = box.MaxX + grow, b = box.MaxY + grow;
        // The value -100 marks a side that is not set yet; it is replaced outright, and later
        // regions only widen the rectangle.
        u.Left = u.Left == -100 ? l : std::min(u.Left, l);
        u.Top = u.Top == -100 ? t : std::min(u.Top, t);
        u.Right = u.Right == -100 ? r : std::max(u.Right, r);
        u.Bottom = u.Bottom == -100 ? b : std::max(u.Bottom, b);
    }
}

bool TBezierShapes::TouchesUpdateRect(int i) const { return TouchesUpdateRect(i, G().UpdateRect); }

bool TBezierShapes::TouchesUpdateRect(int i, const TUpdateRect &u) const
{
    const int o = Outsets[i] + 3;
    TBox box;
    const auto [first, last] = ShapeRange(i);
    for (int k = first; k <= last; ++k)
        box.Add(Points[k].x, Points[k].y);
    // Two boxes overlap when they overlap on both axes; touching edges count. The region's box is
    // padded by its outset plus 3.
    return u.Right >= box.MinX - o && box.MaxX + o >= u.Left && box.MaxY + o >= u.Top && box.MinY - o <= u.Bottom;
}

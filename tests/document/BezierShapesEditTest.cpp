// Construction and editing of regions from mouse input and from sizes.
#include "document/regions/BezierShapes.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"
#include "tests/document/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class RegionEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        ResetRegionGlobals();
        S.FrameWidth = 400;
        S.FrameHeight = 300;
    }
    // One press, drag and release with a shape tool.
    void Span(int tool, QPoint from, QPoint to)
    {
        S.SetShapeTool(tool);
        S.MouseDown(from.x(), from.y(), false);
        S.DragPoint(to.x(), to.y());
        S.EndEdit(false, false);
    }
    void Click(QPoint p)
    {
        S.MouseDown(p.x(), p.y(), false);
        S.EndEdit(false, false);
    }
    TBezierShapes S;
};

TShapePoint P(int x, int y)
{
    return TShapePoint{int16_t(x), int16_t(y)};
}

}   // namespace

TEST_F(RegionEditTest, RectangleSpannedUpwardsLeftHasCornersInOrder)
{
    Span(skRectangle, {100, 100}, {40, 160});
    ASSERT_EQ(S.Count, 1);
    EXPECT_EQ(S.GetShapePoint(0, 0), P(100, 160));
    EXPECT_EQ(S.GetShapePoint(0, 3), P(40, 160));
    EXPECT_EQ(S.GetShapePoint(0, 6), P(40, 100));
    EXPECT_EQ(S.GetShapePoint(0, 9), P(100, 100));
    EXPECT_EQ(S.GetShapePoint(0, 12), P(100, 160));
    for (int j = 0; j < 4; ++j) {
        const TShapePoint a = S.GetShapePoint(0, 3 * j), b = S.GetShapePoint(0, 3 * j + 3);
        const TShapePoint m = P(RoundInt((a.x + b.x) / 2.0), RoundInt((a.y + b.y) / 2.0));
        EXPECT_EQ(S.GetShapePoint(0, 3 * j + 1), m);
        EXPECT_EQ(S.GetShapePoint(0, 3 * j + 2), m);
    }
}

TEST_F(RegionEditTest, TinyDragKeepsThreePixels)
{
    Span(skRectangle, {100, 100}, {101, 101});
    EXPECT_EQ(S.GetShapePoint(0, 3), P(103, 103));
    EXPECT_EQ(S.GetShapePoint(0, 9), P(100, 100));
    Span(skEllipse, {50, 50}, {50, 50});   // equal goes below / left
    EXPECT_EQ(S.GetShapePoint(1, 3), P(53, 47));
}

TEST_F(RegionEditTest, SmallRotationSquaresOnReleaseLargerOneKeepsTheAngle)
{
    for (const auto &[dy, squared] : {std::pair{5, true}, std::pair{20, false}}) {
        SCOPED_TRACE(dy);
        TBezierShapes s;
        s.SetShapeTool(skRectangle);
        s.MouseDown(100, 100, false);
        s.DragPoint(300, 200);
        s.EndEdit(false, false);
        const std::vector<TShapePoint> before = s.Points;
        s.CurrentShape = 0;
        s.HotPoint = -(10 * 3 + 6);
        s.RotateDrag(200 + 1000, 150);
        s.RotateDrag(200 + 1000, 150 + dy);
        s.EndEdit(false, false);
        const TShapePoint p0 = s.GetShapePoint(0, 0), p3 = s.GetShapePoint(0, 3), p6 = s.GetShapePoint(0, 6),
                          p9 = s.GetShapePoint(0, 9);
        if (squared) {
            EXPECT_EQ(p3.y, p0.y);
            EXPECT_EQ(p9.x, p0.x);
            EXPECT_EQ(p3.x, p6.x);
            EXPECT_EQ(p9.y, p6.y);
            EXPECT_NEAR(p0.y, before[0].y, 1);
            EXPECT_LT(s.Shapes[0].Angle, 0.01);
        } else {
            EXPECT_NEAR(s.Shapes[0].Angle, std::atan(0.02), 0.005);
            EXPECT_NE(p3.y, p0.y);
            EXPECT_NE(p9.x, p0.x);
        }
    }
}

TEST_F(RegionEditTest, CurveClicksAddControlPointsAndAlignTheNextOne)
{
    S.SetShapeTool(skCurve);
    Click({0, 0});
    Click({30, 60});
    ASSERT_EQ(S.Count, 1);
    EXPECT_EQ(S.GetShapePoint(0, 1), P(10, 20));
    EXPECT_EQ(S.GetShapePoint(0, 2), P(20, 40));
    EXPECT_EQ(S.GetShapePoint(0, 3), P(30, 60));
    Click({90, 60});
    // the control point after (30, 60) continues the line from (20, 40) through it
    EXPECT_EQ(S.GetShapePoint(0, 4), P(39, 78));
    EXPECT_EQ(S.GetShapePoint(0, 6), P(90, 60));
    // box over the on-curve points only
    const auto [first, last] = S.ShapeRange(0);
    EXPECT_EQ(last - first + 1, 9);
    EXPECT_EQ(S.Points[last - 1], P(-15, 75));
    EXPECT_EQ(S.Points[last], P(105, -15));
}

TEST_F(RegionEditTest, DraggingTheEndOntoTheFirstPointClosesAndEndsThePath)
{
    S.SetShapeTool(skCurve);
    Click({0, 0});
    Click({30, 60});
    S.MouseDown(90, 60, false);
    S.DragPoint(2, 3);
    const auto [first, last] = S.ShapeRange(0);
    EXPECT_EQ(S.Points[last - 2], P(0, 0));
    EXPECT_TRUE(S.IsClosedPath(0));
    S.UpdatePolyDrawing(first, last);
    EXPECT_EQ(S.PolyDrawing, 0);
    EXPECT_EQ(TessaroGlobals().PolyDrawingFlag, 0);
}

TEST_F(RegionEditTest, BoxCornerStretchesAndMirrorsAPolygon)
{
    S.SetShapeTool(skPolygon);
    Click({0, 0});
    Click({100, 0});
    Click({100, 50});
    S.SetShapeTool(0);
    S.CurrentShape = 0;
    S.Shapes[0].Selected = 1;
    S.CurrentTool = skPolygon;
    S.HotPoint = -3;   // second box point of region 0
    S.DragBoxCorner(215, -15);
    S.ApplyStretch(0);
    EXPECT_EQ(S.GetShapePoint(0, 0), P(0, 0));
    EXPECT_EQ(S.GetShapePoint(0, 1), P(200, 0));
    EXPECT_EQ(S.GetShapePoint(0, 2), P(200, 50));
    S.RecomputeBox(0);
    S.HotPoint = -3;
    S.DragBoxCorner(-215, -15);   // across the opposite corner
    S.ApplyStretch(0);
    EXPECT_EQ(S.GetShapePoint(0, 0), P(-30, 0));
    EXPECT_EQ(S.GetShapePoint(0, 1), P(-200, 0));
}

TEST_F(RegionEditTest, MovingAContourOnTheSecondSideMovesTheStoredXTheOtherWay)
{
    Span(skRectangle, {10, 10}, {50, 50});
    S.Shapes[0].Selected = 1;
    TessaroGlobals().SecondSideShown = 1;
    S.MoveSelected(7, 3);
    EXPECT_EQ(S.GetShapePoint(0, 9), P(3, 13));
    S.Shapes[0].ObjectKind = okImage2;
    S.MoveSelected(7, 0);
    EXPECT_EQ(S.GetShapePoint(0, 9), P(10, 13));
}

TEST_F(RegionEditTest, ShapeSpecsGiveExactBounds)
{
    TShapeSpec spec = ShapeSpec(skRectangle, 10, 20, 30, 40);
    S.AddShapeFromSpec(spec);
    EXPECT_EQ(S.LowerLeft(0, false), P(10, 59));
    EXPECT_EQ(S.UpperRight(0, false), P(39, 20));
    EXPECT_EQ(S.Shapes[0].Selected, 0);
    EXPECT_EQ(S.CurrentShape, -1);
    EXPECT_EQ(S.CurrentTool, 0);
    spec.Kind = 0;   // unknown kind word: nothing is added
    S.AddShapeFromSpec(spec);
    EXPECT_EQ(S.Count, 1);
    S.AddShapeRegion(skEllipse, 20, 10);
    EXPECT_EQ(S.LowerLeft(1, false), P(1, 10));
    EXPECT_EQ(S.UpperRight(1, false), P(20, 1));
}

TEST_F(RegionEditTest, ShapeSpecsBeyondTheSixteenBitRangeAreHeldAtItsEdges)
{
    // Shape specs come from settings files: sizes far outside the range of the points give a
    // region along the edges of the range, a rounded one with its usual corner of a seventh.
    S.AddShapeFromSpec(ShapeSpec(skRoundRect, -1e30f, -1e30f, 1e31f, 1e31f));
    ASSERT_EQ(S.Count, 1);
    EXPECT_EQ(S.LowerLeft(0, false), P(-32768, 32767));
    EXPECT_EQ(S.UpperRight(0, false), P(32767, -32768));
    EXPECT_EQ(S.GetShapePoint(0, 25).x, -32768 + RoundInt(65535 / 7.0));
}

TEST_F(RegionEditTest, RoundedRectangleCornerFollowsTheRadiusHandle)
{
    S.AddShapeRegion(skRoundRect, 141, 71);
    ASSERT_EQ(S.Count, 1);
    // the handle ends at a seventh of the width
    const int previous = S.SetRoundRectRadius(0, 30);
    EXPECT_EQ(previous, 10);
    EXPECT_EQ(S.RoundRectCornerHint(0), 30);
    S.ControlPointsToScratch(0, false);
    int corner = 0;
    const QRect g = S.RoundRectGeometry(&corner);
    EXPECT_EQ(corner, 60);
    EXPECT_EQ(g, QRect(QPoint(0, 0), QPoint(140, 70)));
    EXPECT_EQ(S.SetRoundRectRadius(0, 500), 30);   // limited to half the height
    EXPECT_EQ(S.RoundRectCornerHint(0), 35);
}

TEST_F(RegionEditTest, ChangeShapeKindKeepsTheExtentAndLaterRegions)
{
    Span(skRectangle, {10, 10}, {60, 40});
    Span(skLine, {0, 100}, {50, 100});
    const std::vector<TShapePoint> line(S.Points.end() - 4, S.Points.end());
    S.CurrentShape = 0;
    S.ChangeShapeKind(0, skPolygon);
    EXPECT_EQ(S.Shapes[0].ShapeKind, skPolygon);
    EXPECT_EQ(S.GetShapePoint(0, 0), P(10, 10));
    EXPECT_EQ(S.GetShapePoint(0, 1), P(60, 10));
    EXPECT_EQ(S.GetShapePoint(0, 2), P(60, 40));
    EXPECT_EQ(S.Shapes[1].FirstPoint, 5);
    EXPECT_EQ(std::vector<TShapePoint>(S.Points.begin() + 5, S.Points.end()), line);
    S.ChangeShapeKind(0, skEllipse);
    EXPECT_EQ(S.LowerLeft(0, false), P(10, 40));
    EXPECT_EQ(S.UpperRight(0, false), P(60, 10));
    EXPECT_EQ(S.Shapes[1].FirstPoint, 13);
}

TEST_F(RegionEditTest, MirrorAndTurn)
{
    Span(skRectangle, {10, 10}, {50, 30});
    S.MirrorShape(100, 0);
    EXPECT_EQ(S.LowerLeft(0, false), P(50, 30));
    EXPECT_EQ(S.UpperRight(0, false), P(90, 10));
    const std::vector<TShapePoint> before = S.Points;
    S.RotateAll(200, 150, M_PI);
    EXPECT_EQ(S.LowerLeft(0, false), P(310, 290));
    S.RestoreFromBackup();
    EXPECT_EQ(S.Points, before);
}

TEST_F(RegionEditTest, SelectionToolSelectsAndShapeToolCreatesAbove)
{
    Span(skRectangle, {10, 10}, {50, 50});
    S.SetShapeTool(0);
    EXPECT_TRUE(S.MouseDown(10, 30, false));   // on the outline
    EXPECT_EQ(S.CurrentShape, 0);
    EXPECT_EQ(S.CurrentTool, skRectangle);
    S.EndEdit(true, false);
    S.SetShapeTool(skLine);
    S.MouseDown(10, 30, false);
    EXPECT_EQ(S.Count, 2);
}

TEST_F(RegionEditTest, ContoursOnTheSecondSideAreDrawnAndHitMirrored)
{
    TessaroGlobals().SecondSideShown = 1;
    Span(skRectangle, {300, 100}, {350, 150});   // a contour spanned on the second side
    // stored mirrored about the frame width (400)
    EXPECT_EQ(S.LowerLeft(0, false), P(50, 150));
    EXPECT_EQ(S.UpperRight(0, false), P(100, 100));
    S.EndEdit(true, false);
    S.SetShapeTool(0);
    EXPECT_TRUE(S.HitTestRegions(300, 125, true));   // where it shows
    EXPECT_EQ(S.CurrentShape, 0);
    S.EndEdit(true, false);
    EXPECT_FALSE(S.HitTestRegions(50, 125, true));   // where it is stored
    TessaroGlobals().SecondSideShown = 0;
    EXPECT_TRUE(S.HitTestRegions(50, 125, true));
}

TEST_F(RegionEditTest, GrabbingTheFirstPointContinuesThePathAtTheFront)
{
    S.SetShapeTool(skPolygon);
    Click({0, 0});
    Click({50, 0});
    Click({50, 50});
    Click({0, 0});   // a press on the first point grabs it
    EXPECT_EQ(S.HotOffset, 0);
    auto [first, last] = S.ShapeRange(0);
    S.UpdatePolyDrawing(first, last);
    EXPECT_EQ(S.PolyDrawing, 1);
    Click({-50, 0});
    EXPECT_EQ(S.GetShapePoint(0, 0), P(-50, 0));
    EXPECT_EQ(S.GetShapePoint(0, 1), P(0, 0));
    EXPECT_EQ(S.GetShapePoint(0, 3), P(50, 50));
    std::tie(first, last) = S.ShapeRange(0);
    EXPECT_EQ(last - first + 1, 6);
    Click({50, 0});   // grabbing an inner point ends the drawing at the next redraw
    std::tie(first, last) = S.ShapeRange(0);
    S.UpdatePolyDrawing(first, last);
    EXPECT_EQ(S.PolyDrawing, 0);
    EXPECT_EQ(S.ReadyToCreate, 1);
}

TEST_F(RegionEditTest, ALevelCurveKeepsItsBentControlPoints)
{
    // A curve whose two ends lie level: its box is unstretched, so bending it by a control
    // point must survive the next drawing and the next click.
    S.SetShapeTool(skCurve);
    Click({0, 100});
    Click({90, 100});
    S.CurrentShape = 0;
    S.HotPoint = S.Shapes[0].FirstPoint + 1;
    S.DragPolyPoint(30, 40, true);
    S.EndEdit(false, false);
    EXPECT_EQ(S.StretchFactors(0), std::make_pair(1.0, 1.0));
    EXPECT_EQ(S.ViewOwnPoints(0)[1], P(30, 40));
    S.FlattenShape(0, 1.0);
    int top = 100;
    for (const QPoint &p : S.Scratch)
        top = std::min(top, p.y());
    EXPECT_LT(top, 80);
    S.Scratch.clear();
    S.ApplyStretch(0);
    EXPECT_EQ(S.GetShapePoint(0, 1), P(30, 40));
}

TEST_F(RegionEditTest, PathBoundsAndEndsAreTakenThroughThePendingStretch)
{
    S.SetShapeTool(skPolygon);
    Click({0, 0});
    Click({40, 0});
    Click({40, 20});
    S.EndEdit(true, false);
    // drag the second box corner: the polygon is to fill (-15 .. 95) x (-35 .. 35) minus 15
    S.CurrentShape = 0;
    S.HotPoint = -(10 * 0 + 3);
    S.DragBoxCorner(95, -35);
    const auto [ll, ur] = S.CurveBounds(0);
    EXPECT_EQ(ll, P(0, 20));
    EXPECT_EQ(ur, P(80, -20));
    EXPECT_EQ(S.StartPointOrMin(0, false), P(0, -20));   // a polygon: the minimum
    EXPECT_EQ(S.EndPointOrMax(0, false), P(80, 20));     // an open polygon: its last point
    EXPECT_EQ(S.EndPointOrMax(0, true), P(80, 20));
    EXPECT_EQ(S.FrameContentBounds(true), QRect(QPoint(0, -20), QPoint(80, 20)));
}

TEST_F(RegionEditTest, BoundsOfAPathWithManyPointsFromAFileAreQuick)
{
    // Every bound is taken through the stretch; the stretch is worked out once per region,
    // not once per point, so a polygon of a hundred thousand vertices answers at once.
    S.Clear();
    TShapeRecord r;
    r.ShapeKind = skPolygon;
    S.Shapes.push_back(r);
    S.Outsets.push_back(0);
    S.Count = 1;
    for (int k = 0; k < 100000; ++k)
        S.AddPoint(k % 1000, k / 1000);
    S.AddPoint(-100, 200);   // a stretched box
    S.AddPoint(2000, -100);
    const auto [ll, ur] = S.CurveBounds(0);
    EXPECT_LT(ll.x, ur.x);
    EXPECT_EQ(S.StartPointOrMin(0, true), P(ll.x, ur.y));
    EXPECT_EQ(S.EndPointOrMax(0, true), P(ur.x, ll.y));
    EXPECT_EQ(S.FrameContentBounds(true).left(), ll.x);
}

// A copy of points kept by one operation must not reach the next: after an upgrade of old
// ellipses, and after a rendering turn put back, a rectangle or ellipse from a spec and one
// spanned with the mouse get exactly their box.
TEST_F(RegionEditTest, NoBackupIsLeftForTheNextShape)
{
    struct TCase {
        const char *What;
        void (*Before)(TBezierShapes &);
    } cases[] = {
        {"upgrade", [](TBezierShapes &s) {
             AddSpecShape(s, skEllipse, 10, 10, 60, 30);
             AddSpecShape(s, skRectangle, 100, 50, 20, 20);
             AddSpecShape(s, skEllipse, 150, 100, 90, 40);
             s.UpgradeShapes(1.0);
         }},
        {"rendering turn", [](TBezierShapes &s) {
             AddSpecShape(s, skEllipse, 10, 10, 60, 30);
             AddSpecShape(s, skRectangle, 100, 50, 20, 20);
             s.RotateAll(200, 150, 3.14159265358979 / 2);
             s.RestoreFromBackup();
         }},
    };
    for (const TCase &c : cases) {
        for (const int kind : {skRectangle, skEllipse}) {
            TBezierShapes fromSpec;
            fromSpec.FrameWidth = 400;
            fromSpec.FrameHeight = 300;
            c.Before(fromSpec);
            const int i = AddSpecShape(fromSpec, kind, 300, 200, 40, 40);
            EXPECT_EQ(fromSpec.LowerLeft(i, false), P(300, 239)) << c.What << " kind " << kind;
            EXPECT_EQ(fromSpec.UpperRight(i, false), P(339, 200)) << c.What << " kind " << kind;
        }
        S.Clear();
        c.Before(S);
        Span(skRectangle, {300, 200}, {339, 239});
        const int i = S.Count - 1;
        EXPECT_EQ(S.LowerLeft(i, false), P(300, 239)) << c.What << " by mouse";
        EXPECT_EQ(S.UpperRight(i, false), P(339, 200)) << c.What << " by mouse";
    }
}

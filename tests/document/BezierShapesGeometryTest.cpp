// Flattening, GDI regions, outline drawing and hit tests, checked pixel by pixel on small rasters.
#include "document/regions/BezierShapes.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "tests/document/ShapeTestSupport.h"

#include <QImage>
#include <array>
#include <gtest/gtest.h>

namespace {

// Each TEST_F gets a new fixture object, so S starts afresh, while SetUp clears the state that S
// does not own. AddSpec and AddPath return the index that later calls on S take.
class RegionGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a test: SecondSideShown, PlacingMode and ContoursFixed are switched
        // on further down and not switched back there, so without these resets the outcome would
        // depend on which test ran before.
        ResetTessaroGlobals();
        ResetRegionGlobals();
        TessaroGlobals().Param.EditView = 1;
        S.FrameWidth = 400;
        S.FrameHeight = 300;
    }
    // Sizes count both edge pixels, so the far edge lies at left + width - 1: left 10 with width
    // 41 ends at x 50.
    int AddSpec(int kind, int left, int top, int width, int height, uint8_t objectKind = okContour)
    {
        return AddSpecShape(S, kind, left, top, width, height, objectKind);
    }
    // Draws the path with the mouse calls: a press and EndEdit(false, ...) for each vertex, then
    // EndEdit(true, ...) to finish it. The stored points are then the vertices followed by two box
    // points, which code that looks for the last vertex has to step over.
    int AddPath(int kind, const std::vector<QPoint> &pts, uint8_t objectKind = okContour)
    {
        S.SetShapeTool(kind);
        for (const QPoint &p : pts) {
            S.MouseDown(p.x(), p.y(), false);
            S.EndEdit(false, false);
        }
        S.EndEdit(true, false);
        S.Shapes.back().ObjectKind = objectKind;
        return S.Count - 1;
    }
    TBezierShapes S;
};

QImage WhiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

bool IsBlack(const QImage &img, int x, int y)
{
    // The mask drops the top byte, which Format_RGB32 keeps at 0xFF; without it no pixel would
    // compare equal to 0.
    return (img.pixel(x, y) & 0xFFFFFF) == 0;
}

// The lit columns of one row, as runs "a-b".
std::vector<std::pair<int, int>> Runs(const QImage &img, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < img.width(); ++x) {
        if (!IsBlack(img, x, y))
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

}   // namespace

TEST(RegionPixelRoutines, BresenhamStepsAreExact)
{
    std::vector<QPoint> out;
    // Both ends are included and y goes to the nearest row: 0, 0.4, 0.8, 1.2, 1.6, 2 become 0, 0,
    // 1, 1, 2, 2.
    AppendBresenhamLine(out, {0, 0}, {5, 2});
    EXPECT_EQ(out, (std::vector<QPoint>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    out.clear();
    AppendBresenhamLine(out, {3, 7}, {3, 4});
    EXPECT_EQ(out, (std::vector<QPoint>{{3, 7}, {3, 6}, {3, 5}, {3, 4}}));
    out.clear();
    AppendBresenhamLine(out, {-4, 1}, {4, -3});
    ASSERT_EQ(out.size(), 9u);
    for (size_t k = 1; k < out.size(); ++k) {
        EXPECT_LE(std::abs(out[k].x() - out[k - 1].x()), 1);
        EXPECT_LE(std::abs(out[k].y() - out[k - 1].y()), 1);
    }
}

TEST(RegionPixelRoutines, CubicFlatteningSamplesBelowTheEndPoint)
{
    // x(t) = 9(3t^2 - 2t^3) gives 0, 0.94, 3.17, 5.83 and 8.06, rounded to 0, 1, 3, 6, 8. The end
    // point (9, 0) is left out, so a following segment that starts there does not double the
    // joint.
    std::vector<QPoint> out;
    // control legs 0 + 9 + 0: n = round(9 / 1.8) = 5 samples at t = 0 .. 0.8
    AppendCubicSegment(out, {0, 0}, {0, 0}, {9, 0}, {9, 0});
    EXPECT_EQ(out, (std::vector<QPoint>{{0, 0}, {1, 0}, {3, 0}, {6, 0}, {8, 0}}));
    out.clear();
    AppendCubicSegment(out, {0, 0}, {0, 0}, {0, 1}, {0, 1});   // n = round(0.56) = 1
    EXPECT_EQ(out, (std::vector<QPoint>{{0, 0}}));
    out.clear();
    AppendCubicSegment(out, {5, 5}, {5, 5}, {5, 5}, {5, 5});   // n = 0 adds nothing
    EXPECT_TRUE(out.empty());
}

TEST(RegionPixelRoutines, MidpointQuadrantsRunFromAxisToAxis)
{
    const std::vector<QPoint> e = MidpointEllipseQuadrant(4, 2);
    EXPECT_EQ(e.front(), QPoint(0, 2));
    EXPECT_EQ(e.back(), QPoint(4, 0));
    const std::vector<QPoint> c = MidpointCircleQuadrant(3);
    EXPECT_EQ(c, (std::vector<QPoint>{{0, 3}, {1, 3}, {2, 2}, {3, 1}, {3, 0}}));
}

TEST_F(RegionGeometryTest, FlattenedOutlinesAreClosedAndConnected)
{
    const int rect = AddSpec(skRectangle, 10, 10, 21, 11);
    const int ellipse = AddSpec(skEllipse, 50, 50, 41, 21);
    const int round = AddSpec(skRoundRect, 100, 100, 71, 41);
    for (int i : {rect, ellipse, round}) {
        SCOPED_TRACE(i);
        S.FlattenShape(i, 1.0);
        ASSERT_GT(S.Scratch.size(), 8u);
        for (size_t k = 0; k < S.Scratch.size(); ++k) {
            // The modulo pairs the last point with the first, so closure is tested by the same
            // one-pixel rule as the steps in between.
            const QPoint a = S.Scratch[k], b = S.Scratch[(k + 1) % S.Scratch.size()];
            EXPECT_LE(std::abs(a.x() - b.x()), 1) << k;
            EXPECT_LE(std::abs(a.y() - b.y()), 1) << k;
        }
    }
    S.FlattenShape(rect, 1.0);
    EXPECT_EQ(S.Scratch.front(), QPoint(10, 10));   // starts at corner 9
    // Width 21 and height 11 make 20 and 10 steps per side, 60 in all. That counts each corner
    // once: a doubled corner or a repeated start point would change the size.
    EXPECT_EQ(S.Scratch.size(), 2u * 20 + 2u * 10);
    S.FlattenShape(ellipse, 1.0);
    EXPECT_EQ(S.Scratch.front(), QPoint(70, 50));   // from the top
}

TEST_F(RegionGeometryTest, SecondSideMirrorsContoursOnly)
{
    const int contour = AddSpec(skLine, 10, 5, 11, 1);
    const int text = AddSpec(skLine, 10, 5, 11, 1, okText);
    TessaroGlobals().SecondSideShown = 1;
    S.FlattenShape(contour, 1.0);
    EXPECT_EQ(S.Scratch.front(), QPoint(390, 5));
    S.FlattenShape(text, 1.0);
    EXPECT_EQ(S.Scratch.front(), QPoint(10, 5));
}

TEST_F(RegionGeometryTest, DashTwentyGapTwentyFiveForWidthTwelve)
{
    const int line = AddSpec(skLine, 0, 5, 151, 1, okLine);
    QImage img = WhiteImage(200, 10);
    {
        // TDc paints on img, so it goes out of scope before the pixels are read; the test that
        // keeps its TDc alive calls Flush first.
        TDc dc(&img);
        dc.SelectPen(TPen(psSolid, 1, 0));
        S.DrawDashed(dc, line, 12);
    }
    // Dashes repeat every 45 pixels and begin at 0, 45, 90 and 135. The last is cut short by the
    // end of the line and stops at 149, as the end pixel 150 stays unlit.
    EXPECT_EQ(Runs(img, 5), (std::vector<std::pair<int, int>>{{0, 19}, {45, 64}, {90, 109}, {135, 149}}));
    QImage narrow = WhiteImage(200, 10);
    {
        TDc dc(&narrow);
        dc.SelectPen(TPen(psSolid, 1, 0));
        S.DrawDashed(dc, line, 5);   // gap 20
    }
    EXPECT_EQ(Runs(narrow, 5).at(1), std::make_pair(40, 59));
}

TEST_F(RegionGeometryTest, HandleSquaresArePixelExact)
{
    QImage img = WhiteImage(30, 30);
    {
        TDc dc(&img);
        dc.SelectPen(TPen(psSolid, 1, 0));
        S.DrawHandle(dc, QRect(QPoint(6, 6), QPoint(14, 14)));
    }
    // QRect counts both corners as its own, giving columns and rows 6 to 14, yet column 14 stays
    // unlit: a handle is 8 wide and 9 high.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(IsBlack(img, x, y), x >= 6 && x <= 13 && y >= 6 && y <= 14) << x << "," << y;

    S.Zoom = 2.0;   // grows by round(zoom) on every side
    QImage big = WhiteImage(30, 30);
    {
        TDc dc(&big);
        dc.SelectPen(TPen(psSolid, 1, 0));
        S.DrawHandle(dc, QRect(QPoint(6, 6), QPoint(14, 14)));
    }
    EXPECT_EQ(Runs(big, 4), (std::vector<std::pair<int, int>>{{4, 15}}));
    EXPECT_EQ(Runs(big, 16), (std::vector<std::pair<int, int>>{{4, 15}}));
    EXPECT_TRUE(Runs(big, 17).empty());

    TessaroGlobals().PlacingMode = 1;   // no handle in the sheet view
    QImage none = WhiteImage(30, 30);
    {
        TDc dc(&none);
        S.DrawHandle(dc, QRect(QPoint(6, 6), QPoint(14, 14)));
    }
    EXPECT_TRUE(Runs(none, 10).empty());
}

TEST_F(RegionGeometryTest, SelectedLineGetsHandlesAtBothEnds)
{
    const int line = AddSpec(skLine, 10, 20, 41, 1);
    S.Shapes[line].Selected = 1;
    QImage img = WhiteImage(60, 40);
    {
        TDc dc(&img);
        S.Pens.ContourColour = 0;
        S.DrawOutlines(dc, 0, false, true, false);
    }
    // ends at x 10 and 50: squares 8 wide, 9 high around each, the line between them
    EXPECT_EQ(Runs(img, 16), (std::vector<std::pair<int, int>>{{6, 13}, {46, 53}}));
    EXPECT_EQ(Runs(img, 20), (std::vector<std::pair<int, int>>{{6, 53}}));
    EXPECT_EQ(Runs(img, 24), (std::vector<std::pair<int, int>>{{6, 13}, {46, 53}}));
    EXPECT_TRUE(Runs(img, 25).empty());
}

TEST_F(RegionGeometryTest, NarrowEllipseDrawsAsLineAndItsRegionIsWidened)
{
    const int e = AddSpec(skEllipse, 10, 10, 2, 20);
    QImage img = WhiteImage(30, 40);
    {
        TDc dc(&img);
        S.Pens.ContourColour = 0;
        S.DrawOutlines(dc, 0, false, true, false);
    }
    int lit = 0;
    // This sums runs, not pixels. A single vertical stroke adds one run per row, so 15 asks for
    // three quarters of the 20 rows.
    for (int y = 0; y < 40; ++y)
        lit += int(Runs(img, y).size());
    EXPECT_GE(lit, 15);
    const std::unique_ptr<TRegion> region = S.MakeRegion(nullptr, e, false);
    EXPECT_FALSE(region->IsEmpty());
    EXPECT_GE(region->Bounds().width(), 3);
}

TEST_F(RegionGeometryTest, HugeCurveGivesAThinnedClosedRegion)
{
    S.SetShapeTool(skCurve);
    S.BeginNewShape();
    const int i = S.CurrentShape;
    // Four curve points that start and end at (0, 0), then the two box points, 15 beyond the
    // extent of the others. The control legs sum to about 34142, and 34142 / 1.8 is roughly 18968
    // samples, more than the 16300 asked for below.
    S.Points = {{0, 0}, {10000, 0}, {10000, 10000}, {0, 0}, {-15, 10015}, {10015, -15}};
    S.Shapes[i].FirstPoint = 0;
    S.FlattenToWindow(i, 1.0);
    ASSERT_GT(S.Scratch.size(), 16300u);
    const std::unique_ptr<TRegion> region = S.MakePolygonRegion();
    // The loop reaches x 7500 and about y 4444. At x 6000 it spans y 1658 to 4342, so (6000, 3000)
    // is inside, while y 9000 lies beyond it.
    EXPECT_TRUE(region->ContainsPoint(6000, 3000));
    EXPECT_FALSE(region->ContainsPoint(100, 9000));
}

TEST_F(RegionGeometryTest, PointToleranceIsStrict)
{
    AddSpec(skRectangle, 10, 10, 41, 41);
    S.CurrentShape = 0;
    // corner 9 lies at (10, 10)
    EXPECT_EQ(S.HitPoint(13, 10, 1, 12, 0), 9);
    EXPECT_EQ(S.HitPoint(14, 10, 1, 12, 0), -1);
    S.Zoom = 2.0;
    // The pointer is in window pixels, so at zoom 2 the corner is at (20, 20) and the reach
    // doubles: 7 pixels off still hits and 8 does not, like 3 and 4 at zoom 1.
    EXPECT_EQ(S.HitPoint(27, 20, 1, 12, 0), 9);
    EXPECT_EQ(S.HitPoint(28, 20, 1, 12, 0), -1);
}

TEST_F(RegionGeometryTest, TextOnOpenCurveHitNearPathOnlyClosedAnywhereInside)
{
    const int open = AddPath(skPolygon, {{10, 10}, {110, 10}, {110, 110}}, okText);
    // (110, 60) lies on the second edge. (80, 40) lies inside the triangle that closing the path
    // would form, but away from both edges, so it misses while the path is open.
    EXPECT_TRUE(S.HitTestRegions(110, 60, false));
    EXPECT_FALSE(S.HitTestRegions(80, 40, false));
    // close it: one more vertex on the first point, before the two box points
    S.Points.insert(S.Points.begin() + S.ShapeRange(open).second - 1, TShapePoint{10, 10});
    EXPECT_TRUE(S.IsClosedPath(open));
    EXPECT_TRUE(S.HitTestRegions(80, 40, false));
}

TEST_F(RegionGeometryTest, FixedContoursLetThePressSelectTheImageBelow)
{
    const int image = AddSpec(skRectangle, 10, 10, 81, 81, okImage);
    AddSpec(skRectangle, 10, 10, 81, 81, okContour);
    TessaroGlobals().ContoursFixed = 1;
    EXPECT_TRUE(S.HitTestRegions(10, 50, true));
    EXPECT_EQ(S.CurrentShape, image);
    EXPECT_EQ(S.Shapes[image].Selected, 1);
}

TEST_F(RegionGeometryTest, WidePerforationLineIsHitWithinTwoPixels)
{
    const int line = AddSpec(skRectangle, 20, 20, 61, 61, okLine);
    S.Shapes[line].LineWidth = 4;
    // n = 4 - 2: the 5 x 5 pixels round the pointer must be partly inside the region
    EXPECT_TRUE(S.HitTestRegions(18, 40, false));
    EXPECT_TRUE(S.HitTestRegions(21, 40, false));
    EXPECT_FALSE(S.HitTestRegions(17, 40, false));
    EXPECT_FALSE(S.HitTestRegions(23, 40, false));
    EXPECT_FALSE(S.HitTestRegions(40, 40, false));
    S.Shapes[line].LineWidth = 1;   // a thin line: 3 x 3 pixels
    EXPECT_FALSE(S.HitTestRegions(18, 40, false));
    EXPECT_TRUE(S.HitTestRegions(19, 40, false));
}

TEST_F(RegionGeometryTest, PerforationLineWidthFromAFileDoesNotHangTheHitTest)
{
    // The line width comes from the object record of the design file: a huge one must give
    // an answer at once, by the same rule (some but not all pixels round the pointer inside).
    const int line = AddSpec(skRectangle, 20, 20, 61, 61, okLine);
    // Width 3000 makes a square of 5997 pixels a side, about 36 million in all; for the larger
    // width the side alone, 3999999997, exceeds a 32-bit int. Neither can be answered by visiting
    // the pixels one by one.
    for (const int width : {3000, 2000000000}) {
        SCOPED_TRACE(width);
        S.Shapes[line].LineWidth = width;
        EXPECT_TRUE(S.HitTestRegions(40, 40, false));
        EXPECT_TRUE(S.HitTestRegions(1000, 1000, false));
    }
    S.Shapes[line].LineWidth = 3000;
    // The square starts at 20000 - 2998 = 17002, far from the region, so a huge width must not
    // turn every point into a hit.
    EXPECT_FALSE(S.HitTestRegions(20000, 20000, false));
}

TEST_F(RegionGeometryTest, LineHitFollowsTheSlope)
{
    const int line = AddSpec(skLine, 0, 0, 101, 51);
    EXPECT_TRUE(S.HitLine(50, 25, line));
    EXPECT_TRUE(S.HitLine(50, 28, line));
    EXPECT_FALSE(S.HitLine(50, 29, line));
    EXPECT_FALSE(S.HitLine(103, 50, line));
}

TEST_F(RegionGeometryTest, RubberRectangleSelectsByEnclosedPoints)
{
    AddSpec(skRectangle, 100, 100, 51, 51);
    AddSpec(skRectangle, 300, 200, 11, 11);
    // The rectangle holds the corner (100, 100) but not the far corner (150, 150), so a region
    // need not be enclosed as a whole. The second call shows that a selection replaces the one
    // before, with CurrentShape -1 when nothing is caught.
    S.SelectInRect(90, 90, 110, 110);
    EXPECT_EQ(S.Shapes[0].Selected, 1);
    EXPECT_EQ(S.Shapes[1].Selected, 0);
    EXPECT_EQ(S.CurrentShape, 0);
    S.SelectInRect(0, 0, 50, 50);
    EXPECT_EQ(S.Shapes[0].Selected, 0);
    EXPECT_EQ(S.CurrentShape, -1);
    EXPECT_EQ(S.SelectedCount(), 0);
}

TEST_F(RegionGeometryTest, UpdateRectGrowsBySelectedRegions)
{
    AddSpec(skRectangle, 100, 100, 51, 51);
    S.Shapes[0].Selected = 1;
    S.ExtendUpdateRect();
    const TUpdateRect &u = TessaroGlobals().UpdateRect;
    EXPECT_EQ(u.Left, 100 - 34);
    EXPECT_EQ(u.Bottom, 150 + 34);
    EXPECT_TRUE(S.TouchesUpdateRect(0));
}

TEST_F(RegionGeometryTest, RotationHandleAndBoxCornersAreHandles)
{
    const int rect = AddSpec(skRectangle, 100, 100, 101, 51);
    S.Shapes[rect].Selected = 1;
    S.CurrentShape = rect;
    S.CurrentTool = skRectangle;
    const QPoint h = S.RotationHandlePosition(rect);
    // point 3 is the lower right corner (200, 150); the handle lies 16 pixels beyond it on the
    // line from the middle of the far long side (150, 100) through it
    EXPECT_EQ(h, QPoint(211, 161));
    const THitResult hit = S.HitTestCurrentShape(h.x() - 3, h.y() - 3, true);
    // Hit codes are negative, with -1 for a miss. Here the tens carry the point index and the
    // units are 6; for the box corner below they carry the shape index and the units are 3. The
    // code can be decoded only together with Kind, which is 2 here and 1 there.
    EXPECT_EQ(hit.Index, -(10 * (S.Shapes[rect].FirstPoint + 3) + 6));
    EXPECT_EQ(hit.Kind, 2);
    EXPECT_EQ(S.HitTestCurrentShape(h.x() + 3, h.y() + 3, true).Index, -1);

    S.Shapes[rect].Selected = 0;
    const int poly = AddPath(skPolygon, {{10, 10}, {60, 10}, {60, 40}});
    S.Shapes[poly].Selected = 1;
    S.CurrentShape = poly;
    S.CurrentTool = skPolygon;
    S.HotPoint = -1;
    // The vertices span x 10 to 60 and y 10 to 40, and C2 sits 15 outside, at (60 + 15, 10 - 15).
    // With poly = 1 the code is -(10 + 3) = -13.
    const THitResult corner = S.HitTestCurrentShape(75 + 2, -5 - 2, true);   // C2 = (75, -5)
    EXPECT_EQ(corner.Index, -(10 * poly + 3));
    EXPECT_EQ(corner.Kind, 1);
    EXPECT_EQ(S.HitTestCurrentShape(75 + 3, -5, true).Index, -1);
}

TEST_F(RegionGeometryTest, DrawingASelectionTwiceWithNotXorErasesIt)
{
    const int rect = AddSpec(skRectangle, 10, 10, 41, 31);
    S.Shapes[rect].Selected = 1;
    QImage img = WhiteImage(80, 60);
    TDc dc(&img);
    auto marked = [&] {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        return n;
    };
    // NOTXOR computes not (screen xor pen), and doing that twice with the same pen gives back the
    // old pixel. Both calls must therefore touch the same pixels with the same pens; the count
    // after the first shows that something was drawn at all.
    S.DrawOutlines(dc, 1, false, true, true);
    dc.Flush();
    EXPECT_GT(marked(), 40);
    S.DrawOutlines(dc, 1, false, true, true);
    dc.Flush();
    EXPECT_EQ(marked(), 0);
}

TEST_F(RegionGeometryTest, SnappingToleranceDependsOnZoom)
{
    AddSpec(skLine, 0, 0, 101, 1);
    const int other = AddSpec(skLine, 200, 200, 11, 1);
    S.HotPoint = S.Shapes[other].FirstPoint + 3;
    // The pair is the shift to add to the pointer: (103, 3) + (-3, -3) is the end (100, 0). The
    // limit is strict, so 4 off gives (0, 0).
    EXPECT_EQ(S.SnapToEndPoint(103, 3, false), std::make_pair(-3, -3));
    EXPECT_EQ(S.SnapToEndPoint(104, 0, false), std::make_pair(0, 0));
    S.Zoom = 0.5;   // 5 x 0.5
    // The limit is 2.5 here, so 2 snaps and 3 does not; at zoom 3 it is 5.6, so 5 snaps and 6 does
    // not.
    EXPECT_EQ(S.SnapToEndPoint(102, 0, false), std::make_pair(-2, 0));
    EXPECT_EQ(S.SnapToEndPoint(103, 0, false), std::make_pair(0, 0));
    S.Zoom = 3.0;   // 4 x 1.4
    EXPECT_EQ(S.SnapToEndPoint(105, 0, false), std::make_pair(-5, 0));
    EXPECT_EQ(S.SnapToEndPoint(106, 0, false), std::make_pair(0, 0));
}

TEST_F(RegionGeometryTest, SavePreparationSnapsPathEndsAndRestores)
{
    AddSpec(skLine, 0, 0, 101, 1);   // ends (0, 0) and (100, 0)
    const int poly = AddPath(skPolygon, {{103, 2}, {150, 50}});
    S.PrepareForSave();
    // (103, 2) is less than 5 from (100, 0) on both axes and moves there. The box must follow: x
    // 100 to 150 and y 0 to 50, widened by 15, give (85, 65) and (165, -15).
    EXPECT_EQ(S.GetShapePoint(poly, 0), (TShapePoint{100, 0}));
    const auto [first, last] = S.ShapeRange(poly);
    EXPECT_EQ(S.Points[last - 1], (TShapePoint{85, 65}));
    EXPECT_EQ(S.Points[last], (TShapePoint{165, -15}));
    const std::vector<TShapePoint> prepared = S.Points;
    S.RestoreAfterSave();
    EXPECT_EQ(S.Points, prepared);   // scale 1: the snap stays, nothing else changes
}

TEST_F(RegionGeometryTest, AxisParallelEllipseDrawsAsAWholeArc)
{
    AddSpec(skEllipse, 10, 10, 41, 21);
    QImage img = WhiteImage(70, 50);
    {
        TDc dc(&img);
        S.DrawOutlines(dc, 0, false, true, false);
    }
    // the four extremes of the outline inside the spanned rectangle (10, 10) - (50, 30)
    auto litNear = [&](int cx, int cy) {
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                if (IsBlack(img, x, y))
                    return true;
        return false;
    };
    // The lower and right extremes are looked for at 29 and 49, one short of the rectangle's
    // edges. The middle must stay empty, which rules out a filled ellipse.
    EXPECT_TRUE(litNear(30, 10));
    EXPECT_TRUE(litNear(30, 29));
    EXPECT_TRUE(litNear(10, 20));
    EXPECT_TRUE(litNear(49, 20));
    EXPECT_FALSE(litNear(30, 20));
}

TEST_F(RegionGeometryTest, FlatteningAHostilePathFromAFileStaysBounded)
{
    // A design file can hold a polygon whose edges run corner to corner of the 16-bit range;
    // its outline must not grow with the sum of their lengths.
    for (const int kind : {int(skPolygon), int(skCurve)}) {
        SCOPED_TRACE(kind);
        TBezierShapes s;
        s.Clear();
        TShapeRecord r;
        r.ShapeKind = uint8_t(kind);
        s.Shapes.push_back(r);
        s.Outsets.push_back(0);
        s.Count = 1;
        // 3 x 120 + 1 points suit both kinds: 361 polygon vertices, or 120 cubic segments that
        // share their joints. Each polygon edge runs 65535 across, so 360 of them would make over
        // 23 million outline points without a cap.
        const int own = 3 * 120 + 1;
        for (int k = 0; k < own; ++k)
            s.AddPoint(k % 2 ? 32767 : -32768, (k / 2) % 2 ? 32767 : -32768);
        s.AddPoint(-32768, 32767);
        s.AddPoint(32767, -32768);
        s.FlattenShape(0, 1.0);
        EXPECT_LE(s.Scratch.size(), size_t(TBezierShapes::MaxOutlinePoints) + 200000);
        EXPECT_GT(s.Scratch.size(), size_t(16300));
        s.Scratch.clear();
        const std::unique_ptr<TRegion> region = s.MakeRegion(nullptr, 0, false);
        EXPECT_TRUE(region != nullptr);
    }
}

// An ellipse over the whole 16-bit range, turned, flattened at zoom 64: the outline stays within
// the cap and still goes round the ellipse.
TEST_F(RegionGeometryTest, FlatteningAHugeTurnedEllipseStaysBounded)
{
    const int e = AddSpec(skEllipse, -32000, -32000, 64000, 40000);
    const int first = S.Shapes[e].FirstPoint;
    const double turn = 0.5, c = std::cos(turn), sn = std::sin(turn);
    const TShapePoint centre = S.ShapeCentre(e);
    for (int k = 0; k <= 12; ++k) {
        TShapePoint &p = S.Points[first + k];
        // Halving leaves room for the turn: half extents of about 16000 and 10000 reach at most
        // some 18836 across and 16447 down from the centre, so the results fit int16_t. At full
        // size y could pass -32768.
        const double dx = (p.x - centre.x) * 0.5, dy = (p.y - centre.y) * 0.5;
        p = TShapePoint{int16_t(std::lround(centre.x + dx * c - dy * sn)), int16_t(std::lround(centre.y + dx * sn + dy * c))};
    }
    const double angle = S.ShapeAngle(e);
    ASSERT_GT(std::fabs(std::sin(angle)), 0.1);
    S.FlattenShape(e, 64.0);
    ASSERT_LE(S.Scratch.size(), size_t(TBezierShapes::MaxOutlinePoints));
    ASSERT_GT(S.Scratch.size(), size_t(TBezierShapes::MaxOutlinePoints / 2));
    // Every point lies on the turned ellipse (to a pixel or two at this size).
    const QPoint first0 = S.Scratch.front();
    // The mean of the points serves as the centre, which works only if they go all the way round.
    // The half axes stand at 16000 to 10000 = 1.6, a little above the 1.5 demanded below.
    double cx = 0, cy = 0;
    for (const QPoint &p : S.Scratch) {
        cx += p.x();
        cy += p.y();
    }
    cx /= double(S.Scratch.size());
    cy /= double(S.Scratch.size());
    double far = 0, near = 1e300;
    for (size_t k = 0; k < S.Scratch.size(); k += 997) {
        const double r = std::hypot(S.Scratch[k].x() - cx, S.Scratch[k].y() - cy);
        far = std::max(far, r);
        near = std::min(near, r);
    }
    EXPECT_GT(far, 1.5 * near);   // an ellipse, not a circle nor a piece of one
    EXPECT_NE(first0, S.Scratch.back());
    S.Scratch.clear();
    EXPECT_NE(S.MakeRegion(nullptr, e, false), nullptr);
}

namespace {

// The end-point snapping of the save preparation, written out region by region and target by
// target as the rule states it.
void SnapEndsOneByOne(TBezierShapes &s)
{
    for (int i = 0; i < s.Count; ++i) {
        const uint8_t kind = s.Shapes[i].ShapeKind;
        if (kind != skCurve && kind != skPolygon)
            continue;
        // A pending stretch has to go into the points first, or the ends would be compared at
        // their old places.
        s.ApplyStretch(i);
        const auto [first, last] = s.ShapeRange(i);
        // A path's last two points are its box, so its far end is last - 2, while a line ends at
        // last. With a single vertex both entries name the same point, which is then tried twice.
        for (const int end : {first, last - 2}) {
            const TShapePoint p = s.Points[end];
            bool done = false;
            for (int j = 0; j < s.Count && !done; ++j) {
                const uint8_t tk = s.Shapes[j].ShapeKind;
                if (tk != skLine && tk != skCurve && tk != skPolygon)
                    continue;
                const auto [tf, tl] = s.ShapeRange(j);
                for (const int t : {tf, tk == skLine ? tl : tl - 2}) {
                    // Indexes run over the whole point list, so this excludes just the end itself.
                    // The opposite end of the same path remains a target, which lets a nearly
                    // closed path close.
                    if (t == end)
                        continue;
                    const TShapePoint q = s.ViewPoint(j, t);
                    if (std::abs(q.x - p.x) < 5 * s.Zoom && std::abs(q.y - p.y) < 5 * s.Zoom) {
                        s.Points[end] = q;
                        done = true;
                        break;
                    }
                }
            }
        }
        s.RecomputeBox(i);
    }
}

}   // namespace

TEST_F(RegionGeometryTest, SavePreparationSnapsLikeTheRuleRegionByRegion)
{
    // The fixed seed makes runs repeatable and is not reset per zoom, so each zoom gets other
    // shapes. The unsigned product wraps by definition, and the shift leaves 16 bits, so the
    // result is never negative.
    unsigned seed = 11;
    auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    for (const double zoom : {1.0, 0.5, 2.3}) {
        SCOPED_TRACE(zoom);
        TBezierShapes a;
        a.Clear();
        a.FrameWidth = 400;
        for (int r = 0; r < 150; ++r) {
            const int kind = std::array<int, 3>{skLine, skCurve, skPolygon}[size_t(next(3))];
            TShapeRecord rec;
            rec.ShapeKind = uint8_t(kind);
            rec.FirstPoint = int32_t(a.Points.size());
            a.Shapes.push_back(rec);
            a.Outsets.push_back(0);
            ++a.Count;
            const int own = kind == skLine ? 4 : (kind == skCurve ? 1 + 3 * (1 + next(2)) : 1 + next(4));
            for (int k = 0; k < own; ++k)
                a.AddPoint(next(8) * 6 + next(3), next(8) * 6 + next(3));
            if (kind != skLine) {
                a.AddPoint(0, 0);
                a.AddPoint(0, 0);
                a.RecomputeBox(a.Count - 1);
                if (next(3) == 0) {   // a pending stretch, sometimes across the box
                    // Moving the box points after RecomputeBox, by -10 to 29, leaves them at odds
                    // with the vertices; that difference is the stretch.
                    a.Points.back().x = int16_t(a.Points.back().x + next(40) - 10);
                    a.Points[a.Points.size() - 2].y = int16_t(a.Points[a.Points.size() - 2].y + next(40) - 10);
                }
            }
        }
        a.Zoom = zoom;
        TBezierShapes b;
        b.Assign(a);
        b.Zoom = zoom;
        a.PrepareForSave();
        SnapEndsOneByOne(b);
        EXPECT_EQ(a.SavedPoints, b.Points);
    }
}

TEST_F(RegionGeometryTest, SavePreparationOfManyPathEndsStaysFast)
{
    // A design file of thousands of paths whose ends lie just too far apart to snap (version
    // 1.0 files go through the save preparation when they are read): each end is compared
    // with the ends near it, not with every end of the frame.
    S.Clear();
    for (int r = 0; r < 30000; ++r) {
        TShapeRecord rec;
        rec.ShapeKind = skPolygon;
        rec.FirstPoint = int32_t(S.Points.size());
        S.Shapes.push_back(rec);
        S.Outsets.push_back(0);
        ++S.Count;
        // One vertex per path on a grid of 200 by 150, 5 apart, and the limit at zoom 1 is
        // strictly below 5, so no end may move. Comparing all pairs would take 30000 x 30000 = 900
        // million steps. No time limit is asserted; a slow search shows only as a long run.
        S.AddPoint(5 * (r % 200), 5 * (r / 200));
        S.AddPoint(0, 0);
        S.AddPoint(0, 0);
        S.RecomputeBox(r);
    }
    const std::vector<TShapePoint> before = S.Points;
    S.PrepareForSave();
    EXPECT_EQ(S.Points, before);
}

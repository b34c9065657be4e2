// Closed contours: which contours form loops, and the fill outside them or the clip inside.
#include "document/regions/BezierShapes.h"
#include "document/regions/PrintSpace.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "tests/document/ShapeTestSupport.h"

#include <QImage>
#include <QThread>
#include <memory>
#include <gtest/gtest.h>

namespace {

constexpr QRgb Grey = 0xFF808080;

class PrintSpaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        ResetRegionGlobals();
        TessaroGlobals().Param.FrameWidth = 100;
        TessaroGlobals().Param.FrameHeight = 100;
        S.FrameWidth = 100;
        S.FrameHeight = 100;
        Image = QImage(110, 110, QImage::Format_RGB32);
        Image.fill(Grey);
    }
    void Line(int x0, int y0, int x1, int y1)
    {
        S.SetShapeTool(skLine);
        S.MouseDown(x0, y0, false);
        S.DragPoint(x1, y1);
        S.EndEdit(true, false);
    }
    void Spec(int kind, int left, int top, int width, int height)
    {
        S.AddShapeFromSpec(ShapeSpec(kind, left, top, width, height));
    }
    bool Painted(int x, int y) const { return Image.pixel(x, y) != Grey; }
    TBezierShapes S;
    QImage Image;
};

}   // namespace

TEST_F(PrintSpaceTest, FourLinesMeetingInASquareFormOneLoop)
{
    Line(20, 20, 80, 20);
    Line(80, 20, 80, 80);
    Line(20, 80, 80, 80);   // drawn the other way round
    Line(20, 80, 20, 20);
    bool any;
    {
        TDc dc(&Image);
        any = S.FillOutsideContours(dc, 0xFFFFFF);
    }
    EXPECT_TRUE(any);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(S.Shapes[i].ContourMark, 1) << i;
    EXPECT_TRUE(Painted(5, 5));
    EXPECT_TRUE(Painted(90, 50));
    EXPECT_TRUE(Painted(101, 101));   // the rectangle grows by 2 at the right and bottom
    EXPECT_FALSE(Painted(104, 104));
    EXPECT_FALSE(Painted(50, 50));
    EXPECT_FALSE(Painted(25, 75));
}

TEST_F(PrintSpaceTest, ClosedCurveIsALoopByItself)
{
    S.SetShapeTool(skPolygon);
    for (QPoint p : {QPoint(10, 10), QPoint(90, 10), QPoint(50, 90)}) {
        S.MouseDown(p.x(), p.y(), false);
        S.EndEdit(false, false);
    }
    S.MouseDown(30, 50, false);
    S.DragPoint(11, 12);   // snaps onto the first point
    S.EndEdit(true, false);
    ASSERT_TRUE(S.IsClosedPath(0));
    TPrintSpace space;
    space.SetShapes(&S, 100, 100);
    space.BuildLinks();
    ASSERT_EQ(space.Loops().size(), 1u);
    EXPECT_EQ(space.Loops()[0], std::vector<int>{0});
    EXPECT_EQ(S.Shapes[0].ContourMark, 1);
}

TEST_F(PrintSpaceTest, RectangleInsideEllipseMakesARing)
{
    Spec(skEllipse, 5, 5, 91, 91);
    Spec(skRectangle, 35, 35, 31, 31);
    {
        TDc dc(&Image);
        EXPECT_TRUE(S.FillOutsideContours(dc, 0x000000));
    }
    EXPECT_TRUE(Painted(1, 1));       // outside the ellipse
    EXPECT_FALSE(Painted(20, 50));    // the ring between them
    EXPECT_TRUE(Painted(50, 50));     // inside the rectangle: a hole of the hole
}

TEST_F(PrintSpaceTest, OpenChainPaintsNothing)
{
    Line(20, 20, 80, 20);
    Line(80, 20, 80, 80);
    Line(80, 80, 20, 80);
    {
        TDc dc(&Image);
        EXPECT_FALSE(S.FillOutsideContours(dc, 0xFFFFFF));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(S.Shapes[i].ContourMark, 0);
    EXPECT_FALSE(Painted(5, 5));
}

TEST_F(PrintSpaceTest, ClipLimitsLaterDrawingToTheInside)
{
    Spec(skRectangle, 20, 20, 61, 61);
    TRenderContext context;
    context.FrameClip = TRegion::FromRect(0, 0, 110, 110);
    TDc dc(&Image);
    EXPECT_TRUE(S.FillOutsideContours(dc, context, -1));
    dc.FillRect(0, 0, 110, 110, TBrush(0xFFFFFF));
    dc.Flush();
    EXPECT_FALSE(Painted(10, 10));
    EXPECT_TRUE(Painted(50, 50));
    ASSERT_TRUE(context.FrameClip.has_value());
    EXPECT_FALSE(context.FrameClip->ContainsPoint(10, 10));
}

TEST_F(PrintSpaceTest, DenseNetOfContoursStillEnds)
{
    // a grid of short lines: many chains close many loops; the search is bounded
    for (int y = 0; y <= 60; y += 10)
        for (int x = 0; x < 60; x += 10)
            Line(x, y, x + 10, y);
    for (int x = 0; x <= 60; x += 10)
        for (int y = 0; y < 60; y += 10)
            Line(x, y, x, y + 10);
    TPrintSpace space;
    space.SetShapes(&S, 100, 100);
    space.BuildLinks();
    EXPECT_FALSE(space.Loops().empty());
}

TEST_F(PrintSpaceTest, TwoCurvesMeetingAtBothEndsFormALens)
{
    S.SetShapeTool(skCurve);
    for (QPoint p : {QPoint(10, 50), QPoint(90, 50)}) {
        S.MouseDown(p.x(), p.y(), false);
        S.EndEdit(false, false);
    }
    S.EndEdit(true, false);
    S.SetShapeTool(skCurve);
    for (QPoint p : {QPoint(90, 50), QPoint(10, 50)}) {
        S.MouseDown(p.x() + 40, p.y() + 40, false);   // away from the first curve's points
        S.EndEdit(false, false);
    }
    S.EndEdit(true, false);
    // put the second curve's ends onto the first curve's ends
    S.ShiftShape(-40, -40, 1);
    TPrintSpace space;
    space.SetShapes(&S, 100, 100);
    space.BuildLinks();
    ASSERT_EQ(space.Loops().size(), 1u);
    EXPECT_EQ(space.Loops()[0], (std::vector<int>{0, 1}));
}

TEST_F(PrintSpaceTest, ManyContoursMeetingInOnePointStayBounded)
{
    // A damaged or hostile file: thousands of contour lines all ending in one point link
    // every pair of them; the links and the loop search must stay bounded.
    for (int k = 0; k < 3000; ++k)
        AppendRawLine(S, 20, 20, 20 + k % 50, 30);
    TPrintSpace space;
    space.SetShapes(&S, 100, 100);
    space.BuildLinks();
    size_t links = 0;
    for (int i = 0; i < S.Count; ++i)
        links += space.StartLinks()[i].size() + space.EndLinks()[i].size();
    EXPECT_LE(links, size_t(TPrintSpace::MaxLinks));
    EXPECT_FALSE(space.Loops().empty());
}

TEST_F(PrintSpaceTest, LinksFollowTheEndPointRuleInRegionOrder)
{
    // Lines and polygons on a coarse grid, so that many end points coincide, and some regions
    // that take no part (an image region, a rectangle contour, a one-point polygon).
    std::vector<std::pair<QPoint, QPoint>> ends;
    unsigned seed = 7;
    auto next = [&] { return int((seed = seed * 1103515245u + 12345u) >> 16) % 4 * 10; };
    for (int k = 0; k < 120; ++k) {
        const QPoint a(next(), next()), b(next(), next());
        if (k % 7 == 3) {
            S.SetShapeTool(skPolygon);
            S.MouseDown(a.x(), a.y(), false);
            S.EndEdit(false, false);
            if (k % 3) {
                S.MouseDown(b.x() + 1, b.y() + 1, false);   // off the grid
                S.EndEdit(false, false);
                S.MouseDown(b.x(), b.y(), false);
                S.EndEdit(false, false);
            }
            S.EndEdit(true, false);
        } else {
            Line(a.x(), a.y(), b.x(), b.y());
        }
        if (k % 11 == 5)
            S.Shapes.back().ObjectKind = okImage;
        if (k % 13 == 6)
            Spec(skRectangle, a.x(), a.y(), 10, 10);
    }
    // The rule written out pair by pair.
    const int n = S.Count;
    std::vector<TArraySmallInt> starts(n), endsL(n);
    auto linkable = [&](int i) {
        const uint8_t kind = S.Shapes[i].ShapeKind;
        if (S.Shapes[i].ObjectKind != okContour)
            return false;
        if (kind == skLine)
            return true;
        const auto [first, last] = S.ShapeRange(i);
        return (kind == skCurve || kind == skPolygon) && last - first - 1 > 1;
    };
    auto endOf = [&](int i) {
        const auto [first, last] = S.ShapeRange(i);
        return S.Points[S.Shapes[i].ShapeKind == skLine ? last : last - 2];
    };
    for (int i = 0; i < n; ++i) {
        if (!linkable(i))
            continue;
        for (int j = 0; j <= i; ++j) {
            if (!linkable(j) || (j == i && S.Shapes[j].ShapeKind == skLine))
                continue;
            const TShapePoint si = S.Points[S.Shapes[i].FirstPoint], ei = endOf(i);
            const TShapePoint sj = S.Points[S.Shapes[j].FirstPoint], ej = endOf(j);
            if (si == sj && j < i) {
                starts[i].push_back(int16_t(j + 1));
                starts[j].push_back(int16_t(i + 1));
            }
            if (si == ej) {
                starts[i].push_back(int16_t(-j - 1));
                endsL[j].push_back(int16_t(i + 1));
            }
            if (ei == sj) {
                endsL[i].push_back(int16_t(j + 1));
                starts[j].push_back(int16_t(-i - 1));
            }
            if (ei == ej && j < i) {
                endsL[i].push_back(int16_t(-j - 1));
                endsL[j].push_back(int16_t(-i - 1));
            }
        }
    }
    TPrintSpace space;
    space.SetShapes(&S, 100, 100);
    space.BuildLinks();
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(space.StartLinks()[i], starts[i]);
        EXPECT_EQ(space.EndLinks()[i], endsL[i]);
        total += starts[i].size();
    }
    EXPECT_GT(total, size_t(100));
}

TEST_F(PrintSpaceTest, LongOpenChainOfContoursIsAnalysedQuickly)
{
    // Thousands of contour lines end to end, as a damaged file may hold them: no loop, and the
    // searches from all of them together stay within a fixed budget.
    for (int k = 0; k < 30000; ++k) {
        const int x = k % 2 ? 11 : 10;
        AppendRawLine(S, x, k, 21 - x, k + 1);
    }
    TPrintSpace space;
    space.SetShapes(&S, 100, 100);
    space.BuildLinks();
    EXPECT_TRUE(space.Loops().empty());
}

TEST_F(PrintSpaceTest, LongOpenChainOfContoursIsAnalysedOnASmallStack)
{
    // The search along such a chain goes as deep as its step budget; it must not take the
    // call stack with it (a worker thread has far less of it than the main thread).
    for (int k = 0; k < 30000; ++k) {
        const int x = k % 2 ? 11 : 10;
        AppendRawLine(S, x, k, 21 - x, k + 1);
    }
    TPrintSpace space;
    space.SetShapes(&S, 100, 100);
    std::unique_ptr<QThread> worker(QThread::create([&space] { space.BuildLinks(); }));
    worker->setStackSize(256 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(60000)));
    EXPECT_TRUE(space.Loops().empty());
}

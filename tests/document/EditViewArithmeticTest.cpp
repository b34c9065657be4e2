// The arithmetic of the editor's view: zoom steps and zoom box, fitting, the arrangement of the
// edit windows, an edit window's layout and scroll ranges, ruler ticks and grid lines.
#include "document/form/EditViewArithmetic.h"
#include "foundation/DesignUnits.h"
#include "platform/rt/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(EditViewZoom, StepsStopAtTheLimits)
{
    EXPECT_DOUBLE_EQ(ZoomedIn(3.5), 4.0);   // not 4.375
    EXPECT_DOUBLE_EQ(ZoomedIn(1.0), 1.25);
    EXPECT_DOUBLE_EQ(ZoomedOut(0.11), 0.1);
    EXPECT_DOUBLE_EQ(ZoomedOut(1.0), 0.8);
    EXPECT_EQ(ZoomStepText(ZoomedOut(1.0 / 1.25 / 1.25 / 1.25 * 1.0)), QStringLiteral("40%"));
    EXPECT_EQ(ZoomStepText(0.999), QStringLiteral("99%"));
    EXPECT_EQ(ZoomBoxText(0.999), QStringLiteral("100%"));
}

TEST(EditViewZoom, TheZoomBoxTakesDigitsAndPercentBetween10And400)
{
    struct {
        const char *Text;
        double Expected;
    } cases[] = {
        {"250", 2.5}, {"250%", 2.5}, {"%7%5", 0.75}, {"10", 0.1}, {"400%", 4.0},
        {"5%", 0.6},  {"401", 0.6},  {"25x", 0.6},   {"", 0.6},   {" 50", 0.6},
        {"-50", 0.6}, {"1e2", 0.6},  {"99999999999999999999", 0.6}, {"%", 0.6},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ZoomFromBoxText(QString::fromLatin1(c.Text), 0.6), c.Expected) << c.Text;
}

TEST(EditViewZoom, FittingThePageAndTheFrame)
{
    TFitRoom room{800, 600, 25, 25, 16, 16};
    // A4 upright fits its height: (600 - 25 - 3) of 297 mm.
    EXPECT_DOUBLE_EQ(FitPageZoom(210, 297, room), 572 / (297 * DesignPixelsPerMm));
    // A wide page fits its width while the height has room.
    EXPECT_DOUBLE_EQ(FitPageZoom(297, 100, room), (800 - 25 - 16 - 1) / (297 * DesignPixelsPerMm));
    // ... and its height when the fitted height would not fit.
    EXPECT_DOUBLE_EQ(FitPageZoom(297, 280, room), 572 / (280 * DesignPixelsPerMm));
    // The frame: the smaller of both ratios, at most 400 %, at least 10 %.
    EXPECT_EQ(FitFramePercent(531, 295, room), 143);   // (800-41)/531 = 1.429, (600-41)/295 = 1.895
    EXPECT_EQ(FitFramePercent(10, 10, room), 400);
    EXPECT_EQ(FitFramePercent(100000, 100, room), 10);
    EXPECT_EQ(FitFramePercent(0, 100, room), 0);
}

TEST(EditViewArrangement, BothSplitsToThePixel)
{
    const TEditWindowsArrangement one = ArrangeEditWindows(1001, 601, 0, false, false);
    EXPECT_EQ(one.First, QRect(2, 0, 999, 601));
    EXPECT_TRUE(one.Second.isEmpty());
    const TEditWindowsArrangement beside = ArrangeEditWindows(1001, 601, 0, true, false);
    EXPECT_EQ(beside.First, QRect(2, 0, 499, 601));
    EXPECT_EQ(beside.Second, QRect(503, 0, 499, 601));
    const TEditWindowsArrangement below = ArrangeEditWindows(1001, 601, 10, true, true);
    EXPECT_EQ(below.First, QRect(2, 10, 999, 295));
    EXPECT_EQ(below.Second, QRect(2, 307, 999, 295));
}

TEditViewInput EditInput(int frameWidth, int frameHeight, double zoom = 1.0)
{
    TEditViewInput in;
    in.ClientWidth = 800;
    in.ClientHeight = 600;
    in.Zoom = zoom;
    in.FrameWidth = frameWidth;
    in.FrameHeight = frameHeight;
    in.PageWidthZ = int(std::lround(210 * DesignPixelsPerMm * zoom));
    in.PageHeightZ = int(std::lround(297 * DesignPixelsPerMm * zoom));
    return in;
}

TEST(EditViewLayout, ANarrowFrameIsCentredAtZoomOne)
{
    const TEditViewInput in = EditInput(300, 200);
    const TEditViewLayout l = LayoutEditView(in);
    EXPECT_EQ(l.DrawTop, 25);
    EXPECT_EQ(l.DrawLeft, 26);
    // The frame stands in the middle of the area: equal room left and right.
    const int scrollX = HorizontalScrollOffset(in, l, 0);
    const QRect frame = FrameScreenRect(l, scrollX, VerticalScrollOffset(in, l, 0), 1.0, 300, 200, in.PageWidthZ, false);
    const int roomLeft = frame.left() - l.DrawLeft, roomRight = l.DrawLeft + l.AreaWidth - frame.right();
    EXPECT_LE(std::abs(roomLeft - roomRight), 17);   // the vertical bar's width is left of the area's end
    EXPECT_EQ(l.LeftMargin, (759 - 300) / 2);
    // The page is taller than the area: the vertical bar scrolls over the rest, in millimetres.
    EXPECT_TRUE(l.VBarVisible);
    EXPECT_EQ(l.VMax, int(std::lround((l.ContentHeight - l.AreaHeight) * MmPerDesignPixel)));
}

TEST(EditViewLayout, AWideFrameGetsMargin10AndAHorizontalBar)
{
    const TEditViewInput in = EditInput(2000, 200);
    const TEditViewLayout l = LayoutEditView(in);
    EXPECT_EQ(l.LeftMargin, 10);
    EXPECT_TRUE(l.HBarVisible);
    EXPECT_EQ(l.HMax, int(std::lround((2010 - l.AreaWidth) * MmPerDesignPixel)));
    EXPECT_EQ(l.HBar, QRect(0, 600 - 16, 800 - 16, 16));
    // Scrolling by p millimetres moves the view by round(p x 5.9055) pixels less the margin.
    EXPECT_EQ(HorizontalScrollOffset(in, l, 10), -(59 - 10));
}

TEST(EditViewLayout, SecondSideOnlyStartsInTheMiddleAndWindowsMirror)
{
    TEditViewInput in = EditInput(2000, 200);
    in.TwoSided = true;
    in.SideView = 2;
    const TEditViewLayout l = LayoutEditView(in);
    ASSERT_TRUE(l.HBarVisible);
    EXPECT_EQ(l.HPos, l.HMax / 2);
    // Two windows: a position keeps its place; window 2 counts from the other end.
    TEditViewInput both = EditInput(2000, 200);
    both.TwoSided = true;
    both.HBarWasVisible = true;
    both.OldHMax = 100;
    both.HPos = 30;
    const TEditViewLayout l1 = LayoutEditView(both);
    EXPECT_EQ(l1.HPos, RoundInt(l1.HMax * 0.3));   // halves go to the even neighbour
    both.SecondWindow = true;
    const TEditViewLayout l2 = LayoutEditView(both);
    EXPECT_EQ(l2.HPos, l2.HMax - RoundInt(l2.HMax * 0.7));
}

TEST(EditViewLayout, PlacingModeCentresThePageWhenItFits)
{
    TEditViewInput in = EditInput(0, 0, 0.25);
    in.Placing = true;
    const TEditViewLayout l = LayoutEditView(in);
    EXPECT_FALSE(l.HBarVisible);
    EXPECT_FALSE(l.VBarVisible);
    EXPECT_EQ(l.DrawLeft, int(std::lround((800 - in.PageWidthZ) / 2.0)));
    EXPECT_EQ(l.AreaWidth, in.PageWidthZ);
    EXPECT_EQ(l.AreaHeight, in.PageHeightZ);
    EXPECT_EQ(l.VRuler.left(), l.DrawLeft - 25);
}

std::vector<QString> Labels(const std::vector<TRulerTick> &ticks)
{
    std::vector<QString> labels;
    for (const TRulerTick &t : ticks)
        if (!t.Label.isEmpty())
            labels.push_back(t.Label);
    return labels;
}

int CountLength(const std::vector<TRulerTick> &ticks, int length)
{
    return int(std::count_if(ticks.begin(), ticks.end(), [&](const TRulerTick &t) { return t.Length == length; }));
}

TEST(EditViewRulers, TicksAndLabelsInEachUnit)
{
    // Millimetres at 100 %: a tick a millimetre, long ones and labels every 10 mm.
    const auto mm = RulerTicks(vuMillimeters, 1.0, 0, 120);
    EXPECT_EQ(Labels(mm), (std::vector<QString>{"0", "10", "20"}));
    EXPECT_EQ(mm[1].Position, 6);   // round(5.9055)
    EXPECT_EQ(mm[1].Length, 5);
    EXPECT_EQ(mm[5].Length, 8);
    // Below 100 % the millimetre ticks go, the labels thin out.
    const auto mmSmall = RulerTicks(vuMillimeters, 0.5, 0, 300);
    EXPECT_EQ(CountLength(mmSmall, 5), 0);
    EXPECT_EQ(Labels(mmSmall), (std::vector<QString>{"0", "20", "40", "60", "80", "100"}));
    // Design pixels: labels every 50.
    EXPECT_EQ(Labels(RulerTicks(vuPixels, 1.0, 10, 120)), (std::vector<QString>{"0", "50", "100"}));
    // Inches at 10 %: a label every 2 inches only.
    EXPECT_EQ(Labels(RulerTicks(vuInches, 0.1, 0, 100)), (std::vector<QString>{"0.0", "2.0", "4.0", "6.0"}));
    // Inches at 200 %: a label every 0.1 inch and short ticks every 0.02 inch (3 design pixels).
    const auto in2 = RulerTicks(vuInches, 2.0, 0, 61);
    EXPECT_EQ(Labels(in2), (std::vector<QString>{"0.0", "0.1", "0.2"}));
    EXPECT_EQ(in2[1].Position, 6);
    EXPECT_EQ(in2[1].Length, 5);
    // The origin moves with the scroll offset: the ticks keep their design places.
    const auto shifted = RulerTicks(vuMillimeters, 1.0, -59, 120);
    EXPECT_EQ(shifted.front().Position, 0);
    EXPECT_EQ(Labels(shifted).front(), QStringLiteral("10"));
}

TEST(EditViewGrid, StepsFollowTheZoom)
{
    EXPECT_EQ(GridStepMm(4.0), 1);
    EXPECT_EQ(GridStepMm(0.3), 10);
    EXPECT_EQ(GridStepMm(0.2), 20);
    EXPECT_EQ(GridStepPx(1.0), 20);
    EXPECT_DOUBLE_EQ(GridStepInches(0.3), 0.5);
    // 5 mm at 100 %: lines at round(k x 29.53) from the origin.
    EXPECT_EQ(GridLines(vuMillimeters, 1.0, 100, 100, 200), (std::vector<int>{100, 130, 159, 189}));
    EXPECT_EQ(GridLines(vuPixels, 0.4, 0, 0, 100), (std::vector<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(GridLines(vuInches, 1.0, 3, 0, 100), (std::vector<int>{3, 41, 78}));
    EXPECT_TRUE(GridLines(vuMillimeters, 1.0, 0, 10, 5).empty());
}

TEST(EditViewPointer, PositionTextsInEachUnit)
{
    EXPECT_EQ(PointerPositionTexts(vuMillimeters, 1.0, 59, 118), std::make_pair(QString("10"), QString("20")));
    EXPECT_EQ(PointerPositionTexts(vuPixels, 2.0, 100, 51), std::make_pair(QString("50"), QString("26")));
    EXPECT_EQ(PointerPositionTexts(vuInches, 1.0, 150, 75), std::make_pair(QString("  1.000"), QString("  0.500")));
}

} // namespace

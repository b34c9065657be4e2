// The edit windows over the open document, offscreen: the rulers in each unit, the grid, the
// frame border, the margins of placing mode, scrolling with its limits and its strip-only
// rendering, the update rectangle, and the second side's window following the first mirrored.
#include "document/form/WorkForm.h"
#include "document/objects/QvImageObject.h"
#include "editor/FormEditWin.h"
#include "editor/FramePlacing.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"
#include "tests/editor/ProgramFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

QRgb Rgb(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

class EditWindow : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        TWorkForm &doc = ProvideOpenDocument();
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        AddBlock(doc, 20, 20, 200, 100, 0xFF0000);   // blue
        G().Param.FrameWidth = 300;
        G().Param.FrameHeight = 200;
        Settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm);
        Settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm);
        doc.SetZoom(1.0);
    }
    void TearDown() override
    {
        Windows.clear();
        CloseOpenDocument();
        TProgramFixture::TearDown();
    }
    static TTessaroGlobals &G() { return TessaroGlobals(); }
    static void AddBlock(TWorkForm &doc, int left, int top, int width, int height, int colour)
    {
        TQvCustomFrame &frame = *doc.Frames[0];
        frame.AddRegionOfKind(TShapeSpec::FromRect(skRectangle, QRect(left, top, width, height)), okImage,
                              QStringLiteral("Block%1").arg(frame.Shapes->Count + 1))
            ->SetFillColors(0, colour, -1);
    }
    TFormEditWin &Window(bool secondSide = false, QSize size = QSize(800, 600))
    {
        Windows.push_back(std::make_unique<TFormEditWin>(Settings, secondSide, nullptr));
        TFormEditWin &w = *Windows.back();
        w.SetDocument(OpenDocument(), nullptr);
        w.resize(size);
        w.ShowScreen();
        return w;
    }
    // What the window shows, rulers and scroll bars included.
    static QImage Grab(TFormEditWin &w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TEditViewSettings Settings;
    std::vector<std::unique_ptr<TFormEditWin>> Windows;
};

TEST_F(EditWindow, TheFrameStandsInItsGreenBorderWithTheHandle)
{
    TFormEditWin &w = Window();
    const QImage shot = Grab(w);
    const QRect frame = w.GetFrameRect();
    EXPECT_EQ(frame.size(), QSize(301, 201));
    EXPECT_EQ(Rgb(shot, frame.left() + 50, frame.top()), 0x008000u);
    EXPECT_EQ(Rgb(shot, frame.left(), frame.top() + 50), 0x008000u);
    EXPECT_EQ(Rgb(shot, frame.right() + 2, frame.bottom() + 2), 0u);   // the 7 x 7 handle
    EXPECT_EQ(Rgb(shot, frame.left() + 20, frame.top() + 20), 0x0000FFu);
    EXPECT_EQ(Rgb(shot, frame.left() + 218, frame.top() + 118), 0x0000FFu);
    EXPECT_EQ(Rgb(shot, frame.left() + 220, frame.top() + 120), 0xFFFFFFu);
    EXPECT_TRUE(w.HitResizeHandle(frame.right() + 2, frame.bottom() - 2));
    EXPECT_FALSE(w.HitResizeHandle(frame.right() + 3, frame.bottom()));
    int width = 0, height = 0;
    // 9 mm is too small, 11 mm is taken.
    EXPECT_FALSE(w.FrameSizeForHandle(frame.left() + RoundInt(9 * DesignPixelsPerMm), frame.bottom(), width, height));
    EXPECT_TRUE(w.FrameSizeForHandle(frame.left() + RoundInt(11 * DesignPixelsPerMm), frame.bottom(), width, height));
    EXPECT_EQ(width, 65);
}

TEST_F(EditWindow, RulersInEachUnitPutTheirTicksOnTheDesignPlaces)
{
    struct {
        int Unit;
        double Step;      // screen pixels from the origin to the next long tick
        int LongLength;   // of that tick
    } cases[] = {{vuMillimeters, 10 * DesignPixelsPerMm, 11}, {vuPixels, 50, 11}, {vuInches, 75, 11}};
    for (const auto &c : cases) {
        Settings.Unit = c.Unit;
        TFormEditWin &w = Window();
        const QImage shot = Grab(w);
        const int origin = w.GetFrameRect().left();
        const int bottom = EditRulerSize - 1;
        const int x = origin + RoundInt(c.Step);
        EXPECT_EQ(Rgb(shot, x, bottom - c.LongLength + 1), 0u) << c.Unit;   // the tick's top
        EXPECT_EQ(Rgb(shot, x, bottom - c.LongLength), 0xC0C0C0u) << c.Unit;
        EXPECT_EQ(Rgb(shot, x + 2, bottom - 9), 0xC0C0C0u) << c.Unit;
        // The vertical ruler measures from the frame's top.
        const int y = w.GetFrameRect().top() + RoundInt(c.Step);
        const int right = w.Layout().VRuler.right();
        EXPECT_EQ(Rgb(shot, right - c.LongLength + 1, y), 0u) << c.Unit;
        EXPECT_EQ(Rgb(shot, right - c.LongLength, y), 0xC0C0C0u) << c.Unit;
    }
    // The pointer marks follow the pointer over the view and go over the horizontal ruler.
    TFormEditWin &marked = Window();
    marked.ShowCursorOnRulers(300, 200);
    EXPECT_EQ(marked.PaintGorRuler->Mark(), 300 - marked.Layout().DrawLeft);
    EXPECT_EQ(marked.PaintVerRuler->Mark(), 200 - marked.Layout().DrawTop);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(marked.PaintGorRuler, &move);
    EXPECT_EQ(marked.PaintGorRuler->Mark(), -1);
    EXPECT_EQ(marked.PaintVerRuler->Mark(), -1);
    // Hidden rulers leave the drawing area at the window's edge.
    Settings.RulersShown = false;
    TFormEditWin &bare = Window();
    EXPECT_EQ(bare.Layout().DrawTop, 0);
    EXPECT_FALSE(bare.PaintGorRuler->isVisible());
}

TEST_F(EditWindow, TheGridStandsEveryFiveMillimetresFromTheFrameOrigin)
{
    Settings.GridShown = true;
    TFormEditWin &w = Window();
    const QImage shot = Grab(w);
    const QRect frame = w.GetFrameRect();
    // Outside the block, on white: grey lines at 0, 30 (29.53), 59 and 89 pixels from the origin.
    const int y = frame.top() + 160;
    for (int dx : {30, 59, 89, 236})
        EXPECT_EQ(Rgb(shot, frame.left() + dx, y), 0x808080u) << dx;
    EXPECT_EQ(Rgb(shot, frame.left() + 45, y + 3), 0xFFFFFFu);
    // Lines run over the area beyond the frame too.
    EXPECT_EQ(Rgb(shot, frame.left() - RoundInt(20 * DesignPixelsPerMm), y + 3), 0x808080u);
    Settings.GridShown = false;
    w.RenderView();
    EXPECT_EQ(Rgb(Grab(w), frame.left() + 30, y), 0xFFFFFFu);
}

TEST_F(EditWindow, ScrollingStopsAtItsLimitsAndAOneLineScrollDrawsTheSameAsAFullRender)
{
    Settings.Zoom = 2.0;
    Settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm * 2);
    Settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm * 2);
    OpenDocument()->SetZoom(2.0);
    Settings.GridShown = true;
    TFormEditWin &w = Window();
    ASSERT_TRUE(w.HorizontalBarVisible());
    ASSERT_TRUE(w.VerticalBarVisible());
    w.ScrollTo(100000, -5);
    EXPECT_EQ(w.HorizontalPosition(), w.HorizontalMaximum());
    EXPECT_EQ(w.VerticalPosition(), 0);
    w.ScrollTo(0, 0);
    for (int step : {1, 2, 3}) {
        w.ScrollTo(step, step);
        TFormEditWin &fresh = Window();
        fresh.ScrollTo(step, step);
        fresh.RenderView();
        EXPECT_EQ(w.ShownPicture(), fresh.ShownPicture()) << step;
    }
    // Back again.
    w.ScrollTo(0, 0);
    EXPECT_EQ(w.ShownPicture(), Window().ShownPicture());
}

TEST_F(EditWindow, TheUpdateRectangleLimitsWhatIsDrawnAgain)
{
    TFormEditWin &w = Window();
    const QRect frame = w.GetFrameRect();
    // Something drawn over the view, then only the left part of the frame drawn again.
    w.Canvas().FillRect(frame, TBrush(MakeColorRef(255, 0, 0)));
    w.CanvasChanged();
    G().UpdateRect = TUpdateRect{0, 0, 100, 200};
    w.RenderView();
    EXPECT_TRUE(G().UpdateRect.IsEmpty());
    const QImage shot = Grab(w);
    EXPECT_EQ(Rgb(shot, frame.left() + 40, frame.top() + 60), 0x0000FFu);
    EXPECT_EQ(Rgb(shot, frame.left() + 180, frame.top() + 60), 0xFF0000u);
    // Without an update rectangle everything is drawn again.
    w.RenderView();
    EXPECT_EQ(Rgb(Grab(w), frame.left() + 180, frame.top() + 60), 0x0000FFu);
}

TEST_F(EditWindow, TheSecondSideWindowFollowsTheFirstMirrored)
{
    OpenDocument()->TwoSided = true;
    G().Param.FrameWidth = 2000;   // wider than the window: both scroll
    TFormEditWin &first = Window(false);
    TFormEditWin &second = Window(true);
    first.SetPartner(&second);
    second.SetPartner(&first);
    first.ShowScreen();
    second.ShowScreen();
    ASSERT_TRUE(first.HorizontalBarVisible());
    first.ScrollTo(0, 0);
    second.ScrollTo(0, 0);
    first.GorScrollBar->setValue(0);
    first.GorScrollBar->setValue(1);
    first.GorScrollBar->setValue(0);
    EXPECT_EQ(second.HorizontalPosition(), second.HorizontalMaximum());
    first.VerScrollBar->setValue(7);
    EXPECT_EQ(second.VerticalPosition(), 7);
    // The second side's frame ends at the page's right edge.
    const QRect r = second.GetFrameRect();
    EXPECT_EQ(r.right(), Settings.PageWidthZ + second.ScrollX() + second.Layout().DrawLeft);
    EXPECT_EQ(r.width(), 2001);
}

TEST_F(EditWindow, PlacingModeFillsTheMarginsAroundTheSheet)
{
    G().PlacingMode = 1;
    Settings.Zoom = 0.25;
    Settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm / 4);
    Settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm / 4);
    Settings.PlacingColour = 0x336699;
    TFormEditWin &w = Window();
    const QImage shot = Grab(w);
    const TEditViewLayout &l = w.Layout();
    EXPECT_FALSE(w.HorizontalBarVisible());
    EXPECT_EQ(Rgb(shot, l.DrawLeft - 30, 300), 0x336699u);
    EXPECT_EQ(Rgb(shot, l.DrawLeft + l.AreaWidth + 5, 300), 0x336699u);
    EXPECT_EQ(Rgb(shot, l.DrawLeft + 10, l.DrawTop + l.AreaHeight + 5), 0x336699u);
    G().PlacingMode = 0;
}

} // namespace

// Mouse editing of edit mode on an offscreen edit window, driven by QTest mouse events: the
// tools creating their regions at the pointer, selection by click and band, moving, resizing,
// turning and reshaping, the second side, the drag drawn in the window's own picture, and the
// undo snapshot after each change.
#include "document/form/WorkForm.h"
#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/AttribFormState.h"
#include "document/objects/ObjectFactory.h"
#include "document/regions/BezierShapes.h"
#include "editor/EditMouse.h"
#include "editor/FormEditWin.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"
#include "tests/editor/ProgramFixture.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class TTestMouseHost : public TEditMouseHost {
public:
    bool ArrowTool() const override { return Tool == 0 && Insert == 0; }
    int InsertTool() const override { return Insert; }
    // An insert tool draws its region as a rectangle and takes precedence over Tool.
    int ShapeTool() const override { return Insert ? skRectangle : Tool; }
    void ResetToolButtons() override
    {
        ++Resets;
        Tool = 0;
        Insert = 0;
    }
    void PropertiesCommand() override { ++PropertiesCommands; }
    void EditCurrentImage() override { ++ImageEdits; }
    int Tool = 0;
    // 0 for none, 1 for a text region and 2 for a picture, as the first test's table expects.
    int Insert = 0;
    int Resets = 0, PropertiesCommands = 0, ImageEdits = 0;
};

// Answers at once in place of a user. True confirms the region and false cancels it; with no
// Answer set it cancels. Shown counts the calls, so a test can tell that the dialog came up once
// per region.
class TAnsweringDialog : public TObjectPropertiesDialog {
public:
    bool Execute(TAttribFormState &state) override
    {
        ++Shown;
        return Answer ? Answer(state) : false;
    }
    std::function<bool(TAttribFormState &)> Answer;
    int Shown = 0;
};

class EditMouseTest : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        TWorkForm &doc = ProvideOpenDocument();
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.CurrentFrame = 0;
        TessaroGlobals().Param.FrameWidth = 600;
        TessaroGlobals().Param.FrameHeight = 400;
        TessaroGlobals().Param.EditView = 1;
        Settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm);
        Settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm);
        doc.SetZoom(1.0);
        // Installed for every test, so a newly drawn region gets its answer from Dialog.
        DialogScope = std::make_unique<TObjectPropertiesDialogScope>(Dialog);
    }
    // The window was given a pointer to the document, so it goes before the document is closed.
    // The base class comes last, the reverse of SetUp.
    void TearDown() override
    {
        DialogScope.reset();
        Window.reset();
        CloseOpenDocument();
        TProgramFixture::TearDown();
    }
    TWorkForm &Doc() { return *OpenDocument(); }
    // Fetched anew on each call, so a test sees the current frame after an undo too.
    TWorkFrame &Frame() { return *Doc().CurrentWorkFrame(); }
    // The new region's index is the count before adding: the first is 0 and is named R0. The kind
    // is a picture unless the test says otherwise.
    int AddRect(int left, int top, int width, int height, uint8_t kind = okImage)
    {
        const int i = Frame().Shapes->Count;
        Frame().AddRegionOfKind(TShapeSpec::FromRect(skRectangle, QRect(left, top, width, height)), kind,
                                QStringLiteral("R%1").arg(i));
        return i;
    }
    // Creates the window on the first call and returns the same one afterwards, so secondSide has
    // an effect on the first call alone. Zoom and regions that a test needs from the start are set
    // before it.
    TFormEditWin &Win(bool secondSide = false)
    {
        if (!Window) {
            Window = std::make_unique<TFormEditWin>(Settings, secondSide, nullptr);
            Window->SetDocument(OpenDocument(), nullptr);
            Window->SetMouseHandler(&Mouse);
            Window->resize(900, 700);
            Window->show();
            // EXPECT, because an ASSERT returns without a value and cannot stand in a function
            // that returns a reference.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
            Window->ShowScreen();
            // Drops the changes made while setting up. The tests count from one remaining
            // snapshot, so a single move makes UndoCount 2.
            TWorkForm::ClearUndoHistory(Doc());
        }
        return *Window;
    }
    QPoint At(double x, double y) { return Win().DesignToWindow(QPointF(x, y)); }
    // Each step is computed from the start, so rounding does not add up: over 50 pixels in four
    // steps the first move is at 13 and the last at exactly 50.
    void Drag(QPoint from, QPoint to, int steps = 4, Qt::KeyboardModifiers mods = {})
    {
        TFormEditWin &w = Win();
        QTest::mousePress(&w, Qt::LeftButton, mods, from);
        for (int k = 1; k <= steps; ++k)
            QTest::mouseMove(&w, from + (to - from) * k / steps);
        QTest::mouseRelease(&w, Qt::LeftButton, mods, to);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(&Win(), Qt::LeftButton, mods, at);
        QTest::mouseRelease(&Win(), Qt::LeftButton, mods, at);
    }
    QRect Bounds(int i) { return Frame().RegionBounds(i); }
    void Undo() { TWorkForm::UndoLastChange(Doc()); }

    TEditViewSettings Settings;
    TTestMouseHost Host;
    // Holds on to Host, which must therefore be declared before it.
    TEditMouse Mouse{Host};
    TAnsweringDialog Dialog;
    std::unique_ptr<TObjectPropertiesDialogScope> DialogScope;
    std::unique_ptr<TFormEditWin> Window;
};

TEST_F(EditMouseTest, EachToolCreatesItsRegionAtThePointer)
{
    struct TCase {
        int Tool, Insert;
        uint8_t Shape, Object;
    } cases[] = {
        {skRectangle, 0, skRectangle, okContour}, {skEllipse, 0, skEllipse, okContour},
        {skRoundRect, 0, skRoundRect, okContour}, {skLine, 0, skLine, okContour},
        {skRectangle, 1, skRectangle, okText},    {skRectangle, 2, skRectangle, okImage},
    };
    Dialog.Answer = [](TAttribFormState &) { return true; };
    Win();
    int expected = 0;
    for (const TCase &c : cases) {
        Host.Tool = c.Tool;
        Host.Insert = c.Insert;
        // The frame is told the tool as well as the host. Both are set again for each case, since
        // finishing a region returns the host to the arrow.
        Frame().SetShapeTool(c.Tool);
        // Each region is 50 wide and starts 60 after the previous one: 40 to 90, then 100 to 150.
        // The gap of 10 keeps a press from landing on the region before it.
        const QPoint from = At(40 + 60 * expected, 50), to = At(90 + 60 * expected, 120);
        Drag(from, to);
        ++expected;
        ASSERT_EQ(Frame().GetRegionCount(), expected) << c.Tool << "/" << c.Insert;
        const int i = expected - 1;
        EXPECT_EQ(Frame().Shapes->Shapes[size_t(i)].ShapeKind, c.Shape);
        EXPECT_EQ(Frame().GetObjectKind(i), c.Object) << c.Tool << "/" << c.Insert;
        const QRect b = Bounds(i);
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_NEAR(b.left(), 40 + 60 * i, 1);
        EXPECT_NEAR(b.top(), 50, 1);
        EXPECT_NEAR(b.right(), 90 + 60 * i, 1);
        if (c.Shape != skRoundRect) {   // its radius handle lies below
            EXPECT_NEAR(b.bottom(), 120, 1);
        }
        EXPECT_EQ(Host.Tool, 0) << "the arrow tool again";
        // One snapshot stands for the empty start, hence 1 + expected.
        EXPECT_EQ(Doc().UndoCount, 1 + expected) << "a snapshot after each confirmed region";
    }
    EXPECT_EQ(Dialog.Shown, int(std::size(cases)));
    Undo();
    EXPECT_EQ(Frame().GetRegionCount(), expected - 1);
}

TEST_F(EditMouseTest, AClickMakesAnInchAndCancelLeavesTheItemAsBefore)
{
    Win();
    Host.Tool = skRectangle;
    Frame().SetShapeTool(skRectangle);
    Dialog.Answer = [](TAttribFormState &) { return true; };
    Click(At(100, 100));
    ASSERT_EQ(Frame().GetRegionCount(), 1);
    // The corner points are 150 apart and both count as part of the rectangle, hence 151.
    EXPECT_EQ(Bounds(0).size(), QSize(151, 151)) << "150 design pixels wide and high";

    Host.Tool = skRectangle;
    Frame().SetShapeTool(skRectangle);
    Dialog.Answer = [](TAttribFormState &) { return false; };
    const int undo = Doc().UndoCount;
    Click(At(300, 100));
    EXPECT_EQ(Frame().GetRegionCount(), 1) << "Cancel removes the new region";
    // A cancelled region leaves no undo step either, so Undo would not appear to do nothing.
    EXPECT_EQ(Doc().UndoCount, undo);

    // A click with the polygon tool starts a polygon without the default size.
    Host.Tool = skPolygon;
    Frame().SetShapeTool(skPolygon);
    Dialog.Answer = [](TAttribFormState &) { return true; };
    Click(At(300, 200));
    ASSERT_EQ(Frame().GetRegionCount(), 2);
    EXPECT_LT(Bounds(1).width(), 10);
}

TEST_F(EditMouseTest, SecondSideToolsMirrorTheirRegion)
{
    Doc().TwoSided = true;
    // Made here because Drag calls Win(), which would otherwise create a first-side window. Once
    // Window is set, Win() just returns it.
    Window = std::make_unique<TFormEditWin>(Settings, true, nullptr);
    Window->SetDocument(OpenDocument(), nullptr);
    Window->SetMouseHandler(&Mouse);
    Window->resize(900, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->ShowScreen();
    Host.Insert = 1;
    Frame().SetShapeTool(skRectangle);
    Dialog.Answer = [](TAttribFormState &) { return true; };
    // Taken in window pixels from the shown frame's corner, because the stored coordinates are
    // mirrored and the check below is about where the region appears.
    const QPoint from = Window->GetFrameRect().topLeft() + QPoint(40, 40);
    Drag(from, from + QPoint(40, 30));
    ASSERT_EQ(Frame().GetRegionCount(), 1);
    // The same insert tool gives okText on the first side and okText2 on the second.
    EXPECT_EQ(Frame().GetObjectKind(0), okText2);
    EXPECT_EQ(Mouse.LastReleaseSide, 1);
    // Stored mirrored, and shown on the second side where it was drawn.
    const TBezierShapes &s = *Frame().Shapes;
    const QPoint origin(s.DrawOffsetX + s.ScrollOriginX, s.DrawOffsetY + s.ScrollOriginY);
    QRect shown;
    const auto [first, last] = s.ShapeRange(0);
    // The range includes last. Each point is joined in as a 1 by 1 rectangle, because a rectangle
    // of zero size is null and would be ignored by the union.
    for (int k = first; k <= last; ++k)
        shown |= QRect(s.ToZoomed(0, s.Points[size_t(k)]) + origin, QSize(1, 1));
    EXPECT_NEAR(shown.left(), from.x(), 2);
    EXPECT_NEAR(shown.right(), from.x() + 40, 2);
    EXPECT_NEAR(shown.bottom(), from.y() + 30, 2);
}

TEST_F(EditMouseTest, ClickBandAndCtrlSelect)
{
    AddRect(20, 20, 100, 60);
    AddRect(200, 20, 100, 60);
    AddRect(20, 200, 100, 60);
    Win();
    Click(At(20, 50));   // on the left edge of region 0
    EXPECT_TRUE(Frame().IsRegionSelected(0));
    EXPECT_FALSE(Frame().IsRegionSelected(1));
    Click(At(500, 350));
    EXPECT_FALSE(Frame().IsRegionSelected(0)) << "a click on nothing deselects";

    // The band runs from (10, 10) to (320, 100). It encloses regions 0 and 1, which end at y 79,
    // and misses region 2, which starts at y 200.
    Drag(At(10, 10), At(320, 100));
    EXPECT_TRUE(Frame().IsRegionSelected(0));
    EXPECT_TRUE(Frame().IsRegionSelected(1));
    EXPECT_FALSE(Frame().IsRegionSelected(2));
    EXPECT_TRUE(Mouse.OverlayRect().isEmpty()) << "the band is gone after the release";

    // Ctrl+drag starting on a region selects by rectangle and leaves it in place.
    const QRect before = Bounds(2);
    // Region 2 spans y 200 to 259 and the band y 230 to 270, so touching a region is enough to
    // select it. The new band also replaces the earlier selection.
    Drag(At(20, 230), At(130, 270), 4, Qt::ControlModifier);
    EXPECT_EQ(Bounds(2), before);
    EXPECT_TRUE(Frame().IsRegionSelected(2));
    EXPECT_FALSE(Frame().IsRegionSelected(0));
}

TEST_F(EditMouseTest, DraggingMovesTheSelectionAndUndoPutsItBack)
{
    AddRect(20, 20, 100, 60);
    Win();
    const QRect before = Bounds(0);
    // Sent one by one instead of through Drag, so the state in the middle of the drag can be
    // checked.
    QTest::mousePress(&Win(), Qt::LeftButton, {}, At(20, 50));
    QTest::mouseMove(&Win(), At(45, 70));
    // The outlines follow in the window's picture; the view under them is unchanged.
    EXPECT_FALSE(Mouse.OverlayRect().isEmpty());
    EXPECT_TRUE(Win().Dragging);
    const QPoint edge = At(45, 70);
    // The left edge was gripped at (20, 50) and has moved by (25, 20), so it passes through (45,
    // 70). The mask drops the alpha before comparing with white.
    EXPECT_NE(Win().ShownPicture().pixel(edge) & 0xFFFFFF, 0xFFFFFFu) << "the moved outline in the shown picture";
    QTest::mouseMove(&Win(), At(70, 90));
    QTest::mouseRelease(&Win(), Qt::LeftButton, {}, At(70, 90));
    EXPECT_EQ(Bounds(0), before.translated(50, 40));
    EXPECT_FALSE(Win().Dragging);
    EXPECT_TRUE(Mouse.OverlayRect().isEmpty());
    // The starting snapshot plus one for the whole drag, however many moves it had.
    EXPECT_EQ(Doc().UndoCount, 2);
    Undo();
    EXPECT_EQ(Bounds(0), before);
}

TEST_F(EditMouseTest, AtZoomThreeTheRegionFollowsThePointerWithoutDrift)
{
    Settings.Zoom = 3.0;
    Doc().SetZoom(3.0);
    AddRect(20, 20, 60, 40);
    Win();
    const QRect before = Bounds(0);
    QPoint p = At(20, 30);
    QTest::mousePress(&Win(), Qt::LeftButton, {}, p);
    std::vector<int> lefts;
    for (int k = 0; k < 9; ++k) {
        p += QPoint(1, 0);
        QTest::mouseMove(&Win(), p);
        lefts.push_back(Bounds(0).left() - before.left());
    }
    QTest::mouseRelease(&Win(), Qt::LeftButton, {}, p);
    // One window pixel is a third of a design pixel here. The shift is the whole part of the total
    // travel, so 2 pixels give 0, 3 give 1 and 9 give 3; rounding each single move would have left
    // the region standing still.
    EXPECT_EQ(lefts, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(Bounds(0).left(), before.left() + 3);
}

TEST_F(EditMouseTest, ADragThatLeavesTheWindowStopsWithoutASnapshot)
{
    AddRect(20, 20, 100, 60);
    Win();
    const int undo = Doc().UndoCount;
    QTest::mousePress(&Win(), Qt::LeftButton, {}, At(20, 50));
    QTest::mouseMove(&Win(), At(40, 50));
    QTest::mouseMove(&Win(), QPoint(2, 2));   // on the ruler, outside the drawing area
    const QRect stopped = Bounds(0);
    // The button is still down and the pointer is back inside, yet the drag must not resume.
    QTest::mouseMove(&Win(), At(200, 200));
    QTest::mouseRelease(&Win(), Qt::LeftButton, {}, At(200, 200));
    EXPECT_EQ(Bounds(0), stopped) << "the drag ended where the pointer left";
    EXPECT_EQ(Doc().UndoCount, undo);
    EXPECT_FALSE(Win().Dragging);
}

TEST_F(EditMouseTest, ResizingTurningAndReshapingTheCurrentRegion)
{
    AddRect(100, 100, 100, 60);
    Win();
    Click(At(100, 130));
    ASSERT_EQ(Frame().GetSelectedIndex(), 0);
    // The lower-right corner point follows the pointer.
    int undo = Doc().UndoCount;
    // A region 100 by 60 at (100, 100) has its last pixel at (199, 159), which is where the corner
    // is gripped.
    Drag(At(199, 159), At(240, 190));
    EXPECT_EQ(Bounds(0).bottomRight(), QPoint(240, 190));
    EXPECT_EQ(Bounds(0).topLeft(), QPoint(100, 100));
    EXPECT_EQ(Doc().UndoCount, ++undo);

    // The rotation handle turns the rectangle.
    const TBezierShapes &s = *Frame().Shapes;
    const QPoint handle = s.RotationHandlePosition(0) + QPoint(s.DrawOffsetX + s.ScrollOriginX, s.DrawOffsetY + s.ScrollOriginY);
    // The middle of the resized rectangle: (100 + 240) / 2 is 170 and (100 + 190) / 2 is 145.
    const QPoint centre = At(170, 145);
    undo = Doc().UndoCount;
    // Turns the line from centre to handle by a quarter: an offset (dx, dy) becomes (-dy, dx), so
    // a handle 50 above the centre is dragged to 50 right of it.
    const QPoint quarter = centre + QPoint(centre.y() - handle.y(), handle.x() - centre.x());
    Drag(handle, quarter, 8);
    EXPECT_GT(std::abs(Frame().Shapes->ShapeAngle(0)), 0.5);
    EXPECT_EQ(Doc().UndoCount, undo + 1);
    Undo();
    // Reads the shapes through Frame() again, not through the reference taken before the undo.
    EXPECT_NEAR(Frame().Shapes->ShapeAngle(0), 0.0, 1e-6);
}

TEST_F(EditMouseTest, ACurvePointIsReshapedByDragging)
{
    Win();
    Host.Tool = skCurve;
    Frame().SetShapeTool(skCurve);
    Dialog.Answer = [](TAttribFormState &) { return true; };
    Click(At(100, 100));
    Click(At(200, 100));
    Click(At(200, 200));
    ASSERT_EQ(Frame().GetRegionCount(), 1);
    // Ends the adding of points, so the next click selects the curve instead of extending it.
    Frame().EndShapeEdit(true, true);
    Click(At(100, 100));
    ASSERT_EQ(Frame().GetSelectedIndex(), 0);
    const TBezierShapes &s = *Frame().Shapes;
    const auto [first, last] = s.ShapeRange(0);
    // A copy, since the drag changes the stored point and the old position is needed for the
    // comparison. At zoom 1 a window pixel equals a design pixel, so the offsets match.
    const TShapePoint end = s.Points[size_t(last)];
    const QPoint endAt = At(end.x, end.y);
    Drag(endAt, endAt + QPoint(30, 20));
    const TShapePoint moved = Frame().Shapes->Points[size_t(last)];
    EXPECT_EQ(QPoint(moved.x, moved.y), QPoint(end.x + 30, end.y + 20));
    (void)first;
}

TEST_F(EditMouseTest, DoubleClickOpensTheImageEditorForAPictureAndThePropertiesOtherwise)
{
    AddRect(20, 20, 100, 60, okImage);
    AddRect(200, 20, 100, 60, okContour);
    Win();
    Click(At(20, 50));
    Mouse.DoubleClick(Win(), At(20, 50).x(), At(20, 50).y());
    EXPECT_EQ(Host.ImageEdits, 1);
    // Two clicks are needed: the press after a double click is ignored, and the second click
    // selects the region.
    Click(At(200, 50));   // the press of the double click is skipped
    Click(At(200, 50));
    Mouse.DoubleClick(Win(), At(200, 50).x(), At(200, 50).y());
    EXPECT_EQ(Host.PropertiesCommands, 1);
}

TEST_F(EditMouseTest, ArrowKeysMoveTheSelectionOneStepEach)
{
    AddRect(20, 20, 100, 60);
    Win();
    // The result tells whether the key was used, so an unused one can go elsewhere.
    EXPECT_FALSE(Mouse.ArrowKey(Qt::Key_Right, {})) << "nothing selected, nothing taken";
    Click(At(20, 50));
    const QRect before = Bounds(0);
    const int undo = Doc().UndoCount;
    struct TCase {
        int Key;
        Qt::KeyboardModifiers Mods;
        QPoint Offset;
    } cases[] = {{Qt::Key_Right, {}, {1, 0}},   {Qt::Key_Left, {}, {0, 0}},
                 {Qt::Key_Down, Qt::ShiftModifier, {0, 10}}, {Qt::Key_Up, {}, {0, 9}}};
    for (const TCase &c : cases) {
        ASSERT_TRUE(Mouse.ArrowKey(c.Key, c.Mods));
        EXPECT_EQ(Bounds(0), before.translated(c.Offset)) << c.Key;
    }
    EXPECT_FALSE(Mouse.ArrowKey(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(Doc().UndoCount, undo + 4) << "one undo step per key";
    Undo();
    // Takes back the last key alone, from 9 down to 10.
    EXPECT_EQ(Bounds(0), before.translated(0, 10));
}

TEST_F(EditMouseTest, MovesBeyondTheSixteenBitRangeKeepTheRegionWhole)
{
    AddRect(20, 20, 100, 60);
    Win();
    Click(At(20, 50));
    Mouse.MoveSelectionBy(40000, -40000, false);
    const QRect b = Bounds(0);
    // The move is cut short as a whole, not point by point. The right edge at 119 can go 32648
    // further and the top at 20 can go 32788 up, so the region stops at both limits with its size
    // intact.
    EXPECT_EQ(b.right(), 32767);
    EXPECT_EQ(b.top(), -32768);
    EXPECT_EQ(b.size(), QSize(100, 60));
}

} // namespace

// The design editor's main window driven as a user drives it, offscreen: the mouse and keys go
// to the top-level window, the edit windows' grabbed pixels and the tool bar's states are
// checked. Undo and the history's reset commands, a drag in placing mode, the second side's
// window after a first-side edit, a frame resize, and a click after a double click.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "document/frame/WorkFrame.h"
#include "document/regions/BezierShapes.h"
#include "editor/CornerEntry.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "editor/FramesList.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/editor/MainWindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class MainWindowEditing : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    QWindow *Top() const { return Window->windowHandle(); }
    // A point of a child widget in the top-level window's coordinates.
    QPoint OnTop(QWidget *child, QPoint p) const { return child->mapTo(Window.get(), p); }
    void Press(QWidget *child, QPoint p) { QTest::mousePress(Top(), Qt::LeftButton, {}, OnTop(child, p)); }
    void Release(QWidget *child, QPoint p) { QTest::mouseRelease(Top(), Qt::LeftButton, {}, OnTop(child, p)); }
    void Click(QWidget *child, QPoint p) { QTest::mouseClick(Top(), Qt::LeftButton, {}, OnTop(child, p)); }
    void Drag(QWidget *child, QPoint from, QPoint to)
    {
        Press(child, from);
        for (int k = 1; k <= 4; ++k)
            QTest::mouseMove(Top(), OnTop(child, from + (to - from) * k / 4));
        Release(child, to);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(Top(), Qt::Key(key), modifiers);
    }
    bool Enabled(const char *name) const { return Window->Action(QLatin1String(name))->isEnabled(); }
    static QRgb Pixel(const TFormEditWin *win, QPoint p) { return win->ShownPicture().pixel(p) & 0xFFFFFF; }
    QRect Block() const { return OpenDocument()->CurrentWorkFrame()->RegionBounds(0); }
    // The window's picture after a full render.
    static QImage FullRender(TFormEditWin *win)
    {
        TessaroGlobals().UpdateRect.Clear();
        win->RenderView();
        return win->ShownPicture().copy();
    }
};

constexpr QRgb Blue = 0x0000FF;

TEST_F(MainWindowEditing, CtrlZUndoesAMoveAndTheResetCommandsFollowTheHistory)
{
    OpenBlueBlockDesign();
    TFormEditWin *edit = Window->EditWindow1();
    ASSERT_TRUE(edit);
    const QRect start = Block();
    EXPECT_FALSE(Enabled("UndoButton"));
    EXPECT_FALSE(Enabled("ResetOperButton"));
    EXPECT_FALSE(Enabled("ResetUndoButton"));
    const QPoint inside = edit->DesignToWindow(QPointF(start.left() + 10, start.top() + 10));
    ASSERT_EQ(Pixel(edit, inside), Blue);

    // Two moves by mouse, each grabbing the block's left edge.
    auto move = [&](QPoint by) {
        const QRect b = Block();
        const QPoint edge = edit->DesignToWindow(QPointF(b.left(), b.top() + 30));
        Drag(edit, edge, edge + by);
    };
    move({60, 40});
    ASSERT_EQ(Block(), start.translated(60, 40));
    EXPECT_TRUE(Enabled("UndoButton"));
    EXPECT_TRUE(Enabled("UndoMI"));
    EXPECT_TRUE(Enabled("ResetUndoButton"));
    move({30, 0});
    ASSERT_EQ(Block(), start.translated(90, 40));
    EXPECT_TRUE(Enabled("ResetOperButton"));
    EXPECT_NE(Pixel(edit, inside), Blue);

    // Ctrl+Z: one step back, drawn.
    Key(Qt::Key_Z);
    EXPECT_EQ(Block(), start.translated(60, 40));
    EXPECT_TRUE(Enabled("UndoButton"));
    const QPoint moved = edit->DesignToWindow(QPointF(start.left() + 70, start.top() + 50));
    EXPECT_EQ(Pixel(edit, moved), Blue);

    // Reset operations: back to the opened state, nothing left to undo.
    Window->Action(QStringLiteral("ResetOperButton"))->trigger();
    EXPECT_EQ(Block(), start);
    EXPECT_EQ(Pixel(edit, inside), Blue);
    EXPECT_FALSE(Enabled("UndoButton"));
    EXPECT_FALSE(Enabled("ResetOperButton"));
    EXPECT_FALSE(Enabled("ResetUndoButton"));
    Key(Qt::Key_Z);
    EXPECT_EQ(Block(), start);

    // Reset undo: the moved state stays and becomes the only one.
    move({20, 20});
    EXPECT_TRUE(Enabled("ResetUndoButton"));
    Window->Action(QStringLiteral("ResetUndoButton"))->trigger();
    EXPECT_FALSE(Enabled("UndoButton"));
    EXPECT_FALSE(Enabled("ResetUndoButton"));
    Key(Qt::Key_Z);
    EXPECT_EQ(Block(), start.translated(20, 20));
    EXPECT_EQ(edit->ShownPicture(), FullRender(edit));
}

TEST_F(MainWindowEditing, ADragInPlacingModeRedrawsTheSheetAndTheFrameList)
{
    OpenBlueBlockDesign();
    Window->PlacingFrameMIClick();
    TFormEditWin *edit = Window->EditWindow1();
    TBitmapForm &sheet = *Window->SheetLayout();
    const QPoint o = edit->PageOffset();
    const double z = Window->Zoom;
    auto screen = [&](int x, int y) { return o + QPoint(int(x * z), int(y * z)); };
    const QPoint before(sheet.PlacementAt(0).Left, sheet.PlacementAt(0).Top);
    // A point of the blue block inside the placement.
    const QPoint blockAt = before + QPoint(100, 60);
    ASSERT_EQ(Pixel(edit, screen(blockAt.x(), blockAt.y())), Blue);
    TFormFramesList *list = Window->FramesList();
    ASSERT_TRUE(list);
    const QString cornerBefore = list->EditX->text() + u' ' + list->EditY->text();

    Drag(edit, screen(blockAt.x(), blockAt.y()), screen(blockAt.x() + 200, blockAt.y() + 300));
    const QPoint by = QPoint(sheet.PlacementAt(0).Left, sheet.PlacementAt(0).Top) - before;
    ASSERT_GT(by.x(), 100);
    ASSERT_GT(by.y(), 200);
    // The block is drawn at its new place and gone from its old one, as a full render draws it.
    EXPECT_EQ(Pixel(edit, screen(blockAt.x() + by.x(), blockAt.y() + by.y())), Blue);
    EXPECT_NE(Pixel(edit, screen(blockAt.x(), blockAt.y())), Blue);
    const QImage shown = edit->ShownPicture().copy();
    EXPECT_EQ(shown, FullRender(edit));
    // The frame list shows the new corner.
    const QString cornerAfter = list->EditX->text() + u' ' + list->EditY->text();
    EXPECT_NE(cornerAfter, cornerBefore);
    list->FillFrameList();
    EXPECT_EQ(cornerAfter, list->EditX->text() + u' ' + list->EditY->text());
}

TEST_F(MainWindowEditing, AFirstSideEditLeavesTheSecondSideWindowAsAFullRenderDrawsIt)
{
    OpenBlueBlockDesign(true);
    TFormEditWin *first = Window->EditWindow1();
    TFormEditWin *second = Window->EditWindow2();
    ASSERT_TRUE(first && second);
    // A second block on the second side, where the first side's block lies mirrored.
    TQvCustomFrame &frame = *OpenDocument()->Frames[0];
    AddBlueBlock(frame);
    frame.Shapes->ToggleSide(1);
    // Zoomed out so that each window shows its whole page.
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_Minus);
    TessaroGlobals().UpdateRect.Clear();
    Window->RepaintEditWindows();
    const QImage secondBefore = FullRender(second);
    // Window 2 shows the second side where window 1 shows the first.
    EXPECT_EQ(second->GetFrameRect(), first->GetFrameRect());
    EXPECT_TRUE(second->rect().contains(second->GetFrameRect()));
    const QRect b = Block();
    const QPoint edge = first->DesignToWindow(QPointF(b.left(), b.top() + 30));
    // Selecting, then moving.
    Click(first, edge);
    EXPECT_EQ(second->ShownPicture(), secondBefore);
    Drag(first, edge, first->DesignToWindow(QPointF(b.left() + 90, b.top() + 60)));
    ASSERT_NE(Block(), b);
    const QImage shown = second->ShownPicture().copy();
    EXPECT_EQ(shown, FullRender(second));
    EXPECT_EQ(first->ShownPicture().copy(), FullRender(first));
}

TEST_F(MainWindowEditing, AFrameResizeEndsWithBothWindowsFullyDrawn)
{
    OpenBlueBlockDesign(true);
    TFormEditWin *first = Window->EditWindow1();
    TFormEditWin *second = Window->EditWindow2();
    ASSERT_TRUE(first && second);
    const QRect frame = first->GetFrameRect();
    const QPoint handle = frame.bottomRight();
    ASSERT_TRUE(first->HitResizeHandle(handle.x(), handle.y()));
    Drag(first, handle, handle + QPoint(-60, -40));
    EXPECT_LT(first->GetFrameRect().width(), frame.width());
    const QImage firstShown = first->ShownPicture().copy();
    const QImage secondShown = second->ShownPicture().copy();
    const QPoint inside = first->DesignToWindow(QPointF(Block().left() + 10, Block().top() + 10));
    EXPECT_EQ(Pixel(first, inside), Blue) << "the objects, not only their outlines";
    EXPECT_EQ(firstShown, FullRender(first));
    EXPECT_EQ(secondShown, FullRender(second));
}

TEST_F(MainWindowEditing, APressAfterADoubleClickSelectsAndDrags)
{
    OpenBlueBlockDesign();
    TFormEditWin *edit = Window->EditWindow1();
    TWorkFrame &frame = *OpenDocument()->CurrentWorkFrame();
    const QRect b = Block();
    const QPoint empty = edit->DesignToWindow(QPointF(b.right() + 40, b.bottom() + 40));
    QTest::mouseDClick(Top(), Qt::LeftButton, {}, OnTop(edit, empty));
    EXPECT_LT(frame.GetSelectedIndex(), 0);
    const QPoint edge = edit->DesignToWindow(QPointF(b.left(), b.top() + 30));
    Click(edit, edge);
    EXPECT_TRUE(frame.IsRegionSelected(0));
    // The press after it starts a drag that moves the block.
    QTest::mouseDClick(Top(), Qt::LeftButton, {}, OnTop(edit, empty));
    Drag(edit, edge, edge + QPoint(40, 0));
    EXPECT_EQ(Block(), b.translated(40, 0));
}

} // namespace

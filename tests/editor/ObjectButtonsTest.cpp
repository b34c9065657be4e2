// The main window's Edit image button against the edit context menu's entry: both follow the
// current region through clicks, Copy and Paste by key, and a switch to placing mode and back.
#include "document/frame/WorkFrame.h"
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/editor/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class ObjectButtons : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        // The helpers below send their events to the main window's QWindow, so it has to be on
        // screen first. If the wait times out, the fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    QPoint OnTop(QWidget *child, QPoint p) const { return child->mapTo(Window.get(), p); }
    // Maps a design point to the edit window and from there to the main window. The press goes to
    // the QWindow instead of the edit widget, so Qt chooses the receiver as for a real click.
    void ClickAt(QPointF design, Qt::MouseButton button = Qt::LeftButton)
    {
        TFormEditWin *edit = Window->EditWindow1();
        const QPoint at = OnTop(edit, edit->DesignToWindow(design));
        QTest::mousePress(Window->windowHandle(), button, {}, at);
        QTest::mouseRelease(Window->windowHandle(), button, {}, at);
    }
    void ClickButton(const char *name)
    {
        // A failed assertion here leaves only this helper and the test goes on, so callers check
        // the effect of the click themselves.
        auto *button = Window->findChild<QWidget *>(QLatin1String(name));
        ASSERT_TRUE(button && button->isVisible()) << name;
        QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, OnTop(button, button->rect().center()));
    }
    bool ButtonEnabled() const { return Window->Action(QStringLiteral("ImageEditBut"))->isEnabled(); }
    // What the context menu offers over a point, as it opens there.
    bool MenuOffers(QPointF design)
    {
        ClickAt(design, Qt::RightButton);
        QMenu *menu = Window->Menu(QStringLiteral("MenuAttributes"));
        // popup() returns at once, unlike exec(), so the entry can be read while the menu is open.
        if (!menu->isVisible())
            menu->popup(Window->mapToGlobal(QPoint(40, 40)));
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        const bool offered = Window->Action(QStringLiteral("EditImageMI"))->isEnabled();
        // An open popup menu takes the mouse, so it has to be gone before the next click.
        menu->hide();
        return offered;
    }
    TWorkFrame &Frame() { return *OpenDocument()->CurrentWorkFrame(); }
};

TEST_F(ObjectButtons, EditImageFollowsTheCurrentPictureAfterPasteAndAModeRoundTrip)
{
    OpenBlueBlockDesign();
    // Both points are design coordinates. The second lies 10 to the right and 10 below the first,
    // where the pasted picture is expected on top.
    const QPointF onBlock(120, 70), onCopy(130, 80);
    EXPECT_FALSE(ButtonEnabled());
    ClickAt(onBlock);
    ASSERT_TRUE(Frame().IsRegionSelected(0));
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_TRUE(MenuOffers(onBlock));

    QTest::keyClick(Window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(Window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Frame().GetRegionCount(), 2);
    ASSERT_TRUE(Frame().IsRegionSelected(1));
    // The right click that opens the menu over the pasted picture makes it current.
    const bool offered = MenuOffers(onCopy);
    EXPECT_TRUE(offered);
    EXPECT_EQ(ButtonEnabled(), offered) << "after Paste";

    ClickAt(onCopy);
    EXPECT_TRUE(ButtonEnabled());
    ClickButton("PlacingModeButton");
    ASSERT_TRUE(TessaroGlobals().PlacingMode);
    ClickButton("EditModeButton");
    ASSERT_FALSE(TessaroGlobals().PlacingMode);
    // Only the return value matters. It shows that the region survived the mode change, so a
    // disabled button below could not be put down to a lost selection.
    int kind = 0;
    ASSERT_TRUE(Frame().GetSelectedEditKind(kind)) << "the picture stays current";
    EXPECT_TRUE(ButtonEnabled()) << "back in edit mode";
    EXPECT_TRUE(MenuOffers(onCopy));
}

}  // namespace

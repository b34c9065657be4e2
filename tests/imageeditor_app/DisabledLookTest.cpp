// What the editor shows of a command it cannot run: tool and scroll buttons that are disabled
// show the disabled cell of their strip, commands whose dialog is not registered are disabled
// until it is, and the submenus are drawn by the editor's own menu painter.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/EditorMenuStyle.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/FilterDialogService.h"
#include "tests/common/TestSupport.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The picture the button shows, and the cell of its strip at the given place.
QImage Shown(TGraphicButton *B) { return B->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
QImage Cell(const TGraphicButton *B, QPoint At)
{
    return B->Resource()->Image()->Picture().copy(QRect(At, B->size())).convertToFormat(QImage::Format_ARGB32);
}
// The button's grab is the cell laid over the panel's background: compare where the cell is opaque.
bool ShowsCell(TGraphicButton *B, QPoint At)
{
    const QImage Screen = Shown(B), Strip = Cell(B, At);
    int Compared = 0;
    for (int Y = 0; Y < Strip.height(); ++Y)
        for (int X = 0; X < Strip.width(); ++X)
            if (qAlpha(Strip.pixel(X, Y)) == 255) {
                ++Compared;
                if (Screen.pixel(X, Y) != Strip.pixel(X, Y))
                    return false;
            }
    return Compared > 0;
}

class DisabledLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage Picture(60, 40, QImage::Format_RGB32);
        Picture.fill(QColor(90, 140, 30));
        ASSERT_TRUE(Picture.save(Temp.File("picture.png")));
        Form.resize(900, 700);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    TTempFolder Temp;
    TFormMain Form{TFormMain::PluginMode};
};

TEST_F(DisabledLook, DisabledToolAndScrollButtonsShowTheirDisabledCells)
{
    TToolPanel &Panel = *Form.Commands().ToolPanel();
    TGraphicButton *Brush = Panel.Button(1);
    const QPoint Column(Brush->Resource()->Left(), 0);
    ASSERT_FALSE(Brush->isEnabled());   // no document yet
    EXPECT_TRUE(ShowsCell(Brush, Column + QPoint(0, TToolPanel::DisabledTop)));
    EXPECT_FALSE(ShowsCell(Brush, Column));
    TGraphicButton *Up = Panel.ScrollButton(0);
    ASSERT_FALSE(Up->isEnabled());      // at the top of the column
    EXPECT_TRUE(ShowsCell(Up, QPoint(3 * TToolPanel::ScrollWidth, 135)));

    ASSERT_TRUE(Form.OpenForEditing(Temp.File("picture.png"), nullptr));
    ASSERT_TRUE(Brush->isEnabled());
    EXPECT_TRUE(ShowsCell(Brush, Column));
    Form.Action("ActionBrush")->trigger();
    EXPECT_TRUE(ShowsCell(Brush, Column + QPoint(0, 2 * TToolPanel::ButtonSize)));   // chosen: pressed
}

TEST_F(DisabledLook, CommandsWaitForTheirDialogs)
{
    ASSERT_TRUE(Form.OpenForEditing(Temp.File("picture.png"), nullptr));
    const struct {
        const char *Action;
        const char *Dialog;
        const char *Button;   // on the command bar, or null
    } Waiting[] = {{"ActionHSL", "TFormHSL", "ToolButton59"},
                   {"ActionGamma", "TFormGamma", "ToolButton62"},
                   {"ActionOtherFilters", "TFormFilterOthers", nullptr}};
    for (const auto &W : Waiting) {
        SCOPED_TRACE(W.Action);
        const bool Registered = IsFilterDialogRegistered(W.Dialog);
        Form.UpdateActionStates();
        EXPECT_EQ(Form.Action(W.Action)->isEnabled(), Registered);
        if (!Registered)
            RegisterFilterDialog(W.Dialog, [](TFilterPreview &, const QString &) { return int(mrCancel); });
        Form.UpdateActionStates();
        EXPECT_TRUE(Form.Action(W.Action)->isEnabled());
        if (W.Button) {
            QWidget *Button = Form.findChild<QWidget *>(W.Button);
            ASSERT_NE(Button, nullptr);
            EXPECT_TRUE(Button->isEnabled());
        }
    }
}

TEST_F(DisabledLook, EveryMenuAndSubmenuIsDrawnByTheMenuPainter)
{
    int Submenus = 0;
    for (const char *Name : {"File", "Edit", "Image", "Layer", "Select", "Filter", "View", "Window", "Help"}) {
        QMenu *Menu = Form.Menu(Name);
        ASSERT_NE(Menu, nullptr) << Name;
        EXPECT_EQ(Menu->style(), Form.MenuStyle()) << Name;
        for (QMenu *Sub : Menu->findChildren<QMenu *>()) {
            ++Submenus;
            EXPECT_EQ(Sub->style(), Form.MenuStyle()) << Sub->objectName().toStdString();
        }
    }
    EXPECT_GE(Submenus, 5);
}

} // namespace

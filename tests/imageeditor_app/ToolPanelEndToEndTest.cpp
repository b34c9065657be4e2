// The tool panel as a user meets it: scrolled down to its end with the pointer, which leaves the
// down button disabled under the pointer, the panel's buttons still take the next click.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/tools/ZoomAndHand.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(ToolPanelEndToEnd, AfterScrollingToTheEndTheToolButtonsStillTakeClicks)
{
    TEditorSession Session;
    QImage Picture(120, 80, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 0, 255));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();

    TToolPanel *Panel = Main.Commands().ToolPanel();
    TGraphicButton *Down = Panel->ScrollButton(1);
    for (int I = 0; I < 25 && Down->isEnabled(); ++I)
        UserClick(Down);
    ASSERT_FALSE(Down->isEnabled());
    const int Last = Panel->ButtonCount() - 1;
    ASSERT_EQ(Panel->ButtonAction(Last), Main.Action("ActionHand"));
    ASSERT_TRUE(Panel->Button(Last)->isVisible());
    UserClick(Panel->Button(Last));
    EXPECT_NE(dynamic_cast<THandObject *>(Main.Runner().CurrentTool()), nullptr);
    // The up button scrolls back, clicked as a user clicks it.
    UserClick(Panel->ScrollButton(0));
    EXPECT_TRUE(Down->isEnabled());
}

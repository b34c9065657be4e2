// The mover as a user meets it: its tool button in the tool panel, then a drag and arrow keys
// in the document window move the current layer, and undo takes a move back.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/DrawObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(MoverEndToEnd, ADragInTheWindowMovesTheCurrentLayer)
{
    TEditorSession Session;
    QImage Picture(120, 80, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 0, 255));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    Main.Action("ActionDuplicateLayer")->trigger();
    ASSERT_EQ(Form.Layers.size(), 2u);

    TToolPanel *Panel = Main.Commands().ToolPanel();
    const int MoverButton = ToolButtonIndex(*Panel, Main.Action("ActionMover"));
    ASSERT_GE(MoverButton, 0);
    ASSERT_NO_FATAL_FAILURE(UserClickToolButton(*Panel, MoverButton));
    QApplication::processEvents();

    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    UserDrag(V, Origin + QPoint(30, 30), Origin + QPoint(50, 40));
    EXPECT_EQ(Form.Layers[1]->Rect, QRect(20, 10, 120, 80));
    EXPECT_EQ(Form.Layers[0]->Rect, QRect(0, 0, 120, 80));
    EXPECT_EQ(Form.HistoryIndex(), 2);

    // An arrow key nudges the layer by one pixel, Ctrl+Z takes the nudge back.
    QTest::keyClick(Main.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(Form.Layers[1]->Rect, QRect(21, 10, 120, 80));
    EXPECT_EQ(Form.HistoryIndex(), 3);
    QTest::keyClick(Main.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form.Layers[1]->Rect, QRect(20, 10, 120, 80));
}

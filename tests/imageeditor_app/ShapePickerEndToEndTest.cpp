// The shape tool as a user meets it: its tool button, the shape button that opens the picker,
// an entry chosen in the picker shown on the button, and a drag in the document window that
// stamps the chosen shape.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/FormShowTumb.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/PluginState.h"
#include "imageeditor/app/ToolOptionBars.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/tools/GeometricalObjects.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"
#include "widgets/GraphicButton.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TColor32 LayerPixel(const TFormImage &Form, int X, int Y)
{
    const auto *Layer = dynamic_cast<const TBitmapObject *>(Form.Layers[0].get());
    return reinterpret_cast<const TColor32 *>(Layer->LeadBitmap.Row(Y))[X];
}

} // namespace

TEST(ShapePickerEndToEnd, TheShapeButtonOpensThePickerAndADragStampsTheChosenShape)
{
    TEditorSession Session;
    QImage Picture(120, 80, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 0, 255));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    TEditorCommands &Commands = Main.Commands();

    // The shape tool from its button in the tool panel.
    TToolPanel *Panel = Commands.ToolPanel();
    const int ShapeButton = ToolButtonIndex(*Panel, Main.Action("ActionGeomObject"));
    ASSERT_GE(ShapeButton, 0);
    ASSERT_TRUE(Main.Action("ActionGeomObject")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(UserClickToolButton(*Panel, ShapeButton));
    auto *Shape = dynamic_cast<TGeometricalParentObject *>(Main.Runner().CurrentTool());
    ASSERT_NE(Shape, nullptr);
    EXPECT_EQ(Commands.OptionBars()->Shown(), TToolOptionBars::tbGeom);

    // The shape button opens the picker with the eight geometric shapes.
    auto *Button = qobject_cast<QToolButton *>(Commands.OptionBars()->Control("ButtonGeomShapes"));
    ASSERT_NE(Button, nullptr);
    ASSERT_TRUE(Button->isEnabled());
    QApplication::processEvents();
    UserMove(Button, Button->rect().center());
    UserPress(Button, Button->rect().center());
    UserRelease(Button, Button->rect().center());
    auto *Picker = qobject_cast<TFormShowTumb *>(PluginState().FormShowTumb.data());
    ASSERT_NE(Picker, nullptr);
    ASSERT_TRUE(Picker->isVisible());
    EXPECT_EQ(Picker->Mode(), 1);
    ASSERT_EQ(Picker->List()->count(), 8);
    EXPECT_EQ(Picker->List()->item(1)->text(), "Ellipse");

    // The ellipse, clicked in the picker, is on the button and in the tool.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Picker));
    QListWidget *List = Picker->List();
    const QPoint At = List->viewport()->mapTo(Picker, List->visualItemRect(List->item(1)).center());
    QTest::mouseClick(Picker->windowHandle(), Qt::LeftButton, Qt::NoModifier, At);
    EXPECT_EQ(Button->property("ImageIndex").toInt(), 1);
    EXPECT_FALSE(Button->icon().isNull());
    EXPECT_EQ(Shape->Index, 1);

    // A drag on the picture stamps a white ellipse: its centre painted, its corner not.
    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    UserDrag(V, Origin + QPoint(10, 10), Origin + QPoint(70, 50));
    EXPECT_EQ(LayerPixel(Form, 40, 30) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(LayerPixel(Form, 11, 11) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(LayerPixel(Form, 90, 60) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(Form.HistoryIndex(), 1);
    EXPECT_TRUE(Main.Action("ActionUndoStep")->isEnabled());

    // Undo takes the stamp away; choosing another tool hides the picker.
    Main.Action("ActionUndoStep")->trigger();
    EXPECT_EQ(LayerPixel(Form, 40, 30) & 0xFFFFFFu, 0x0000FFu);
    ASSERT_TRUE(Picker->isVisible());
    Main.Action("ActionBrush")->trigger();
    EXPECT_FALSE(Picker->isVisible());
}

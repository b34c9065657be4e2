// A brush stroke dragged over the document window in several batches of moves, taken back with
// the Undo key and brought again from the Edit menu's Redo, leaves the layer's pixels exactly as
// the stroke left them: soft and translucent brushes, on a layer at full and at partial opacity.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/LayerBar.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/ToolOptionBars.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray LayerBytes(const TFormImage &Form)
{
    const LBitmap &Pixels = static_cast<const TBitmapObject &>(*Form.Layers[0]).LeadBitmap;
    QByteArray Bytes;
    for (int Y = 0; Y < Pixels.Height; ++Y)
        Bytes.append(reinterpret_cast<const char *>(Pixels.Row(Y)), qsizetype(Pixels.Width) * 4);
    return Bytes;
}

} // namespace

TEST(BrushRedoEndToEnd, RedoGivesBackTheStrokesOwnPixels)
{
    TEditorSession Session;
    QImage Picture(90, 60, QImage::Format_ARGB32);
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.setPixel(X, Y, qRgba(20 + X, 160, 3 * Y, 120 + X));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    TEditorCommands &Commands = Main.Commands();
    Main.Action("ActionBrush")->trigger();
    auto *Brush = dynamic_cast<TBrushParentObject *>(Main.Runner().CurrentTool());
    ASSERT_NE(Brush, nullptr);
    TToolOptionBars &Bars = *Commands.OptionBars();
    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();

    struct TCase {
        const char *Name;
        int LayerOpacity, Size, Hardness, Opacity;
    };
    const TCase Cases[] = {{"soft at 100", 100, 17, 30, 100},
                           {"translucent at 100", 100, 12, 100, 45},
                           {"soft at 37", 37, 17, 30, 100},
                           {"translucent at 37", 37, 12, 100, 45}};
    int Row = 12;
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Commands.LayerBar()->Opacity()->SetValue(Case.LayerOpacity);
        ASSERT_EQ(Form.Layers[0]->Opacity, Case.LayerOpacity * 255 / 100);
        Bars.Spin("NvSpinEditBrushSize")->SetValue(Case.Size);
        Bars.Spin("NvSpinEditBrushHardness")->SetValue(Case.Hardness);
        Bars.Spin("NvSpinEditBrushOpacity")->SetValue(Case.Opacity);
        ASSERT_EQ(Brush->Diameter, Case.Size);
        const QByteArray Before = LayerBytes(Form);

        // Each move is a batch of dabs; the path turns back on itself so that dabs overlap.
        UserMove(V, Origin + QPoint(8, Row));
        UserPress(V, Origin + QPoint(8, Row));
        for (const QPoint P : {QPoint(23, Row), QPoint(41, Row + 6), QPoint(44, Row + 7), QPoint(60, Row),
                               QPoint(35, Row + 2), QPoint(80, Row + 9)})
            UserMove(V, Origin + P);
        UserRelease(V, Origin + QPoint(80, Row + 9));
        const QByteArray Stroked = LayerBytes(Form);
        ASSERT_NE(Stroked, Before);

        Form.setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : V, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(LayerBytes(Form), Before);
        ASSERT_TRUE(Main.Action("ActionRedoStep")->isEnabled());
        Main.Action("ActionRedoStep")->trigger();
        EXPECT_TRUE(LayerBytes(Form) == Stroked);
        // Undone and redone once more: the same two states.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : V, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(LayerBytes(Form) == Before);
        Main.Action("ActionRedoStep")->trigger();
        EXPECT_TRUE(LayerBytes(Form) == Stroked);
        Row += 12;
    }
    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

// After each stroke the document window empties the stroke buffer again, also of the faint dabs
// of a stroke too light to be merged, which stay until the next stroke's release.
TEST(BrushRedoEndToEnd, TheStrokeBufferIsEmptyAgainAfterEachStroke)
{
    TEditorSession Session;
    QImage Picture(90, 60, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 160, 0));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    Main.Action("ActionBrush")->trigger();
    TToolOptionBars &Bars = *Main.Commands().OptionBars();
    Bars.Spin("NvSpinEditBrushSize")->SetValue(15);
    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    const auto Drag = [&](QPoint From, QPoint To) { UserDrag(V, Origin + From, Origin + To); };
    const auto BufferIsEmpty = [&] {
        const LBitmap &B = Form.StrokeBuffer;
        for (int Y = 0; Y < B.Height; ++Y)
            for (int X = 0; X < B.Width; ++X)
                if (reinterpret_cast<const TColor32 *>(B.Row(Y))[X] != clEmpty32)
                    return false;
        return true;
    };

    Drag(QPoint(10, 10), QPoint(70, 20));
    EXPECT_EQ(Form.History().Count(), 2);
    EXPECT_TRUE(BufferIsEmpty());
    // Too faint to merge: no history step, its dabs left in the buffer...
    Bars.Spin("NvSpinEditBrushOpacity")->SetValue(1);
    Drag(QPoint(10, 45), QPoint(80, 50));
    EXPECT_EQ(Form.History().Count(), 2);
    EXPECT_FALSE(BufferIsEmpty());
    // ...until the next stroke, elsewhere, is released.
    Bars.Spin("NvSpinEditBrushOpacity")->SetValue(100);
    Drag(QPoint(40, 5), QPoint(45, 25));
    EXPECT_EQ(Form.History().Count(), 3);
    EXPECT_TRUE(BufferIsEmpty());
    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

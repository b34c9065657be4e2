// The main window's open document is the document window: a picture handed to the editor is
// shown in it, a stroke painted with the mouse is written back into the handed file on Yes and reported as a
// change, and No leaves the file alone.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

std::vector<int> Reported;
void RecordCallBack(int32_t Changed) { Reported.push_back(Changed & 0xFF); }

constexpr QRgb Green = 0xFF20A040u;

// Paints a short red pen stroke from image (10, 10) to (20, 10) with the mouse, through the main
// window's pen tool.
void PaintStroke(TFormMain &Main, TFormImage &Form)
{
    Main.Context().ForeColor = 0xFFFF0000u;
    ASSERT_NE(Main.Runner().ChooseTool(QStringLiteral("ActionPen")), nullptr);
    auto *Pen = dynamic_cast<TBrushParentObject *>(Main.Runner().CurrentTool());
    ASSERT_NE(Pen, nullptr);
    Pen->SetDiameter(3);
    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    SendViewMouse(V, Origin, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    SendViewMouse(V, Origin, QEvent::MouseMove, QPoint(20, 10), Qt::NoButton, Qt::LeftButton);
    SendViewMouse(V, Origin, QEvent::MouseButtonRelease, QPoint(20, 10), Qt::LeftButton, Qt::NoButton);
}

} // namespace

TEST(ImageDocument, HandedPictureIsShownAndAStrokeIsSavedOnYesOnly)
{
    for (const int Answer : {IDYES, IDNO}) {
        TScriptedDialogService Dialogs;
        TDialogServiceScope Scope(Dialogs);
        TTempFolder Temp;
        QImage Picture(60, 40, QImage::Format_RGB32);
        Picture.fill(Green);
        ASSERT_TRUE(Picture.save(Temp.File("card.png")));
        const QByteArray Original = Temp.Read("card.png");
        Reported.clear();

        TFormMain Main(TFormMain::PluginMode);
        ASSERT_TRUE(Main.OpenForEditing(Temp.File("card.png"), &RecordCallBack));
        auto *Document = dynamic_cast<TImageDocument *>(Main.Document());
        ASSERT_NE(Document, nullptr);
        TFormImage &Form = *Document->Form();
        EXPECT_EQ(Form.History().Count(), 1); // the open step
        EXPECT_EQ(Form.FileName, Temp.File("card.png"));
        QApplication::processEvents();
        const QImage Shown = Form.viewport()->grab().toImage();
        const QPoint Origin = Form.View.ScreenRect.topLeft();
        EXPECT_EQ(Shown.pixel(Origin + QPoint(30, 20)) & 0xFFFFFFu, Green & 0xFFFFFFu);

        PaintStroke(Main, Form);
        EXPECT_TRUE(Form.Modified);
        ASSERT_EQ(Form.History().Count(), 2); // the stroke, as a copy of the pen
        EXPECT_EQ(Form.History().Entry(1)->ClassName(), "TBrushParentObject");
        // Undone and redone, the stroke is there again for the save.
        const auto Layer = [&] { return static_cast<TBitmapObject &>(*Form.Layers[0]).LeadBitmap.Row(10); };
        const auto PixelAt = [&](int X) { return reinterpret_cast<const TColor32 *>(Layer())[X] & 0xFFFFFFu; };
        EXPECT_EQ(PixelAt(15), 0xFF0000u);
        Form.UndoStep();
        EXPECT_EQ(PixelAt(15), Green & 0xFFFFFFu);
        Form.RedoStep();
        EXPECT_EQ(PixelAt(15), 0xFF0000u);
        Dialogs.QueueAnswer(Answer);
        EXPECT_FALSE(Main.close()); // the plug-in's window hides instead
        EXPECT_FALSE(Main.isVisible());
        ASSERT_EQ(Dialogs.Questions().size(), 1u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, "Save changes to the file before closing?");
        if (Answer == IDYES) {
            EXPECT_EQ(Reported, std::vector<int>{1});
            const QImage Saved(Temp.File("card.png"));
            ASSERT_FALSE(Saved.isNull());
            EXPECT_EQ(Saved.pixel(15, 10) & 0xFFFFFFu, 0xFF0000u);
            EXPECT_EQ(Saved.pixel(15, 30) & 0xFFFFFFu, Green & 0xFFFFFFu);
        } else {
            EXPECT_EQ(Reported, std::vector<int>{0});
            EXPECT_EQ(Temp.Read("card.png"), Original);
        }
    }
}

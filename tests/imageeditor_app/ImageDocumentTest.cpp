// The main window's open document is the document window: a picture handed to the editor is
// shown in it, a painted stroke is written back into the handed file on Yes and reported as a
// change, and No leaves the file alone.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

std::vector<int> Reported;
void RecordCallBack(int32_t Changed) { Reported.push_back(Changed & 0xFF); }

constexpr QRgb Green = 0xFF20A040u;

// Paints a short red pen stroke at image (10, 10) .. (20, 10) through the document window's
// change application.
void PaintStroke(TFormMain &Main, TFormImage &Form)
{
    TConnectorObject &C = Main.Context();
    C.ForeColor = 0xFFFF0000u;
    TBrushParentObject Pen(C);
    Pen.SetBrushType(btPen);
    Pen.SetDiameter(3);
    Pen.MouseDown(mbLeft, ssLeft, 10, 10, 0, 0);
    Form.ApplyChanges();
    Pen.MouseMove(ssLeft, 20, 10, 0, 0);
    Form.ApplyChanges();
    Pen.MouseUp(mbLeft, 0, 20, 10, 0, 0);
    Form.ApplyChanges();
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

// The image-size dialog's fields as the user meets them, and Image Size through the editor's
// window and dialog into the saved file.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/ImageSizeDialog.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/NvSpinEditSingle.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/ImageSize.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Checks the image-size dialog directly, and through the editor's own action on an opened picture.
// The direct tests put the size into P1 and P2 before the dialog is built from the connector,
// because its fields open with that size; they then write one field and read what the others make
// of it. The last test follows a new size from the dialog through the document into the saved
// file.
struct TOpened {
    TConnectorObject C;
    std::unique_ptr<TFormImageSize> Dialog;
    explicit TOpened(int W, int H)
    {
        C.P1 = W;
        C.P2 = H;
        Dialog = std::make_unique<TFormImageSize>(C, "Image Size", nullptr);
        Dialog->show();
    }
};
} // namespace

TEST(ImageSizeDialog, OpensWithTheDocumentsSizeAndKeepsTheRatio)
{
    TOpened O(800, 600);
    TFormImageSize &D = *O.Dialog;
    EXPECT_EQ(D.PixelWidth()->Value(), 800);
    EXPECT_EQ(D.PixelHeight()->Value(), 600);
    EXPECT_EQ(D.PercentWidth()->Value(), 100);
    // At 72 pixels per inch, 800 / 72 = 11.11 and 600 / 72 = 8.33.
    EXPECT_EQ(D.PrintWidth()->text(), "11.11");
    EXPECT_NEAR(D.PrintWidth()->Value(), 11.11f, 0.01f);
    EXPECT_NEAR(D.PrintHeight()->Value(), 8.33f, 0.01f);
    EXPECT_NEAR(D.ResolutionEdit()->Value(), 72.0f, 0.01f);
    D.PixelWidth()->SetValue(400);
    EXPECT_EQ(D.PixelHeight()->Value(), 298);   // 400 / (4 / 3 + 0.01)
    // The way back uses the plain ratio: 300 * 4 / 3 = 400, where the added 0.01 would have given
    // 403.
    D.PixelHeight()->SetValue(300);
    EXPECT_EQ(D.PixelWidth()->Value(), 400);
}

TEST(ImageSizeDialog, PercentAndPrintModesAndTheResolutionUnit)
{
    TOpened O(801, 600);
    TFormImageSize &D = *O.Dialog;
    D.KeepRatio()->setChecked(false);
    D.Mode(1)->click();
    // Half of 801 is 400.5, and the expected 400 shows that the half is not rounded up.
    D.PercentWidth()->SetValue(50);
    EXPECT_EQ(D.NewWidth(), 400);
    D.Mode(2)->click();
    D.PrintUnit()->setCurrentIndex(1);   // cm
    // 2.54 cm is one inch, so the 72 pixels per inch give 72 pixels. Per centimetre the same
    // resolution reads 72 / 2.54 = 28.35.
    D.PrintWidth()->SetValue(2.54f);
    EXPECT_EQ(D.NewWidth(), 72);
    D.ResolutionUnit()->setCurrentIndex(1);
    EXPECT_NEAR(D.ResolutionEdit()->Value(), 28.35f, 0.01f);
    EXPECT_EQ(D.ResolutionEdit()->MaxValue(), 236);
}

TEST(ImageSizeDialog, OkWithoutMemoryForTheImageKeepsTheDialogOpen)
{
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    const auto Saved = ImageMemoryProbe();
    // 6000 x 5000 is 30,000,000 pixels, and 270,000,000 is 9 bytes for each. This probe refuses
    // exactly that amount and the later one just admits it, so the two together pin the amount the
    // dialog asks for.
    ImageMemoryProbe() = [](quint64 Bytes) { return Bytes < 270000000ull; };
    {
        TOpened O(6000, 5000);
        // The answer has to be queued before the click, because the message is shown while the
        // click is still being handled.
        Dialogs.QueueAnswer(IDOK);
        O.Dialog->OkButton()->click();
        EXPECT_TRUE(O.Dialog->isVisible());
        EXPECT_EQ(Dialogs.Questions().size(), 1u);
    }
    ImageMemoryProbe() = [](quint64 Bytes) { return Bytes <= 270000000ull; };
    TOpened O(6000, 5000);
    O.Dialog->OkButton()->click();
    EXPECT_EQ(O.Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(O.C.P1, 6000);
    ImageMemoryProbe() = Saved;
}

TEST(ImageSizeEndToEnd, HalvedThroughTheDialogIntoTheSavedFile)
{
    TEditorSession Session;
    QImage Picture(80, 60, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 0, 200));
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X)
            Picture.setPixel(X, Y, qRgb(250, 250, 0));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    ASSERT_TRUE(Main.Action("ActionImageSize")->isEnabled());
    // The action runs the modal dialog inside trigger(), so the user's part is scheduled
    // beforehand and runs from the dialog's own event loop.
    QTimer::singleShot(50, [] {
        auto *Dialog = qobject_cast<TFormImageSize *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        // Only the width is written; the kept ratio supplies the height: 40 / (4 / 3 + 0.01) =
        // 29.8, rounded to 30.
        Dialog->PixelWidth()->SetValue(40);
        Dialog->ResizeType()->setCurrentIndex(1);
        Dialog->OkButton()->click();
    });
    Main.Action("ActionImageSize")->trigger();
    auto *Document = dynamic_cast<TImageDocument *>(Main.Document());
    ASSERT_NE(Document, nullptr);
    EXPECT_EQ(Document->Form()->View.ImageRect.size(), QSize(40, 30));
    EXPECT_TRUE(Main.Action("ActionUndoStep")->isEnabled());
    // Closing the changed document asks whether to save, so the yes must already be waiting.
    Session.Dialogs.QueueAnswer(IDYES);
    Main.close();
    const QImage Saved(Session.Temp.File("card.png"));
    ASSERT_EQ(Saved.size(), QSize(40, 30));
    // At half size, (5, 5) comes from around (10, 10) in the yellow quarter and (35, 25) from
    // around (70, 50) in the blue. The mask drops the alpha byte.
    EXPECT_EQ(Saved.pixel(5, 5) & 0xFFFFFFu, 0xFAFA00u);
    EXPECT_EQ(Saved.pixel(35, 25) & 0xFFFFFFu, 0x0000C8u);
}

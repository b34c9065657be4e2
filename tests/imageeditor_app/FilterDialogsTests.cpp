// The filter parameter dialogs: what they send and when, the list dialogs' repeat rule, the oil
// paint dialog's reduced preview, and one filter run through the editor's own window.
#include "imageeditor/app/FilterDialogs.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "imageeditor/core/filters/GeometricFilters.h"
#include "imageeditor/core/filters/EffectFilters.h"
#include "platform/imaging/SpatialFilters.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/rt/DialogService.h"
#include "tests/imageeditor_app/EditorTestSupport.h"
#include "tests/imageeditor_app/FilterDialogFixture.h"
#include "tests/imageeditor_core/ActionTestDocument.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

#include <cstring>

namespace {

const TFilterDialogSpec &SpecOf(const QString &Name) { return DialogSpecNamed(FilterDialogSpecs(), Name); }

// The product is cut to the low byte, so (3, 3) gives 9 and (20, 20) gives 400 & 255 = 144. Away
// from the first row and column neighbouring pixels differ, which gives a filter something to
// change.
uint32_t ProductBlue(int X, int Y) { return uint32_t((X * Y) & 255); }

using FilterDialogs = TFilterDialogFixture<TBaseLeadFilters, ProductBlue>;

} // namespace

// Walks the filter table, creates each command by its class name and looks up the dialog name that
// the created object carries, so a misspelt name in a constructor shows here and not when the
// dialog is opened.
TEST_F(FilterDialogs, EveryCommandFindsItsDialogByName)
{
    int Rows = 0;
    for (const TFilterRow *Row : FilterRows()) {
        if (Row->DialogKind == fdNone || Row->DialogKind == fdOwn)
            continue;   // no dialog, or one of the colour dialogs
        ++Rows;
        const char *Command = Row->ClassName;
        auto Object = ActionClasses().Create(Command, Doc.C);
        // The dialog name is a member of two separate base classes, so both casts are tried. The
        // assertion below must come before the name is read, because the other branch dereferences
        // Geometric without a further test.
        const auto *Lead = dynamic_cast<const TBaseLeadFilters *>(Object.get());
        const auto *Geometric = dynamic_cast<const TGeometricFilter *>(Object.get());
        ASSERT_TRUE(Lead || Geometric) << Command;
        const QString Dialog = Lead ? Lead->DialogClassName : Geometric->DialogClassName;
        bool Found = false;
        for (const TFilterDialogSpec &S : FilterDialogSpecs())
            Found |= S.ClassName == Dialog;
        EXPECT_TRUE(Found) << Command << " " << Dialog.toStdString();
    }
    // The fixed count keeps the loop from passing by skipping rows. A new filter with one of these
    // dialogs has to raise it.
    EXPECT_EQ(Rows, 31);   // the eight geometric filters with a dialog among them
}

TEST_F(FilterDialogs, SolarizeRunsWhenShownAndTheCommandClamps)
{
    // Command, preview and dialog are declared in this order because each is handed the one before
    // it. Destruction runs backwards, so the dialog goes first and the command last.
    auto Command = Make("TFilterSolarize");
    TFilterPreview Preview(Doc.C, *Command);
    TFilterParamsDialog Dialog(SpecOf("TFormFilterSolarize"), Preview, "Filter Solarize", TFilterDialogHost{});
    Dialog.show();
    QTest::qWait(20);
    EXPECT_EQ(Refreshes, 1);   // the form's value 0 ran once
    // The edit accepts 255 and goes on showing it, while the command stores 127. The limit is
    // therefore the command's, and the displayed number can differ from the one the filter uses.
    Dialog.Spin("NvSpinEdit1")->SetValue(255);
    EXPECT_EQ(Dialog.Spin("NvSpinEdit1")->Value(), 255);
    EXPECT_EQ(Command->Properties().Find("Value")->Get(*Command), 127);
    LBitmap Reference;
    // The reference is filtered once from the original picture, so the second run must also start
    // from the original and not from the result of the run at value 0.
    LCopyBitmap(Reference, Original);
    LSolarizeBitmap(Reference, 127);
    EXPECT_EQ(Pixels(Layer()), Pixels(Reference));
    EXPECT_EQ(Dialog.windowTitle(), "Filter Solarize");
}

TEST_F(FilterDialogs, SpinDialogsRunNothingWhenShownAndComboDialogsTheFirstEntry)
{
    auto Median = Make("TFilterMedian");
    TFilterPreview MedianPreview(Doc.C, *Median);
    {
        TFilterParamsDialog Dialog(SpecOf("TFormFilterMedian"), MedianPreview, "Median", TFilterDialogHost{});
        Dialog.show();
        QTest::qWait(20);
        EXPECT_EQ(Refreshes, 0);
        // The edit already shows 3, yet no filter has run with it: a shown start value alone does
        // not count as a choice.
        EXPECT_EQ(Dialog.Spin("NvSpinEdit1")->Value(), 3);
        EXPECT_EQ(Pixels(Layer()), Pixels(Original));
    }
    auto Gradient = Make("TFilterGradient");
    TFilterPreview GradientPreview(Doc.C, *Gradient);
    TFilterParamsDialog Dialog(SpecOf("TFormFilterGradient"), GradientPreview, "Gradient", TFilterDialogHost{});
    Dialog.show();
    QTest::qWait(20);
    // The count carries on from the median part. A 1 here means that the median dialog added no
    // run, not even while it was destroyed, and that the gradient dialog ran exactly once.
    EXPECT_EQ(Refreshes, 1);
    EXPECT_EQ(Dialog.Combo("ComboBox")->currentIndex(), 0);
    // The entry's index is sent as the property value, so the order of the combo box entries must
    // match the direction numbers: index 4 becomes Direction 4 and gives the same pixels as
    // LFilterGradientS.
    Dialog.Combo("ComboBox")->setCurrentIndex(4);   // South
    EXPECT_EQ(Gradient->Properties().Find("Direction")->Get(*Gradient), 4);
    LBitmap Reference;
    LCopyBitmap(Reference, Original);
    LSpatialFilterBitmap(Reference, LFilterGradientS);
    EXPECT_EQ(Pixels(Layer()), Pixels(Reference));
    // A combo box without a choice sends nothing.
    const int Before = Refreshes;
    // Index -1 clears the selection, which Qt still signals as a change, so the dialog has to tell
    // it from a real entry.
    Dialog.Combo("ComboBox")->setCurrentIndex(-1);
    EXPECT_EQ(Refreshes, Before);
}

TEST_F(FilterDialogs, MotionBlurResetSendsZeroAndTheCommandKeepsDistanceOne)
{
    auto Command = Make("TMotionBlurAction");
    TFilterPreview Preview(Doc.C, *Command);
    TFilterParamsDialog Dialog(SpecOf("TFormMotionBlur"), Preview, "Motion Blur", TFilterDialogHost{});
    Dialog.show();
    // Both values are moved well away from their reset values first, so the checks after the click
    // cannot pass on values that never changed.
    Dialog.Spin("NvSpinEdit1")->SetValue(40);
    Dialog.Spin("NvSpinEdit2")->SetValue(90);
    ASSERT_NE(Dialog.ResetButton(), nullptr);
    Dialog.ResetButton()->click();
    EXPECT_EQ(Dialog.Spin("NvSpinEdit1")->Value(), 1);
    EXPECT_EQ(Dialog.Spin("NvSpinEdit2")->Value(), 0);
    EXPECT_EQ(Doc.C.P1, 0);
    // Size reads 1 although the reset sent zero, so the filter never works with a distance of
    // zero.
    EXPECT_EQ(Command->Properties().Find("Size")->Get(*Command), 1);
}

TEST_F(FilterDialogs, ListDialogRunsOnceForAnItemAndAgainForANewOption)
{
    const QString Folder = Doc.Temp.Path() + "/lib/";
    QImage White(20, 20, QImage::Format_RGB32);
    White.fill(Qt::white);
    // Both entries name the same picture file. The run for the second row at the end therefore
    // shows that a repeat is judged by the list entry and not by the picture behind it.
    ASSERT_NO_FATAL_FAILURE(WritePictureList(Folder + "TransformBound/TransformBound.shp", White,
                                             {{"White", "white.png"}, {"Also white", "white.png"}}));
    CoreGlobals().PluginFolder = Folder;
    auto Command = Make("TTransformBound");
    TFilterPreview Preview(Doc.C, *Command);
    TFilterListDialog Dialog(SpecOf("TFormTransformBound"), Preview, "", TFilterDialogHost{}, TransformBoundListFile(), false);
    Dialog.show();
    ASSERT_EQ(Dialog.List()->count(), 2);
    EXPECT_EQ(Refreshes, 0);
    Dialog.List()->setCurrentRow(0);
    EXPECT_EQ(Refreshes, 1);
    EXPECT_EQ(TTestDocument::PixelAt(Layer(), 3, 3) >> 24, 255u);   // white: opaque
    // Selecting row 0 while it is current would signal nothing. Going through -1 makes the list
    // report the row again, so it is the dialog that has to recognise the repeat.
    Dialog.List()->setCurrentRow(-1);
    Dialog.List()->setCurrentRow(0);
    EXPECT_EQ(Refreshes, 1);   // the same item again: no run
    Dialog.Check("CheckBox")->setChecked(true);
    EXPECT_EQ(Refreshes, 2);
    // Reverse with a white frame: the whole layer transparent.
    EXPECT_EQ(TTestDocument::PixelAt(Layer(), 3, 3) >> 24, 0u);
    // This point lies outside the 20 x 20 area of the frame picture, so the frame must act on the
    // layer beyond its own size.
    EXPECT_EQ(TTestDocument::PixelAt(Layer(), 47, 31) >> 24, 0u);
    Dialog.List()->setCurrentRow(1);
    EXPECT_EQ(Refreshes, 3);
    // The folder setting is global and points into this test's temporary folder, so it is emptied
    // for the tests that follow.
    CoreGlobals().PluginFolder.clear();
}

TEST_F(FilterDialogs, OilPaintPreviewsOnTheReducedCopyAndLeavesTheLayer)
{
    auto Command = Make("TFilterOilify");
    TFilterPreview Preview(Doc.C, *Command);
    {
        TFilterPreviewDialog Dialog(SpecOf("TFormFilterOilify"), Preview, "Filter Oilify", TFilterDialogHost{});
        Dialog.show();
        QTest::qWait(20);
        ASSERT_NE(Doc.C.PreviewBitmap, nullptr);
        // Remakes the reduced copy without the filter, which gives the plain picture that the
        // later images are compared with.
        Dialog.BuildPreview();
        const QImage Plain = Dialog.PreviewImage();
        Dialog.Spin("NvSpinEdit1")->SetValue(9);
        EXPECT_NE(Dialog.PreviewImage(), Plain);
        EXPECT_EQ(Pixels(Layer()), Pixels(Original));
        // While the button is held in the box, the copy shows the layer unfiltered.
        QTest::mousePress(Dialog.PaintBox(), Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_EQ(Dialog.PreviewImage(), Plain);
        QTest::mouseRelease(Dialog.PaintBox(), Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_NE(Dialog.PreviewImage(), Plain);
        Dialog.accept();
    }
    // The copy lives only as long as the dialog, and the shared context must not keep a pointer to
    // it afterwards.
    EXPECT_EQ(Doc.C.PreviewBitmap, nullptr);
}

TEST_F(FilterDialogs, ClosingOrRescalingWhileThePreviewRunsLeavesTheCopyToTheRun)
{
    // The preview lets the window take events while it runs: a scale change and a close made
    // then must not free or rebuild the copy the run is writing into.
    auto Command = Make("TFilterOilify");
    TFilterPreview Preview(Doc.C, *Command);
    int Calls = 0;
    {
        TFilterPreviewDialog Dialog(SpecOf("TFormFilterOilify"), Preview, "Filter Oilify", TFilterDialogHost{});
        // The optional lets the replaced services end at a chosen point, before the dialog goes,
        // since the callback holds a reference to the dialog.
        std::optional<TFilterPreviewServicesScope> Events;
        // Only the event callback is replaced. The refresh function in force is passed on, so the
        // fixture goes on counting.
        Events.emplace(TFilterPreviewServices{FilterPreviewServices().Refresh, [&] {
                                                  // Only the first call interferes. The scale change
                                                  // may start another run, which would come back here
                                                  // and change the scale again without end.
                                                  if (++Calls == 1) {
                                                      Dialog.ScaleEdit()->SetValue(Dialog.ScaleEdit()->Value() + 10);
                                                      Dialog.reject();
                                                  }
                                              }});
        Dialog.show();
        // Waits up to 20 x 10 ms for the first callback and stops as soon as it has come. The wait
        // after the loop leaves time for work put off until the run was over.
        for (int I = 0; I < 20 && Calls == 0; ++I)
            QTest::qWait(10);
        QTest::qWait(30);
        Events.reset();
        EXPECT_FALSE(Dialog.isVisible());
    }
    EXPECT_GE(Calls, 1);
    EXPECT_EQ(Doc.C.PreviewBitmap, nullptr);
    EXPECT_EQ(Pixels(Layer()), Pixels(Original));
}

namespace {

// Yellow and blue stripes, slanted, that every filter of the tests changes visibly.
QImage StripedPicture()
{
    QImage Picture(64, 48, QImage::Format_RGB32);
    // The colour flips every three columns and every two rows: (0, 0) sums to 0 and is blue, (3,
    // 0) and (0, 2) sum to 1 and are yellow, (3, 2) sums to 2 and is blue again. A 5 x 5
    // neighbourhood thus always holds both colours.
    for (int Y = 0; Y < 48; ++Y)
        for (int X = 0; X < 64; ++X)
            Picture.setPixel(X, Y, ((X / 3 + Y / 2) & 1) ? qRgb(250, 240, 10) : qRgb(10, 30, 200));
    return Picture;
}

} // namespace

TEST(FilterDialogsEndToEnd, MedianThroughTheEditorWindowAndCancelOfErosion)
{
    TEditorSession Session;
    const QImage Picture = StripedPicture();
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    // A reference into the open document, not a copy: each later comparison reads the layer as it
    // is at that moment, while Before keeps the unfiltered pixels.
    auto &Layer = static_cast<TBitmapObject &>(*Form.Layers[0]).LeadBitmap;
    LBitmap Before;
    LCopyBitmap(Before, Layer);

    // The median dialog: sample size 5, then OK.
    QString Title;
    // The timer has to be started before the action is triggered, because trigger returns only
    // after the modal dialog has closed. The lambda runs inside the dialog's own event loop.
    QTimer::singleShot(50, [&] {
        auto *Dialog = qobject_cast<TFilterParamsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        Title = Dialog->windowTitle();
        Dialog->Spin("NvSpinEdit1")->SetValue(5);
        Dialog->OkButton()->click();
    });
    Main.Action("ActionMedian")->trigger();
    EXPECT_EQ(Title, "Filter Median");
    LBitmap Reference;
    LCopyBitmap(Reference, Before);
    // One direct library call on the unfiltered copy is the measure, so the preview run and OK
    // together must filter the layer once and not twice.
    LMedianFilterBitmap(Reference, 5);
    EXPECT_EQ(std::memcmp(Layer.Bits(), Reference.Bits(), Layer.DataSize()), 0);
    QApplication::processEvents();
    // The picture does not start at the viewport's corner, so its pixel (20, 20) is looked up at
    // this offset. The masks drop the top byte, which is not part of the colour.
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    const QImage Shown = Form.viewport()->grab().toImage();
    const QRgb Expected = reinterpret_cast<const QRgb *>(Reference.Row(20))[20] & 0xFFFFFFu;
    EXPECT_EQ(Shown.pixel(Origin + QPoint(20, 20)) & 0xFFFFFFu, Expected);
    EXPECT_TRUE(Main.Action("ActionUndoStep")->isEnabled());

    // Erosion filters at once when opened; Cancel puts the layer back.
    LBitmap AfterMedian;
    LCopyBitmap(AfterMedian, Layer);
    bool Previewed = false;
    QTimer::singleShot(80, [&] {
        auto *Dialog = qobject_cast<TFilterParamsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        // Compared while the dialog is still open, since Cancel removes the evidence. The 80 ms
        // delay leaves time for the run made on opening.
        Previewed = std::memcmp(Layer.Bits(), AfterMedian.Bits(), Layer.DataSize()) != 0;
        Dialog->CancelButton()->click();
    });
    Main.Action("ActionErosion")->trigger();
    EXPECT_TRUE(Previewed);
    EXPECT_EQ(std::memcmp(Layer.Bits(), AfterMedian.Bits(), Layer.DataSize()), 0);
}

// The oil paint dialog opened after another command previews the sample size it shows, not the
// value the earlier command left in the parameters.
TEST(FilterDialogsEndToEnd, OilPaintOpensWithThePreviewOfItsShownValue)
{
    TEditorSession Session;
    const QImage Picture = StripedPicture();
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();

    QTimer::singleShot(50, [&] {
        auto *Dialog = qobject_cast<TFilterParamsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        Dialog->Spin("NvSpinEdit1")->SetValue(9);
        Dialog->CancelButton()->click();
    });
    Main.Action("ActionMedian")->trigger();

    QImage AtOpen, AfterChange;
    int Shown = 0;
    QTimer::singleShot(80, [&] {
        auto *Dialog = qobject_cast<TFilterPreviewDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        // A nested wait inside the dialog's loop, so that the preview of the opening has been
        // drawn before it is taken.
        QTest::qWait(50);
        AtOpen = Dialog->PreviewImage();
        Shown = Dialog->Spin("NvSpinEdit1")->Value();
        // Going from 2 to 3 and back forces a new run with the shown value, whose image is the
        // measure for the one at opening.
        Dialog->Spin("NvSpinEdit1")->SetValue(Shown + 1);
        Dialog->Spin("NvSpinEdit1")->SetValue(Shown);
        AfterChange = Dialog->PreviewImage();
        Dialog->CancelButton()->click();
    });
    Main.Action("ActionOilify")->trigger();
    EXPECT_EQ(Shown, 2);
    // Two null images compare equal, so an absent preview has to be ruled out first.
    ASSERT_FALSE(AtOpen.isNull());
    EXPECT_TRUE(AtOpen == AfterChange);
    // The answer is queued before the close, so that a question asked during it finds No waiting.
    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

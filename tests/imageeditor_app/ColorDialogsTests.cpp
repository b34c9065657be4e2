// The colour dialogs: what they show when they open and what they send, the gradient list's
// direction, the hue dialog's own preview, the samples of Colour By Sample, and a brightness
// change through the editor's window, previewed, cancelled and kept into the saved file.
#include "imageeditor/app/ColorDialogs.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/FilterCommand.h"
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
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The name is the spec's ClassName, such as "TFormGamma", not the caption that the dialog is given
// separately.
const TFilterDialogSpec &ColorSpec(const QString &Name) { return DialogSpecNamed(ColorDialogSpecs(), Name); }

// Every pixel has red 0, green 0 and blue 0x40, so a result that copies blue into the other
// channels can be told from the start picture at any position.
uint32_t FlatBlue(int, int) { return 0x40u; }

class ColorDialogs : public TFilterDialogFixture<TBaseColoration, FlatBlue> {
protected:
    // The plugin folder and the gradient list are global, so they outlive the fixture. Without
    // clearing them, a later test would see a folder and gradients that belong to an earlier test.
    void TearDown() override
    {
        TFilterDialogFixture::TearDown();
        CoreGlobals().PluginFolder.clear();
        CoreGlobals().GradientMapList.clear();
    }
};

} // namespace

TEST_F(ColorDialogs, GammaOpensAtOneHundredAndRunsNothingUntilAChange)
{
    auto Command = Make("TGammaLeadAction");
    TFilterPreview Preview(Doc.C, *Command);
    TColorParamsDialog Dialog(ColorSpec("TFormGamma"), Preview, "Gamma", TFilterDialogHost{});
    Dialog.show();
    // The short wait runs the events that showing the dialog has queued, so a preview started by
    // them would be counted in Refreshes below.
    QTest::qWait(10);
    EXPECT_EQ(Dialog.Spin("NvSpinEdit1")->Value(), 100);
    EXPECT_EQ(Refreshes, 0);
    EXPECT_EQ(Dialog.ResetButton(), nullptr);
}

TEST_F(ColorDialogs, ChoosingBBBPreviewsTheBlueChannelGrey)
{
    auto Command = Make("TChannelSwapAction");
    TFilterPreview Preview(Doc.C, *Command);
    TColorParamsDialog Dialog(ColorSpec("TFormChannelSwap"), Preview, "Channel Swap", TFilterDialogHost{});
    Dialog.show();
    // The box opens with no entry chosen, although the spec's value is 0. Picking any entry, even
    // the first, is therefore a change of index.
    EXPECT_EQ(Dialog.Combo("ComboBox1")->currentIndex(), -1);
    // Index 6 is BBB, the last of the seven swap modes. The layer's blue 0x40 goes into all three
    // channels, which gives 0xFF404040 at whichever pixel is read.
    Dialog.Combo("ComboBox1")->setCurrentIndex(6);
    EXPECT_EQ(Refreshes, 1);
    EXPECT_EQ(TTestDocument::PixelAt(Layer(), 10, 3), 0xFF404040u);
}

// The colour balance's three fields line up under each other, whatever the width of the colour
// named beside each.
TEST_F(ColorDialogs, ColourBalanceFieldsLineUp)
{
    auto Command = Make("TColorBalanceAction");
    TFilterPreview Preview(Doc.C, *Command);
    TColorParamsDialog Dialog(ColorSpec("TFormColorBalance"), Preview, "Color Balance", TFilterDialogHost{});
    Dialog.show();
    QTest::qWait(10);
    // Positions are mapped into the dialog's own coordinates, so the fields can be compared even
    // if they have different parent widgets.
    const auto Place = [&](const char *Name) {
        const QWidget *Edit = Dialog.Spin(QLatin1String(Name));
        return QRect(Edit->mapTo(&Dialog, QPoint(0, 0)), Edit->size());
    };
    const QRect Cyan = Place("NvSpinEdit1");
    for (const char *Name : {"NvSpinEdit2", "NvSpinEdit3"}) {
        EXPECT_EQ(Place(Name).left(), Cyan.left()) << Name;
        EXPECT_EQ(Place(Name).width(), Cyan.width()) << Name;
    }
}

TEST_F(ColorDialogs, ContrastResetSendsZerosAndPutsTheLayerBack)
{
    auto Command = Make("TBrigtnessContrastAction");
    TFilterPreview Preview(Doc.C, *Command);
    TColorParamsDialog Dialog(ColorSpec("TFormContrast"), Preview, "Contrast", TFilterDialogHost{});
    Dialog.show();
    Dialog.Spin("NvSpinEdit1")->SetValue(60);
    // The layer must really have changed here; otherwise the comparison after the reset would pass
    // without proving anything.
    EXPECT_NE(Pixels(Layer()), Pixels(Original));
    ASSERT_NE(Dialog.ResetButton(), nullptr);
    Dialog.ResetButton()->click();
    EXPECT_EQ(Dialog.Spin("NvSpinEdit1")->Value(), 0);
    EXPECT_EQ(Pixels(Layer()), Pixels(Original));
}

TEST_F(ColorDialogs, ReverseWithoutAGradientDoesNothingAndWithOneReappliesReversed)
{
    const QString Folder = Doc.Temp.Path() + "/lib/";
    QImage Ramp(256, 1, QImage::Format_RGB32);
    // Red and green equal the position in the ramp, from 0 to 255, so a colour read back tells
    // which end of the ramp it was taken from.
    for (int X = 0; X < 256; ++X)
        Ramp.setPixel(X, 0, qRgb(X, X, 0));
    // A fatal failure inside the helper only returns from the helper. The macro makes it stop this
    // test as well.
    ASSERT_NO_FATAL_FAILURE(WritePictureList(Folder + "Gradients/GradientMaps.shp", Ramp, {{"Ramp", "ramp.png"}}));
    // The folder is set before the dialog is built, and the dialog's list is then expected to hold
    // the one gradient written there.
    CoreGlobals().PluginFolder = Folder;
    auto Command = Make("TGradientMapAction");
    TFilterPreview Preview(Doc.C, *Command);
    TGradientMapDialog Dialog(ColorSpec("TFormGradientMap"), Preview, "Gradient Map", TFilterDialogHost{});
    Dialog.show();
    ASSERT_EQ(Dialog.List()->count(), 1);
    // No row is chosen yet, so ticking Reverse has no gradient to apply: no refresh is counted and
    // the pixels stay as they were.
    Dialog.Check("CheckBox")->setChecked(true);
    EXPECT_EQ(Refreshes, 0);
    EXPECT_EQ(Pixels(Layer()), Pixels(Original));
    // Choosing the row makes the first refresh. The box is still ticked, so the pixel read next is
    // the reversed result.
    Dialog.List()->setCurrentRow(0);
    EXPECT_EQ(Refreshes, 1);
    const TColor32 Reversed = TTestDocument::PixelAt(Layer(), 0, 0);
    Dialog.Check("CheckBox")->setChecked(false);
    EXPECT_EQ(Refreshes, 2);
    const TColor32 Forward = TTestDocument::PixelAt(Layer(), 0, 0);
    // A pixel that looks up position p gets red p forwards and 255 - p reversed. The sum is 255
    // whatever p is, so the test need not know how the command turns the pixel into a position.
    EXPECT_EQ(RedComponent(Forward) + RedComponent(Reversed), 255u);
}

TEST_F(ColorDialogs, TheHueDialogPreviewsInItsBoxAndLeavesTheDocument)
{
    auto Command = Make("TFilterHSL");
    auto *Lead = dynamic_cast<TBaseLeadFilters *>(Command.get());
    Lead->Backup = nullptr;
    Lead->DialogShown = true;
    TFilterPreview Preview(Doc.C, *Command);
    THslDialog Dialog(ColorSpec("TFormHSL"), Preview, "Hue", TFilterDialogHost{});
    Dialog.show();
    QTest::qWait(10);
    const QImage Before = Dialog.PreviewImage();
    // A null picture here would let the later "differs from Before" check pass as soon as any
    // picture was drawn.
    ASSERT_FALSE(Before.isNull());
    Dialog.Spin("NvSpinEdit1")->SetValue(120);
    Dialog.Spin("NvSpinEdit2")->SetValue(-50);
    EXPECT_NE(Dialog.PreviewImage(), Before);
    // Only the dialog's box shows the change. The values still reach the command's properties, as
    // the next two checks show, while the layer keeps its pixels.
    EXPECT_EQ(Pixels(Layer()), Pixels(Original));
    EXPECT_EQ(Command->Properties().Find("Saturation")->Get(*Command), -50);
    EXPECT_EQ(Command->Properties().Find("Hue")->Get(*Command), 120);
}

TEST_F(ColorDialogs, ColourBySampleStartsInTheMiddleAndKeepsItForGamma)
{
    auto Command = Make("TBySample");
    TFilterPreview Preview(Doc.C, *Command);
    TBySampleDialog Dialog(Preview, "Color By Sample", nullptr);
    Dialog.show();
    EXPECT_EQ(Dialog.Chosen(), 4);
    EXPECT_EQ(Doc.C.P2, 0);   // the middle hue sample
    // Changing the mode keeps the chosen cell but not its value: cell 4 stood for 0 among the hue
    // samples and stands for 250 in mode 4.
    Dialog.ModeButton(4)->click();
    EXPECT_EQ(Dialog.Mode(), 4);
    EXPECT_EQ(Dialog.Chosen(), 4);
    EXPECT_EQ(Doc.C.P1, 4);
    EXPECT_EQ(Doc.C.P2, 250);
    // The click is sent to the paint box at the centre of cell 0, so it also tests how a mouse
    // position is turned into a cell. In this mode the first cell gives P2 = 0, the value the
    // middle cell had for hue.
    QTest::mouseClick(Dialog.PaintBox(), Qt::LeftButton, {}, Dialog.Cell(0).center());
    EXPECT_EQ(Dialog.Chosen(), 0);
    EXPECT_EQ(Doc.C.P2, 0);
    EXPECT_EQ(Pixels(Layer()), Pixels(Original));   // nothing reaches the layer before OK
}

TEST(ColorDialogsEndToEnd, BrightnessPreviewsInTheWindowCancelRestoresAndOkKeepsIntoTheFile)
{
    TEditorSession Session;
    QImage Picture(64, 48, QImage::Format_RGB32);
    Picture.fill(qRgb(40, 80, 120));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    // The picture starts at the top left of ScreenRect, not at the viewport's corner. An offset of
    // 20, 20 is inside the 64 x 48 picture, and the flat fill makes the exact pixel unimportant.
    const QPoint At = Form.View.ScreenRect.topLeft() + QPoint(20, 20);
    ASSERT_TRUE(Main.Action("ActionContrast")->isEnabled());

    // Brightness 50: every channel c becomes c + (255 - c) * 50 shr 8.
    const QRgb Brighter = qRgb(40 + (215 * 50 >> 8), 80 + (175 * 50 >> 8), 120 + (135 * 50 >> 8));
    QRgb Previewed = 0;
    // The timer is set before the action is triggered because trigger() does not return while the
    // modal dialog is open. The lambda runs inside the dialog's event loop and has to close the
    // dialog to let the test go on.
    QTimer::singleShot(50, [&] {
        auto *Dialog = qobject_cast<TColorParamsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        Dialog->Spin("NvSpinEdit1")->SetValue(50);
        // The repaint caused by the new value is handled before the viewport is grabbed. The grab
        // must come before Cancel, while the preview is still on screen.
        QApplication::processEvents();
        Previewed = Form.viewport()->grab().toImage().pixel(At);
        Dialog->CancelButton()->click();
    });
    Main.Action("ActionContrast")->trigger();
    // For 40, 80, 120 the sums are 40 + 41, 80 + 34 and 120 + 26, so 81, 114, 146 is expected. The
    // mask drops the alpha byte. If the lambda found no dialog, Previewed is still 0 and this
    // fails.
    EXPECT_EQ(Previewed & 0xFFFFFFu, Brighter & 0xFFFFFFu);
    QApplication::processEvents();
    // 0x285078 is the fill colour 40, 80, 120 again. A cancelled dialog must also leave no step to
    // undo.
    EXPECT_EQ(Form.viewport()->grab().toImage().pixel(At) & 0xFFFFFFu, 0x285078u);
    EXPECT_FALSE(Main.Action("ActionUndoStep")->isEnabled());

    QTimer::singleShot(50, [&] {
        auto *Dialog = qobject_cast<TColorParamsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        Dialog->Spin("NvSpinEdit1")->SetValue(50);
        Dialog->OkButton()->click();
    });
    Main.Action("ActionContrast")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Form.viewport()->grab().toImage().pixel(At) & 0xFFFFFFu, Brighter & 0xFFFFFFu);
    EXPECT_TRUE(Main.Action("ActionUndoStep")->isEnabled());

    // The answer is queued before close(), which asks whether to save and takes its reply from the
    // scripted service.
    Session.Dialogs.QueueAnswer(IDYES);
    Main.close();
    // PNG is lossless, so the colour read back from the file can be compared exactly.
    EXPECT_EQ(QImage(Session.Temp.File("card.png")).pixel(5, 5) & 0xFFFFFFu, Brighter & 0xFFFFFFu);
}

TEST_F(ColorDialogs, TheGradientListDrawsGridLinesAndLightsTheRowUnderTheMouse)
{
    const QString Folder = Doc.Temp.Path() + "/lib/";
    QImage Ramp(256, 1, QImage::Format_RGB32);
    Ramp.fill(qRgb(10, 200, 30));
    ASSERT_NO_FATAL_FAILURE(
        WritePictureList(Folder + "Gradients/GradientMaps.shp", Ramp, {{"One", "sheet.png"}, {"Two", "sheet.png"}}));
    CoreGlobals().PluginFolder = Folder;
    auto Command = Make("TGradientMapAction");
    TFilterPreview Preview(Doc.C, *Command);
    TGradientMapDialog Dialog(ColorSpec("TFormGradientMap"), Preview, "Gradient Map", TFilterDialogHost{});
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    QListWidget *List = Dialog.List();
    ASSERT_EQ(List->count(), 2);
    const QRect First = List->visualItemRect(List->item(0)), Second = List->visualItemRect(List->item(1));
    // This point is clear of the text, so a changed pixel there means the row's background has
    // changed.
    const QPoint Blank(Second.right() - 4, Second.center().y());   // right of the name
    const QImage Before = List->viewport()->grab().toImage();
    // The grid line is the lowest pixel row of an item's rectangle, in the colour derived from the
    // list's palette.
    EXPECT_EQ(Before.pixel(First.center().x(), First.bottom()), TGradientMapDialog::GridColour(List->palette()).rgb());
    QTest::mouseMove(List->viewport(), Second.center());
    // The highlight is drawn only once the mouse move and the repaint have been handled, so the
    // test polls instead of grabbing once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List->viewport()->grab().toImage().pixel(Blank) != Before.pixel(Blank); }));
    const QImage Hovered = List->viewport()->grab().toImage();
    // The first row must look as before, which shows that only the row under the mouse is lit.
    EXPECT_EQ(Hovered.pixel(First.right() - 4, First.center().y()), Before.pixel(First.right() - 4, First.center().y()));
    EXPECT_EQ(Doc.C.Status, scOk);
}

// The colour dialogs are made from the commands' rows; their names, controls and switches stay
// as they were written (the settings file translates them under these names).
TEST(ColorDialogSpecs, NamesControlsAndSwitchesStayAsTheyWere)
{
    // Each line holds the class name, the digits of RunAtShow, Placed, Reset and Kind, then one
    // group per control: kind:name:label:min..max=value:items. A control without items ends in a
    // bare colon.
    const QStringList Expected = {
        "TFormContrast 0101 0:NvSpinEdit1:Brightness:-100..100=0: 0:NvSpinEdit2:Contrast:-100..100=0:",
        "TFormColorBalance 0101 0:NvSpinEdit1:Cyan:-100..100=0: 0:NvSpinEdit2:Magenta:-100..100=0: 0:NvSpinEdit3:Yellow:-100..100=0:",
        "TFormChannelMixer 0101 0:NvSpinEdit1:Red:-100..100=0: 0:NvSpinEdit2:Green:-100..100=0: 0:NvSpinEdit3:Blue:-100..100=0:",
        "TFormGamma 0101 0:NvSpinEdit1:Gamma:1..240=100:",
        "TFormChannelSwap 0101 1:ComboBox1:Swap Mode:0..0=0:GRB|GBR|BRG|BGR|RRR|GGG|BBB",
        "TFormGradientMap 0101 3:CheckBox:Reverse:0..0=0:",
        "TFormHSL 0001 0:NvSpinEdit1:Hue:-180..180=0: 0:NvSpinEdit2:Saturation:-100..100=0: 0:NvSpinEdit3:Lighthness:-100..100=0:",
    };
    QStringList Described;
    for (const TFilterDialogSpec &S : ColorDialogSpecs()) {
        QString Text = QStringLiteral("%1 %2%3%4%5").arg(S.ClassName).arg(int(S.RunAtShow)).arg(int(S.Placed)).arg(int(S.Reset)).arg(int(S.Kind));
        for (const TFilterControl &C : S.Controls)
            Text += QStringLiteral(" %1:%2:%3:%4..%5=%6:%7").arg(int(C.Kind)).arg(C.Name, C.Label).arg(C.Min).arg(C.Max).arg(C.Value).arg(C.Items.join(u'|'));
        Described << Text;
    }
    // The lists are compared in order, so moving a dialog or a control fails here just as renaming
    // one does.
    EXPECT_EQ(Described, Expected);
}

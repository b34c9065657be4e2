// The image-size, colour-by-sample and other-filters dialogs opened from the editor's menu take
// their texts from the settings file's interface terms; the image-size fields show 12 points.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/NvSpinEditSingle.h"
#include "imageeditor/app/PluginState.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Triggers the action and runs Check on the dialog it opens, which is then cancelled.
void OpenAndCheck(TFormMain &Main, const char *Action, const std::function<void(QDialog &)> &Check)
{
    // Stays false if trigger() returns without the lambda having found a dialog, so an action that
    // opens nothing fails the test instead of skipping its checks.
    bool Seen = false;
    // The timer is set before trigger(), which blocks while the modal dialog is open, so the
    // lambda runs in the dialog's own event loop.
    QTimer::singleShot(50, [&] {
        auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr) << Action;
        Seen = true;
        // The checks run before reject(), while the dialog is still open. Failed EXPECTs in Check
        // do not return early, so the dialog is still closed after them.
        Check(*Dialog);
        Dialog->reject();
    });
    Main.Action(Action)->trigger();
    EXPECT_TRUE(Seen) << Action;
}

} // namespace

TEST(DialogTexts, TheSizeSampleAndOtherFiltersDialogsAreTranslatedFromTheSettingsFile)
{
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TTempFolder Temp;
    QString Plugin;
    ASSERT_NO_FATAL_FAILURE(MakeOwnPluginFolder(Temp, Plugin));
    {
        // The keys are the form's name followed by the control's, with "Hint" added for a tooltip
        // or "Item1" for a list entry. Entries count from 0, so Item1 is the second one. The block
        // ends the file object's life before the editor is made.
        TIniFile Ini(Plugin + "Gravelin.ini");
        Ini.WriteString("Termins", "FormImageSizeRadioButtonPixel", "Pixelgroesse");
        Ini.WriteString("Termins", "FormImageSizeLabel1", "Breite :");
        Ini.WriteString("Termins", "FormImageSizeLabel8", "Verfahren");
        Ini.WriteString("Termins", "FormImageSizeCheckBoxRatio", "Seitenverhaeltnis");
        Ini.WriteString("Termins", "FormImageSizeComboBoxResizeTypeItem1", "Linear (bilinear)");
        Ini.WriteString("Termins", "FormBySampleToolButton3Hint", "Helligkeit");
        Ini.WriteString("Termins", "FormFilterOthersLabel2", "Teiler");
        Ini.WriteString("Termins", "FormFilterOthersButtonNew", "Neu");
        Ini.UpdateFile();
    }
    // The folder is set before the main window is constructed, so the editor works with this
    // test's own settings file.
    PluginState().ModuleFolder = Plugin;
    QImage Picture(40, 30, QImage::Format_RGB32);
    Picture.fill(qRgb(50, 60, 70));
    {
        // The window lives in its own block, so it is destroyed before the module folder is
        // cleared below.
        TFormMain Main(TFormMain::PluginMode);
        ASSERT_NO_FATAL_FAILURE(OpenForEditingShown(Main, Temp, Picture));

        OpenAndCheck(Main, "ActionImageSize", [](QDialog &D) {
            EXPECT_EQ(D.findChild<QRadioButton *>("RadioButtonPixel")->text(), "Pixelgroesse");
            EXPECT_EQ(D.findChild<QLabel *>("Label1")->text(), "Breite :");
            EXPECT_EQ(D.findChild<QLabel *>("Label2")->text(), "Height : ");   // no term: kept
            EXPECT_EQ(D.findChild<QLabel *>("Label8")->text(), "Verfahren");
            EXPECT_EQ(D.findChild<QAbstractButton *>("CheckBoxRatio")->text(), "Seitenverhaeltnis");
            EXPECT_EQ(D.findChild<QComboBox *>("ComboBoxResizeType")->itemText(1), "Linear (bilinear)");
            for (const char *Size :
                 {"NvSpinEditPW", "NvSpinEditPH", "NvSpinEditPerW", "NvSpinEditPerH", "NvSpinEditAW", "NvSpinEditAH"})
                EXPECT_EQ(D.findChild<QWidget *>(Size)->font().pointSize(), 12) << Size;
            // The resolution field is the exception: it must not have the 12 point size of the six
            // size fields.
            EXPECT_NE(D.findChild<QWidget *>("NvSpinEditRes")->font().pointSize(), 12);
        });
        OpenAndCheck(Main, "ActionBySample", [](QDialog &D) {
            EXPECT_EQ(D.findChild<QToolButton *>("ToolButton3")->toolTip(), "Helligkeit");
            // This test writes no term for ToolButton1, so its hint keeps the English text. Label3
            // of the other-filters dialog is checked below for the same reason.
            EXPECT_EQ(D.findChild<QToolButton *>("ToolButton1")->toolTip(), "Hue");
        });
        OpenAndCheck(Main, "ActionOtherFilters", [](QDialog &D) {
            EXPECT_EQ(D.findChild<QLabel *>("Label2")->text(), "Teiler");
            EXPECT_EQ(D.findChild<QLabel *>("Label3")->text(), "Offset");
            EXPECT_EQ(D.findChild<QPushButton *>("ButtonNew")->text(), "Neu");
        });
        Main.close();
    }
    // The plugin state is global, so the folder is emptied to keep later tests from looking in
    // this test's temporary folder.
    PluginState().ModuleFolder.clear();
}

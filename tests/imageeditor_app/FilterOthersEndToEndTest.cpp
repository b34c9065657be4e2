// A user filter made with New in "Other filters", saved, applied through the editor's window into
// the saved picture, and listed again by the next editor window.
#include "imageeditor/app/FilterOthersDialog.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/PluginState.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/filters/MatrixFilters.h"
#include "platform/rt/DialogService.h"
#include "tests/common/ModalDialogWatch.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The filter list and the plug-in folder are the library's own: they go with the test, after
// the editor.
struct TForgetUserFilters {
    ~TForgetUserFilters()
    {
        UserMatrixFilters().clear();
        PluginState().ModuleFolder.clear();
    }
};

} // namespace

TEST(FilterOthersEndToEnd, ANewFilterIsSavedAppliedAndListedInTheNextEditor)
{
    TForgetUserFilters Forget;
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TTempFolder Temp;
    QString Plugin;
    ASSERT_NO_FATAL_FAILURE(MakeOwnPluginFolder(Temp, Plugin));
    PluginState().ModuleFolder = Plugin;
    QImage Picture(40, 30, QImage::Format_RGB32);
    Picture.fill(qRgb(50, 60, 70));
    {
        TFormMain Main(TFormMain::PluginMode);
        ASSERT_NO_FATAL_FAILURE(OpenForEditingShown(Main, Temp, Picture));
        EXPECT_TRUE(UserMatrixFilters().empty());
        ASSERT_TRUE(Main.Action("ActionOtherFilters")->isEnabled());
        bool Listed = false;
        QTimer::singleShot(50, [&] {
            auto *Dialog = qobject_cast<TFilterOthersDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(Dialog, nullptr);
            Dialog->NewButton()->click();
            ASSERT_EQ(Dialog->List()->count(), 1);
            Dialog->NameEdit()->setText("Twice");
            Dialog->MatrixEdit(24)->setText("2");   // the centre of the 3 x 3 block
            Dialog->DivisorEdit()->setText("1");
            Dialog->BiasEdit()->setText("0");
            Dialog->SaveButton()->click();
            Listed = Dialog->List()->item(0)->text() == "Twice";
            Dialog->ApplyButton()->click();
            Dialog->OkButton()->click();
        });
        Main.Action("ActionOtherFilters")->trigger();
        EXPECT_TRUE(Listed);
        Dialogs.QueueAnswer(IDYES);
        Main.close();
    }
    EXPECT_EQ(QImage(Temp.File("card.png")).pixel(20, 15) & 0xFFFFFFu, 0x64788Cu);   // every channel doubled
    QFile Saved(Plugin + "Filters/filters.txt");
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Saved.readAll().contains("Name=Twice"));
    UserMatrixFilters().clear();
    {
        TFormMain Next(TFormMain::PluginMode);
        ASSERT_EQ(UserMatrixFilters().size(), 1u);
        EXPECT_EQ(UserMatrixFilters()[0].Name, "Twice");
        EXPECT_EQ(UserMatrixFilters()[0].Matrix[4], 2);
    }
}

// Opened again with no filter chosen, the dialog previews and applies nothing, whatever filter
// the parameters of an earlier run still name.
TEST(FilterOthersEndToEnd, WithNoFilterChosenThePreviewAndOkLeaveThePicture)
{
    TForgetUserFilters Forget;
    TEditorSession Session;
    QString Plugin;
    ASSERT_NO_FATAL_FAILURE(MakeOwnPluginFolder(Session.Temp, Plugin));
    QFile Filters(Plugin + "Filters/filters.txt");
    ASSERT_TRUE(Filters.open(QIODevice::WriteOnly));
    Filters.write("[Filter0]\nName=Same\nSize=3\nD=1\nBias=0\nLine0=0;0;0;\nLine1=0;1;0;\nLine2=0;0;0;\n"
                  "[Filter1]\nName=Half\nSize=3\nD=2\nBias=0\nLine0=0;0;0;\nLine1=0;1;0;\nLine2=0;0;0;\n");
    Filters.close();
    PluginState().ModuleFolder = Plugin;
    QImage Picture(40, 30, QImage::Format_RGB32);
    Picture.fill(qRgb(50, 60, 70));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    ASSERT_EQ(UserMatrixFilters().size(), 2u);

    // "Half" chosen and cancelled: the parameters name it still.
    WhenModalShows<TFilterOthersDialog>([](TFilterOthersDialog &Dialog) {
        QTest::qWait(50);
        QListWidget *List = Dialog.List();
        UserClick(List->viewport(), List->visualItemRect(List->item(1)).center());
        EXPECT_EQ(List->currentRow(), 1);
        UserClick(Dialog.CancelButton());
    });
    Main.Action("ActionOtherFilters")->trigger();

    QRgb Previewed = 0;
    WhenModalShows<TFilterOthersDialog>([&](TFilterOthersDialog &Dialog) {
        QTest::qWait(50);
        EXPECT_EQ(Dialog.List()->currentRow(), -1);
        const QImage Preview = Dialog.PreviewImage();
        if (!Preview.isNull())
            Previewed = Preview.pixel(Preview.width() / 2, Preview.height() / 2);
        UserClick(Dialog.OkButton());
    });
    Main.Action("ActionOtherFilters")->trigger();
    EXPECT_EQ(Previewed & 0xFFFFFFu, 0x323C46u);
    auto *Document = dynamic_cast<TImageDocument *>(Main.Document());
    ASSERT_NE(Document, nullptr);
    const auto *Layer = dynamic_cast<const TBitmapObject *>(Document->Form()->Layers[0].get());
    ASSERT_NE(Layer, nullptr);
    EXPECT_EQ(reinterpret_cast<const quint32 *>(Layer->LeadBitmap.Row(15))[20] & 0xFFFFFFu, 0x323C46u);
    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

// A minus typed over the selected "0" of a matrix field starts the number, as the field would be
// empty once the selection goes; a second minus, or a digit typed before it, is refused. A text
// pasted with Ctrl+V is judged as a typed one.
TEST(FilterOthersEndToEnd, MinusTypedOverTheSelectedZeroMakesANegativeValue)
{
    TForgetUserFilters Forget;
    TEditorSession Session;
    QString Plugin;
    ASSERT_NO_FATAL_FAILURE(MakeOwnPluginFolder(Session.Temp, Plugin));
    PluginState().ModuleFolder = Plugin;
    QImage Picture(40, 30, QImage::Format_RGB32);
    Picture.fill(qRgb(50, 60, 70));
    ASSERT_NO_FATAL_FAILURE(Session.Open(Picture));
    TFormMain &Main = Session.Main();
    QStringList Typed;
    WhenModalShows<TFilterOthersDialog>([&](TFilterOthersDialog &Dialog) {
        QTest::qWait(50);
        UserClick(Dialog.NewButton());
        QLineEdit *Cell = Dialog.MatrixEdit(24);
        ASSERT_EQ(Cell->text(), "0");
        Cell->setFocus();
        Cell->selectAll();
        QTest::keyClicks(Cell, "-12");
        Typed << Cell->text();
        QTest::keyClicks(Cell, "-");
        Typed << Cell->text();
        Cell->setCursorPosition(0);
        QTest::keyClicks(Cell, "5");
        Typed << Cell->text();
        QLineEdit *Offset = Dialog.BiasEdit();
        Offset->setText("7");
        Offset->selectAll();
        QTest::keyClicks(Offset, "-3");
        Typed << Offset->text();
        for (const char *Pasted : {"4a", "1-2", "-45"}) {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(Pasted));
            Cell->selectAll();
            QTest::keyClick(Cell, Qt::Key_V, Qt::ControlModifier);
            Typed << Cell->text();
        }
        QGuiApplication::clipboard()->clear();   // the paste tests judge what the clipboard holds
        UserClick(Dialog.CancelButton());
    });
    Main.Action("ActionOtherFilters")->trigger();
    EXPECT_EQ(Typed, QStringList({"-12", "-12", "-12", "-3", "-12", "-12", "-45"}));
    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

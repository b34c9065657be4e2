// A user filter made with New in "Other filters", saved, applied through the editor's window into
// the saved picture, and listed again by the next editor window.
#include "imageeditor/app/FilterOthersDialog.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/PluginState.h"
#include "imageeditor/core/filters/MatrixFilters.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(FilterOthersEndToEnd, ANewFilterIsSavedAppliedAndListedInTheNextEditor)
{
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TTempFolder Temp;
    const QString Plugin = Temp.Path() + "/Plugin/";
    QDir().mkpath(Plugin + "Filters");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARO_PROGRAM_FOLDER) + "Plugins/PluginEditImage/Gravelin.ini", Plugin + "Gravelin.ini"));
    PluginState().ModuleFolder = Plugin;
    QImage Picture(40, 30, QImage::Format_RGB32);
    Picture.fill(qRgb(50, 60, 70));
    ASSERT_TRUE(Picture.save(Temp.File("card.png")));
    {
        TFormMain Main(TFormMain::PluginMode);
        Main.resize(1000, 700);
        ASSERT_TRUE(Main.OpenForEditing(Temp.File("card.png"), nullptr));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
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
    UserMatrixFilters().clear();
    PluginState().ModuleFolder.clear();
}

/*
 * Drives the record picker over a database of five records and checks what it leaves in the
 * database object: the chosen record, the filter state and the order of the rows. Most tests build
 * a picker on the fixture's database, show it and send it mouse and key events, then read the
 * choice from CurrentRecord. One goes through the command instead, which loads the database from a
 * file, runs the dialog modally and passes the record to a callback. The last test looks at the
 * wait window alone.
 */
#include "editor/ViewDataBase.h"

#include "document/database/PrintDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class RecordPicker : public ::testing::Test {
protected:
    RecordPicker() : Scope(Service)
    {
        // Has to come before the folder is set, as a later reset would undo that setting.
        ResetTessaroGlobals();
        TessaroGlobals().DatabaseFolder = Folder.Path();
        Db.Name = "Friends.pdb";
        Db.Fields = {{ftText, "Name"}, {ftText, "City"}, {ftPicture, "Photo"}};
        // The names are in no sorted order, so a sort is visible, and Brno occurs twice, so a
        // filter can match more than one record.
        for (const QStringList &r : QList<QStringList>{{"Karel", "Praha", ""}, {"Anna", "Brno", "a.png"},
                                                        {"Zoe", "Ostrava", ""}, {"Ivan", "Plzen", ""},
                                                        {"Eva", "Brno", ""}})
            Db.Records.append(r);
    }

    void Show(TFormViewDB &picker)
    {
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        // Keyboard focus needs an active window, and the tests send Enter and check hasFocus().
        picker.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    }
    static QStringList Column(QTableView *grid, int column)
    {
        // Reads through the view's model, so the values come in the order shown after sorting and
        // filtering, which can differ from Db.Records.
        QStringList values;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            values << grid->model()->index(r, column).data().toString();
        return values;
    }
    static void ClickRow(QTableView *grid, int row, bool twice = false)
    {
        // visualRect() is in viewport coordinates, so the click has to go to the viewport; sent to
        // the grid itself it would be off by the headers.
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        if (twice)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    TTempFolder Folder;
    TScriptedDialogService Service;
    TDialogServiceScope Scope;
    TPrintDB Db;
};

} // namespace

TEST_F(RecordPicker, GridOfTheDatabaseAndAChoiceByClickAndEnter)
{
    TFormViewDB picker(Db);
    Show(picker);
    QTableView *grid = picker.Grid();
    EXPECT_EQ(picker.windowTitle(), "Select a record: Friends.pdb");
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "City");
    EXPECT_EQ(grid->columnWidth(0), 198);
    EXPECT_EQ(grid->columnWidth(2), 196);
    EXPECT_EQ(Column(grid, 0), (QStringList{"Karel", "Anna", "Zoe", "Ivan", "Eva"}));
    EXPECT_EQ(picker.KeyField()->currentText(), "Name");

    // A single click only sets the current record. It takes Enter to accept the dialog, and Enter
    // must leave the record as it was.
    QSignalSpy accepted(&picker, &QDialog::accepted);
    ClickRow(grid, 3);
    EXPECT_EQ(Db.CurrentRecord, 3);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(Db.CurrentRecord, 3);
}

TEST_F(RecordPicker, EmptyDatabaseShowsOneDisabledRow)
{
    Db.Records.clear();
    TFormViewDB picker(Db);
    Show(picker);
    EXPECT_EQ(picker.Grid()->model()->rowCount(), 1);
    EXPECT_FALSE(picker.Grid()->isEnabled());
    // The one row shown stands for no record, so Enter must not accept the dialog, either from the
    // window or from the key field.
    QSignalSpy accepted(&picker, &QDialog::accepted);
    QTest::keyClick(&picker, Qt::Key_Return);
    QTest::keyClick(picker.KeyField(), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 0);
    // With no records the search ends silently, without the "not found" message.
    picker.SearchClick();
    EXPECT_TRUE(Service.Questions().empty());
}

TEST_F(RecordPicker, SortFilterAndTheRowTheFilterShows)
{
    TFormViewDB picker(Db);
    Show(picker);
    QTableView *grid = picker.Grid();
    // A check box reacts only on its box and label, so the click goes 8 pixels from the left edge;
    // the centre of a wide one may be empty space.
    QTest::mouseClick(picker.Descending(), Qt::LeftButton, {}, QPoint(8, picker.Descending()->height() / 2));
    QTest::mouseClick(picker.SortButton(), Qt::LeftButton);
    EXPECT_EQ(Column(grid, 0), (QStringList{"Zoe", "Karel", "Ivan", "Eva", "Anna"}));

    // City from B to O, sorted by city ascending.
    picker.KeyField()->setCurrentIndex(1);
    // The index follows the order of the dialog's child widgets, so adding or moving a radio
    // button there changes which one is clicked.
    QTest::mouseClick(picker.findChildren<QRadioButton *>().at(2), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::keyClicks(picker.FilterFrom(), "B");
    QTest::keyClicks(picker.FilterTo(), "O");
    QTest::mouseClick(picker.FilterCheck(), Qt::LeftButton, {}, QPoint(8, picker.FilterCheck()->height() / 2));
    EXPECT_TRUE(Db.FilterOn);
    EXPECT_TRUE(picker.SearchGroup()->isHidden());
    // Ostrava starts with O but sorts after the bare "O", as Plzen and Praha do, so only the two
    // Brno records lie in the range.
    EXPECT_EQ(Column(grid, 1), (QStringList{"Brno", "Brno"}));
    // Both cities are equal, so the order comes from the earlier descending sort by name, where
    // Eva stood before Anna.
    EXPECT_EQ(Column(grid, 0), (QStringList{"Eva", "Anna"}));
    QTest::mouseClick(picker.SortButton(), Qt::LeftButton);  // sorted with the filter on: still the range
    EXPECT_EQ(Column(grid, 1), (QStringList{"Brno", "Brno"}));

    QSignalSpy accepted(&picker, &QDialog::accepted);
    ClickRow(grid, 1, true);
    EXPECT_EQ(accepted.count(), 1);
    // With the filter on, grid row 1 need not be record 1. Comparing the names proves that the row
    // was turned into the right record index.
    EXPECT_EQ(Db.Records[Db.CurrentRecord][0], grid->model()->index(1, 0).data().toString());

    QTest::mouseClick(picker.FilterCheck(), Qt::LeftButton, {}, QPoint(8, picker.FilterCheck()->height() / 2));
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_FALSE(picker.SearchGroup()->isHidden());
}

TEST_F(RecordPicker, ExactAndNearestSearch)
{
    TFormViewDB picker(Db);
    Show(picker);
    QTest::mouseClick(picker.ExactSearch(), Qt::LeftButton, {}, QPoint(8, picker.ExactSearch()->height() / 2));
    QTest::keyClicks(picker.SearchText(), "Smith");
    // Queued before the click, because the message is asked and answered while the click is being
    // handled.
    Service.QueueAnswer(IDOK);
    QTest::mouseClick(picker.SearchButton(), Qt::LeftButton);
    ASSERT_EQ(Service.Questions().size(), 1u);
    EXPECT_EQ(Service.Questions()[0].Text, "Search string \"Smith\"not found");
    EXPECT_EQ(Service.Questions()[0].Title, "");

    // Lower case "zoe" has to find "Zoe", record 2, so the exact search ignores case.
    picker.SearchText()->setText("zoe");
    QTest::mouseClick(picker.SearchButton(), Qt::LeftButton);
    EXPECT_EQ(Db.CurrentRecord, 2);
    EXPECT_EQ(picker.Grid()->currentIndex().row(), 2);
    EXPECT_TRUE(picker.Grid()->hasFocus());

    picker.findChildren<QRadioButton *>().at(0)->setChecked(true);  // find nearest
    // Only the beginning of "Ivan", which is record 3.
    picker.SearchText()->setText("Iv");
    QTest::mouseClick(picker.SearchButton(), Qt::LeftButton);
    EXPECT_EQ(Db.CurrentRecord, 3);
}

TEST_F(RecordPicker, CommandAppliesTheChosenRecordFromTheFile)
{
    // The command reads the file, so the records are saved first and an empty database object is
    // passed in. What the callback sees can then only come from the file.
    Db.SaveToFile();
    TPrintDB picker;
    QStringList applied;
    // RunRecordPicker() blocks in the dialog's event loop. The timer is set beforehand and fires
    // inside that loop, where the picker is the active modal widget; row 4 is Eva.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TFormViewDB *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTableView *grid = dialog->Grid();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(4, 0)).center());
    });
    EXPECT_TRUE(RunRecordPicker(picker, "Friends", true, [&](TPrintDB &db) {
        // Copied here because the database is cleared once the command is done. The wait window
        // and cursor are also checked inside the callback, as they are up only while it runs.
        applied = db.Records[db.CurrentRecord];
        QList<QWidget *> wait;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormMess *>(w))
                wait << w;
        ASSERT_EQ(wait.size(), 1);
        EXPECT_TRUE(wait.front()->isVisible());
        // overrideCursor() is null when none is set. The arrow shape then makes the comparison
        // fail without dereferencing null.
        EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                  Qt::WaitCursor);
    }));
    EXPECT_EQ(applied, (QStringList{"Eva", "Brno", ""}));
    EXPECT_EQ(picker.RecordCount(), 0);  // cleared after use
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Escape cancels the picker: the command returns false and the callback must not run.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_FALSE(RunRecordPicker(picker, "Friends", false, [&](TPrintDB &) { ADD_FAILURE(); }));

    // The size is given because the literal holds zero bytes, at which a plain C string would end:
    // 4 bytes and 9 letters make 13. No timer closes a picker this time, so the file has to be
    // refused with a message before one opens.
    Folder.Write("Broken.pdb", QByteArray("\x09\x00\x00\x00Zelvarine", 13) + QByteArray(8, '\x01'));
    Service.QueueAnswer(IDOK);
    EXPECT_FALSE(RunRecordPicker(picker, "Broken", false, [&](TPrintDB &) { ADD_FAILURE(); }));
}

TEST(FormMess, WaitTextsCentredAndButtonsOutOfSight)
{
    ResetTessaroGlobals();
    TFormMess wait;
    EXPECT_EQ(wait.UpperLabel()->text(), "Please wait...");
    EXPECT_EQ(wait.LowerLabel()->text(), "The design is being updated.");
    // Compares the centres with a tolerance of 1, since halving whole pixels rounds down: a width
    // of 301 gives 150.
    EXPECT_NEAR(wait.UpperLabel()->x() + wait.UpperLabel()->width() / 2, wait.width() / 2, 1);
    for (QPushButton *b : wait.findChildren<QPushButton *>())
        EXPECT_GE(b->y(), wait.height());
    EXPECT_TRUE(wait.windowFlags() & Qt::WindowStaysOnTopHint);
}

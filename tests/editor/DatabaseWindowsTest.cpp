// The database windows' edge cases, each window made alone over a database folder and driven
// with clicks and keys sent to its own window.
#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "editor/CreateDataBase.h"
#include "editor/DataBaseList.h"
#include "editor/EditDataBase.h"
#include "editor/EditRecordDB.h"
#include "editor/ImportDb.h"
#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tests/common/ModalDialogWatch.h"
#include "tests/common/TestSupport.h"
#include "tests/document/SheetFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Exercises the database windows against databases in a temporary folder, without the main window.
// The fixture points the program's globals at that folder, puts the shipped texts into it and
// routes questions to a scripted service, whose answers must be queued before the click or key
// that raises them. A test typically saves a database through TPrintDB, shows one window, drives
// it through that window's native handle, then compares the question asked, the records in memory
// and the bytes on disk. Where a key opens a modal editor, its handler is registered first,
// because the key call returns after the editor has closed.
class DatabaseWindows : public ::testing::Test {
protected:
    // Scope takes Dialogs by reference to its constructor, so Dialogs must stay declared before
    // Scope: members are built in declaration order and destroyed in reverse, which ends the scope
    // while the service still exists.
    DatabaseWindows() : Scope(Dialogs)
    {
        // The reset comes before DatabaseFolder is set, as it would otherwise wipe the folder
        // again. Saving, opening and the list then work inside the temporary folder.
        ResetTessaroGlobals();
        TessaroGlobals().DatabaseFolder = Folder.Path();
        QDir().mkpath(Folder.File("Image"));
        QFile shipped(QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/Interf/dbparam.int"));
        shipped.open(QIODevice::ReadOnly);
        Folder.Write("dbparam.int", shipped.readAll());
        Texts.Load(Folder.File("dbparam.int"));
    }
    // Runs before the members are destroyed, so the globals stop naming the temporary folder while
    // it still exists and the next test starts clean of it.
    ~DatabaseWindows() override { ResetTessaroGlobals(); }

    // Must come before a click or key on the window: windowHandle() is null until the window has
    // been created natively, and keys need an active window. The ASSERTs leave this helper alone,
    // not the calling test.
    static void Show(QWidget &window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void Click(QWidget *widget, QPoint at = QPoint(-1, -1))
    {
        // The point (-1, -1) stands for the middle. Other points are in the widget's own
        // coordinates and are mapped to its top-level window, so Qt picks the receiving child as
        // it does for a real click.
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
    }
    static void ClickCell(QAbstractItemView *view, int row, int column)
    {
        // visualRect answers in viewport coordinates, so the click goes to the viewport; measured
        // from the view itself it would be off by the headers and the frame.
        Click(view->viewport(), view->visualRect(view->model()->index(row, column)).center());
    }
    static void Type(QWidget *widget, const char *text)
    {
        // The characters go to the window, and Qt hands them to whichever widget has the focus
        // there. The widget argument just finds the window, so the right field must have been
        // clicked beforehand.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(widget->window()->windowHandle(), *c);
    }
    static void Key(QWidget *widget, Qt::Key key)
    {
        QTest::keyClick(widget->window()->windowHandle(), key);
    }
    // Whether a text reaches this column of a grabbed control (dark pixels in its middle half).
    static bool InkInColumn(const QImage &shot, int x)
    {
        // Only the middle half of the height is searched, to keep top and bottom borders out: a
        // control 40 pixels high is checked from row 10 to row 29. One pixel with a lightness
        // below 110 counts as ink.
        for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
            if (shot.pixelColor(x, y).lightness() < 110)
                return true;
        return false;
    }
    void SaveDatabase(const QString &name, const QList<TDBFields> &fields, const QList<QStringList> &records)
    {
        TPrintDB db;
        db.Name = name;
        db.Fields = fields;
        for (const QStringList &r : records)
            db.Records.append(r);
        db.SaveToFile();
    }

    // Opens a database saved before, as the grid editor takes it.
    static bool OpenSaved(TPrintDB &db, const QString &name)
    {
        db.Name = name;
        return db.Open(true);
    }

    TTempFolder Folder;
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope;
    TDBTexts Texts;
};

}   // namespace

TEST_F(DatabaseWindows, TheListShowsOnlyDatabasesByTheirNames)
{
    SaveDatabase("a.pdb", {{ftText, "x"}}, {});
    SaveDatabase("my db.pdb", {{ftText, "x"}}, {});   // stored as my_db.pdb
    Folder.Write("my db.pdb", "not a database reached by any name");
    // The size 13 is given because the literal holds zero bytes, at which a plain C string would
    // end: four bytes and nine letters. The extension alone must not bring this file into the
    // list.
    Folder.Write("other.pdb", QByteArray("\x09\x00\x00\x00ZELVARINE", 13) + QByteArray(8, '\0'));
    QStringList names = DatabaseListNames(Folder.Path());
    // Sorted because the test is about which names are listed, not about their order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"a", "my db"}));

    // With no database to choose, both the list and OK must be disabled, so that the window cannot
    // be accepted without a choice.
    TTempFolder empty;
    TessaroGlobals().DatabaseFolder = empty.Path();
    TFormDBList list(Texts);
    EXPECT_FALSE(list.List()->isEnabled());
    EXPECT_FALSE(list.OkButton()->isEnabled());
}

TEST_F(DatabaseWindows, TypedNamesMustBePlainFileNames)
{
    // One answer for each of the four bad names: a path with a slash, a step to the parent folder,
    // an empty name and a backslash.
    for (int i = 0; i < 4; ++i)
        Dialogs.QueueAnswer(IDOK);
    for (const char *bad : {"a/b", "../up", "", "x\\y"})
        EXPECT_FALSE(CheckTypedDatabaseName(Texts, QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(CheckTypedDatabaseName(Texts, "my list"));
    // Counted after the good name was checked too, so four also proves that "my list" raised no
    // question.
    ASSERT_EQ(Dialogs.Questions().size(), 4u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, Texts.Message(27));
    SaveDatabase("Friends.pdb", {{ftText, "x"}}, {});
    EXPECT_TRUE(DatabaseFileExists("FRIENDS.pdb"));   // any letter case counts as taken
    EXPECT_FALSE(DatabaseFileExists("Other.pdb"));
}

TEST_F(DatabaseWindows, StructureEditorRefusesNamesDifferingInCaseAndEmptiesRetypedColumns)
{
    TPrintDB db;
    db.Name = "New.pdb";
    TFormCreateDb structure(Texts, db, true);
    Show(structure);
    Click(structure.AddButton());
    Type(structure.Grid(), "Name");
    // Return ends the typing in the cell, so the name is in the structure before the next field is
    // added.
    Key(structure.Grid(), Qt::Key_Return);
    Click(structure.AddButton());
    Type(structure.Grid(), "NAME");
    Key(structure.Grid(), Qt::Key_Return);
    // Name and NAME differ in letter case alone, so Save must answer with message 21, write no
    // file and leave the window open for a correction.
    Dialogs.QueueAnswer(IDOK);
    Click(structure.SaveButton());
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, Texts.Message(21));
    EXPECT_FALSE(QFileInfo::exists(Folder.File("New.pdb")));
    EXPECT_TRUE(structure.isVisible());

    // Deleting both fields leaves an empty, disabled grid.
    Click(structure.DeleteButton());
    Click(structure.DeleteButton());
    EXPECT_EQ(db.FieldCount(), 0);
    EXPECT_EQ(structure.Grid()->rowCount(), 0);
    EXPECT_FALSE(structure.Grid()->isEnabled());
    EXPECT_FALSE(structure.DeleteButton()->isEnabled());

    // Restructuring: a text field turned into a picture field loses its values after OK.
    TPrintDB full;
    full.Name = "Full.pdb";
    full.Fields = {{ftText, "Name"}, {ftText, "Photo"}};
    full.Records = {{"Anna", "x.png"}, {"Bob", "y.png"}};
    // Marks runs parallel to Records, one entry for each of the two records.
    full.Marks = {false, false};
    TFormCreateDb restructure(Texts, full, false);
    Show(restructure);
    EXPECT_TRUE(restructure.CancelButton()->isHidden());
    // Row 1 is Photo and column 1 its type; the click on that cell is what brings up the type
    // list.
    ClickCell(restructure.Grid(), 1, 1);
    ASSERT_TRUE(restructure.TypeList()->isVisible());
    // Queued before the list opens, since the question about the values comes when the new type is
    // picked, inside the click on the choice below.
    Dialogs.QueueAnswer(IDOK);
    Click(restructure.TypeList());
    QAbstractItemView *choices = restructure.TypeList()->view();
    ASSERT_TRUE(QTest::qWaitFor([choices] { return choices->isVisible(); }, 2000));
    Click(choices->viewport(), choices->visualRect(choices->model()->index(1, 0)).center());
    EXPECT_EQ(full.Fields[1].FieldType, ftPicture);
    // The longest type and the save button's longer text show whole, clear of their edges.
    QComboBox *type = restructure.TypeList();
    QStyleOptionComboBox field;
    field.initFrom(type);
    // The style tells where the text may stand, without the arrow. Ink one pixel inside the right
    // end of that rectangle would mean that the type's name is cut off.
    const QRect text = type->style()->subControlRect(QStyle::CC_ComboBox, &field, QStyle::SC_ComboBoxEditField, type);
    EXPECT_FALSE(InkInColumn(type->grab().toImage(), text.right() - 1));
    const QImage save = restructure.SaveButton()->grab().toImage();
    // Columns 2 and width - 3 lie equally far from their edges: on a button 100 pixels wide these
    // are 2 and 97, with two columns outside each.
    EXPECT_FALSE(InkInColumn(save, 2));
    EXPECT_FALSE(InkInColumn(save, save.width() - 3));
    EXPECT_EQ(full.Records[0], (QStringList{"Anna", ""}));
    EXPECT_EQ(full.Records[1], (QStringList{"Bob", ""}));
    Key(restructure.Grid(), Qt::Key_Escape);
    EXPECT_TRUE(restructure.isVisible());   // only saving ends restructuring
}

// The grid's current row shows selected across every column, on the screen as the cursor moves
// (clicks, keys, a page at a time), and no other row stays so.
TEST_F(DatabaseWindows, TheCurrentRowShowsSelectedAcrossTheGridAsTheCursorMoves)
{
    QList<QStringList> records;
    // Sixty rows overfill the view. That gives Page Down somewhere to go, and selectedRows needs
    // it too: rowAt returns -1 below the last row, which would end its loop before the first row.
    for (int r = 0; r < 60; ++r)
        records << QStringList{QString::number(r), "x", "y"};
    SaveDatabase("Rows.pdb", {{ftText, "A"}, {ftText, "B"}, {ftText, "C"}}, records);
    TPrintDB db;
    ASSERT_TRUE(OpenSaved(db, "Rows.pdb"));
    TFormEditDB grid(Texts, db);
    Show(grid);
    QTableView *view = grid.Grid();
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    // The rows of the screen that show selected, each checked inside every cell, past its text.
    const auto selectedRows = [&] {
        // Pending repaints must reach the screen before it is grabbed.
        QApplication::processEvents();
        // Taken from the screen and not with the widget's grab(), which would paint the grid
        // afresh and hide a row that was left unpainted after the cursor moved.
        const QImage shot = grid.screen()->grabWindow(grid.winId()).toImage();
        QList<int> rows;
        for (int row = view->rowAt(0); row >= 0 && row <= view->rowAt(view->viewport()->height() - 1); ++row) {
            int selectedCells = 0;
            for (int column = 0; column < 3; ++column) {
                const QRect cell = view->visualRect(view->model()->index(row, column));
                // Three quarters into the cell, past its short text: a cell from 0 to 99 is
                // sampled at 74. The limit keeps the point 8 pixels inside the viewport when the
                // last column runs beyond it.
                const int x = std::min(cell.center().x() + cell.width() / 4, view->viewport()->width() - 8);
                const QPoint at = view->viewport()->mapTo(&grid, QPoint(x, cell.center().y()));
                // The focused cell's frame tints its fill a shade.
                const QColor seen = shot.pixelColor(at);
                // The comparison yields 0 or 1 and is added to the count. Differences of 2, 2 and
                // 2 still pass as the highlight; 3, 2 and 2 make 7 and do not.
                selectedCells += std::abs(seen.red() - highlight.red()) + std::abs(seen.green() - highlight.green()) +
                                     std::abs(seen.blue() - highlight.blue()) <= 6;
            }
            // A row selected in some cells but not in all three is reported as -1 - row, so row 3
            // becomes -4 and row 0 becomes -1. Such a value can equal no expected row, and the
            // failure still tells which row it was.
            if (selectedCells > 0)
                rows << (selectedCells == 3 ? row : -1 - row);
        }
        return rows;
    };
    EXPECT_EQ(selectedRows(), QList<int>{0});
    ClickCell(view, 3, 1);
    EXPECT_EQ(selectedRows(), QList<int>{3});
    Key(view, Qt::Key_Down);
    EXPECT_EQ(selectedRows(), QList<int>{4});
    Key(view, Qt::Key_PageDown);
    // How far a page goes depends on the window's height, so the row is read from the view and
    // then compared with the screen and with the database's current record.
    const int paged = view->currentIndex().row();
    EXPECT_GT(paged, 4);
    EXPECT_EQ(selectedRows(), QList<int>{paged});
    EXPECT_EQ(db.CurrentRecord, paged);
    grid.close();
}

TEST_F(DatabaseWindows, WithTheFilterOnTheRowsOwnRecordIsEdited)
{
    SaveDatabase("Towns.pdb", {{ftText, "Name"}, {ftText, "City"}},
                 {{"Anna", "Brno"}, {"Bob", "Praha"}, {"Anna", "Brno"}, {"Cyril", "Brno"}, {"Dana", "Brno"}});
    TPrintDB db;
    ASSERT_TRUE(OpenSaved(db, "Towns.pdb"));
    TFormEditDB grid(Texts, db);
    Show(grid);
    // Key field 1 is City. From Brno to Brno leaves records 0, 2, 3 and 4, so shown row 2 is
    // record 3 and shown row 1 is record 2.
    grid.KeyField()->setCurrentIndex(1);
    Click(grid.FilterFrom());
    Type(grid.FilterFrom(), "Brno");
    Click(grid.FilterTo());
    Type(grid.FilterTo(), "Brno");
    // Clicked at its left end, where the box is drawn, because the middle of a wide check box may
    // lie beyond the part that reacts.
    Click(grid.FilterCheck(), QPoint(8, grid.FilterCheck()->height() / 2));
    ASSERT_EQ(grid.Model()->rowCount(), 4);

    auto editRow = [&](int row, const char *name) {
        ClickCell(grid.Grid(), row, 0);
        // Registered before Return is sent: Return opens the editor modally and comes back after
        // F2 has kept the values and closed it.
        WhenModalShows<TFormEditRecordDB>([name](TFormEditRecordDB &editor) {
            Click(editor.Grid()->viewport(), editor.Grid()->visualRect(editor.Grid()->model()->index(0, 1)).center());
            Type(editor.Grid(), name);
            Key(editor.Grid(), Qt::Key_Return);
            Key(editor.Grid(), Qt::Key_F2);
        });
        Key(grid.Grid(), Qt::Key_Return);
    };
    // The edits change Name and leave City at Brno, so the filter keeps showing the same four rows
    // and the second edit can still count on its row number.
    editRow(2, "Xenia");   // the third shown row is the fourth record
    EXPECT_EQ(db.Records[3], (QStringList{"Xenia", "Brno"}));
    editRow(1, "Yvonne");  // the second shown row is the third record, equal to the first
    EXPECT_EQ(db.Records[2], (QStringList{"Yvonne", "Brno"}));
    EXPECT_EQ(db.Records[0], (QStringList{"Anna", "Brno"}));
    grid.close();
}

// Escape cancels the record editor, as its prompt says, also in the middle of typing a value:
// nothing is kept, and the next record edited shows its own values.
TEST_F(DatabaseWindows, EscapeWhileTypingAValueCancelsTheRecord)
{
    SaveDatabase("Towns.pdb", {{ftText, "Name"}, {ftText, "City"}}, {{"Anna", "Brno"}, {"Bob", "Praha"}});
    // The file's bytes are kept to show that the cancelled edit did not reach the disk either.
    const QByteArray saved = Folder.Read("Towns.pdb");
    TPrintDB db;
    ASSERT_TRUE(OpenSaved(db, "Towns.pdb"));
    TFormEditDB grid(Texts, db);
    Show(grid);
    bool closedByEscape = false;
    WhenModalShows<TFormEditRecordDB>([&](TFormEditRecordDB &editor) {
        Click(editor.Grid()->viewport(), editor.Grid()->visualRect(editor.Grid()->model()->index(0, 1)).center());
        Type(editor.Grid(), "Zed");
        Key(editor.Grid(), Qt::Key_Escape);
        closedByEscape = QTest::qWaitFor([&] { return !editor.isVisible(); }, 2000);
        // Without this the modal editor would stay open and the Return below would never come
        // back; the flag then reports the failure.
        if (!closedByEscape)
            editor.reject();
    });
    ClickCell(grid.Grid(), 0, 0);
    Key(grid.Grid(), Qt::Key_Return);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(db.Records[0], (QStringList{"Anna", "Brno"}));
    EXPECT_EQ(Folder.Read("Towns.pdb"), saved);

    // The second editing must start from Bob's own values; "Zed" left over from the cancelled
    // typing would show up here.
    QStringList shown;
    WhenModalShows<TFormEditRecordDB>([&](TFormEditRecordDB &editor) {
        shown = editor.Values();
        Key(editor.Grid(), Qt::Key_F2);
    });
    ClickCell(grid.Grid(), 1, 0);
    Key(grid.Grid(), Qt::Key_Return);
    EXPECT_EQ(shown, (QStringList{"Bob", "Praha"}));
    EXPECT_EQ(db.Records[1], (QStringList{"Bob", "Praha"}));
    grid.close();
}

// With more fields than its grid shows, the record editor's grid is wider by its scroll bar:
// both columns show whole, from the field names' first letters, without scrolling sideways.
// (And its title reads "Edit Record:" before the name, like the grid editor's "Database:".)
TEST_F(DatabaseWindows, ARecordOfManyFieldsShowsItsNamesAndValuesWhole)
{
    QList<TDBFields> fields;
    QStringList values;
    for (int f = 1; f <= 20; ++f) {
        // Two digits padded with zero, Field01 to Field20, so the names have equal length.
        fields.append({ftText, QStringLiteral("Field%1").arg(f, 2, 10, QLatin1Char('0'))});
        values << QStringLiteral("value %1").arg(f);
    }
    SaveDatabase("Wide.pdb", fields, {values});
    TPrintDB db;
    ASSERT_TRUE(OpenSaved(db, "Wide.pdb"));
    TFormEditDB grid(Texts, db);
    Show(grid);
    // Starts as true, the failing value, so that a handler that never ran cannot pass.
    bool sideways = true;
    QRect name, value;
    int viewportWidth = 0;
    QString title;
    WhenModalShows<TFormEditRecordDB>([&](TFormEditRecordDB &editor) {
        QTableWidget *cells = editor.Grid();
        QApplication::processEvents();
        sideways = cells->horizontalScrollBar()->isVisible();
        name = cells->visualRect(cells->model()->index(0, 0));
        value = cells->visualRect(cells->model()->index(0, 1));
        viewportWidth = cells->viewport()->width();
        title = editor.windowTitle();
        // The measurements are copied out first and checked after the editor has closed, since its
        // widgets may not outlive it.
        editor.reject();
    });
    ClickCell(grid.Grid(), 0, 0);
    Key(grid.Grid(), Qt::Key_Return);
    EXPECT_FALSE(sideways);
    EXPECT_EQ(name.left(), 0);
    EXPECT_LE(value.right(), viewportWidth);
    // The title keeps the database's name apart from the window's own text.
    EXPECT_TRUE(title.endsWith(":Wide.pdb")) << title.toStdString();
    grid.close();
}

TEST_F(DatabaseWindows, PicturesAreTakenIntoTheImageFolderWithoutTruncatingTheirOwn)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(Folder.File("Image/own.png")));
    // The picture already lies in the Image folder, so source and target are the same file.
    // Opening the target for writing would empty it; the bytes must stay as they were.
    const QByteArray before = Folder.Read("Image/own.png");
    EXPECT_EQ(TakePictureIntoDatabase(Folder.File("Image/own.png")), "own.png");
    EXPECT_EQ(Folder.Read("Image/own.png"), before);

    TTempFolder outside;
    ASSERT_TRUE(picture.save(outside.File("out.png")));
    EXPECT_EQ(TakePictureIntoDatabase(outside.File("out.png")), "out.png");
    EXPECT_EQ(Folder.Read("Image/out.png"), outside.Read("out.png"));
    // A source that does not exist gives an empty name.
    EXPECT_EQ(TakePictureIntoDatabase(outside.File("missing.png")), "");
}

TEST_F(DatabaseWindows, ABadSpreadsheetKeepsTheOldDatabaseAndAFailedImportEndsWithCancel)
{
    SaveDatabase("people.pdb", {{ftText, "Name"}}, {{"old"}});
    const QByteArray old = Folder.Read("people.pdb");
    QByteArray sheet = WriteSheet(Folder, "xlsx", R"({"rows": [["Name"], ["new"]]})");
    ASSERT_FALSE(sheet.isEmpty());
    // Half of a valid workbook, under the same base name as the saved database, whose bytes must
    // survive the failed import.
    Folder.Write("people.xlsx", sheet.left(sheet.size() / 2));
    TPrintDB db;
    {
        TFormImport import(Texts, db);
        Dialogs.QueueAnswer(IDOK);
        EXPECT_FALSE(import.Prepare(Folder.File("people.xlsx")));
        EXPECT_EQ(Dialogs.Questions().back().Text, Texts.Message(11));
    }
    EXPECT_EQ(Folder.Read("people.pdb"), old);

    // The database folder cannot take the file: message 12, the window ends with Cancel.
    Folder.Write("people.xlsx", sheet);
    Folder.Write("blocker", "a file where the folder would be");
    TFormImport import(Texts, db);
    ASSERT_TRUE(import.Prepare(Folder.File("people.xlsx")));
    // Changed after Prepare, so the sheet is still read normally and the failure comes when OK
    // writes. A path below a plain file can hold no file.
    TessaroGlobals().DatabaseFolder = Folder.File("blocker") + "/";
    Show(import);
    Click(import.MoveAllButton());
    Dialogs.QueueAnswer(IDOK);
    Click(import.OkButton());
    EXPECT_EQ(Dialogs.Questions().back().Text, Texts.Message(12));
    EXPECT_EQ(import.result(), QDialog::Rejected);
    EXPECT_FALSE(import.isVisible());
    EXPECT_EQ(db.FieldCount(), 0);
}

// The import's name in other letter case than a database's file, and Return: the question to
// replace it, answered OK, replaces that file, and no second database that the list shows
// alike appears.
TEST_F(DatabaseWindows, ReplacingADatabaseNamedInOtherLetterCaseReplacesItsFile)
{
    SaveDatabase("Friends.pdb", {{ftText, "Name"}}, {{"old"}});
    Folder.Write("new.csv", "Name\nnew\n");
    TPrintDB db;
    TFormImport import(Texts, db);
    ASSERT_TRUE(import.Prepare(Folder.File("new.csv")));
    Show(import);
    Click(import.MoveAllButton());
    Click(import.NameEdit());
    // Selects the proposed name so that the typing replaces it; sent directly because Type has no
    // modifiers.
    QTest::keyClick(import.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    Type(import.NameEdit(), "friends");
    ASSERT_EQ(import.NameEdit()->text(), "friends");
    Dialogs.QueueAnswer(IDOK);   // replace it
    Dialogs.QueueAnswer(IDOK);   // imported
    Key(import.NameEdit(), Qt::Key_Return);   // Return after the name is OK
    EXPECT_EQ(import.result(), QDialog::Accepted);
    ASSERT_EQ(Dialogs.Questions().size(), 2u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, Texts.Message(8));
    // Where file names are case-sensitive, writing under the typed name would leave friends.pdb
    // beside Friends.pdb, and this list would then have two entries.
    EXPECT_EQ(QDir(Folder.Path()).entryList({"*.pdb"}, QDir::Files), (QStringList{"Friends.pdb"}));
    TPrintDB replaced;
    replaced.Name = "Friends.pdb";
    ASSERT_TRUE(replaced.Open(true));
    ASSERT_EQ(replaced.RecordCount(), 1);
    EXPECT_EQ(replaced.Records[0], (QStringList{"new"}));
    EXPECT_EQ(DatabaseListNames(Folder.Path()), (QStringList{"Friends"}));
}

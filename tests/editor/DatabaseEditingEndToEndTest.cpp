// Merge databases made and kept through the Database menu, as a user does it: New with its
// structure editor, Open with the list and the record grid editor (records added with an
// outside picture, edited, sorted, filtered, found, a field added), the database folder changed,
// and Select record filling a bound region from the record picker.
#include "document/database/PrintDBTableModel.h"
#include "document/database/PrintDataBase.h"
#include "document/objects/QvImageObject.h"
#include "editor/CreateDataBase.h"
#include "editor/DBDirectory.h"
#include "editor/DataBaseList.h"
#include "editor/EditDataBase.h"
#include "editor/EditRecordDB.h"
#include "editor/FrameProp.h"
#include "editor/ViewDataBase.h"
#include "platform/rt/SettingsStore.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/editor/DatabaseWindowsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

namespace {

class DatabaseEditing : public TDatabaseWindowsFixture {
protected:
    QString Dump(const QString &name)
    {
        const TRun dump = RunDevtool({QStringLiteral("db-dump"), TessaroGlobals().DatabaseFolder + name});
        EXPECT_EQ(dump.Status, 0) << dump.Err.constData();
        return QString::fromUtf8(dump.Out);
    }
    // Types a value into a cell of the record editor: a click on it, the text, Return.
    static void EnterValue(TFormEditRecordDB &editor, int row, const QString &text)
    {
        ClickItem(editor.Grid(), editor.Grid()->model()->index(row, 1));
        Type(editor.Grid(), text);
        Key(editor.Grid(), Qt::Key_Return);
    }
    static QStringList Column(QTableView *grid, int column)
    {
        QStringList values;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            values << grid->model()->index(r, column).data().toString();
        return values;
    }
    // Adds a field in the structure editor: Add, the name typed, Return.
    static void AddField(TFormCreateDb &structure, const QString &name)
    {
        Click(structure.AddButton());
        Type(structure.Grid(), name);
        Key(structure.Grid(), Qt::Key_Return);
    }
};

}   // namespace

TEST_F(DatabaseEditing, ANewDatabaseIsMadeListedAndItsRecordsEdited)
{
    // New: the name asked, two fields made, the second a picture field, saved.
    Dialogs.QueueText(QStringLiteral("My friends"));
    WhenShown<TFormCreateDb>([&](TFormCreateDb &structure) {
        EXPECT_FALSE(structure.DeleteButton()->isEnabled());
        AddField(structure, "Name");
        AddField(structure, "Photo");
        ClickItem(structure.Grid(), structure.Grid()->model()->index(1, 1));
        ASSERT_TRUE(structure.TypeList()->isVisible());
        Click(structure.TypeList());
        QAbstractItemView *choices = structure.TypeList()->view();
        ASSERT_TRUE(QTest::qWaitFor([choices] { return choices->isVisible(); }, 2000));
        ClickItem(choices, choices->model()->index(1, 0));
        Click(structure.SaveButton());
    });
    ChooseDatabaseMenu("NewDBMI");
    EXPECT_EQ(Dump("My_friends.pdb"), "version=1.2 fields=2 records=0\nName:text\tPhoto:picture\n");
    // The frame properties window offers the new database.
    ASSERT_TRUE(Window->FrameProperties());
    auto *offered = Window->FrameProperties()->findChild<QComboBox *>(QStringLiteral("ComboBoxDB"));
    ASSERT_TRUE(offered);
    EXPECT_GE(offered->findText("My friends"), 1);

    // Open: the list, then the grid editor.
    const QString outside = Home.File(QStringLiteral("face.png"));
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(Qt::red);
    ASSERT_TRUE(face.save(outside));
    QStringList listed, sorted, filtered, columns;
    int foundRow = -1;
    WhenShown<TFormDBList>([&](TFormDBList &list) {
        for (int i = 0; i < list.List()->count(); ++i)
            listed << list.List()->item(i)->text();
        DoubleClick(list.List()->viewport(), list.List()->visualItemRect(list.List()->item(0)).center());
    });
    WhenShown<TFormEditDB>([&](TFormEditDB &grid) {
        EXPECT_FALSE(grid.EditButton()->isEnabled());
        Dialogs.QueueOpenFile(outside);
        WhenShown<TFormEditRecordDB>([&](TFormEditRecordDB &editor) {
            EnterValue(editor, 0, "Zoe");
            ClickItem(editor.Grid(), editor.Grid()->model()->index(1, 1));
            ASSERT_TRUE(editor.LoadPictureButton()->isVisible());
            Click(editor.LoadPictureButton());
            Key(editor.Grid(), Qt::Key_F2);
        });
        Click(grid.AddButton());
        EXPECT_EQ(grid.Model()->rowCount(), 1);   // the first record fills the empty row
        WhenShown<TFormEditRecordDB>([&](TFormEditRecordDB &editor) {
            EnterValue(editor, 0, "Anna");
            Key(editor.Grid(), Qt::Key_F2);
        });
        Click(grid.AddButton());
        // Edit the first row: Zoe becomes Zoey.
        ClickItem(grid.Grid(), grid.Model()->index(0, 0));
        WhenShown<TFormEditRecordDB>([&](TFormEditRecordDB &editor) {
            EXPECT_EQ(editor.Values().value(1), TessaroGlobals().DatabaseFolder + "Image/face.png");
            EnterValue(editor, 0, "Zoey");
            Key(editor.Grid(), Qt::Key_F2);
        });
        Key(grid.Grid(), Qt::Key_Return);
        Click(grid.SortButton());
        sorted = Column(grid.Grid(), 0);
        Click(grid.FilterFrom());
        Type(grid.FilterFrom(), "A");
        Click(grid.FilterTo());
        Type(grid.FilterTo(), "B");
        Click(grid.FilterCheck(), QPoint(8, grid.FilterCheck()->height() / 2));
        filtered = Column(grid.Grid(), 0);
        EXPECT_FALSE(grid.AddButton()->isEnabled());
        Click(grid.FilterCheck(), QPoint(8, grid.FilterCheck()->height() / 2));
        Click(grid.ExactSearch(), QPoint(8, grid.ExactSearch()->height() / 2));
        Click(grid.SearchText());
        Type(grid.SearchText(), "zoey");
        Click(grid.SearchButton());
        foundRow = grid.Grid()->currentIndex().row();
        WhenShown<TFormCreateDb>([&](TFormCreateDb &structure) {
            AddField(structure, "City");
            Click(structure.SaveButton());
        });
        Click(grid.RestructureButton());
        for (int c = 0; c < grid.Model()->columnCount(); ++c)
            columns << grid.Model()->headerData(c, Qt::Horizontal).toString();
        Click(grid.ExitButton());
    });
    ChooseDatabaseMenu("OpenDBMI");

    EXPECT_EQ(listed, (QStringList{"My friends"}));
    EXPECT_EQ(sorted, (QStringList{"Anna", "Zoey"}));
    EXPECT_EQ(filtered, (QStringList{"Anna"}));
    EXPECT_EQ(foundRow, 1);
    EXPECT_EQ(columns, (QStringList{"Name", "Photo", "City"}));
    EXPECT_EQ(Dump("My_friends.pdb"),
              "version=1.2 fields=3 records=2\nName:text\tPhoto:picture\tCity:text\nAnna\t\t\nZoey\tface.png\t\n");
    // The outside picture was copied into the database's Image folder.
    const QImage copied(TessaroGlobals().DatabaseFolder + "Image/face.png");
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(WorkingMergeDatabase().FieldCount(), 0);
}

TEST_F(DatabaseEditing, TheDatabaseFolderIsChangedAndKept)
{
    const QString chosen = Home.File(QStringLiteral("databases"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    WhenShown<TFormDBDirectory>([&](TFormDBDirectory &folder) {
        folder.ChooseFolder(chosen);
        EXPECT_EQ(folder.FolderEdit()->text(), chosen + "/");
        Key(folder.Tree(), Qt::Key_Return);
    });
    ChooseDatabaseMenu("DBDirectoryMI");
    EXPECT_EQ(TessaroGlobals().DatabaseFolder, chosen + "/");
    EXPECT_TRUE(QFileInfo(chosen + "/Image").isDir());
    EXPECT_EQ(SettingsStore().ReadString(TessaroGlobals().Param.RegistryKey + "DataBase Editor", "HDPath"), chosen + "/");
}

TEST_F(DatabaseEditing, TheListShowsTheDatabasesInAlphabeticalOrder)
{
    // Made in an order of their own; the file system may give them back in any order.
    for (const char *name : {"Zoo.pdb", "beta.pdb", "Alpha.pdb", "my_cats.pdb", "Delta.pdb"}) {
        TPrintDB db;
        db.Name = name;
        db.Fields = {{ftText, "Name"}};
        db.SaveToFile();
    }
    QStringList listed;
    WhenShown<TFormDBList>([&](TFormDBList &list) {
        for (int i = 0; i < list.List()->count(); ++i)
            listed << list.List()->item(i)->text();
        Key(list.List(), Qt::Key_Escape);
    });
    ChooseDatabaseMenu("OpenDBMI");
    EXPECT_EQ(listed, (QStringList{"Alpha", "beta", "Delta", "my cats", "Zoo"}));
}

TEST_F(DatabaseEditing, TheFramePropertiesWindowOffersTheDatabasesOnTheFirstDesignOpened)
{
    // The fixture opened the program's first design: the Database menu came with it.
    ASSERT_TRUE(Window->Action("DBEditorMI")->isVisible());
    TFormFrameProp *properties = Window->FrameProperties();
    ASSERT_TRUE(properties && properties->isVisible());
    auto *offered = properties->findChild<QComboBox *>(QStringLiteral("ComboBoxDB"));
    ASSERT_TRUE(offered);
    EXPECT_TRUE(offered->isVisible());
    // The drop-down list is painted where it stands, not the window's plain background.
    const QImage shot = properties->grab().toImage();
    const QRect at = offered->geometry();
    EXPECT_NE(shot.pixelColor(at.left() + at.width() / 3, at.center().y()),
              properties->palette().color(QPalette::Window));
}

TEST_F(DatabaseEditing, TheFolderWindowOpensAtTheDatabaseFolderAndCancelKeepsIt)
{
    const QString deep = Home.File(QStringLiteral("letters/2026/databases"));
    ASSERT_TRUE(QDir().mkpath(deep));
    SetDatabaseFolder(deep);
    bool inSight = false;
    int wheeled = -1;
    QColor rowColour, highlight;
    WhenShown<TFormDBDirectory>([&](TFormDBDirectory &folder) {
        QTreeView *tree = folder.Tree();
        const auto *model = static_cast<const QFileSystemModel *>(tree->model());
        // The tree reads the folders above in the background; each one read pushes the rows
        // below it down. (Other programs come and go in the temporary folder, hence the margin.)
        const bool readAbove = QTest::qWaitFor(
            [&] {
                for (QDir above(deep); above.cdUp();) {
                    const auto present = above.entryList(QDir::AllDirs | QDir::NoDotAndDotDot).size();
                    if (model->rowCount(model->index(above.absolutePath())) < std::max<qsizetype>(1, present * 9 / 10))
                        return false;
                }
                return true;
            },
            10000);
        EXPECT_TRUE(readAbove);
        // Then the folder's own entry becomes current and in sight (and, with every folder
        // above it read, nothing else can bring it there).
        inSight = QTest::qWaitFor(
            [&] {
                const QModelIndex current = tree->currentIndex();
                return current.isValid() && model->filePath(current) == deep &&
                       tree->viewport()->rect().contains(tree->visualRect(current));
            },
            3000);
        if (inSight) {
            const QRect row = tree->visualRect(tree->currentIndex());
            const QImage shot = tree->viewport()->grab().toImage();
            rowColour = shot.pixelColor(shot.width() - 4, row.center().y());
            highlight = tree->palette().color(QPalette::Active, QPalette::Highlight);
        }
        // The user's wheel takes the tree elsewhere, and it stays there.
        const int before = tree->verticalScrollBar()->value();
        const QPoint at = tree->viewport()->rect().center();
        QWheelEvent wheel(at, tree->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 5 * 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tree->viewport(), &wheel);
        wheeled = tree->verticalScrollBar()->value();
        QTest::qWait(300);
        EXPECT_LT(wheeled, before);
        EXPECT_EQ(tree->verticalScrollBar()->value(), wheeled);
        Click(tree->viewport(), QPoint(tree->viewport()->width() / 2, 4));
        Key(tree, Qt::Key_Escape);
    });
    ChooseDatabaseMenu("DBDirectoryMI");
    EXPECT_TRUE(inSight);
    EXPECT_EQ(rowColour, highlight);
    EXPECT_EQ(TessaroGlobals().DatabaseFolder, deep + "/");
}

TEST_F(DatabaseEditing, ARegionBoundToTheDatabaseShowsTheRecordChosenInThePicker)
{
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage green(40, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(TessaroGlobals().DatabaseFolder + "Image/green.png"));
    ASSERT_TRUE(red.save(TessaroGlobals().DatabaseFolder + "Image/red.png"));
    TPrintDB db;
    db.Name = "Friends.pdb";
    db.Fields = {{ftText, "Name"}, {ftPicture, "Photo"}};
    db.Records = {{"Anna", "green.png"}, {"Bob", "red.png"}};
    db.Marks = {false, false};
    db.SaveToFile();

    // The item's blue block takes its picture from the database's Photo field.
    TWorkForm &doc = *OpenDocument();
    TQvCustomFrame &frame = *doc.Frames[0];
    frame.HasDatabase = true;
    frame.DatabaseName = "Friends";
    auto *block = static_cast<TQvImageObject *>(frame.Objects[0].get());
    block->Info.FromDatabase = 1;
    block->Info.FieldName = "Photo";
    doc.CollectDatabaseNames();
    ASSERT_TRUE(Window->Action("SelectRecordMI")->isEnabled());
    auto countOf = [&](QColor colour) {
        const QImage shot = Window->EditWindow1()->grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixelColor(x, y) == colour;
        return n;
    };
    EXPECT_EQ(countOf(Qt::red), 0);

    WhenShown<TFormViewDB>([&](TFormViewDB &picker) {
        ClickItem(picker.Grid(), picker.Model()->index(1, 0));
        Key(picker.Grid(), Qt::Key_Return);
    });
    ChooseDatabaseMenu("SelectRecordMI");
    QApplication::processEvents();
    // The block shows Bob's red picture, stretched over most of its 200 x 100 design pixels.
    EXPECT_GT(countOf(Qt::red), 5000);
}

// A region bound to a database whose file is gone: Select record says so instead of showing
// an empty picker whose OK does nothing, and the design stays as it was.
TEST_F(DatabaseEditing, SelectRecordOfADatabaseWhoseFileIsGoneSaysSo)
{
    TWorkForm &doc = *OpenDocument();
    TQvCustomFrame &frame = *doc.Frames[0];
    frame.HasDatabase = true;
    frame.DatabaseName = "Gone";
    doc.CollectDatabaseNames();
    doc.Saved = true;
    ASSERT_TRUE(Window->Action("SelectRecordMI")->isEnabled());
    bool pickerShown = false;
    Dialogs.SetUnexpectedHandler([](const QString &) {});
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *picker = qobject_cast<TFormViewDB *>(QApplication::activeModalWidget())) {
            pickerShown = true;
            picker->reject();
        }
    });
    watch.start(20);
    Dialogs.QueueAnswer(IDOK);
    ChooseDatabaseMenu("SelectRecordMI");
    EXPECT_FALSE(pickerShown);
    ASSERT_FALSE(Dialogs.Questions().empty());
    EXPECT_TRUE(Dialogs.Questions().back().Text.contains("\"Gone\"")) << Dialogs.Questions().back().Text.toStdString();
    EXPECT_TRUE(doc.Saved);
}

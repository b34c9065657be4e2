// The spreadsheet import as a user meets it: Database menu, Import, the file chosen, three
// columns chosen with ">", a name typed, OK; the written database as db-dump shows it.
#include "editor/ImportDb.h"
#include "platform/ui/QtDialogService.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/SheetFixtures.h"
#include "tests/editor/DatabaseWindowsFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

namespace {

// The windows fixture has no parameter of its own, so WithParamInterface is added beside it;
// GetParam then gives the sheet format.
class DatabaseImport : public TDatabaseWindowsFixture, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        // Set before the windows are made, so that numbers turned into text by the default locale
        // look the same on every machine, 2.5 with a point for example.
        QLocale::setDefault(QLocale::c());
        TDatabaseWindowsFixture::SetUp();
    }
    void TearDown() override
    {
        // The windows are taken down under the locale they were made with. The default is shared
        // by the whole process, so it is put back afterwards.
        TDatabaseWindowsFixture::TearDown();
        QLocale::setDefault(QLocale::system());
    }
    // Chooses the named source items (with Ctrl held after the first) and presses ">".
    static void ChooseColumns(TFormImport &import, const QStringList &names)
    {
        for (int i = 0; i < names.size(); ++i) {
            // Two source columns are called "Name"; the first match is taken, and the names in the
            // expected dump show it to be the column with the people.
            const auto found = import.Source()->findItems(names[i], Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty()) << qPrintable(names[i]);
            // A plain click replaces the selection and a Ctrl click adds to it, so the first click
            // also clears whatever was selected before.
            ClickItem(import.Source(), import.Source()->indexFromItem(found[0]), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        }
        Click(import.MoveButton());
    }
};

}   // namespace

TEST_P(DatabaseImport, ChosenColumnsBecomeTheFieldsOfANewDatabase)
{
    const QString format = QString::fromLatin1(GetParam());
    // In the raw string the escapes are left for the JSON reader: "Tab\tin" becomes a cell with a
    // real tab, and "a\\back" one with a single backslash.
    const QString sheet = WriteSheetFile(Home, QStringLiteral("people.") + format, format, R"({"rows": [
        ["Name", "City", "Zip", "Born", "Name"],
        ["Анна Иванова", "Москва", 101000, {"date": "1990-07-14"}, "second"],
        ["王小明", "北京", 100000, {"date": "1985-01-02"}, "x"],
        ["سلمى", "Tab\tin", 2.5, null, "y"],
        ["Emoji 😀", "a\\back", null, null, null]]})");
    ASSERT_FALSE(sheet.isEmpty());

    Dialogs.QueueOpenFile(sheet);
    Dialogs.QueueAnswer(IDOK);   // "The spreadsheet has been imported."
    QStringList offered, chosen;
    // This only registers the script; it runs while ChooseDatabaseMenu is under way, so both lists
    // are filled when the checks read them.
    WhenShown<TFormImport>([&](TFormImport &import) {
        for (int i = 0; i < import.Source()->count(); ++i)
            offered << import.Source()->item(i)->text();
        EXPECT_EQ(import.NameEdit()->text(), "people");
        ChooseColumns(import, {"City", "Name", "Zip"});
        for (int i = 0; i < import.Target()->count(); ++i)
            chosen << import.Target()->item(i)->text();
        import.NameEdit()->selectAll();
        Click(import.NameEdit());
        // The click before this can drop the selection, so everything is selected again and the
        // typing replaces "people" instead of adding to it.
        Key(import.NameEdit(), Qt::Key_A, Qt::ControlModifier);
        Type(import.NameEdit(), "my people");
        Click(import.OkButton());
    });
    ChooseDatabaseMenu("ImportfromExceltableMI");

    // The file dialog offers the spreadsheets by name, each pattern once.
    ASSERT_FALSE(Dialogs.Questions().empty());
    ASSERT_EQ(Dialogs.Questions().front().Kind, TScriptedDialogService::dkOpenFile);
    EXPECT_TRUE(TQtDialogService::QtFilter(Dialogs.Questions().front().Title)
                    .startsWith("Spreadsheets (*.xls *.xlsx *.ods *.csv);;"))
        << TQtDialogService::QtFilter(Dialogs.Questions().front().Title).toStdString();

    // The source list keeps itself sorted; three items moved at once arrive in reverse order.
    EXPECT_EQ(offered, (QStringList{"Born", "City", "Name", "Name", "Zip"}));
    EXPECT_EQ(chosen, (QStringList{"Zip", "Name", "City"}));
    // The space in the typed name becomes an underscore in the file name.
    const QString written = TessaroGlobals().DatabaseFolder + QStringLiteral("my_people.pdb");
    ASSERT_TRUE(QFileInfo::exists(written));
    const TRun dump = RunDevtool({QStringLiteral("db-dump"), written});
    ASSERT_EQ(dump.Status, 0) << dump.Err.constData();
    const QString tab = format == "csv" ? "Tab\\tin" : "Tab\\tin";
    const QString zip2 = "2.5";
    // The dump escapes a tab within a value as \t and doubles a backslash, so tabs left bare
    // separate fields. The last row has no Zip and therefore begins with a tab.
    EXPECT_EQ(QString::fromUtf8(dump.Out), QStringLiteral("version=1.2 fields=3 records=4\n"
                                                          "Zip:text\tName:text\tCity:text\n"
                                                          "101000\tАнна Иванова\tМосква\n"
                                                          "100000\t王小明\t北京\n") +
                                               zip2 + QStringLiteral("\tسلمى\t") + tab +
                                               QStringLiteral("\n\tEmoji 😀\ta\\\\back\n"));
    EXPECT_EQ(WorkingMergeDatabase().FieldCount(), 0);   // the window leaves no database behind
}

// The same rows and the same expected dump serve all four formats; each value is both the file's
// suffix and the format written.
INSTANTIATE_TEST_SUITE_P(Formats, DatabaseImport, ::testing::Values("xls", "xlsx", "ods", "csv"));

// tessaro-devtool db-import, db-dump and the database windows of window-shot, run as a developer
// runs them.
#include "document/database/PrintDataBase.h"
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The test's own folder also serves as the tool's cache folder, so the runs of one test share it
// and other tests do not.
class DevtoolDatabase : public ::testing::Test {
protected:
    TRun Run(const QStringList &arguments) { return RunDevtool(arguments, DevtoolTimeoutMs, WithCacheFolder(Folder.Path())); }
    TTempFolder Folder;
};

}   // namespace

TEST_F(DevtoolDatabase, ImportAndDumpWithTheirEscapes)
{
    // One quoted field holds a tab, the other a backslash and a line break, which are the
    // characters the dump has to escape.
    Folder.Write("list.csv", "Name;Note;City\r\nAnna;\"tab\there\";Brno\r\n\"Bob\";\"back\\slash\r\nline\";Praha\r\n");
    // The option both selects and orders: City comes first although it is third in the file, and
    // Name is left out, which makes 2 fields.
    const TRun import = Run({"db-import", Folder.File("list.csv"), Folder.File("list.pdb"), "--columns", "City,Note"});
    ASSERT_EQ(import.Status, 0) << import.Err.constData();
    EXPECT_EQ(import.Out, "{\"fields\": 2, \"records\": 2}\n");
    const TRun dump = Run({"db-dump", Folder.File("list.pdb")});
    ASSERT_EQ(dump.Status, 0);
    EXPECT_EQ(dump.Out, "version=1.2 fields=2 records=2\nCity:text\tNote:text\nBrno\ttab\\there\n"
                        "Praha\tback\\\\slash\\nline\n");

    const TRun all = Run({"db-import", Folder.File("list.csv"), Folder.File("all.pdb")});
    EXPECT_EQ(all.Out, "{\"fields\": 3, \"records\": 2}\n");
}

TEST_F(DevtoolDatabase, RefusedFilesWriteNothingAndWrongArgumentsSaySo)
{
    Folder.Write("list.csv", "Name\nAnna\n");
    Folder.Write("old.pdb", "kept");
    // PK and the bytes 3 and 4 begin a zip file, which an xlsx file is, but no archive follows, so
    // reading has to fail.
    Folder.Write("broken.xlsx", QByteArray("PK\x03\x04 no zip here"));
    const TRun broken = Run({"db-import", Folder.File("broken.xlsx"), Folder.File("old.pdb")});
    EXPECT_EQ(broken.Status, 1);
    // One line of its own (Qt may add its warnings about the environment).
    int lines = 0;
    for (const QByteArray &line : broken.Err.split('\n'))
        lines += !line.isEmpty() && !line.startsWith("QStandardPaths");
    EXPECT_EQ(lines, 1) << broken.Err.constData();
    // The failed import has left the existing target untouched.
    EXPECT_EQ(Folder.Read("old.pdb"), "kept");
    EXPECT_EQ(Run({"db-import", Folder.File("list.csv"), Folder.File("no/such/folder/x.pdb")}).Status, 1);
    // A column the file does not have counts as a wrong argument and gives 2, while the target
    // folder that does not exist gave 1.
    EXPECT_EQ(Run({"db-import", Folder.File("list.csv"), Folder.File("x.pdb"), "--columns", "Nope"}).Status, 2);
    EXPECT_EQ(Run({"db-import", Folder.File("list.csv")}).Status, 2);
    EXPECT_FALSE(QFileInfo::exists(Folder.File("x.pdb")));
    // The file still holds only the word kept, which is not a database.
    EXPECT_EQ(Run({"db-dump", Folder.File("old.pdb")}).Status, 1);
    EXPECT_EQ(Run({"db-dump"}).Status, 2);
}

TEST_F(DevtoolDatabase, WindowShotsOfTheDatabaseWindows)
{
    const TRun list = Run({"window-shot", "--list"});
    ASSERT_EQ(list.Status, 0);
    // The tab after each name marks its end, so a longer name that merely begins the same does not
    // match.
    for (const char *name : {"db-list\t", "db-folder\t", "db-structure\t", "db-grid\t", "db-record\t", "record-picker\t",
                             "db-import\t"})
        EXPECT_TRUE(list.Out.contains(name)) << name;

    // Writing an empty file creates the folder db, as an import into a missing folder fails; the
    // import then replaces the file.
    Folder.Write("db/Friends.pdb", "");
    Folder.Write("list.csv", "Name,City\nAnna,Brno\n");
    ASSERT_EQ(Run({"db-import", Folder.File("list.csv"), Folder.File("db/Friends.pdb")}).Status, 0);
    // The last argument depends on the window: a database for the grid, a text file for the import
    // and a folder for the list.
    for (const auto &[window, file] : QList<QPair<QString, QString>>{{"db-grid", Folder.File("db/Friends.pdb")},
                                                                     {"db-import", Folder.File("list.csv")},
                                                                     {"db-list", Folder.File("db")}}) {
        const QString out = Folder.File(window + ".png");
        const TRun shot = Run({"window-shot", QStringLiteral(TESSARO_PROGRAM_FOLDER), window, out, file});
        ASSERT_EQ(shot.Status, 0) << qPrintable(window) << shot.Err.constData();
        const QImage image(out);
        // A picture that could not be loaded has width 0, so this also shows that a readable file
        // was written.
        EXPECT_GT(image.width(), 200) << qPrintable(window);
    }
    // A known window given a file that is no database ends with 1, an unknown window name with 2.
    EXPECT_EQ(Run({"window-shot", QStringLiteral(TESSARO_PROGRAM_FOLDER), "db-grid", Folder.File("x.png"),
                   Folder.File("list.csv")})
                  .Status,
              1);
    EXPECT_EQ(Run({"window-shot", QStringLiteral(TESSARO_PROGRAM_FOLDER), "no-such-window", Folder.File("x.png")}).Status, 2);
}

// The archive commands of tessaro-devtool, run as a developer runs them.
#include "document/archive/ArcFiles.h"
#include "tests/document/ArchiveTestSupport.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/DesignTestSupport.h"

namespace {

// Runs the tool with a cache folder below the test's own folder. Each Run replaces Output and
// Errors, so they have to be checked before the next one.
class DevtoolArchive : public TDesignTest {
protected:
    int Run(const QStringList &arguments)
    {
        const TRun run = RunDevtool(arguments, DevtoolTimeoutMs, WithCacheFolder(Folder.Path() + "cache"));
        Output = run.Out;
        Errors = run.Err;
        return run.Status;
    }
    QByteArray Output, Errors;
};

TEST_F(DevtoolArchive, PackListAndUnpackGiveTheOriginalFiles)
{
    {
        TQvCustomForm saved;
        FillEveryKind(*saved.Frame(0));
        ASSERT_TRUE(saved.SaveToFile(nullptr, DesignPath(), smEditor));
    }
    const QStringList pictures = FilesBelow(Folder.Path() + "designs/Image");
    // Stops the test unless exactly one picture was saved, since pictures[0] is used from here on.
    ASSERT_EQ(pictures.size(), 1);
    const QString archive = Folder.Path() + "Out/My Card.SHA-archive";
    ASSERT_EQ(Run({"archive-pack", DesignPath(), archive}), 0) << Errors.constData();
    ASSERT_TRUE(QFileInfo(archive).isFile());   // exactly as named: no lower case, no extension

    ASSERT_EQ(Run({"archive-list", archive}), 0) << Errors.constData();
    const QList<QByteArray> lines = Output.split('\n');
    // Two entries give three parts, because the line break after the second leaves an empty text
    // at the end.
    ASSERT_EQ(lines.size(), 3) << Output.constData();
    EXPECT_TRUE(lines[0].startsWith("Card.shp;0;")) << lines[0].constData();
    EXPECT_TRUE(lines[1].startsWith(pictures[0].toUtf8() + ";1;")) << lines[1].constData();
    EXPECT_TRUE(lines[1].endsWith(';'));
    EXPECT_EQ(lines[2], "");
    // The archive holds the same two lines as the printed list, but with \r\n breaks and END after
    // them.
    EXPECT_TRUE(ReadFileBytes(archive).contains("\r\n" + lines[0] + "\r\n" + lines[1] + "\r\nEND\r\n"));

    const QString target = Folder.Path() + "unpacked";
    ASSERT_EQ(Run({"archive-unpack", archive, target}), 0) << Errors.constData();
    // The picture comes out below Image, although its line in the list has the bare file name.
    EXPECT_EQ(FilesBelow(target), QStringList({"Card.shp", "Image/" + pictures[0]}));
    // The design entry is the archive copy the command saved into its work folder.
    const QByteArray copy = ReadFileBytes(Folder.Path() + "cache/tessaro-lumendrax/Card.shp");
    // An empty copy would let the comparison below pass against an empty design file.
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(ReadFileBytes(target + "/Card.shp"), copy);
    EXPECT_EQ(ReadFileBytes(target + "/Image/" + pictures[0]), ReadFileBytes(Folder.Path() + "designs/Image/" + pictures[0]));
}

TEST_F(DevtoolArchive, PackKeepsEachItemsPlacement)
{
    {
        TQvCustomForm saved;
        FillEveryKind(*saved.Frame(0));
        TRecordingSheet sheet;
        // Left, top, width, height and angle all differ, so two swapped values would show in the
        // checks below.
        sheet.Items = {{300, 600, 531, 295, 90, -1}};
        ASSERT_TRUE(saved.SaveToFile(&sheet, DesignPath(), smEditor));
    }
    const QString archive = Folder.Path() + "placed.sha";
    ASSERT_EQ(Run({"archive-pack", DesignPath(), archive}), 0) << Errors.constData();
    const QString target = Folder.Path() + "unpacked";
    ASSERT_EQ(Run({"archive-unpack", archive, target}), 0) << Errors.constData();
    // A fresh form and an empty sheet read the unpacked design, so the placement can only come
    // from the file.
    TQvCustomForm read;
    TRecordingSheet placements;
    ASSERT_TRUE(read.LoadDocument(&placements, target + "/Card.shp", lmOpen));
    ASSERT_EQ(placements.Items.size(), 1u);
    const TSheetPlacement &p = placements.Items[0];
    EXPECT_EQ(QRect(p.Left, p.Top, p.Width, p.Height), QRect(300, 600, 531, 295));
    EXPECT_EQ(p.Angle, 90);
}

TEST_F(DevtoolArchive, ExitStatusTellsWhetherEveryEntryWasUnpacked)
{
    const QByteArray a = CompressZlib("first");
    const QByteArray good = MakeArchive({"card.shp;0;" + QByteArray::number(a.size()) + ";"}, a);
    // The second entry claims the one byte x that follows the compressed data, and its name
    // ../x.jpg leads out of the target folder.
    const QByteArray bad = MakeArchive({"card.shp;0;" + QByteArray::number(a.size()) + ";", "../x.jpg;1;1;"}, a + "x");
    Folder.Write("good.sha", good);
    Folder.Write("bad.sha", bad);
    EXPECT_EQ(Run({"archive-unpack", Folder.File("good.sha"), Folder.File("g")}), 0);
    // The refused entry makes the status 1, yet card.shp, which comes before it, is still
    // unpacked.
    EXPECT_EQ(Run({"archive-unpack", Folder.File("bad.sha"), Folder.File("b")}), 1);
    EXPECT_TRUE(Errors.contains("refused")) << Errors.constData();
    EXPECT_TRUE(QFileInfo::exists(Folder.File("b/card.shp")));
    EXPECT_EQ(Run({"archive-unpack", Folder.File("missing.sha"), Folder.File("m")}), 1);
    // Listing does not refuse the entry: both lines are printed as they stand and the status is 0.
    EXPECT_EQ(Run({"archive-list", Folder.File("bad.sha")}), 0);
    EXPECT_EQ(Output, "card.shp;0;" + QByteArray::number(a.size()) + ";\n../x.jpg;1;1;\n");
    // Status 2 means wrong arguments, here no target folder; a file that is missing gives 1.
    EXPECT_EQ(Run({"archive-unpack", Folder.File("good.sha")}), 2);
    EXPECT_EQ(Run({"archive-pack", Folder.File("missing.shp"), Folder.File("x.sha")}), 1);

    Folder.Write("msg.arc", MakeArchive({"msg;index.htm;2;10"}, "0123456789"));
    // The last number of an entry is its size: 10 covers the digits and 1 the x after them. The
    // added entry makes the status 1, while index.htm is still written whole.
    Folder.Write("bad.arc", MakeArchive({"msg;index.htm;2;10", "msg;x;7;1"}, "0123456789x"));
    EXPECT_EQ(Run({"download-unpack", Folder.File("msg.arc"), Folder.File("d")}), 0);
    EXPECT_EQ(Folder.Read("d/msg/index.htm"), "0123456789");
    EXPECT_EQ(Run({"download-unpack", Folder.File("bad.arc"), Folder.File("e")}), 1);
    EXPECT_EQ(Folder.Read("e/msg/index.htm"), "0123456789");
}

}  // namespace

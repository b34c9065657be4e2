// The design archive: its layout as written, packing from a document, unpacking, and archives
// made to harm.
#include "document/archive/DesignArchive.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/WorkFolder.h"
#include "tests/common/TestSupport.h"
#include "tests/document/ArchiveTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <utility>

namespace {

// These tests pack design files into one archive, unpack it again and feed the reader damaged or
// hostile bytes. The fake source hands the packer a fixed file list, remark and folder, while the
// fixture supplies temporary folders for inputs, outputs and the packer's buffer file. Writer
// tests compare bytes with the layout of header, entry lines, END and compressed streams. Reader
// tests build archives by hand and send them through UnpackBytes to Unpack, which keeps the
// resulting paths and error text for the assertions. The globals and the work folder base are
// shared by the whole process, so setup and teardown both reset them.
class TFakeDesign : public TDesignArchiveSource {
public:
    QStringList Files;
    QString RemarkText;
    QString Folder;
    QString RequestedName;
    void PackList(QStringList &files, const QString &name) override
    {
        // Kept so a test can see which name the packer asks for: packing to "Sub/MyCard" arrives
        // here as "mycard".
        RequestedName = name;
        // Appended, not assigned, so names already in the caller's list stay. The design file has
        // to come first, ahead of its pictures.
        files += Files;
    }
    QString Remark() const override { return RemarkText; }
    QString DesignFolder() const override { return Folder; }
};

class DesignArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Globals such as the partition id and template folder outlive a test, so they are cleared
        // before the work folder is redirected.
        ResetTessaroGlobals();
        SetWorkFolderBase(Work.Path());
        Design = In.File(QStringLiteral("card.shp"));
        // The three inputs differ in size and seed, so a stream written under the wrong name would
        // show up as different bytes.
        In.Write(QStringLiteral("card.shp"), PictureLikeBytes(3000, 1));
        In.Write(QStringLiteral("card_1.jpg"), PictureLikeBytes(5000, 2));
        In.Write(QStringLiteral("card_2.png"), PictureLikeBytes(100, 3));
    }
    void TearDown() override
    {
        // The base is cleared while the Work folder still exists; the fixture's members are
        // destroyed only after TearDown, and the setting must not outlive them.
        SetWorkFolderBase(QString());
        ResetTessaroGlobals();
    }
    bool Unpack(const QString &archive, const QString &target)
    {
        // Both results are emptied first, so a path found after the call was set by this call and
        // not by an earlier one in the same test.
        Unpacked = {};
        UnpackedDocument = {};
        return UnpackDesignArchive(archive, target, Unpacked, UnpackedDocument, &Error);
    }
    QByteArray UnpackBytes(const QByteArray &archive, const QString &target)
    {
        // The same file is reused and truncated for each archive, so a shorter archive leaves no
        // tail of a longer one behind.
        const QString path = In.File(QStringLiteral("hostile.sha"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(archive);
        f.close();
        // The result is returned as text so that EXPECT_EQ prints "True" or "False" when a test
        // fails.
        return Unpack(path, target) ? QByteArray("True") : QByteArray("False");
    }

    TTempFolder Work, In, Out;
    QString Design, Unpacked, UnpackedDocument, Error;
};

TEST_F(DesignArchive, EntryLinesAreThreeFieldsEachEndedBySemicolon)
{
    // The fourth field, "rest", is dropped on parsing and does not come back on formatting. A line
    // without semicolons simply leaves the later fields empty.
    const TArcrec rec = ParseArcrec(QStringLiteral("card.shp;0;123;rest;"));
    EXPECT_EQ(rec.Name, u"card.shp");
    EXPECT_EQ(rec.Kind, u"0");
    EXPECT_EQ(rec.Size, u"123");
    EXPECT_EQ(FormatArcrec(rec), u"card.shp;0;123;");
    EXPECT_EQ(ParseArcrec(QStringLiteral("x")).Size, QString());
}

TEST_F(DesignArchive, DesignWithoutPicturesIsHeaderOneEntryEndAndOneStream)
{
    const QString archive = Out.File(QStringLiteral("Card.sha"));
    WriteDesignArchive({Design}, archive);
    const QByteArray bytes = ReadFileBytes(archive);
    // The expected stream is produced separately from the same design, so the comparison covers
    // the archive's layout while the decompression further down covers the content.
    const QByteArray stream = *CompressFile(Design);
    const QByteArray entry = "card.shp;0;" + QByteArray::number(stream.size()) + ";\r\n";
    // The streams start after the 30-byte header, the entry lines and the 5 bytes of "END\r\n",
    // which gives 35 plus the entries.
    const qint64 offset = 35 + entry.size();
    // Offset and total size are padded with spaces to 9 characters, so the header keeps one
    // length: 6 for "BEGIN;", 9, 3 for ";0;", 9 and 3 for ";\r\n" make 30. The offset can
    // therefore be computed before the header is built.
    const QByteArray header = "BEGIN;" + QByteArray::number(offset).rightJustified(9, ' ') + ";0;"
                              + QByteArray::number(offset + stream.size()).rightJustified(9, ' ') + ";\r\n";
    EXPECT_EQ(header.size(), 30);
    EXPECT_EQ(bytes, header + entry + "END\r\n" + stream);
    EXPECT_EQ(*DecompressStream(stream), ReadFileBytes(Design));
    EXPECT_TRUE(QFileInfo::exists(archive));   // written as named, not lower-cased
}

TEST_F(DesignArchive, PackedDesignUnpacksByteIdenticalWithPicturesInImage)
{
    TFakeDesign design;
    design.Files = {Design, In.File("card_1.jpg"), In.File("card_2.png")};
    PackDesignArchive(design, Out.File(QStringLiteral("Sub/MyCard")));
    // The packer lower-cases the file name and adds ".sha", but keeps the folder part:
    // "Sub/MyCard" becomes "Sub/mycard.sha".
    EXPECT_EQ(design.RequestedName, u"mycard");
    const QString archive = Out.File(QStringLiteral("Sub/mycard.sha"));
    ASSERT_TRUE(QFileInfo::exists(archive));
    ASSERT_TRUE(Unpack(archive, Out.File(QStringLiteral("unpacked")))) << qPrintable(Error);
    // Entries of kind 0 land in the target itself and those of kind 1 in its Image folder.
    EXPECT_EQ(FilesBelow(Out.File("unpacked")), QStringList({"Image/card_1.jpg", "Image/card_2.png", "card.shp"}));
    EXPECT_EQ(Unpacked, Out.File("unpacked/card.shp"));
    EXPECT_TRUE(UnpackedDocument.isEmpty());
    for (const char *name : {"card.shp", "Image/card_1.jpg", "Image/card_2.png"})
        EXPECT_EQ(ReadFileBytes(Out.File("unpacked/" + QString(name))), In.Read(QFileInfo(name).fileName())) << name;
}

TEST_F(DesignArchive, MissingPictureGetsNoEntryAndTheNextIsPacked)
{
    const QString archive = Out.File(QStringLiteral("a.sha"));
    WriteDesignArchive({Design, In.File("deleted.jpg"), In.File("card_2.png")}, archive);
    const QByteArray bytes = ReadFileBytes(archive);
    EXPECT_FALSE(bytes.contains("deleted.jpg"));
    // The leading line break ties the match to the start of an entry line, so the name cannot be
    // found inside another field or stream by chance.
    EXPECT_TRUE(bytes.contains("\r\ncard_2.png;1;"));
    ASSERT_TRUE(Unpack(archive, Out.File("u")));
    EXPECT_EQ(FilesBelow(Out.File("u")), QStringList({"Image/card_2.png", "card.shp"}));
}

TEST_F(DesignArchive, AccompanyingDocumentOnlyFromTheDesignFolderOrTemplates)
{
    // Two folders stand for a place that is allowed only through the global template folder and
    // one that is not allowed at all.
    TTempFolder elsewhere, templates;
    In.Write(QStringLiteral("Guide.TXT"), "guide");
    elsewhere.Write(QStringLiteral("secret.txt"), "secret");
    templates.Write(QStringLiteral("23/cat/help.rtf"), "rtf");
    TessaroGlobals().TemplateFolder = templates.Path();
    TFakeDesign design;
    design.Files = {Design};
    design.Folder = In.Path();
    // The entry takes the design's base name and the document's lower-cased extension, so
    // "Guide.TXT" becomes "card.txt" with kind 2. Partitions 23 and 26 accept a document; with
    // partition 1 the same file gets no entry.
    const struct {
        QString Partition;
        QString Remark;
        QByteArray Entry;   // empty: no document entry
    } cases[] = {
        {"23", In.File("Guide.TXT"), "card.txt;2;"},
        {"26", templates.File("23/cat/help.rtf"), "card.rtf;2;"},
        {"23", elsewhere.File("secret.txt"), ""},
        {"23", In.File("missing.txt"), ""},
        {"1", In.File("Guide.TXT"), ""},
    };
    for (const auto &c : cases) {
        // The partition is read from a global, so it must be set before the file list is built.
        TessaroGlobals().DesignInfo.PartitionId = c.Partition;
        design.RemarkText = c.Remark;
        const QString archive = Out.File(QStringLiteral("doc.sha"));
        WriteDesignArchive(DesignArchiveFiles(design, "doc"), archive);
        const QByteArray bytes = ReadFileBytes(archive);
        SCOPED_TRACE(qPrintable(c.Remark));
        EXPECT_EQ(bytes.contains(";2;"), !c.Entry.isEmpty());
        if (c.Entry.isEmpty())
            continue;
        EXPECT_TRUE(bytes.contains("\r\n" + c.Entry));
        const QString target = Out.File("doc-" + c.Partition);
        ASSERT_TRUE(Unpack(archive, target));
        // The first 8 characters of the expected entry, "card.txt" or "card.rtf", are the unpacked
        // file's name.
        EXPECT_EQ(UnpackedDocument, target + "/" + QString::fromLatin1(c.Entry.left(8)));
        EXPECT_EQ(ReadFileBytes(UnpackedDocument), ReadFileBytes(c.Remark));
    }
}

TEST_F(DesignArchive, ReaderTakesOffsetByFieldAndSkipsLongLines)
{
    const QByteArray shp = PictureLikeBytes(200, 9);
    const QByteArray stream = CompressZlib(shp);
    const QByteArray size = QByteArray::number(stream.size());
    const QByteArray longLine(300, 'x');
    // With its 5 characters of fields this line reaches exactly 300 and is skipped, although it
    // would otherwise parse as a picture entry.
    const QByteArray almostLong = QByteArray(295, 'y') + ";1;0;";   // 300 with the fields
    // The first entry ends in a bare line feed and the others in CR LF; the reader has to take
    // both.
    const QByteArray text = "card.shp;0;" + size + ";\n" + longLine + "\r\n" + almostLong + "\r\nEND\r\n";
    for (const QByteArray &pad : {QByteArray(""), QByteArray("   "), QByteArray("000")}) {
        // The offset field's own digits count towards the offset.
        QByteArray header;
        // The header holds its own length within the offset, so it is rebuilt until the offset
        // stops changing. Without padding it is 15 bytes for offset 0 and 17 for a three-digit
        // offset; the third pass finds the value unchanged and ends the loop.
        qint64 offset = 0;
        do {
            header = "BEGIN;" + pad + QByteArray::number(offset) + " ;0;0;\r\n";
        } while (std::exchange(offset, header.size() + text.size()) != header.size() + text.size());
        const QByteArray archive = header + text + stream;
        // The first padding character is part of the folder name because three spaces and three
        // zeros have the same length and would otherwise share a target.
        const QString target = Out.File("pad" + QString::number(pad.size()) + pad.left(1));
        EXPECT_EQ(UnpackBytes(archive, target), "True") << qPrintable(Error);
        EXPECT_EQ(FilesBelow(target), QStringList{"card.shp"});
        EXPECT_EQ(ReadFileBytes(target + "/card.shp"), shp);
    }
    // A line of 299 characters is an entry.
    const QByteArray kept = QByteArray(292, 'z') + ".p;1;0;";
    // 292 characters of name plus the 7 of ".p;1;0;" make 299, one below the length at which lines
    // are skipped.
    ASSERT_EQ(kept.size(), 299);
    // Unpacking fails here because the line counts as an entry and its size of 0 holds no stream;
    // the error naming it shows that it was not skipped.
    EXPECT_EQ(UnpackBytes(MakeArchive({"card.shp;0;" + size + ";", kept}, stream), Out.File("kept")), "False");
    EXPECT_TRUE(Error.contains("zzz"));
}

TEST_F(DesignArchive, ArchiveWrittenWithPythonZlibUnpacks)
{
    // The script builds the layout with its own code and compressor, so an error shared by this
    // program's writer and reader would still show.
    const QString script = QStringLiteral(R"(
import sys, zlib
out, files = sys.argv[1], sys.argv[2:]
entries, data = b'', b''
for i, f in enumerate(files):
    s = zlib.compress(open(f, 'rb').read(), 9)
    name = f.rsplit('/', 1)[1].encode()
    entries += name + b';' + (b'0' if i == 0 else b'1') + b';' + str(len(s)).encode() + b';\r\n'
    data += s
offset = 35 + len(entries)
head = b'BEGIN;' + str(offset).rjust(9).encode() + b';0;' + str(offset + len(data)).rjust(9).encode() + b';\r\n'
open(out, 'wb').write(head + entries + b'END\r\n' + data)
)");
    const QString archive = Out.File("python.sha");
    // A negative status means that the process could not be started or crashed, and skips the
    // test; a positive one is a script error and fails it.
    const int status = QProcess::execute("python3", {"-c", script, archive, Design, In.File("card_1.jpg"), In.File("card_2.png")});
    if (status < 0)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(Unpack(archive, Out.File("py"))) << qPrintable(Error);
    EXPECT_EQ(ReadFileBytes(Out.File("py/card.shp")), In.Read("card.shp"));
    EXPECT_EQ(ReadFileBytes(Out.File("py/Image/card_1.jpg")), In.Read("card_1.jpg"));
    EXPECT_EQ(ReadFileBytes(Out.File("py/Image/card_2.png")), In.Read("card_2.png"));
}

TEST_F(DesignArchive, NamesThatCouldEscapeAreRefused)
{
    const QByteArray stream = CompressZlib("payload");
    const QByteArray size = QByteArray::number(stream.size());
    // The literal "a\x01" "b" is split because a hexadecimal escape would swallow the b as a
    // further digit. "x..y" is refused too, although it names no other folder.
    const QByteArray names[] = {"..", "../escaped", "..\\escaped", "sub/escaped", "sub\\escaped",
                                "/tmp/escaped", "c:escaped", "C:\\escaped", "a\x01" "b", "tab\tname", "", "x..y"};
    // Each name is tried as design, picture and document, since every kind forms its target path
    // from the name.
    for (const char *kind : {"0", "1", "2"}) {
        for (const QByteArray &name : names) {
            TTempFolder root;
            const QString target = root.File("target");
            EXPECT_EQ(UnpackBytes(MakeArchive({name + ";" + kind + ";" + size + ";"}, stream), target), "False")
                << name.constData() << " kind " << kind;
            // The whole root is searched, not just the target, so a file written one level up
            // would be noticed.
            EXPECT_EQ(FilesBelow(root.Path()), QStringList()) << name.constData();
        }
    }
    // A semicolon cannot reach the reader inside a name because it ends the field, so this rule is
    // checked on the function directly.
    EXPECT_FALSE(IsSafeEntryName("a;b"));
    EXPECT_TRUE(IsSafeEntryName("card_1.jpg"));
}

TEST_F(DesignArchive, PlantedLinksInTheTargetAreNotFollowed)
{
    TTempFolder root, outside;
    const QString target = root.File("target");
    QDir().mkpath(target);
    outside.Write("victim.shp", "keep me");
    const QByteArray stream = CompressZlib("payload");
    const QByteArray size = QByteArray::number(stream.size());
    // Both entries carry the same payload, so the two streams are one stream written twice.
    const QByteArray archive = MakeArchive({"card.shp;0;" + size + ";", "pic.jpg;1;" + size + ";"}, stream + stream);
    // A link where the design file goes is replaced by the file; the file it pointed to stays.
    ASSERT_TRUE(QFile::link(outside.File("victim.shp"), target + "/card.shp"));
    EXPECT_EQ(UnpackBytes(archive, target), "True") << qPrintable(Error);
    EXPECT_FALSE(QFileInfo(target + "/card.shp").isSymLink());
    EXPECT_EQ(ReadFileBytes(target + "/card.shp"), "payload");
    EXPECT_EQ(outside.Read("victim.shp"), "keep me");
    // A link planted as the picture folder stops the unpacking before any entry.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(outside.Path(), target + "/Image"));
    // The folder link is refused outright, unlike the link at the design's own name, because files
    // written through it would land outside the target.
    EXPECT_EQ(UnpackBytes(archive, target), "False");
    EXPECT_EQ(FilesBelow(outside.Path()), QStringList{"victim.shp"});
    EXPECT_EQ(outside.Read("victim.shp"), "keep me");
}

TEST_F(DesignArchive, DamagedArchivesGiveFalseAndKeepWhatWasWritten)
{
    const QByteArray a = CompressZlib("first file"), b = CompressZlib("second file");
    const QByteArray sa = QByteArray::number(a.size()), sb = QByteArray::number(b.size());
    QByteArray damaged = b;
    // The last byte of a zlib stream belongs to its checksum, so the data still inflates and only
    // the final comparison can reveal the damage.
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x55);   // the checksum
    // Where the first entry is intact, it is expected to remain on disk after the second one
    // fails; appending "0" to the second size makes it ten times too large.
    const struct {
        const char *Why;
        QByteArray Archive;
        QStringList Written;
    } cases[] = {
        {"damaged second stream", MakeArchive({"card.shp;0;" + sa + ";", "p.jpg;1;" + sb + ";"}, a + damaged), {"card.shp"}},
        {"size beyond the data", MakeArchive({"card.shp;0;" + sa + ";", "p.jpg;1;" + sb + "0;"}, a + b), {"card.shp"}},
        {"size not a number", MakeArchive({"card.shp;0;1x;"}, a), {}},
        {"negative size", MakeArchive({"card.shp;0;-5;"}, a), {}},
        {"size too short for the stream", MakeArchive({"card.shp;0;5;"}, a), {}},
        {"no END", MakeArchive({"card.shp;0;" + sa + ";"}, a).replace("END\r\n", ""), {}},
        {"no BEGIN", MakeArchive({"card.shp;0;" + sa + ";"}, a).replace("BEGIN;", "BEGIN:"), {}},
        {"offset past the end", "BEGIN;999999;0;0;\r\nEND\r\n", {}},
        {"offset no number", "BEGIN;x;0;0;\r\nEND\r\n", {}},
    };
    for (const auto &c : cases) {
        TTempFolder root;
        EXPECT_EQ(UnpackBytes(c.Archive, root.File("t")), "False") << c.Why;
        EXPECT_FALSE(Error.isEmpty()) << c.Why;
        QStringList expected;
        for (const QString &name : c.Written)
            expected << "t/" + name;
        EXPECT_EQ(FilesBelow(root.Path()), expected) << c.Why;
    }
    // An archive that does not exist gives the same false result as a damaged one.
    EXPECT_FALSE(Unpack(In.File("nothing.sha"), Out.File("x")));
}

TEST_F(DesignArchive, TruncatedAtEveryByteGivesFalseWithoutHarm)
{
    const QString archive = Out.File("small.sha");
    In.Write("s.png", "tiny picture");
    WriteDesignArchive({Design, In.File("s.png")}, archive);
    const QByteArray whole = ReadFileBytes(archive);
    TTempFolder root;
    for (int n = 0; n < whole.size(); ++n) {
        // The target is removed before each length, so the files found afterwards come from this
        // attempt alone.
        QDir(root.File("t")).removeRecursively();
        ASSERT_EQ(UnpackBytes(whole.left(n), root.File("t")), "False") << n;
        for (const QString &f : FilesBelow(root.Path()))
            ASSERT_TRUE(f.startsWith("t/")) << n;
    }
    EXPECT_EQ(UnpackBytes(whole, root.File("t")), "True");
}

TEST_F(DesignArchive, EntriesAndStreamsAreBounded)
{
    QList<QByteArray> lines;
    // The loop runs up to and including the limit, which makes one entry too many. The refusal
    // comes before any file is written.
    for (int i = 0; i <= ArchiveLimits::MaxEntries; ++i)
        lines << "p" + QByteArray::number(i) + ".jpg;1;0;";
    EXPECT_EQ(UnpackBytes(MakeArchive(lines, {}), Out.File("many")), "False");
    EXPECT_TRUE(Error.contains("4096"));
    EXPECT_TRUE(FilesBelow(Out.File("many")).isEmpty());
    const QByteArray bomb = CompressZlib(QByteArray(1 << 20, 'a'));
    // A megabyte of one letter packs very small, so the limit must apply to the inflated size: one
    // byte below 1,048,576 refuses it, and exactly that size passes.
    EXPECT_FALSE(InflateZlib(bomb, (1 << 20) - 1));
    EXPECT_EQ(InflateZlib(bomb, 1 << 20)->size(), 1 << 20);
}

TEST_F(DesignArchive, BufferFileStaysInTheWorkFolderAndGoes)
{
    WriteDesignArchive({Design}, Out.File("b.sha"));
    EXPECT_EQ(FilesBelow(PrivateWorkFolder()), QStringList());
    EXPECT_EQ(FilesBelow(Out.Path()), QStringList{"b.sha"});
    // No folder can be created below /proc, so opening the archive fails, and the buffer file must
    // be gone after the exception as well.
    EXPECT_THROW(WriteDesignArchive({Design}, "/proc/no-such/x.sha"), EArchiveError);
    EXPECT_EQ(FilesBelow(PrivateWorkFolder()), QStringList());
}

TEST_F(DesignArchive, NamesAnArchiveCannotHoldAreRefusedWhenPacking)
{
    In.Write("a;b.jpg", "x");
    // The semicolon would split the entry line into wrong fields; the writer throws and leaves no
    // archive behind.
    EXPECT_THROW(WriteDesignArchive({Design, In.File("a;b.jpg")}, Out.File("n.sha")), EArchiveError);
    EXPECT_FALSE(QFileInfo::exists(Out.File("n.sha")));
}

}  // namespace

namespace {

TEST_F(DesignArchive, UnpackingAgainReplacesTheFilesOfTheFirstTime)
{
    const QString target = Out.File("again");
    // The second content is shorter, so writing over the old file without replacing it would leave
    // the end of the first one visible.
    for (const QByteArray &content : {QByteArray("first and longer content"), QByteArray("second")}) {
        const QByteArray stream = CompressZlib(content);
        const QByteArray size = QByteArray::number(stream.size());
        ASSERT_EQ(UnpackBytes(MakeArchive({"card.shp;0;" + size + ";", "p.jpg;1;" + size + ";"}, stream + stream), target), "True");
        EXPECT_EQ(ReadFileBytes(target + "/card.shp"), content);
        EXPECT_EQ(ReadFileBytes(target + "/Image/p.jpg"), content);
    }
    EXPECT_EQ(FilesBelow(target), QStringList({"Image/p.jpg", "card.shp"}));   // no temporary left
}

}  // namespace

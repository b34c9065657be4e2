// The download archive reader: its three methods, the JPEG-plus-transparency pictures, and
// archives made to harm.
#include "document/archive/ArcFiles.h"
#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"
#include "tests/document/ArchiveTestSupport.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Four bytes, lowest first, as a picture entry stores its sizes. A negative value is allowed: -1
// becomes FF FF FF FF, used below for a bad size.
QByteArray Int32(qint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// A 2 x 2 JPEG: red, green over blue, white.
QByteArray TwoByTwoJpeg()
{
    LBitmap bitmap;
    LCreateBitmap(bitmap, 2, 2, 24);
    // Each pixel is blue, green, red, so 0, 0, 255 is red. Rows are copied one at a time through
    // Row, so any padding between them does not matter.
    const uchar pixels[2][6] = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
    for (int y = 0; y < 2; ++y)
        std::copy(pixels[y], pixels[y] + 6, bitmap.Row(y));
    QByteArray jpeg;
    // JPEG loses some colour even at this setting, so the tests only ask for a channel above 200,
    // not for exact values.
    LSaveJpegMemory(jpeg, bitmap, 100);
    return jpeg;
}

// Builds the content of a picture entry before compression: JPEG size, transparency size, JPEG
// bytes, transparency bytes. The sizes are separate parameters so that a test can state ones that
// do not match the data.
QByteArray PictureEntry(const QByteArray &jpeg, const QByteArray &alpha, qint32 j, qint32 a)
{
    return Int32(j) + Int32(a) + jpeg + alpha;
}

// The alpha bytes of a 32-bit bitmap file, in row order from the top.
QByteArray AlphaOfBmp(const QByteArray &bmp)
{
    // Problems are returned as text instead of bytes, so the failed comparison in the test prints
    // the reason.
    if (bmp.size() < 54 || !bmp.startsWith("BM"))
        return "not a bitmap";
    // Fixed places in the bitmap header: start of the pixels at 10, width at 18, height at 22,
    // bits per pixel at 28.
    const qint32 data = qFromLittleEndian<qint32>(bmp.constData() + 10);
    const qint32 width = qFromLittleEndian<qint32>(bmp.constData() + 18);
    const qint32 height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const quint16 bits = qFromLittleEndian<quint16>(bmp.constData() + 28);
    if (bits != 32)
        return "depth " + QByteArray::number(bits);
    QByteArray alpha;
    for (int row = 0; row < std::abs(height); ++row) {
        // A positive height means the file stores the bottom row first: with height 2, row 0 from
        // the top is stored row 1. A negative height means top down. The alpha is the fourth byte
        // of each pixel.
        const int stored = height > 0 ? std::abs(height) - 1 - row : row;
        for (int x = 0; x < width; ++x)
            alpha += bmp[data + stored * width * 4 + x * 4 + 3];
    }
    return alpha;
}

// Unpack writes the archive under one fixed name, replacing the one before, and leaves the
// reader's message in Error. The archive and the target are in separate folders, so listing the
// target shows unpacked files only.
class DownloadArchive : public ::testing::Test {
protected:
    bool Unpack(const QByteArray &archive, const QString &target)
    {
        const QString path = In.File("message.arc");
        In.Write("message.arc", archive);
        return UnpackDownloadArchive(path, target, &Error);
    }
    TTempFolder In, Out;
    QString Error;
};

TEST_F(DownloadArchive, EntryLinesAreFourFields)
{
    // All four fields stay text at this point; a size such as "two" is only refused when the
    // archive is unpacked.
    const TArec rec = ParseArec("msg;index.htm;2;10");
    EXPECT_EQ(rec.Folder, u"msg");
    EXPECT_EQ(rec.Name, u"index.htm");
    EXPECT_EQ(rec.Method, u"2");
    EXPECT_EQ(rec.Size, u"10");
}

TEST_F(DownloadArchive, StoredAndDeflatedEntriesGoIntoTheirFolders)
{
    const QByteArray html = "0123456789";
    const QByteArray text = PictureLikeBytes(3000, 4);
    const QByteArray stream = CompressZlib(text);
    // The data of the entries follows in the order of their lines, and each size counts the bytes
    // in the archive. For the deflated entry that is the length of the stream, not the 3000 bytes
    // it unpacks to. A backslash separates nested folders, and an empty folder means the target
    // itself.
    const QByteArray archive = MakeArchive({"msg;index.htm;2;10", "msg\\pics\\deep;notes.txt;0;" + QByteArray::number(stream.size()),
                                            ";top.txt;2;3"},
                                           html + stream + "top");
    ASSERT_TRUE(Unpack(archive, Out.Path())) << qPrintable(Error);
    EXPECT_EQ(FilesBelow(Out.Path()), QStringList({"msg/index.htm", "msg/pics/deep/notes.txt", "top.txt"}));
    EXPECT_EQ(Out.Read("msg/index.htm"), html);
    EXPECT_EQ(Out.Read("msg/pics/deep/notes.txt"), text);
    // The target is taken with or without its trailing separator; entries never land beside it.
    TTempFolder other;
    ASSERT_TRUE(Unpack(archive, other.File("t")));
    EXPECT_EQ(other.Read("t/msg/index.htm"), html);
}

TEST_F(DownloadArchive, PictureEntryBecomes32BitBitmapWithItsTransparency)
{
    const QByteArray jpeg = TwoByTwoJpeg();
    // A 2 x 2 picture needs four alpha bytes. Given only 11 22, the last one is repeated to give
    // 11 22 22 22; given none, every pixel becomes FF, fully opaque.
    const struct {
        const char *Why;
        QByteArray Alpha;
        QByteArray Expected;
    } cases[] = {
        {"four bytes", QByteArray("\x10\x20\x30\x40"), QByteArray("\x10\x20\x30\x40")},
        {"short stream repeats its last byte", QByteArray("\x11\x22"), QByteArray("\x11\x22\x22\x22")},
        {"no bytes is opaque", QByteArray(), QByteArray("\xff\xff\xff\xff")},
    };
    for (const auto &c : cases) {
        const QByteArray stream = CompressZlib(PictureEntry(jpeg, c.Alpha, jpeg.size(), c.Alpha.size()));
        TTempFolder target;
        ASSERT_TRUE(Unpack(MakeArchive({"img;pic.bmp;1;" + QByteArray::number(stream.size())}, stream), target.Path()))
            << c.Why << qPrintable(Error);
        const QByteArray bmp = target.Read("img/pic.bmp");
        EXPECT_EQ(AlphaOfBmp(bmp), c.Expected) << c.Why;
        LBitmap decoded;
        // Loading at 24 bits leaves the alpha out, so the colour checks hold for all three cases.
        // Red at the top and blue at the bottom together show that the rows were not turned over.
        ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bmp.constData()), size_t(bmp.size()), decoded, 24), LSuccess);
        EXPECT_EQ(decoded.Width, 2);
        EXPECT_EQ(decoded.Height, 2);
        EXPECT_GT(qRed(LPixelColor(decoded, 0, 0)), 200) << c.Why;     // red stays top left
        EXPECT_GT(qBlue(LPixelColor(decoded, 0, 1)), 200) << c.Why;    // blue bottom left
    }
}

TEST_F(DownloadArchive, BadEntriesStopWithFalseAfterTheEntriesBefore)
{
    const QByteArray jpeg = TwoByTwoJpeg();
    // Pairs the entry line with its compressed stream. The size in the line is correct, so the
    // fault under test lies inside the entry.
    const auto picture = [](const QByteArray &entry) {
        const QByteArray stream = CompressZlib(entry);
        return std::pair{"img;p.bmp;1;" + QByteArray::number(stream.size()), stream};
    };
    // Each row has one fault. For the JPEG that ends early the stated size matches the shortened
    // data, so only decoding can find it; "abc" is shorter than the eight bytes of the two sizes.
    const QList<std::pair<const char *, std::pair<QByteArray, QByteArray>>> bad = {
        {"method 3", {"m;x.txt;3;2", "ab"}},
        {"method empty", {"m;x.txt;;2", "ab"}},
        {"size beyond the data", {"m;x.txt;2;99", "ab"}},
        {"size not a number", {"m;x.txt;2;two", "ab"}},
        {"damaged stream", {"m;x.txt;0;4", "abcd"}},
        {"JPEG ends early", picture(PictureEntry(jpeg.left(jpeg.size() / 2), "", jpeg.size() / 2, 0))},
        {"J larger than the entry", picture(PictureEntry(jpeg, "", jpeg.size() + 1, 0))},
        {"A larger than the entry", picture(PictureEntry(jpeg, "\x01", jpeg.size(), 2))},
        {"J negative", picture(PictureEntry(jpeg, "", -1, 0))},
        {"no sizes", picture("abc")},
        {"not a JPEG", picture(PictureEntry("GIF89a", "", 6, 0))},
    };
    // A good entry is placed before each bad one. It must still be there afterwards, and nothing
    // of the bad entry may be.
    for (const auto &[why, entry] : bad) {
        TTempFolder target;
        EXPECT_FALSE(Unpack(MakeArchive({"first;ok.txt;2;2", entry.first}, "ok" + entry.second), target.Path())) << why;
        EXPECT_FALSE(Error.isEmpty()) << why;
        EXPECT_EQ(FilesBelow(target.Path()), QStringList{"first/ok.txt"}) << why;
    }
    EXPECT_FALSE(UnpackDownloadArchive(In.File("missing.arc"), Out.Path()));
    EXPECT_FALSE(Unpack("no frame at all", Out.Path()));
}

TEST_F(DownloadArchive, FoldersAndNamesThatCouldEscapeAreRefused)
{
    const QList<QByteArray> lines = {
        "..;x.txt;2;2", "../up;x.txt;2;2", "a\\..\\..;x.txt;2;2", "/tmp;x.txt;2;2", "\\abs;x.txt;2;2",
        "c:;x.txt;2;2", "C:\\w;x.txt;2;2", "a\\\\b;x.txt;2;2", "ok;../x.txt;2;2", "ok;a\\x.txt;2;2",
        "ok;/tmp/x.txt;2;2", "ok;\x7f.txt;2;2", "ok\x01;x.txt;2;2", "ok;;2;2",
    };
    for (const QByteArray &line : lines) {
        // The target is a folder inside root, and the listing covers root itself, so a file that
        // landed one level above the target would be seen as well.
        TTempFolder root;
        EXPECT_FALSE(Unpack(MakeArchive({line}, "ab"), root.File("target"))) << line.constData();
        EXPECT_EQ(FilesBelow(root.Path()), QStringList()) << line.constData();
    }
    // A folder planted as a link to elsewhere is not entered.
    TTempFolder root, outside;
    // The link has the name of the entry's folder, so following it would write into the other
    // folder. It is tried as the last folder of the path and as a parent of another.
    QDir().mkpath(root.File("target"));
    ASSERT_TRUE(QFile::link(outside.Path(), root.File("target/msg")));
    EXPECT_FALSE(Unpack(MakeArchive({"msg;x.txt;2;2"}, "ab"), root.File("target")));
    EXPECT_FALSE(Unpack(MakeArchive({"msg\\sub;x.txt;2;2"}, "ab"), root.File("target")));
    EXPECT_EQ(FilesBelow(outside.Path()), QStringList());
}

TEST_F(DownloadArchive, TruncatedAtEveryByteGivesFalseWithoutHarm)
{
    // Two alpha bytes for four pixels are accepted, as shown above, so this entry is good when
    // whole and fails only because of the cut.
    const QByteArray jpeg = TwoByTwoJpeg();
    const QByteArray picture = CompressZlib(PictureEntry(jpeg, "\x01\x02", jpeg.size(), 2));
    const QByteArray text = CompressZlib("some text");
    const QByteArray whole = MakeArchive({"m;a.htm;2;3", "m;b.txt;0;" + QByteArray::number(text.size()),
                                          "m;c.bmp;1;" + QByteArray::number(picture.size())},
                                         "abc" + text + picture);
    TTempFolder root;
    // Runs through every length short of the full one, from the empty file on. The target is
    // removed each time so that files of an earlier length are not mistaken for this one's.
    // Entries before the cut may be written, but only in their own folder.
    for (int n = 0; n < whole.size(); ++n) {
        QDir(root.File("t")).removeRecursively();
        ASSERT_FALSE(Unpack(whole.left(n), root.File("t"))) << n;
        for (const QString &f : FilesBelow(root.Path()))
            ASSERT_TRUE(f.startsWith("t/m/")) << n;
    }
    // The same bytes uncut must unpack, which shows that the failures above came from the missing
    // end.
    EXPECT_TRUE(Unpack(whole, root.File("t")));
}

TEST_F(DownloadArchive, LoadJpegFromStreamReadsThePartAndMovesPastIt)
{
    const QByteArray jpeg = TwoByTwoJpeg();
    QBuffer stream;
    stream.setData("head" + jpeg + "tail");
    stream.open(QIODevice::ReadOnly);
    // Reading starts at the current position, here past the four bytes of "head". Afterwards the
    // stream must stand exactly at "tail", so that a caller can go on with what follows.
    stream.seek(4);
    const std::unique_ptr<LBitmap> picture = LoadJpegFromStream(stream, jpeg.size());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width, 2);
    EXPECT_EQ(stream.read(4), "tail");
    stream.seek(4);
    // From position 4 the stream holds the JPEG and four more bytes. Asking for five more is one
    // byte too many, and the result is null.
    EXPECT_FALSE(LoadJpegFromStream(stream, jpeg.size() + 5));
}

}  // namespace

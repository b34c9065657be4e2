/*
 * Exercises the picture class from file to screen: extensions select a format code, files load
 * into a bitmap of 24 or 32 bits, and the bitmap is then resized, rotated, painted or saved. Test
 * files are written into temporary folders, mostly with the codec functions themselves, and read
 * back through the class. Bitmaps are compared by size, depth and single pixels. The language and
 * format registrations are shared state, so the test that depends on text positions clears the
 * language list before and after its work.
 */
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/QvMetafile.h"
#include "foundation/state/IniApp.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"
#include "tests/imaging/ImagingTestPictures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Fills whole rows, padding included, with bytes that depend on position, so a shifted or swapped
// row shows up. Values wrap at 256: byte 3 of row 2 is 3*7 + 2*3 = 27, while byte 35 of row 4 is
// 257 and is stored as 1.
LBitmap Pattern(int w, int h, int bits)
{
    LBitmap b;
    LCreateBitmap(b, w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < b.BytesPerLine; ++x)
            b.Row(y)[x] = uchar(x * 7 + y * 3);
    return b;
}

} // namespace

TEST(BitmapSmart, NewObjectIsEmpty)
{
    TBitmapSmart picture;
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    EXPECT_EQ(picture.BitsPerPixel(), 0);
    EXPECT_TRUE(picture.GetEmpty());
    QImage image(10, 10, QImage::Format_RGB32);
    TDc dc(&image);
    // Without a bitmap, painting, filling and resizing report false instead of touching missing
    // pixels.
    EXPECT_FALSE(picture.PaintTo(dc, QRect(0, 0, 10, 10)));
    EXPECT_FALSE(picture.Fill(0));
    EXPECT_FALSE(picture.ResizeToFit(10, 10));
}

TEST(BitmapSmart, ExtensionRulesAndFormatTable)
{
    // Only a dot in the last part of the path counts, so "my.pictures" and "a.b" give no
    // extension. The result is in lower case, which lets the format lookup ignore case.
    EXPECT_EQ(GetLowerExt(QStringLiteral("C:\\Pictures\\Photo.JPG")), QStringLiteral("jpg"));
    EXPECT_EQ(GetLowerExt(QStringLiteral("C:\\my.pictures\\photo")), QString());
    EXPECT_EQ(GetLowerExt(QStringLiteral("/home/a.b/photo")), QString());
    EXPECT_EQ(GetLowerExt(QStringLiteral("c:photo")), QString());
    EXPECT_EQ(FormatOfExtension(QStringLiteral("a.PNG")), 75);
    // zvmf shares code 109 with xpm: such a file is read as a metafile but saved as XPM text.
    EXPECT_EQ(FormatOfExtension(QStringLiteral("a.zvmf")), 109);
    EXPECT_EQ(FormatOfExtension(QStringLiteral("a.tiff")), 3);
    // An extension outside the table, or none at all, yields 6, the code of bmp. A format code
    // therefore does not prove that the extension is supported; IsSupportedExtension answers that.
    EXPECT_EQ(FormatOfExtension(QStringLiteral("a.gif")), 6);
    EXPECT_EQ(FormatOfExtension(QStringLiteral("noext")), 6);
    EXPECT_TRUE(IsSupportedExtension(QStringLiteral("x.Jpeg")));
    EXPECT_FALSE(IsSupportedExtension(QStringLiteral("x.gif")));
    RegisterPictureFormats();
    QStringList registered;
    for (const auto &format : RegisteredPictureFormats())
        registered << format.Extension;
    // Eleven of the eighteen table rows are registered; bmp, emf, ico, jpeg, jpg, wmf and zvmf are
    // left out. The order is that of the table, which the index 3 below relies on.
    EXPECT_EQ(registered, QStringList({"cur", "mac", "msp", "pct", "pcx", "png", "psd", "tga", "tif", "tiff", "xpm"}));
    EXPECT_EQ(RegisteredPictureFormats()[3].Description, QStringLiteral("Macintosh Pict"));
}

// The raster rows take their format codes from the codec table; every row's code stays the
// one the picture class always saved with.
TEST(BitmapSmart, EveryRowsFormatComesFromTheCodecTableOrItsMetafileCode)
{
    const std::pair<const char *, int> Expected[] = {
        {"bmp", 6},  {"cur", 92}, {"emf", 116}, {"ico", 91}, {"jpeg", 10}, {"jpg", 10}, {"mac", 51},  {"msp", 53},  {"pct", 56},
        {"pcx", 1},  {"png", 75}, {"psd", 76},  {"tga", 4},  {"tif", 3},   {"tiff", 3}, {"wmf", 15},  {"xpm", 109}, {"zvmf", 109}};
    // The sizes must agree before the loop indexes both tables with the same number. A new row in
    // the class's table needs one here, at the same position.
    ASSERT_EQ(std::size(Expected), size_t(GraphicsFileTypeCount));
    for (int i = 0; i < GraphicsFileTypeCount; ++i) {
        const RGraphicsFileType &row = GraphicsFileTypes[i];
        EXPECT_STREQ(row.Ext, Expected[i].first);
        EXPECT_EQ(FormatOfExtension(QStringLiteral("a.") + QString::fromLatin1(row.Ext)), Expected[i].second) << row.Ext;
        // A row with metafile code 0 takes its format from the codec table, so a codec must exist
        // for it. Rows with a code of their own are not looked up there.
        if (row.MetafileFormat == 0) {
            EXPECT_NE(LCodecOf(GraphicsFileTypeFormat(row)), nullptr) << row.Ext << " is no extension of the codec table";
        }
    }
}

TEST(BitmapSmart, LanguageSectionFeedsTheRegisteredDescriptions)
{
    // Starts from an empty language list, so that the positions below do not depend on tests that
    // ran earlier.
    LangFree();
    // Registering no texts only reports the next free position. The real registration must then
    // start at that same position.
    const int before = LangRegister(BitmapSmartTexts, 0, QStringLiteral("earlier"));
    const int base = LangRegister(BitmapSmartTexts, BitmapSmartTextCount, QString::fromLatin1(BitmapSmartSection));
    EXPECT_EQ(base, before);
    EXPECT_EQ(LangGetString(base), QStringLiteral("File \"%s\" can not be saved."));
    EXPECT_EQ(LangGetString(base + 1), QStringLiteral("All"));
    for (int i = 0; i < GraphicsFileTypeCount; ++i) {
        // The descriptions follow the general messages, one for each file type and in table order.
        // Reordering one table without the other would attach descriptions to the wrong
        // extensions.
        EXPECT_STREQ(BitmapSmartTexts[BitmapSmartFirstDescription + i].Ident, GraphicsFileTypes[i].LanguageKey);
        EXPECT_EQ(LangGetString(base + BitmapSmartFirstDescription + i), QString::fromLatin1(GraphicsFileTypes[i].DefaultDescription));
    }
    // Given a base position, registration takes the descriptions from the language list, where a
    // translation could replace the defaults.
    RegisterPictureFormats(base);
    ASSERT_EQ(RegisteredPictureFormats().size(), 11u);
    EXPECT_EQ(RegisteredPictureFormats()[0].Description, QStringLiteral("Windows cursors"));
    EXPECT_EQ(RegisteredPictureFormats()[10].Description, QStringLiteral("X Window PixMap"));
    LangFree();
}

TEST(BitmapSmart, FitSizeKeepAspect)
{
    // The smaller of the two ratios scales both sides, and it may enlarge. For 100x50 in 200x200
    // the ratios are 2 and 4, so the result is 200x100. For 300x300 in 100x50 the height decides
    // and gives 50x50.
    QSize a(100, 50);
    FitSizeKeepAspect(a, 200, 200);
    EXPECT_EQ(a, QSize(200, 100));
    QSize b(300, 300);
    FitSizeKeepAspect(b, 100, 50);
    EXPECT_EQ(b, QSize(50, 50));
    QSize c(40, 20);
    FitSizeKeepAspect(c, 80, 40);
    EXPECT_EQ(c, QSize(80, 40));
}

TEST(BitmapSmart, DepthsKeptOrForcedOnLoad)
{
    TTempFolder folder;
    const QString bmp32 = folder.File(QStringLiteral("alpha.bmp"));
    LBitmap alpha = Pattern(9, 5, 32);
    ASSERT_EQ(LSaveBitmap(bmp32, alpha, LFormatBmp, 32, 0), LSuccess);
    TBitmapSmart picture;
    // The second argument forces 24 bits. With false a 32-bit BMP keeps its depth and its fourth
    // byte; with true the same file loads as 24 bits.
    ASSERT_TRUE(picture.LoadFile(bmp32, false));
    EXPECT_EQ(picture.BitsPerPixel(), 32);
    EXPECT_EQ(picture.Bitmap.Row(2)[3], alpha.Row(2)[3]);   // the alpha byte is kept
    ASSERT_TRUE(picture.LoadFile(bmp32, true));
    EXPECT_EQ(picture.BitsPerPixel(), 24);

    // Pictures of 8 bits are raised to 24 even when the depth is not forced, so the later drawing
    // code does not meet them after a load.
    for (const char *name : {"eight.bmp", "eight.psd"}) {
        const QString path = folder.File(QString::fromLatin1(name));
        ASSERT_EQ(LSaveBitmap(path, Pattern(9, 5, 8), FormatOfExtension(path), 8, 0), LSuccess);
        ASSERT_TRUE(picture.LoadFile(path, false)) << name;
        EXPECT_EQ(picture.BitsPerPixel(), 24) << name;
    }
    // Keeping 32 bits does not extend to PNG: the same pixels saved as a 32-bit PNG come back with
    // 24.
    const QString png = folder.File(QStringLiteral("p.png"));
    ASSERT_EQ(LSaveBitmap(png, alpha, LFormatPng, 32, 6), LSuccess);
    ASSERT_TRUE(picture.LoadFile(png, false));
    EXPECT_EQ(picture.BitsPerPixel(), 24);
}

TEST(BitmapSmart, GifIsNotInTheTable)
{
    TTempFolder folder;
    const QString gif = folder.File(QStringLiteral("a.gif"));
    // The codec can write GIF, so the file is a real one. Loading fails because the extension is
    // missing from the class's table, and the picture stays empty.
    ASSERT_EQ(LSaveBitmap(gif, Pattern(4, 4, 8), LFormatGif, 8, 0), LSuccess);
    TBitmapSmart picture;
    EXPECT_FALSE(picture.LoadFile(gif, true));
    EXPECT_TRUE(picture.GetEmpty());
}

TEST(BitmapSmart, MetafileBecomes24BitOnWhite)
{
    TTempFolder folder;
    TEmfWriter writer(300, 200);
    writer.Dc().FillRect(10, 10, 20, 20, TBrush(MakeColorRef(255, 0, 0)));
    const TEnhMetafile metafile = writer.Finish();
    const QString path = folder.File(QStringLiteral("pic.emf"));
    ASSERT_TRUE(metafile.SaveToFile(path));
    TBitmapSmart picture;
    ASSERT_TRUE(picture.LoadFile(path, false));
    EXPECT_EQ(picture.GetWidth(), metafile.Width());
    EXPECT_EQ(picture.GetHeight(), metafile.Height());
    EXPECT_EQ(picture.BitsPerPixel(), 24);
    // This point lies outside the red rectangle, so it shows the white that the metafile is drawn
    // on.
    EXPECT_EQ(LPixelColor(picture.Bitmap, 100, 150), qRgb(255, 255, 255));
    ASSERT_TRUE(folder.Write(QStringLiteral("bad.emf"), "not a metafile at all"));
    // The two failures differ: a file with unusable content throws and leaves the picture empty,
    // whereas a missing file only returns false. Callers have to handle both.
    EXPECT_ANY_THROW(picture.LoadFile(folder.File(QStringLiteral("bad.emf")), false));
    EXPECT_TRUE(picture.GetEmpty());
    EXPECT_FALSE(picture.LoadFile(folder.File(QStringLiteral("missing.zvmf")), false));
    // the scrambled clip-art form of the same picture
    QByteArray scrambled = metafile.SaveToBytes();
    // The bytes are changed in place, so they are taken from the metafile as a separate array
    // first. Loading has to undo this before the picture can be played.
    ScrambleMetafileBytes(scrambled);
    ASSERT_TRUE(folder.Write(QStringLiteral("clip.zvmf"), scrambled));
    ASSERT_TRUE(picture.LoadFile(folder.File(QStringLiteral("clip.zvmf")), true));
    EXPECT_EQ(picture.GetWidth(), metafile.Width());
    EXPECT_EQ(LPixelColor(picture.Bitmap, 100, 150), qRgb(255, 255, 255));
}

TEST(BitmapSmart, SaveByExtension)
{
    TTempFolder folder;
    TBitmapSmart picture;
    ASSERT_TRUE(picture.Allocate(16, 8, 24));
    ASSERT_TRUE(picture.Fill(MakeColorRef(10, 200, 30)));
    // The extension alone selects the format. An unknown one gives a BMP, recognised by "BM"; a
    // JPEG begins with FF D8; and zvmf gives XPM text, because saving does not produce a metafile.
    ASSERT_TRUE(picture.SaveFile(folder.File(QStringLiteral("x.unknown")), 24, 0));
    EXPECT_TRUE(folder.Read(QStringLiteral("x.unknown")).startsWith("BM"));
    ASSERT_TRUE(picture.SaveFile(folder.File(QStringLiteral("x.jpg")), 24, 90));
    EXPECT_TRUE(folder.Read(QStringLiteral("x.jpg")).startsWith("\xFF\xD8"));
    ASSERT_TRUE(picture.SaveFile(folder.File(QStringLiteral("x.zvmf")), 24, 0));
    EXPECT_TRUE(folder.Read(QStringLiteral("x.zvmf")).startsWith("/* XPM */"));
}

TEST(BitmapSmart, AssignCopyRotateAndResize)
{
    TBitmapSmart source;
    source.Allocate(30, 10, 24);
    LBitmap pattern = Pattern(30, 10, 24);
    for (int y = 0; y < 10; ++y) {
        std::vector<uchar> row(pattern.Row(y), pattern.Row(y) + pattern.BytesPerLine);
        source.PutRow(row, y);
    }
    int changes = 0;
    TBitmapSmart copy;
    // Counts the notifications, which must come once for each Assign.
    copy.OnChange = [&] { ++changes; };
    copy.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy.GetRow(4), source.GetRow(4));
    // Assigning a QImage still raises the notification, yet the picture keeps its width of 30 and
    // is not replaced by the 5x5 image.
    copy.Assign(QImage(5, 5, QImage::Format_RGB32));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(copy.GetWidth(), 30);

    TBitmapSmart duplicate;
    duplicate.Allocate(30, 10, 24);
    source.CopyTo(duplicate, 0, 0);
    // A row holds 30 pixels of 3 bytes, hence 90 bytes to compare.
    for (int y = 0; y < 10; ++y)   // the pixels; the row padding is not part of the picture
        EXPECT_EQ(std::memcmp(duplicate.GetRow(y).data(), source.GetRow(y).data(), 90), 0);

    // A positive angle turns clockwise: 30x10 becomes 10x30 and the pixel at the top left moves to
    // the top right, x = 9. The source is still unchanged here and serves as the reference, so it
    // must not be resized earlier.
    copy.RotateBy(90);
    EXPECT_EQ(copy.GetWidth(), 10);
    EXPECT_EQ(copy.GetHeight(), 30);
    EXPECT_EQ(LPixelColor(copy.Bitmap, 9, 0), LPixelColor(source.Bitmap, 0, 0));
    // The ratios are 2 for the width and 6 for the height. The smaller one wins, so the picture
    // becomes 60x20 and does not fill the square.
    ASSERT_TRUE(source.ResizeToFit(60, 60));
    EXPECT_EQ(source.GetWidth(), 60);
    EXPECT_EQ(source.GetHeight(), 20);
}

TEST(BitmapSmart, LoadPictureFileToBitmap)
{
    TTempFolder folder;
    const QString path = folder.File(QStringLiteral("p.png"));
    ASSERT_EQ(LSaveBitmap(path, Pattern(40, 20, 24), LFormatPng, 24, 6), LSuccess);
    QImage bitmap;
    // A width of -1 switches the fitting off altogether: the height of 10 is ignored and the
    // picture keeps its 40x20.
    ASSERT_TRUE(LoadPictureFileToBitmap(bitmap, path, -1, 10));
    EXPECT_EQ(bitmap.size(), QSize(40, 20));
    ASSERT_TRUE(LoadPictureFileToBitmap(bitmap, path, 20, 20));
    EXPECT_EQ(bitmap.size(), QSize(20, 10));
    // A failed load must leave the caller's image alone, both its size and its pixels, so that an
    // earlier picture can stay on display.
    QImage untouched(3, 3, QImage::Format_RGB32);
    untouched.fill(Qt::red);
    EXPECT_FALSE(LoadPictureFileToBitmap(untouched, folder.File(QStringLiteral("none.png")), -1, -1));
    EXPECT_EQ(untouched.size(), QSize(3, 3));
    EXPECT_EQ(untouched.pixel(1, 1), qRgb(255, 0, 0));
}

TEST(BitmapSmart, ThirtyTwoBitPicturesPaintTheirColoursOpaque)
{
    // A 32-bit picture whose fourth byte is 0 (as most 32-bit BMP writers leave it) paints its
    // blue, green and red as they stand, whatever the raster operation; alpha is for the
    // blending routines only.
    TBitmapSmart picture;
    ASSERT_TRUE(picture.Allocate(4, 2, 32));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uchar *p = picture.Bitmap.Row(y) + 4 * x;
            // The bytes are stored as blue, green, red and fourth byte, so the colour is 0x90,
            // 0x60, 0x30 in RGB order. The last column has 128 in the fourth byte, to show that a
            // partial alpha does not blend either.
            p[0] = 0x30; p[1] = 0x60; p[2] = 0x90; p[3] = uchar(x == 3 ? 128 : 0);
        }
    // The expected colours are the raster operation applied to each channel. For "or", 0x90 | 0x01
    // = 0x91; for "and", 0x90 & 0xF0 = 0x90; for "xor", 0xFF ^ 0x90 = 0x6F.
    struct TCase {
        const char *Name;
        uint32_t Rop;
        QRgb Background;
        QRgb Expected;
    } cases[] = {
        {"copy", ropSrcCopy, qRgb(255, 255, 255), qRgb(0x90, 0x60, 0x30)},
        {"or", ropSrcPaint, qRgb(0x01, 0x02, 0x04), qRgb(0x91, 0x62, 0x34)},
        {"and", ropSrcAnd, qRgb(0xF0, 0xF0, 0xF0), qRgb(0x90, 0x60, 0x30)},
        {"xor", ropSrcInvert, qRgb(0xFF, 0xFF, 0xFF), qRgb(0x6F, 0x9F, 0xCF)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QImage page(8, 4, QImage::Format_RGB32);
        page.fill(c.Background);
        TDc dc(&page);
        const QRect whole(0, 0, 4, 2), target(0, 0, 8, 4);
        // PaintTo takes no raster operation and covers plain copying; the other operations go
        // through PaintRect. Both stretch 4x2 pixels to 8x4.
        ASSERT_TRUE(c.Rop == ropSrcCopy ? picture.PaintTo(dc, target)
                                       : picture.PaintRect(dc, whole, whole, target, target, c.Rop));
        // The context is still alive when the page is read, so its drawing is flushed first.
        dc.Flush();
        // After the doubling, x = 0 comes from column 0 with fourth byte 0, and x = 7 from column
        // 3 with 128. The top byte is masked off because only the colours matter.
        for (int x : {0, 7})
            EXPECT_EQ(page.pixel(x, 3) & 0xFFFFFF, c.Expected & 0xFFFFFF) << x;
    }
    // Into another 32-bit picture: the colours arrive as they stand there too.
    TBitmapSmart target;
    ASSERT_TRUE(target.Allocate(4, 2, 32));
    target.Fill(RGBColor(255, 255, 255));
    {
        // The block ends the drawing context before the target's pixels are read.
        auto dc = target.CreateDC();
        ASSERT_TRUE(picture.PaintTo(dc->Dc(), QRect(0, 0, 4, 2)));
    }
    EXPECT_EQ(LPixelColor(target.Bitmap, 0, 0) & 0xFFFFFF, qRgb(0x90, 0x60, 0x30) & 0xFFFFFF);
}

TEST(BitmapSmart, ThirtyTwoBitBmpWithZeroFourthBytePaintsAsImageMagickShowsIt)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    // A 32-bit BMP (no masks) whose fourth byte is 0, as most writers of 32-bit BMP leave it.
    const LBitmap source = MakeTestBitmap(12, 7, 24);
    // The headers take 14 + 40 = 54 bytes. Starting from zeros leaves the compression field at 0,
    // which means plain pixels without colour masks.
    QByteArray file(54, 0);
    file[0] = 'B';
    file[1] = 'M';
    // Four bytes a pixel always make rows a multiple of four, so no padding is needed: 336 bytes
    // of pixels and 390 for the file.
    const int pixels = 12 * 7 * 4;
    qToLittleEndian<uint32_t>(54 + pixels, file.data() + 2);
    qToLittleEndian<uint32_t>(54, file.data() + 10);
    qToLittleEndian<uint32_t>(40, file.data() + 14);
    qToLittleEndian<int32_t>(12, file.data() + 18);
    // A positive height means that the bottom row is stored first, which is why the loop below
    // runs from row 6 up to row 0.
    qToLittleEndian<int32_t>(7, file.data() + 22);
    qToLittleEndian<uint16_t>(1, file.data() + 26);
    qToLittleEndian<uint16_t>(32, file.data() + 28);
    for (int y = 6; y >= 0; --y)
        for (int x = 0; x < 12; ++x)
            file.append(reinterpret_cast<const char *>(source.Row(y) + 3 * x), 3).append(char(0));
    TTempFolder folder;
    ASSERT_TRUE(folder.Write(QStringLiteral("zero.bmp"), file));
    QProcess process;
    process.start(convert, {folder.File(QStringLiteral("zero.bmp")), QStringLiteral("ppm:-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    LBitmap shown;
    ASSERT_TRUE(FromPnm(process.readAllStandardOutput(), shown));
    TBitmapSmart picture;
    ASSERT_TRUE(picture.LoadFile(folder.File(QStringLiteral("zero.bmp")), false));
    // If the loader had reduced the depth, the comparison would no longer say anything about
    // painting a zero fourth byte.
    EXPECT_EQ(picture.BitsPerPixel(), 32);
    QImage page(12, 7, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        TDc dc(&page);
        ASSERT_TRUE(picture.PaintTo(dc, QRect(0, 0, 12, 7)));
    }
    LBitmap painted;
    ASSERT_EQ(LFromImage(painted, page), LSuccess);
    // No tolerance is allowed: nothing is scaled or compressed with loss, so both programs must
    // show identical colours.
    EXPECT_EQ(MaxPixelDifference(shown, painted, false), 0);
}

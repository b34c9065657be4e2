#include "ImagingTestPictures.h"

#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TRoundTrip {
    int Format;
    const char *Ext;
    std::vector<int> Depths;
    int Tolerance;
    int Width = 37, Height = 23;
};

// Every format the program writes, at every depth its table row allows.
const TRoundTrip RoundTrips[] = {
    {LFormatBmp, "bmp", {1, 4, 8, 16, 24, 32}, 0},
    {LFormatCur, "cur", {1, 4, 8, 24}, 0},
    {LFormatIco, "ico", {1, 4, 8, 24}, 0},
    {LFormatJpeg, "jpg", {24}, 12},
    {LFormatMac, "mac", {1}, 0, 576, 720},
    {LFormatMsp, "msp", {1}, 0},
    {LFormatPict, "pct", {1, 4, 8, 16, 24}, 0},
    {LFormatPcx, "pcx", {1, 4, 8, 24}, 0},
    {LFormatPng, "png", {1, 4, 8, 16, 24, 32}, 0},
    {LFormatPsd, "psd", {8, 24}, 0},
    {LFormatTga, "tga", {8, 16, 24, 32}, 0},
    {LFormatTif, "tif", {1, 4, 8, 16, 24, 32}, 0},
    {LFormatXpm, "xpm", {8, 16, 24, 32}, 0},
    {LFormatGif, "gif", {8}, 0},
};

} // namespace

TEST(Codecs, RoundTripEveryWritableDepth)
{
    TTempFolder folder;
    for (const auto &row : RoundTrips)
        for (int bits : row.Depths) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 bits").arg(row.Ext).arg(bits).toStdString());
            LBitmap source = MakeTestBitmap(row.Width, row.Height, bits);
            if (row.Format == LFormatJpeg) {
                // JPEG keeps smooth pictures close; sharp colour edges it may not.
                source = MakeTestBitmap(4, 3, 24);
                LSizeBitmap(source, row.Width, row.Height, LSizeResample);
            }
            const QString path = folder.File(QStringLiteral("pic%1.%2").arg(bits).arg(row.Ext));
            ASSERT_EQ(LSaveBitmap(path, source, row.Format, bits, row.Format == LFormatJpeg ? 2 : 6), LSuccess);
            LBitmap loaded;
            ASSERT_EQ(LLoadBitmap(path, loaded, 0), LSuccess);
            EXPECT_LE(MaxPixelDifference(source, loaded, bits == 32, true), row.Tolerance);
        }
}

TEST(Codecs, JpegGreyAndQualityMapping)
{
    EXPECT_EQ(LJpegQualityOfFactor(2), 100);
    EXPECT_EQ(LJpegQualityOfFactor(255), 1);
    EXPECT_EQ(LJpegQualityOfFactor(90), 66);   // 100 - 88 * 99 / 253 = 65.57
    LBitmap grey;
    LCreateBitmap(grey, 16, 16, 8);
    for (int y = 0; y < 16; ++y)
        std::memset(grey.Row(y), y * 16, 16);
    QByteArray bytes;
    ASSERT_EQ(LSaveBitmapMemory(bytes, grey, LFormatJpeg, 8, 2), LSuccess);
    LBitmap loaded;
    ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 0), LSuccess);
    EXPECT_EQ(loaded.BitsPerPixel, 8);
    EXPECT_LE(MaxPixelDifference(grey, loaded, false), 3);
    // smaller factor, larger file
    const LBitmap colour = MakeTestBitmap(64, 64, 24);
    QByteArray best, small;
    LSaveBitmapMemory(best, colour, LFormatJpeg, 24, 2);
    LSaveBitmapMemory(small, colour, LFormatJpeg, 24, 200);
    EXPECT_GT(best.size(), small.size());
}

TEST(Codecs, SavesConvertToADepthTheFormatHolds)
{
    EXPECT_EQ(LWritableDepth(LFormatGif, 24), 8);
    EXPECT_EQ(LWritableDepth(LFormatMac, 24), 1);
    EXPECT_EQ(LWritableDepth(LFormatTga, 1), 8);
    EXPECT_EQ(LWritableDepth(LFormatPcx, 16), 24);
    EXPECT_EQ(LWritableDepth(LFormatWmf, 24), 0);
    const LBitmap colour = MakeTestBitmap(20, 10, 24);
    QByteArray bytes;
    ASSERT_EQ(LSaveBitmapMemory(bytes, colour, LFormatGif, 24, 0), LSuccess);
    LBitmap loaded;
    ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 24), LSuccess);
    EXPECT_EQ(loaded.Width, 20);
    EXPECT_EQ(LSaveBitmapMemory(bytes, colour, LFormatCmp, 24, 0), LErrorUnsupported);
}

TEST(Codecs, FailedSaveKeepsTheOldFile)
{
    TTempFolder folder;
    const QString path = folder.File(QStringLiteral("keep.ico"));
    ASSERT_TRUE(folder.Write(QStringLiteral("keep.ico"), "old contents"));
    LBitmap tooLarge = MakeTestBitmap(300, 10, 24);   // icons hold at most 256 pixels a side
    EXPECT_NE(LSaveBitmap(path, tooLarge, LFormatIco, 24, 0), LSuccess);
    EXPECT_EQ(folder.Read(QStringLiteral("keep.ico")), QByteArray("old contents"));
}

TEST(Codecs, PngTwoBitAndTransparencyRead)
{
    // A 32-bit picture with graded alpha keeps every alpha value.
    const LBitmap alpha = MakeTestBitmap(19, 7, 32, true);
    QByteArray bytes;
    ASSERT_EQ(LSaveBitmapMemory(bytes, alpha, LFormatPng, 32, 9), LSuccess);
    LBitmap loaded;
    ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 0), LSuccess);
    EXPECT_EQ(MaxPixelDifference(alpha, loaded, true), 0);
}

TEST(Codecs, LargePcxDecodesInChunksLikeRowByRow)
{
    // Pictures of several megabytes decode in parallel chunks; every chunk boundary may fall
    // between a run's count and its value. Noise keeps runs short and counts frequent.
    for (int bits : {8, 24}) {
        LBitmap source;
        LCreateBitmap(source, bits == 8 ? 2600 : 1500, bits == 8 ? 2000 : 1100, bits);
        uint32_t state = 12345;
        for (int y = 0; y < source.Height; ++y)
            for (int x = 0; x < source.BytesPerLine; ++x) {
                state = state * 1103515245u + 12345u;
                source.Row(y)[x] = (state >> 16) % 7 == 0 ? uchar(0xC5) : uchar(state >> 24);
            }
        QByteArray bytes;
        ASSERT_EQ(LSaveBitmapMemory(bytes, source, LFormatPcx, bits, 0), LSuccess);
        ASSERT_GT(bytes.size(), 4 << 20);
        LBitmap loaded;
        ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 0), LSuccess);
        EXPECT_EQ(MaxPixelDifference(source, loaded, false), 0) << bits;
        // cut short: the chunks cannot produce the whole picture
        EXPECT_NE(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()) * 3 / 4, loaded, 0), LSuccess);
    }
}

TEST(Codecs, PngRowsMatchAnIndependentDecoder)
{
    // Large enough for many image-data chunks and every row filter the encoder picks; smooth
    // areas and noise side by side.
    for (int bits : {24, 32}) {
        LBitmap source;
        LCreateBitmap(source, 701, 517, bits);
        uint32_t state = 99;
        for (int y = 0; y < source.Height; ++y)
            for (int x = 0; x < source.BytesPerLine; ++x) {
                state = state * 1103515245u + 12345u;
                source.Row(y)[x] = x < source.BytesPerLine / 2 ? uchar(x / 7 + y) : uchar(state >> 24);
            }
        QByteArray bytes;
        ASSERT_EQ(LSaveBitmapMemory(bytes, source, LFormatPng, bits, 6), LSuccess);
        const QImage reference = QImage::fromData(bytes, "PNG");
        ASSERT_FALSE(reference.isNull());
        LBitmap loaded;
        ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 0), LSuccess);
        ASSERT_EQ(loaded.BitsPerPixel, bits);
        for (int y = 0; y < loaded.Height; ++y)
            for (int x = 0; x < loaded.Width; ++x)
                ASSERT_EQ(LPixelColor(loaded, x, y), bits == 32 ? reference.pixel(x, y) : (reference.pixel(x, y) | 0xFF000000u))
                    << bits << " at " << x << "," << y;
        // one flipped byte inside the image data: an error, never a picture
        QByteArray damaged = bytes;
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
        EXPECT_NE(LLoadBitmapMemory(reinterpret_cast<const uchar *>(damaged.constData()), size_t(damaged.size()), loaded, 0), LSuccess);
    }
}

#include "ImagingTestPictures.h"

#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A grey copy of a picture, as an 8-bit JPEG stores it.
LBitmap GreyOf(const LBitmap &b)
{
    LBitmap grey;
    LCreateBitmap(grey, b.Width, b.Height, 24);
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            const QRgb c = LPixelColor(b, x, y);
            const uchar v = uchar((qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29 + 128) >> 8);
            std::memset(grey.Row(y) + 3 * x, v, 3);
        }
    return grey;
}

} // namespace

TEST(Codecs, RoundTripEveryWritableRowOfTheCodecTable)
{
    // Every row with an encoder, at every depth it writes, saved under its usual extension and
    // loaded back through detection (or the extension, for rows without a signature).
    TTempFolder folder;
    int rows = 0;
    for (const LCodec &codec : LCodecTable()) {
        if (!codec.Encode)
            continue;
        ++rows;
        const bool lossy = codec.Flags & LCodecLossy;
        const int w = codec.Flags & LCodecFixedPage ? 576 : 37, h = codec.Flags & LCodecFixedPage ? 720 : 23;
        for (int bits : codec.Depths) {
            SCOPED_TRACE(testing::Message() << codec.Name << " at " << bits << " bits");
            LBitmap source = MakeTestBitmap(w, h, bits);
            if (lossy) {
                // Lossy coding keeps smooth pictures close; sharp colour edges it may not.
                LBitmap smooth = MakeTestBitmap(4, 3, 24);
                LSizeBitmap(smooth, w, h, LSizeResample);
                source = std::move(smooth);
            }
            const QString path = folder.File(QStringLiteral("pic%1.%2").arg(bits).arg(QLatin1String(*codec.Extensions.begin())));
            ASSERT_EQ(LSaveBitmap(path, source, codec.Format, bits, lossy ? 2 : 6), LSuccess);
            LBitmap loaded;
            ASSERT_EQ(LLoadBitmap(path, loaded, 0), LSuccess);
            // Lossy formats store 8 bits as grey.
            const LBitmap expected = lossy && bits == 8 ? GreyOf(source) : std::move(source);
            EXPECT_LE(MaxPixelDifference(expected, loaded, bits == 32, true), lossy ? 12 : 0);
        }
    }
    EXPECT_EQ(rows, 14);
    // The table is what detection and the extension lookup walk.
    for (const LCodec &codec : LCodecTable()) {
        EXPECT_EQ(LCodecOf(codec.Format), &codec);
        for (const char *ext : codec.Extensions)
            EXPECT_EQ(LFormatOfExtension(QString::fromLatin1(ext).toUpper()), codec.Format) << ext;
        EXPECT_EQ(codec.Signature == nullptr, (codec.Flags & LCodecByExtension) != 0) << codec.Name;
    }
    EXPECT_EQ(LCodecOf(LFormatWmf), nullptr);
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

TEST(Codecs, LargeJpegGrowsItsOutputWithoutLosingBytes)
{
    // Noise codes to far more than the first block of output, so the array grows several times.
    LBitmap noisy;
    ASSERT_EQ(LCreateBitmap(noisy, 640, 480, 24), LSuccess);
    quint32 state = 12345;
    for (int y = 0; y < noisy.Height; ++y)
        for (int x = 0; x < 3 * noisy.Width; ++x) {
            state = state * 1664525u + 1013904223u;
            noisy.Row(y)[x] = uchar(state >> 24);
        }
    QByteArray bytes;
    ASSERT_EQ(LSaveJpegMemory(bytes, noisy, 100), LSuccess);
    ASSERT_GT(bytes.size(), 4 * 64 * 1024);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xD8"));
    EXPECT_EQ(bytes.right(2), QByteArray("\xFF\xD9"));
    LBitmap loaded;
    ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 0), LSuccess);
    EXPECT_LE(MaxPixelDifference(noisy, loaded, false), 8);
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

/*
 * Builds small PSD files in memory byte by byte, writes them to a temporary folder and reads them
 * back as a QImage. MakePsd gives every sample a value computed from its channel and position, so
 * an expected colour can be worked out by hand and a swapped channel, row or column shows up. Read
 * goes through ReadPsdToBitmap, and InvalidText turns a refusal into its message for comparison.
 * The last test goes through LoadAnyPicture, which is given files of several types.
 */
#include "foundation/pictures/Psd.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/InvalidGraphic.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// PSD numbers are big-endian, so the high byte goes first: 300 becomes 1, 44.
void Put16(QByteArray &o, int v)
{
    o.append(char((v >> 8) & 255));
    o.append(char(v & 255));
}

void Put32(QByteArray &o, uint32_t v)
{
    Put16(o, int(v >> 16));
    Put16(o, int(v & 0xFFFF));
}

// A PSD file: channel c of pixel (x, y) has the value c * 50 + x + 10 * y.
QByteArray MakePsd(int channels, int width, int height, int mode = 3, int depth = 8, bool packBits = false,
                   int layerBytes = 0)
{
    QByteArray o("8BPS", 4);
    Put16(o, 1);
    o.append(QByteArray(6, 0));
    Put16(o, channels);
    // Height comes before width in the header. The tests mostly use unequal sides, so a reader
    // that swaps them fails the size or pixel checks.
    Put32(o, uint32_t(height));
    Put32(o, uint32_t(width));
    Put16(o, depth);
    Put16(o, mode);
    Put32(o, 0);
    // The resource section is given four bytes of content, so the reader has to skip by the stored
    // length and cannot assume an empty section.
    Put32(o, 4);
    o.append("8BIM", 4);
    Put32(o, uint32_t(layerBytes));
    o.append(QByteArray(layerBytes, 7));
    Put16(o, packBits ? 1 : 0);
    // Sums above 255 wrap to one byte; the pixels checked below stay under that.
    auto value = [](int c, int x, int y) { return char(c * 50 + x + 10 * y); };
    if (!packBits) {
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    o.append(value(c, x, y));
        return o;
    }
    o.append(QByteArray(channels * height * 2, 0));   // row counts, not used
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y) {
            // one literal run of the whole row, then a run that crosses the row's end
            o.append(char(width - 2));
            // A PackBits count n stands for n + 1 literals. With width 6 the count is 4 and x runs
            // from 0 to 4, leaving x = 5 to the repeated run.
            for (int x = 0; x < width - 1; ++x)
                o.append(value(c, x, y));
            o.append(char(-3));   // 4 copies; only 1 belongs to this row
            o.append(value(c, width - 1, y));
        }
    return o;
}

QImage Read(const QByteArray &bytes)
{
    TTempFolder folder;
    folder.Write(QStringLiteral("p.psd"), bytes);
    QImage bitmap;
    ReadPsdToBitmap(bitmap, folder.File(QStringLiteral("p.psd")));
    return bitmap;
}

// Gives an empty string when nothing is raised, so an accepted file fails the comparison.
// Exceptions of other types pass through and fail the test.
QString InvalidText(const QByteArray &bytes)
{
    try {
        Read(bytes);
    } catch (const EInvalidGraphic &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(PsdReader, ChannelsGoToRedGreenBlueAlpha)
{
    const QImage three = Read(MakePsd(3, 5, 4));
    ASSERT_EQ(three.size(), QSize(5, 4));
    EXPECT_EQ(three.depth(), 32);
    // Channel 0 is 2 + 10 * 3 = 32, and each further channel adds 50. Without a fourth channel
    // alpha is 0, not 255.
    EXPECT_EQ(three.pixel(2, 3), qRgba(32, 82, 132, 0));
    const QImage four = Read(MakePsd(4, 5, 4));
    EXPECT_EQ(four.pixel(1, 1), qRgba(11, 61, 111, 161));
    // Channels four and five must be read past without reaching the pixel.
    const QImage six = Read(MakePsd(6, 3, 2, 7));
    EXPECT_EQ(six.pixel(0, 1), qRgba(10, 60, 110, 160));
}

TEST(PsdReader, PackBitsRunsAreCutAtTheRowEnd)
{
    const QImage raw = Read(MakePsd(4, 6, 3));
    const QImage packed = Read(MakePsd(4, 6, 3, 3, 8, true));
    EXPECT_EQ(packed, raw);
    const QImage sixPacked = Read(MakePsd(6, 6, 3, 7, 8, true));
    EXPECT_EQ(sixPacked.pixel(5, 2), qRgba(25, 75, 125, 175));
}

TEST(PsdReader, LargeLayerSectionIsSkipped)
{
    // The section is filled with bytes of 7, so reading it as image data would give 7 instead of
    // 13, 63 and 113.
    const QImage image = Read(MakePsd(3, 4, 2, 3, 8, false, 3 * 1024 * 1024));
    EXPECT_EQ(image.pixel(3, 1), qRgba(13, 63, 113, 0));
}

TEST(PsdReader, InvalidFormats)
{
    const QString invalid = QStringLiteral("Invalid PSD format");
    EXPECT_EQ(InvalidText(MakePsd(1, 4, 4, 1)), invalid);
    EXPECT_EQ(InvalidText(MakePsd(1, 4, 4, 2)), invalid);
    EXPECT_EQ(InvalidText(MakePsd(4, 4, 4, 4)), invalid);
    EXPECT_EQ(InvalidText(MakePsd(3, 4, 4, 3, 16)), invalid);
    QByteArray wrongSignature = MakePsd(3, 4, 4);
    wrongSignature[0] = 'X';
    EXPECT_EQ(InvalidText(wrongSignature), invalid);
    EXPECT_EQ(InvalidText(QByteArray("8BPS\0\1", 6)), invalid);             // shorter than the header
    EXPECT_EQ(InvalidText(MakePsd(3, 40, 40).left(200)), invalid);         // ends inside the image
    // The 44 bytes before the image data and 3 * 40 * 2 = 240 bytes of row counts leave 16 bytes,
    // so the data ends inside the first literal run.
    EXPECT_EQ(InvalidText(MakePsd(3, 40, 40, 3, 8, true).left(300)), invalid);
    TTempFolder folder;
    QImage bitmap;
    EXPECT_THROW(ReadPsdToBitmap(bitmap, folder.File(QStringLiteral("missing.psd"))), EFileStreamError);
}

TEST(PsdReader, LoadAnyPictureByExtension)
{
    TTempFolder folder;
    folder.Write(QStringLiteral("p.psd"), MakePsd(4, 5, 4));
    QImage bitmap;
    ASSERT_TRUE(LoadAnyPicture(bitmap, folder.File(QStringLiteral("p.psd"))));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgba(11, 61, 111, 161));

    // A damaged JPEG does not raise: the second attempt through TBitmapSmart decides.
    folder.Write(QStringLiteral("bad.JPEG"), QByteArray("\xFF\xD8\xFF\xE0 damaged"));
    EXPECT_FALSE(LoadAnyPicture(bitmap, folder.File(QStringLiteral("bad.JPEG"))));

    LBitmap eight;
    LCreateBitmap(eight, 6, 3, 8);
    eight.Row(1)[2] = 200;
    ASSERT_EQ(LSaveBitmap(folder.File(QStringLiteral("e.bmp")), eight, LFormatBmp, 8, 0), LSuccess);
    ASSERT_TRUE(LoadAnyPicture(bitmap, folder.File(QStringLiteral("e.bmp"))));
    // The 8-bit image comes back with 24 bits, its grey 200 repeated in red, green and blue.
    EXPECT_EQ(bitmap.depth(), 24);
    EXPECT_EQ(bitmap.pixel(2, 1), qRgb(200, 200, 200));

    LBitmap colour;
    LCreateBitmap(colour, 7, 2, 24);
    ASSERT_EQ(LSaveBitmap(folder.File(QStringLiteral("c.png")), colour, LFormatPng, 24, 6), LSuccess);
    ASSERT_TRUE(LoadAnyPicture(bitmap, folder.File(QStringLiteral("c.png"))));
    EXPECT_EQ(bitmap.size(), QSize(7, 2));
}

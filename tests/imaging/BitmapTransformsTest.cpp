/*
 * Exercises the basic bitmap operations: creation limits, depth conversion, turning, flipping,
 * sizing and row access. Most tests make a small picture, run an operation and compare each pixel
 * with the source through a coordinate formula. Turning, flipping and LSizeBitmap change the
 * bitmap in place, so the source is first copied with LCopyBitmap; LColorResBitmap and
 * LResizeBitmap write to a second bitmap instead. LPixelColor gives a colour at every depth, which
 * lets one loop serve 1 to 32 bits.
 */
#include "ImagingTestPictures.h"

#include "platform/imaging/BitmapTransforms.h"

#include <gtest/gtest.h>

TEST(LBitmap, DescriptionStrideAndBounds)
{
    LBitmap b;
    ASSERT_EQ(LCreateBitmap(b, 5, 3, 24), LSuccess);
    EXPECT_EQ(b.BytesPerLine, 16);   // 15 bytes padded to a multiple of 4
    // 9 bits need 2 bytes and 9 four-bit pixels need 5, padded to 4 and 8.
    EXPECT_EQ(LBytesPerLine(9, 1), 4);
    EXPECT_EQ(LBytesPerLine(9, 4), 8);
    EXPECT_NE(LCreateBitmap(b, 65536, 1, 8), LSuccess);
    EXPECT_NE(LCreateBitmap(b, 20000, 20000, 8), LSuccess);   // more than 2^28 pixels
    EXPECT_NE(LCreateBitmap(b, 4, 4, 2), LSuccess);
    // An all-zero description is accepted and leaves the bitmap without pixels, unlike the refused
    // sizes and depths above.
    EXPECT_EQ(LInitBitmap(b, 0, 0, 0), LSuccess);
    EXPECT_FALSE(b.IsAllocated());
}

TEST(LBitmap, WrapsAsQImageWithoutCopy)
{
    LBitmap b = MakeTestBitmap(7, 4, 24);
    QImage image = b.WrapImage();
    // Equal addresses show that the image borrows the bitmap's memory, so the bitmap has to
    // outlive it.
    EXPECT_EQ(image.constBits(), b.Bits());
    EXPECT_EQ(image.pixel(3, 2), LPixelColor(b, 3, 2));
    LBitmap c = MakeTestBitmap(7, 4, 32, true);
    EXPECT_EQ(c.WrapImage().pixel(5, 1), LPixelColor(c, 5, 1));
}

TEST(LBitmap, DepthConversionKeepsColoursThatFit)
{
    for (int from : {1, 4, 8, 16, 24, 32})
        for (int to : {1, 4, 8, 16, 24, 32}) {
            LBitmap source = MakeTestBitmap(11, 6, from);
            LBitmap converted;
            ASSERT_EQ(LColorResBitmap(source, converted, to), LSuccess);
            EXPECT_EQ(converted.BitsPerPixel, to);
            // Colours survive when the target holds them: 24 bits and more always, one-bit
            // black and white always, palettes when the target palette is at least as large.
            const bool exact = to >= 24 || from == 1 || (from <= 8 && to <= 8 && to >= from) || from == to;
            if (exact) {
                // Every pair must convert and report the new depth, but lossy ones such as 8 to 4
                // or 4 to 16 are not compared by colour.
                EXPECT_EQ(MaxPixelDifference(source, converted, false), 0) << from << "->" << to;
            }
        }
}

TEST(LBitmap, QuarterTurnsMapPixels)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const LBitmap source = MakeTestBitmap(13, 5, bits);
        LBitmap turned;
        LCopyBitmap(turned, source);
        // Angles are in hundredths of a degree, so 9000 is a quarter turn, and LRotateResize lets
        // 13 x 5 become 5 x 13.
        ASSERT_EQ(LRotateBitmap(turned, 9000, LRotateResize, 0), LSuccess);
        ASSERT_EQ(turned.Width, 5);
        ASSERT_EQ(turned.Height, 13);
        // clockwise: the left column becomes the top row, read from the bottom up
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(LPixelColor(turned, x, y), LPixelColor(source, y, 4 - x)) << bits;
        // 9000 + 27000 = 36000 is a full turn, so the source must come back exactly.
        LRotateBitmap(turned, 27000, LRotateResize, 0);
        EXPECT_EQ(MaxPixelDifference(source, turned, true), 0) << bits;
        LRotateBitmap(turned, -18000, LRotateResize, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(LPixelColor(turned, x, y), LPixelColor(source, 12 - x, 4 - y)) << bits;
    }
}

TEST(LBitmap, AnyAngleGrowsAndFills)
{
    LBitmap b;
    LCreateBitmap(b, 100, 50, 24);
    LFillBitmap(b, RGBColor(10, 20, 30));
    ASSERT_EQ(LRotateBitmap(b, 4500, LRotateResize, RGBColor(255, 255, 255)), LSuccess);
    // At 45 degrees both sides become (100 + 50) * 0.7071 = 106.07, before any rounding up.
    EXPECT_NEAR(b.Width, 107, 1);
    EXPECT_NEAR(b.Height, 107, 1);
    EXPECT_EQ(LPixelColor(b, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(LPixelColor(b, b.Width / 2, b.Height / 2), qRgb(10, 20, 30));
    LBitmap same;
    LCreateBitmap(same, 40, 20, 32);
    // Without LRotateResize the size stays 40 x 20. The uncovered corner takes the fill, whose top
    // byte must survive in a 32-bit bitmap.
    ASSERT_EQ(LRotateBitmap(same, 3000, 0, 0x01000000), LSuccess);
    EXPECT_EQ(same.Width, 40);
    EXPECT_EQ(LPixelColor(same, 0, 0), 0x01000000u);
}

TEST(LBitmap, FlipReverseFillCombine)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const LBitmap source = MakeTestBitmap(9, 4, bits);
        LBitmap b;
        LCopyBitmap(b, source);
        // Flipping and reversing together make a half turn, so both coordinates are mirrored.
        LFlipBitmap(b);
        LReverseBitmap(b);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(LPixelColor(b, x, y), LPixelColor(source, 8 - x, 3 - y)) << bits;
    }
    LBitmap big, small = MakeTestBitmap(3, 2, 24);
    LCreateBitmap(big, 6, 5, 24);
    LFillBitmap(big, RGBColor(1, 2, 3));
    EXPECT_EQ(LPixelColor(big, 5, 4), qRgb(1, 2, 3));
    // Only columns 4 and 5 of row 4 lie inside the 6 x 5 target, so two of the six source pixels
    // arrive.
    LCombineBitmap(big, 4, 4, 3, 2, small, 0, 0, 0x320);   // clipped at the corner
    EXPECT_EQ(LPixelColor(big, 4, 4), LPixelColor(small, 0, 0));
    EXPECT_EQ(LPixelColor(big, 5, 4), LPixelColor(small, 1, 0));
    EXPECT_EQ(LPixelColor(big, 3, 4), qRgb(1, 2, 3));
}

TEST(LBitmap, SizeBilinearAndNearest)
{
    LBitmap b;
    LCreateBitmap(b, 4, 2, 24);
    // columns 0, 100, 200, 250 in blue
    const int values[4] = {0, 100, 200, 250};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            b.Row(y)[3 * x] = uchar(values[x]);
    LBitmap half;
    LCopyBitmap(half, b);
    ASSERT_EQ(LSizeBitmap(half, 2, 1, LSizeResample), LSuccess);
    // Each result is the mean of two columns: (0 + 100) / 2 = 50 and (200 + 250) / 2 = 225.
    EXPECT_EQ(qBlue(LPixelColor(half, 0, 0)), 50);
    EXPECT_EQ(qBlue(LPixelColor(half, 1, 0)), 225);
    LBitmap nearest;
    LCopyBitmap(nearest, b);
    ASSERT_EQ(LSizeBitmap(nearest, 8, 2, LSizeNormal), LSuccess);
    // Doubling the width shows each column twice, so 2 and 3 both come from source column 1.
    EXPECT_EQ(qBlue(LPixelColor(nearest, 2, 1)), 100);
    EXPECT_EQ(qBlue(LPixelColor(nearest, 3, 1)), 100);
    // a one-colour picture stays that colour at any size
    LBitmap flat;
    LCreateBitmap(flat, 31, 17, 32);
    LFillBitmap(flat, 0x80102030);
    LSizeBitmap(flat, 13, 40, LSizeResample);
    // The fill value holds red in its lowest byte and blue in its third, the reverse of a QRgb.
    EXPECT_EQ(LPixelColor(flat, 12, 39), qRgba(0x30, 0x20, 0x10, 0x80));
}

TEST(LBitmap, RowAccessIsClipped)
{
    LBitmap b = MakeTestBitmap(5, 3, 24);
    uchar row[64] = {};
    EXPECT_EQ(LGetBitmapRow(b, row, 1, sizeof row), LSuccess);
    EXPECT_EQ(std::memcmp(row, b.Row(1), size_t(b.BytesPerLine)), 0);
    // Rows count from 0, so row 3 of a bitmap 3 high is already outside and is refused.
    EXPECT_NE(LGetBitmapRow(b, row, 3, sizeof row), LSuccess);
    uchar pixel[3] = {1, 2, 3};
    // The arguments are row 2, column 4 and a length of 3 bytes; column 5 below is past the width.
    EXPECT_EQ(LPutBitmapRowCol(b, pixel, 2, 4, 3), LSuccess);
    EXPECT_EQ(LPixelColor(b, 4, 2), qRgb(3, 2, 1));
    EXPECT_NE(LPutBitmapRowCol(b, pixel, 2, 5, 3), LSuccess);
}

TEST(LBitmap, HalfSizeIsTheMeanOfTwoByTwo)
{
    for (int bits : {24, 32})
        for (int width : {2, 10, 14, 30, 62, 130, 202, 1000}) {
            const LBitmap source = MakeTestBitmap(width, 6, bits, true);
            LBitmap half;
            // LResizeBitmap takes the new size from the target, which must exist beforehand.
            LCreateBitmap(half, width / 2, 3, bits);
            ASSERT_EQ(LResizeBitmap(source, half), LSuccess);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width / 2; ++x)
                    for (int c = 0; c < bits / 8; ++c) {
                        const int n = bits / 8;
                        const int sum = source.Row(2 * y)[2 * x * n + c] + source.Row(2 * y)[(2 * x + 1) * n + c]
                            + source.Row(2 * y + 1)[2 * x * n + c] + source.Row(2 * y + 1)[(2 * x + 1) * n + c];
                        // The mean is rounded with halves going up: a sum of 6 gives 8 >> 2 = 2, a
                        // sum of 5 gives 7 >> 2 = 1.
                        ASSERT_EQ(half.Row(y)[x * n + c], (sum + 2) >> 2) << bits << " " << width << " " << x;
                    }
        }
}

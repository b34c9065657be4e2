/*
 * Paints small pictures with the drawing and pixel-copy routines and reads single pixels back.
 * Drawing calls go through a TDc on a QImage, while the row copies work straight on TBitmapSmart
 * pictures that are read with LPixelColor. The helpers give both kinds a known starting colour, so
 * a pixel that was left alone can be told from one that was painted. Where a QImage is checked
 * after drawing, its TDc lives in an inner block and is destroyed before the pixels are read.
 */
#include "foundation/pictures/ImageRoutines.h"

#include <gtest/gtest.h>

namespace {

// The default fill is a marker: where a check expects (1, 2, 3), the pixel must have been left
// alone.
QImage Canvas(int w, int h, QRgb fill = qRgb(1, 2, 3))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// The pixel must supply bits / 8 bytes in the order blue, green, red and, at 32 bits, alpha.
// Allocation comes first because the rows are written in place; at 24 bits, column 2 starts at
// byte 6 of its row.
void FillSmart(TBitmapSmart &picture, int w, int h, int bits, const uchar *pixel)
{
    picture.Allocate(w, h, bits);
    const int n = bits / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(picture.Bitmap.Row(y) + x * n, pixel, size_t(n));
}

} // namespace

TEST(ImageRoutines, GradientLimitsAndOneBand)
{
    // Both angles lie one step outside 0 to 360, and the whole canvas must stay as it was.
    for (int angle : {361, -1}) {
        QImage image = Canvas(20, 20);
        {
            TDc dc(&image);
            GradientFill(dc, QRect(0, 0, 20, 20), MakeColorRef(255, 0, 0), MakeColorRef(0, 0, 255), angle, 255);
        }
        EXPECT_EQ(image, Canvas(20, 20)) << angle;
    }
    // With a single band there is no step towards the second colour, so opposite corners both show
    // the first one.
    QImage one = Canvas(20, 20);
    {
        TDc dc(&one);
        GradientFill(dc, QRect(0, 0, 20, 20), MakeColorRef(255, 0, 0), MakeColorRef(0, 0, 255), 45, 1);
    }
    EXPECT_EQ(one.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(one.pixel(19, 19), qRgb(255, 0, 0));
}

TEST(ImageRoutines, GradientDirections)
{
    QImage vertical = Canvas(100, 100);
    {
        TDc dc(&vertical);
        GradientFill(dc, QRect(0, 0, 100, 100), MakeColorRef(255, 0, 0), MakeColorRef(0, 0, 255), 0, 255);
    }
    // Angle 0 runs from top to bottom, so a row has one colour. ASSERT leaves the test at the
    // first mismatch instead of reporting thousands of pixels.
    for (int y = 0; y < 100; ++y)
        for (int x = 1; x < 100; ++x)
            ASSERT_EQ(vertical.pixel(x, y), vertical.pixel(0, y)) << x << "," << y;
    EXPECT_GT(qRed(vertical.pixel(0, 2)), qRed(vertical.pixel(0, 97)));
    EXPECT_LT(qBlue(vertical.pixel(0, 2)), qBlue(vertical.pixel(0, 97)));

    // Turning the direction round and swapping the colours must cancel out to the last pixel, so
    // the bands have to be split the same way from either end.
    QImage a = Canvas(60, 40), b = Canvas(60, 40);
    {
        TDc dc(&a);
        GradientFill(dc, QRect(0, 0, 60, 40), MakeColorRef(200, 10, 0), MakeColorRef(0, 90, 250), 270, 255);
    }
    {
        TDc dc(&b);
        GradientFill(dc, QRect(0, 0, 60, 40), MakeColorRef(0, 90, 250), MakeColorRef(200, 10, 0), 90, 255);
    }
    EXPECT_EQ(a, b);
    EXPECT_LT(qRed(b.pixel(1, 20)), qRed(b.pixel(58, 20)));   // 90: the first colour at the left
}

TEST(ImageRoutines, StretchAndFit)
{
    // One source pixel must fill the whole rectangle: columns and rows 1 to 10 take its colour,
    // and 11 is the first one outside.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.setPixel(0, 0, qRgb(9, 99, 199));
    QImage target = Canvas(12, 12);
    {
        TDc dc(&target);
        StretchDrawGraphic(dc, QRect(1, 1, 10, 10), dot);
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(9, 99, 199));
    EXPECT_EQ(target.pixel(10, 10), qRgb(9, 99, 199));
    EXPECT_EQ(target.pixel(11, 11), qRgb(1, 2, 3));

    QRect rect;
    QImage fitted = Canvas(100, 80);
    // A picture smaller than the target keeps its size and is centred: (100 - 50) / 2 = 25 and (80
    // - 50) / 2 = 15.
    DrawBitmapFitted(fitted, Canvas(50, 50, qRgb(5, 5, 5)), false, rect);
    EXPECT_EQ(rect, QRect(25, 15, 50, 50));
    EXPECT_EQ(fitted.pixel(25, 15), qRgb(5, 5, 5));
    EXPECT_EQ(fitted.pixel(24, 15), qRgb(1, 2, 3));
    // A larger one is reduced by the tighter ratio, 100 / 400 against 80 / 200, which gives 100 x
    // 50 with a top margin of 15.
    DrawBitmapFitted(fitted, Canvas(400, 200), false, rect);
    EXPECT_EQ(rect, QRect(0, 15, 100, 50));
    // With the flag set the target itself takes the fitted size, so no margins remain.
    QImage resized = Canvas(100, 80);
    DrawBitmapFitted(resized, Canvas(400, 200), true, rect);
    EXPECT_EQ(resized.size(), QSize(100, 50));
}

TEST(ImageRoutines, AlphaCopyInRegion)
{
    TBitmapSmart destination, source;
    const uchar grey[3] = {50, 50, 50};
    FillSmart(destination, 8, 8, 24, grey);
    // Alpha 2 and 3 sit on either side of the visibility limit. Above it the colour is copied
    // whole, not blended: at alpha 3 of 255 a blend would hardly move the grey 50.
    const uchar faint[4] = {1, 2, 3, 2}, visible[4] = {10, 20, 30, 3};
    FillSmart(source, 4, 4, 32, faint);
    std::memcpy(source.Bitmap.Row(1) + 4, visible, 4);
    DrawAlphaBitmapInRegion(destination, source, WinRect(0, 0, 3, 3), WinRect(0, 0, 4, 4), nullptr);
    EXPECT_EQ(LPixelColor(destination.Bitmap, 0, 0), qRgb(50, 50, 50));
    EXPECT_EQ(LPixelColor(destination.Bitmap, 1, 1), qRgb(30, 20, 10));
    // a region of two rectangles limits the copy
    FillSmart(source, 4, 4, 32, visible);
    // The region leaves columns 2 to 5 out. Pixel (4, 5) is inside the destination rectangle but
    // in that gap, so it keeps its grey.
    TRegion region(QRegion(0, 0, 2, 8) + QRegion(6, 0, 2, 8));
    DrawAlphaBitmapInRegion(destination, source, WinRect(0, 4, 7, 7), WinRect(0, 0, 4, 4), &region);
    EXPECT_EQ(LPixelColor(destination.Bitmap, 0, 5), qRgb(30, 20, 10));
    EXPECT_EQ(LPixelColor(destination.Bitmap, 4, 5), qRgb(50, 50, 50));
}

TEST(ImageRoutines, TransparentStretchKeyColour)
{
    // 32-bit: alpha 2 stays clear, an opaque key-coloured pixel is drawn white.
    TBitmapSmart picture;
    const uchar clear[4] = {9, 9, 9, 2};
    FillSmart(picture, 4, 1, 32, clear);
    const uchar key[4] = {247, 247, 247, 255}, red[4] = {0, 0, 255, 3};
    // Pixel 1 gets the key colour and pixel 2 the red one, at 4 bytes a pixel; pixels 0 and 3 stay
    // clear.
    std::memcpy(picture.Bitmap.Row(0) + 4, key, 4);
    std::memcpy(picture.Bitmap.Row(0) + 8, red, 4);
    QImage target = Canvas(4, 1, qRgb(0, 100, 0));
    {
        TDc dc(&target);
        DrawTransparentStretch(dc, picture, QRect(0, 0, 4, 1), QRect(0, 0, 4, 1));
    }
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 100, 0));
    EXPECT_EQ(target.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(2, 0), qRgb(255, 0, 0));
    // 24-bit: the key colour itself is transparent.
    TBitmapSmart flat;
    const uchar keyed[3] = {247, 247, 247};
    FillSmart(flat, 4, 1, 24, keyed);
    QImage second = Canvas(4, 1, qRgb(0, 100, 0));
    {
        TDc dc(&second);
        DrawTransparentStretch(dc, flat, QRect(0, 0, 4, 1), QRect(0, 0, 4, 1));
    }
    EXPECT_EQ(second.pixel(1, 0), qRgb(0, 100, 0));
}

TEST(ImageRoutines, StretchCopyRowsSkipsTheOutlineColour)
{
    TBitmapSmart destination, source;
    const uchar grey[3] = {50, 50, 50};
    FillSmart(destination, 4, 2, 24, grey);
    // The two colours differ in the red byte alone, 255 against 247, so all three bytes must be
    // compared. Here the 247 grey is copied, unlike in the transparent stretch.
    const uchar outline[3] = {247, 247, 255}, key[3] = {247, 247, 247};
    FillSmart(source, 2, 1, 24, outline);
    std::memcpy(source.Bitmap.Row(0) + 3, key, 3);
    // Right and bottom name the last pixel here, so this is four columns of row 0. At scale 2,
    // columns 0 and 1 read source pixel 0, and columns 2 and 3 read pixel 1.
    StretchCopyRows(destination, source, WinRect(0, 0, 3, 0), 2.0f, QPoint(0, 0));
    EXPECT_EQ(LPixelColor(destination.Bitmap, 0, 0), qRgb(50, 50, 50));
    EXPECT_EQ(LPixelColor(destination.Bitmap, 1, 0), qRgb(50, 50, 50));
    EXPECT_EQ(LPixelColor(destination.Bitmap, 2, 0), qRgb(247, 247, 247));
    EXPECT_EQ(LPixelColor(destination.Bitmap, 3, 0), qRgb(247, 247, 247));
    EXPECT_EQ(LPixelColor(destination.Bitmap, 0, 1), qRgb(50, 50, 50));
}

TEST(ImageRoutines, AverageColour)
{
    uchar out[3];
    // The last argument holds red in its high byte, the reverse of a colour reference: 0x00FF0010
    // is red 255, blue 16. The result is written blue first, and halves are dropped: (200 + 255) /
    // 2 gives 227.
    AverageColorBGR(MakeColorRef(200, 100, 0), out, 0x00FF0010);
    EXPECT_EQ(out[0], 8);     // blue (0 + 16) / 2
    EXPECT_EQ(out[1], 50);
    EXPECT_EQ(out[2], 227);
}

TEST(ImageRoutines, TransparentStretchCoversTheWholeDestination)
{
    // An opaque 10 x 10 picture stretched to 100 x 100 shows on every pixel of the destination
    // and nowhere else, with source and destination given as they are or as inclusive extents.
    const uchar blue[3] = {200, 40, 10};
    for (int bits : {24, 32}) {
        TBitmapSmart picture;
        const uchar opaque[4] = {200, 40, 10, 255};
        FillSmart(picture, 10, 10, bits, bits == 24 ? blue : opaque);
        for (const QRect &destination : {QRect(5, 5, 100, 100), WinRect(5, 5, 104, 104)}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << destination.width());
            QImage target = Canvas(110, 110, qRgb(0, 100, 0));
            {
                TDc dc(&target);
                DrawTransparentStretch(dc, picture, destination, QRect(0, 0, 10, 10));
            }
            // The second counter collects pixels of the wrong colour, wherever they lie, so a
            // failure is one message instead of up to 12,100.
            int inside = 0, outside = 0;
            for (int y = 0; y < 110; ++y)
                for (int x = 0; x < 110; ++x) {
                    const bool in = destination.contains(x, y);
                    const QRgb expected = in ? qRgb(10, 40, 200) : qRgb(0, 100, 0);
                    (target.pixel(x, y) == expected ? inside : outside) += 1;
                }
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST(ImageRoutines, AlphaCopyAboveTheTopTakesTheSourceRowsUnderIt)
{
    // Source rows of distinct colours, copied at scale 1 into a rectangle that starts two rows
    // above the destination: destination row 0 shows source row 2.
    TBitmapSmart destination, source;
    const uchar grey[3] = {50, 50, 50};
    FillSmart(destination, 6, 6, 24, grey);
    source.Allocate(4, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Blue encodes the row and green the column, so a copied pixel tells where it came
            // from. Destination (0, 0) must show source (1, 2), which is green 11 and blue 21.
            uchar *p = source.Bitmap.Row(y) + 4 * x;
            p[0] = uchar(10 * y + 1);
            p[1] = uchar(10 * x + 1);
            p[2] = 0;
            p[3] = 255;
        }
    DrawAlphaBitmapInRegion(destination, source, WinRect(-1, -2, 3, 2), WinRect(0, 0, 4, 4), nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(LPixelColor(destination.Bitmap, x, y), qRgb(0, 10 * (x + 1) + 1, 10 * (y + 2) + 1)) << x << "," << y;
    EXPECT_EQ(LPixelColor(destination.Bitmap, 0, 3), qRgb(50, 50, 50));
}

TEST(ImageRoutines, RowCopiesRefuseDepthsTheyDoNotRead)
{
    // Rows of 8- and 16-bit pictures are shorter than the 24- and 32-bit rows these copies
    // read and write: such pictures are left alone.
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        TBitmapSmart small, wide;
        const uchar byte[2] = {7, 7}, grey[3] = {50, 50, 50};
        FillSmart(small, 3, 3, bits, byte);
        FillSmart(wide, 3, 3, 24, grey);
        // The shallow picture is tried as source and then as destination, since either row would
        // be overrun.
        StretchCopyRows(wide, small, WinRect(0, 0, 2, 2), 1.0f, QPoint(0, 0));
        StretchCopyRows(small, wide, WinRect(0, 0, 2, 2), 1.0f, QPoint(0, 0));
        EXPECT_EQ(LPixelColor(wide.Bitmap, 2, 2), qRgb(50, 50, 50));
        // This is the last byte of the last row's third pixel, index 2 at 8 bits and 5 at 16.
        EXPECT_EQ(small.Bitmap.Row(2)[bits / 8 * 3 - 1], 7);
        QImage canvas = Canvas(3, 3);
        TDc dc(&canvas);
        TTransparentStretchBitmapSmart drawer(dc, QRect(0, 0, 3, 3), small);
        drawer.ConvertTo24(wide, WinRect(0, 0, 2, 2), WinRect(0, 0, 2, 2));
        EXPECT_EQ(LPixelColor(wide.Bitmap, 2, 2), qRgb(50, 50, 50));
    }
}

TEST(ImageRoutines, ThumbnailsAndFittingAverageFineDetail)
{
    // 1,000 one-pixel stripes reduced to 103 columns, through the fitted stretch of previews and
    // through ResizeToFit: grey everywhere, not stripes.
    QImage stripes(1000, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 1000; ++x)
            stripes.setPixel(x, y, (x & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Gives the largest distance from mid-grey, doubled to stay in whole numbers. Pure black or
    // white scores 255; the limit of 32 lets green range from 112 to 143.
    auto worst = [](const QImage &image) {
        int far = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                far = std::max(far, std::abs(qGreen(image.pixel(x, y)) * 2 - 255));
        return far;
    };
    EXPECT_LE(worst(StretchGraphicBilinear(stripes, 103, 2)), 32);
    TBitmapSmart picture;
    ASSERT_EQ(LFromImage(picture.Bitmap, stripes), LSuccess);
    // The conversion receives just the inner bitmap, so the flag of the picture around it is set
    // by hand.
    picture.HasBitmap = true;
    ASSERT_TRUE(picture.ResizeToFit(103, 103));
    ASSERT_EQ(picture.GetWidth(), 103);
    EXPECT_LE(worst(LToImage(picture.Bitmap)), 32);
}

// Measurements of what a user sees after a reduction, a save to a palette or a JPEG save at
// the best quality, each against a bound the earlier sampling or fixed palettes missed.
#include "ImagingTestPictures.h"

#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ImageCodecs.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Smooth gradients with rings, as a photograph has: more than 256 colours, few abrupt edges.
LBitmap PhotoLike(int w, int h)
{
    LBitmap b;
    LCreateBitmap(b, w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w * 0.4, y - h * 0.6);
            uchar *p = b.Row(y) + 3 * x;
            p[0] = uchar(128 + 120 * std::sin(d / 9));
            p[1] = uchar(y * 255 / (h - 1));
            p[2] = uchar(x * 255 / (w - 1));
        }
    return b;
}

double Psnr(const LBitmap &a, const LBitmap &b)
{
    double squares = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            const QRgb p = LPixelColor(a, x, y), q = LPixelColor(b, x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    const double mean = squares / (3.0 * a.Width * a.Height);
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

LBitmap SavedAndLoaded(const LBitmap &picture, int format, int bits, int quality)
{
    QByteArray bytes;
    EXPECT_EQ(LSaveBitmapMemory(bytes, picture, format, bits, quality), LSuccess);
    LBitmap loaded;
    EXPECT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 24), LSuccess);
    return loaded;
}

} // namespace

TEST(PictureQuality, ReductionsAverageFineDetail)
{
    // 1,000 one-pixel black and white stripes: every reduction must come out grey.
    for (int bits : {24, 32, 8}) {
        for (const QSize &size : {QSize(103, 8), QSize(77, 3), QSize(51, 1)}) {
            SCOPED_TRACE(testing::Message() << bits << " bits to " << size.width() << " x " << size.height());
            LBitmap stripes;
            LCreateBitmap(stripes, 1000, 8, bits);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 1000; ++x)
                    std::memset(stripes.Row(y) + x * bits / 8, (x & 1) ? 255 : 0, size_t(bits / 8));
            ASSERT_EQ(LSizeBitmap(stripes, size.width(), size.height(), LSizeResample), LSuccess);
            int worst = 0;
            for (int y = 0; y < stripes.Height; ++y)
                for (int x = 0; x < stripes.Width; ++x)
                    worst = std::max(worst, std::abs(qGreen(LPixelColor(stripes, x, y)) * 2 - 255));
            EXPECT_LE(worst, 2 * 16) << "twice the largest distance from mid grey";
        }
    }
    // A flat picture stays exactly flat, and growing stays bilinear.
    LBitmap flat;
    LCreateBitmap(flat, 97, 61, 24);
    std::memset(flat.Bits(), 77, flat.DataSize());
    ASSERT_EQ(LSizeBitmap(flat, 13, 170, LSizeResample), LSuccess);
    for (int y = 0; y < flat.Height; ++y)
        for (int x = 0; x < flat.Width; ++x)
            ASSERT_EQ(LPixelColor(flat, x, y), qRgb(77, 77, 77));
}

TEST(PictureQuality, PaletteSavesChooseTheirColoursFromThePicture)
{
    // Peak signal-to-noise ratio of a photograph-like picture saved at 8 and 4 bits. The fixed
    // palettes (colour cube, 16 standard colours) reach 24.7 and 14.9 dB on it, ImageMagick's
    // "-colors 256" and "-colors 16" without dithering 29.0 and 18.7 dB.
    const LBitmap photo = PhotoLike(160, 120);
    const struct {
        int Format, Bits;
        double Least;
    } cases[] = {
        {LFormatBmp, 8, 29}, {LFormatPng, 8, 29}, {LFormatGif, 8, 29}, {LFormatBmp, 4, 19}, {LFormatPcx, 4, 19},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.Format << ", " << c.Bits << " bits");
        const double psnr = Psnr(photo, SavedAndLoaded(photo, c.Format, c.Bits, 6));
        std::printf("[ measure  ] format %d at %d bits: %.1f dB\n", c.Format, c.Bits, psnr);
        EXPECT_GE(psnr, c.Least);
    }
}

TEST(PictureQuality, JpegKeepsFullColourAtTheTopQualities)
{
    // One-pixel red and blue columns: at factor 2 (libjpeg 100) and 14 (95) chroma is not
    // subsampled, at 20 (93) it is halved both ways.
    LBitmap columns;
    LCreateBitmap(columns, 64, 32, 24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uchar *p = columns.Row(y) + 3 * x;
            p[0] = (x & 1) ? 255 : 0;
            p[1] = 0;
            p[2] = (x & 1) ? 0 : 255;
        }
    const struct {
        int Factor;
        uchar Sampling;   // horizontal and vertical factor of the first component
        int WorstDifference;
    } cases[] = {{2, 0x11, 24}, {14, 0x11, 48}, {20, 0x22, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Factor);
        QByteArray bytes;
        ASSERT_EQ(LSaveBitmapMemory(bytes, columns, LFormatJpeg, 24, c.Factor), LSuccess);
        const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        ASSERT_GT(frame, 0);
        EXPECT_EQ(uchar(bytes[frame + 11]), c.Sampling);
        LBitmap loaded;
        ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), loaded, 24), LSuccess);
        EXPECT_LE(MaxPixelDifference(columns, loaded, false), c.WorstDifference);
    }
}

// Bitmap transfers: ternary raster operations, stretching, mirroring, monochrome conversions.
#include "platform/gdi/Dc.h"

#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QRgb c, QImage::Format f = QImage::Format_RGB32)
{
    QImage img(w, h, f);
    img.fill(QColor::fromRgb(c));
    return img;
}

QRgb At(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

} // namespace

TEST(DcBlit, RasterOperations)
{
    const QRgb d = 0x0F0F0F, s = 0xFFFF00;
    struct Case {
        std::uint32_t Rop;
        QRgb Expected;
    } cases[] = {
        {ropSrcCopy, s},           {ropSrcInvert, (s ^ d) & 0xFFFFFF}, {ropSrcAnd, s & d},
        {ropSrcPaint, s | d},      {ropNotSrcCopy, ~s & 0xFFFFFF},     {ropDstInvert, ~d & 0xFFFFFF},
        {ropBlackness, 0},         {ropWhiteness, 0xFFFFFF},           {ropSrcErase, s & ~d & 0xFFFFFF},
        {ropNotSrcErase, ~(s | d) & 0xFFFFFF}, {ropMergePaint, (~s | d) & 0xFFFFFF},
    };
    const QImage source = Filled(3, 3, s);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_BGR888}) {
        for (const Case &c : cases) {
            QImage dest = Filled(5, 5, d, format);
            {
                TDc dc(&dest);
                EXPECT_TRUE(dc.StretchDIBits(1, 1, 3, 3, 0, 0, 3, 3, source, c.Rop));
            }
            EXPECT_EQ(At(dest, 2, 2), c.Expected) << std::hex << c.Rop << " format " << std::dec << format;
            EXPECT_EQ(At(dest, 0, 0), d) << std::hex << c.Rop;
            EXPECT_EQ(At(dest, 4, 4), d) << std::hex << c.Rop;
        }
    }
}

TEST(DcBlit, InvertAndMaskTrickKeepsThePageOutsideTheMask)
{
    // Invert, AND with the mask (white keeps, black clears), invert again: the band shows where
    // the mask is black and the page stays where it is white.
    const QImage band = Filled(2, 1, 0x336699);
    QImage mask(2, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, 0xFFFFFFFF);
    mask.setPixel(1, 0, 0xFF000000);
    QImage page = Filled(2, 1, 0xCCCCCC);
    {
        TDc dc(&page);
        dc.StretchDIBits(0, 0, 2, 1, 0, 0, 2, 1, band, ropSrcInvert);
        dc.StretchDIBits(0, 0, 2, 1, 0, 0, 2, 1, mask, ropSrcAnd);
        dc.StretchDIBits(0, 0, 2, 1, 0, 0, 2, 1, band, ropSrcInvert);
    }
    EXPECT_EQ(At(page, 0, 0), 0xCCCCCCu);
    EXPECT_EQ(At(page, 1, 0), 0x336699u);
}

TEST(DcBlit, StretchesAndMirrors)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, 0xFFFF0000);
    source.setPixel(1, 0, 0xFF0000FF);
    QImage dest = Filled(4, 2, 0xFFFFFF);
    {
        TDc dc(&dest);
        dc.SetStretchBltMode(smColorOnColor);
        dc.StretchDIBits(0, 0, 4, 2, 0, 0, 2, 1, source, ropSrcCopy);
    }
    EXPECT_EQ(At(dest, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(dest, 1, 1), 0xFF0000u);
    EXPECT_EQ(At(dest, 2, 0), 0x0000FFu);
    EXPECT_EQ(At(dest, 3, 1), 0x0000FFu);
    QImage mirrored = Filled(2, 1, 0xFFFFFF);
    {
        TDc dc(&mirrored);
        dc.StretchDIBits(2, 0, -2, 1, 0, 0, 2, 1, source, ropSrcCopy);
    }
    EXPECT_EQ(At(mirrored, 0, 0), 0x0000FFu);
    EXPECT_EQ(At(mirrored, 1, 0), 0xFF0000u);
}

TEST(DcBlit, SourceRectanglePastTheBitmapDrawsOnlyItsPart)
{
    // A panned picture asks for source pixels left of and above the bitmap: those parts of the
    // destination are left alone, and the rest is not stretched to fill them.
    const QImage source = Filled(10, 10, 0xFF0000);
    struct Case {
        int X, W;          // destination left and width (negative: mirrored)
        int XSrc, YSrc;    // source origin of a 10 x 10 source rectangle
        QRect Red;         // the destination pixels that show the bitmap
    } cases[] = {
        {0, 10, -5, 0, QRect(5, 0, 5, 10)},
        {0, 10, 0, -4, QRect(0, 4, 10, 6)},
        {0, 10, 5, 0, QRect(0, 0, 5, 10)},  // past the right edge
        {10, -10, -5, 0, QRect(0, 0, 5, 10)}, // mirrored: the missing left part lands on the right
    };
    for (const Case &c : cases) {
        QImage dest = Filled(10, 10, 0xFFFFFF);
        {
            TDc dc(&dest);
            dc.StretchDIBits(c.X, 0, c.W, 10, c.XSrc, c.YSrc, 10, 10, source, ropSrcCopy);
        }
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(At(dest, x, y), c.Red.contains(x, y) ? 0xFF0000u : 0xFFFFFFu)
                    << "case " << (&c - cases) << " at " << x << "," << y;
    }
}

TEST(DcBlit, MonochromeConversions)
{
    // A monochrome source takes the destination's text colour for 0 and background for 1.
    QImage mono(2, 1, QImage::Format_Mono);
    mono.setColorTable({0xFF000000, 0xFFFFFFFF});
    mono.setPixel(0, 0, 0);
    mono.setPixel(1, 0, 1);
    QImage dest = Filled(2, 1, 0x808080);
    {
        TDc dc(&dest);
        dc.SetTextColor(MakeColorRef(255, 0, 0));
        dc.SetBkColor(MakeColorRef(0, 255, 0));
        dc.StretchDIBits(0, 0, 2, 1, 0, 0, 2, 1, mono, ropSrcCopy);
    }
    EXPECT_EQ(At(dest, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(dest, 1, 0), 0x00FF00u);

    // Into a monochrome image, the source context's background colour becomes white.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, 0xFF123456);
    picture.setPixel(1, 0, 0xFF00FF00);
    QImage mask(2, 1, QImage::Format_Mono);
    mask.setColorTable({0xFF000000, 0xFFFFFFFF});
    mask.fill(0);
    {
        TDc source(&picture);
        source.SetBkColor(MakeColorRef(0x12, 0x34, 0x56));
        TDc dc(&mask);
        EXPECT_TRUE(dc.BitBlt(0, 0, 2, 1, source, 0, 0, ropSrcCopy));
    }
    EXPECT_EQ(mask.format(), QImage::Format_Mono);
    EXPECT_EQ(At(mask, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(At(mask, 1, 0), 0u);
}

TEST(DcBlit, FloodFillStopsAtTheBorder)
{
    QImage img = Filled(8, 8, 0xFFFFFF);
    {
        TDc dc(&img);
        dc.SelectBrush(TBrush::Hollow());
        dc.Rectangle(1, 1, 7, 7);
        dc.SelectBrush(TBrush(MakeColorRef(0, 0, 255)));
        EXPECT_TRUE(dc.ExtFloodFill(3, 3, 0, ffBorder));
    }
    EXPECT_EQ(At(img, 3, 3), 0x0000FFu);
    EXPECT_EQ(At(img, 5, 5), 0x0000FFu);
    EXPECT_EQ(At(img, 1, 3), 0u);
    EXPECT_EQ(At(img, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(At(img, 7, 7), 0xFFFFFFu);
}

TEST(DcBlit, ClipRegionLimitsDrawing)
{
    QImage img = Filled(10, 10, 0xFFFFFF);
    {
        TDc dc(&img);
        const TRegion clip = TRegion::FromEllipse(0, 0, 10, 10);
        dc.SelectClipRgn(&clip);
        dc.ExcludeClipRect(4, 4, 6, 6);
        dc.FillRect(0, 0, 10, 10, TBrush(0));
        dc.SaveDC();
        dc.SelectClipRgn(nullptr);
        dc.RestoreDC(-1);
        dc.SetPixel(0, 0, 0); // pixels are clipped too
    }
    EXPECT_EQ(At(img, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(At(img, 2, 5), 0u);
    EXPECT_EQ(At(img, 4, 4), 0xFFFFFFu);
    EXPECT_EQ(At(img, 9, 9), 0xFFFFFFu);
}

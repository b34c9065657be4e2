// Fonts: Windows face names, heights, measuring at 96 dpi.
#include "platform/gdi/Dc.h"

#include <QFontInfo>
#include <gtest/gtest.h>

TEST(Font, WindowsFacesMapToMetricCompatibleFamilies)
{
    EXPECT_EQ(MapFaceName("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(MapFaceName("ARIAL"), "Liberation Sans");
    EXPECT_EQ(MapFaceName("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(MapFaceName("Courier New"), "Liberation Mono");
    EXPECT_EQ(MapFaceName("Some Other Face"), "Some Other Face");
    TFont f;
    f.FaceName = "Times New Roman";
    f.Height = -20;
    EXPECT_EQ(QFontInfo(ToQFont(f)).family(), "Liberation Serif");
}

TEST(Font, NegativeHeightIsTheEmAndPositiveTheCell)
{
    TFont em;
    em.Height = -40;
    TFont cell = em;
    cell.Height = 40;
    const TTextMetric a = MeasureFont(em), b = MeasureFont(cell);
    EXPECT_EQ(ToQFont(em).pixelSize(), 40);
    EXPECT_GT(a.Height, 40);           // the cell is taller than the em
    EXPECT_NEAR(b.Height, 40, 1);      // a positive height is the cell
    EXPECT_GT(a.InternalLeading, 0);
    EXPECT_EQ(b.InternalLeading, b.Height - ToQFont(cell).pixelSize());
}

TEST(Font, ArialMeasuresLikeWindows)
{
    QImage img(10, 10, QImage::Format_RGB32);
    TDc dc(&img);
    TFont f;
    f.FaceName = "Arial";
    f.Height = -100;
    dc.SelectFont(f);
    // Arial's advance widths: "H" 1479 and "i" 455 of 2048 units per em.
    EXPECT_NEAR(dc.TextExtent("H").width(), 72, 1);
    EXPECT_NEAR(dc.TextExtent("iiii").width(), 89, 1);
    EXPECT_NEAR(dc.TextExtent("H").height(), 112, 1); // ascent 1854 + descent 434 of 2048
    f.Weight = 700;
    dc.SelectFont(f);
    EXPECT_NEAR(dc.TextExtent("iiii").width(), 111, 1); // bold "i" is 569 units
    f.Weight = 400;
    f.Width = 30; // half the natural average width
    dc.SelectFont(f);
    EXPECT_LT(dc.TextExtent("HHHH").width(), 72 * 4 * 0.8);
}

TEST(Font, TextTurnsWithItsEscapement)
{
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TDc dc(&img);
        TFont f;
        f.Height = -30;
        f.Escapement = 900; // upwards
        dc.SelectFont(f);
        dc.SetBkMode(bmTransparent);
        dc.SetTextAlign(taBaseline);
        dc.TextOut(100, 150, "HHHHH");
    }
    int above = 0, right = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                above += y < 140;
                right += x > 110;
            }
    EXPECT_GT(above, 200);
    EXPECT_EQ(right, 0);
}

// Fonts: Windows face names, heights, measuring at 96 dpi.
#include "platform/gdi/Dc.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

struct TFaceCase {
    const char *Face;
    std::uint8_t PitchAndFamily;
    const char *Expected;
};

TEST(Font, FacesMapToInstalledStandIns)
{
    constexpr std::uint8_t variablePitch = 0x02, fixedPitch = 0x01;
    constexpr std::uint8_t ffRoman = 0x10, ffSwiss = 0x20, ffModern = 0x30, ffScript = 0x40, ffDecorative = 0x50;
    const TFaceCase cases[] = {
        {"Times New Roman", 0, "Liberation Serif"},
        {"ARIAL", 0, "Liberation Sans"},
        {"MS Sans Serif", 0, "Liberation Sans"},
        {"Courier New", 0, "Liberation Mono"},
        // Code-page variants take their base face's font, whatever the family byte says.
        {"Times New Roman Cyr", ffSwiss, "Liberation Serif"},
        {"Arial Cyr", 0, "Liberation Sans"},
        {"Courier New Cyr", 0, "Liberation Mono"},
        {"Times New Roman CE", 0, "Liberation Serif"},
        {"Arial CE", 0, "Liberation Sans"},
        {"Courier New CE", 0, "Liberation Mono"},
        {"Arial Greek", 0, "Liberation Sans"},
        {"Times New Roman Baltic", 0, "Liberation Serif"},
        {"Courier New TUR", 0, "Liberation Mono"},
        {" calibri ", 0, "Carlito"},
        {"Cambria", 0, "Caladea"},
        {"Symbol", 0, "DejaVu Serif"},
        {"Wingdings", ffDecorative, "DejaVu Sans"},
        // An installed face is used as it stands.
        {"DejaVu Sans Mono", ffRoman, "DejaVu Sans Mono"},
        // Unknown faces go by pitch and family.
        {"Some Other Face", 0, "Liberation Sans"},
        {"Some Other Face", ffRoman | variablePitch, "Liberation Serif"},
        {"Some Other Face", ffScript, "Liberation Serif"},
        {"Some Other Face", ffSwiss | variablePitch, "Liberation Sans"},
        {"Some Other Face", ffModern, "Liberation Mono"},
        {"Some Other Face", ffSwiss | fixedPitch, "Liberation Mono"},
        {"Unknown Cyr", ffRoman, "Liberation Serif"},
        {"", 0, "Liberation Sans"},
    };
    for (const TFaceCase &c : cases) {
        SCOPED_TRACE(c.Face);
        EXPECT_EQ(MapFaceName(c.Face, c.PitchAndFamily), c.Expected);
        // Every stand-in is installed, so the drawn font is the one named.
        TFont f;
        f.FaceName = c.Face;
        f.PitchAndFamily = c.PitchAndFamily;
        f.Height = -20;
        EXPECT_EQ(QFontInfo(ToQFont(f)).family(), c.Expected);
    }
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

// A character drawn on its own, upright or turned, looks as it does inside a longer text,
// also when the face has no glyph for it and another face stands in.
TEST(Font, SingleCharactersDrawAsInsideAText)
{
    for (const int escapement : {0, 300}) {
        for (const QString &ch : {QStringLiteral("g"), QString(QChar(0x2654))}) {
            auto draw = [&](const QString &text) {
                QImage img(120, 120, QImage::Format_RGB32);
                img.fill(Qt::white);
                TDc dc(&img);
                TFont f;
                f.Height = -40;
                f.Escapement = escapement;
                dc.SelectFont(f);
                dc.SetBkMode(bmTransparent);
                dc.TextOut(40, 50, text);
                dc.Flush();
                return img;
            };
            const QImage alone = draw(ch), inText = draw(ch + QStringLiteral("  "));
            int differ = 0, ink = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x) {
                    differ += std::abs(qGray(alone.pixel(x, y)) - qGray(inText.pixel(x, y))) > 64;
                    ink += qGray(alone.pixel(x, y)) < 128;
                }
            EXPECT_GT(ink, 30) << escapement;
            EXPECT_LT(differ, 8) << escapement << " " << ch.toStdString();
        }
    }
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

// Upright text drawn again and again (a repaint draws the same lines) keeps every pixel the
// painter's own text drawing gives it, at each alignment and wherever the reference point lies,
// also for ligatures, accents, combining marks and characters of another face.
TEST(Font, RepeatedTextDrawsAsThePaintersText)
{
    const QString texts[] = {
        QStringLiteral("Line 1 of the text layer, a card's greeting"),
        QStringLiteral("office fluffy affine ffi fl"),
        QStringLiteral("\u00c7a a \u00e9t\u00e9 d\u00e9j\u00e0 vu, \u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5"),
        QStringLiteral("cafe\u0301 na\u0308ive"),
        QStringLiteral("Chess \u2654 and \u2014 dashes"),
        QStringLiteral("  spaced  "),
    };
    struct TPlace {
        int X, Y, Align;
    };
    const TPlace places[] = {{20, 10, taLeft | taTop},   {300, 40, taCenter | taTop}, {590, 70, taRight | taTop},
                             {-15, 100, taLeft | taTop}, {301, 130, taCenter | taBaseline},
                             {589, 160, taRight | taBottom}};
    for (const bool bold : {false, true})
        for (const int height : {-19, -27}) {
            TFont font;
            font.FaceName = QStringLiteral("Times New Roman");
            font.Height = height;
            font.Weight = bold ? 700 : 400;
            font.Italic = bold;
            const QFont qfont = ToQFont(font);
            const QFontMetricsF metrics(qfont);
            for (const QString &text : texts) {
                QImage expected(600, 200, QImage::Format_RGB32);
                expected.fill(Qt::white);
                {
                    QPainter p(&expected);
                    p.setFont(qfont);
                    p.setPen(QColor(20, 40, 160));
                    for (const TPlace &at : places) {
                        const int h = at.Align & taCenter, v = at.Align & taBaseline;
                        const qreal width = metrics.horizontalAdvance(text);
                        const qreal x = at.X - (h == taCenter ? width / 2 : h == taRight ? width : 0);
                        const qreal y = at.Y + (v == taBaseline ? 0 : v == taBottom ? -metrics.descent() : metrics.ascent());
                        p.drawText(QPointF(x, y), text);
                    }
                }
                for (int drawing = 0; drawing < 3; ++drawing) {
                    QImage image(600, 200, QImage::Format_RGB32);
                    image.fill(Qt::white);
                    TDc dc(&image);
                    dc.SelectFont(font);
                    dc.SetBkMode(bmTransparent);
                    dc.SetTextColor(MakeColorRef(20, 40, 160));
                    for (const TPlace &at : places) {
                        dc.SetTextAlign(at.Align);
                        dc.TextOut(at.X, at.Y, text);
                    }
                    dc.Flush();
                    EXPECT_EQ(image, expected) << text.toStdString() << " drawing " << drawing << " height " << height
                                               << (bold ? " bold italic" : "");
                }
            }
        }
}

// Metafiles written by LibreOffice (EMF and placeable WMF, with a bitmap), compared with the
// pictures they were made from (the SVG files beside them).
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../fixtures/gdi/");

// A failed load is only recorded, not fatal, so the drawing still goes ahead with whatever the
// metafile holds. The target is exactly the metafile's own size, so the probe coordinates in the
// tests are pixels of the picture at its natural scale.
QImage RenderFixture(const QString &name, int *width = nullptr, int *height = nullptr)
{
    TEnhMetafile m;
    QString error;
    EXPECT_TRUE(m.LoadFromFile(kFixtures + name, &error)) << name.toStdString() << ": " << error.toStdString();
    if (width)
        *width = m.Width();
    if (height)
        *height = m.Height();
    QImage img(m.Width(), m.Height(), QImage::Format_RGB32);
    // A new QImage has undefined contents, and the probes that expect white rely on this
    // background where no record draws.
    img.fill(Qt::white);
    TDc dc(&img);
    m.Play(dc, QRect(0, 0, m.Width(), m.Height()));
    return img;
}

// Colours close to the expected one count (anti-aliasing and rounding of the writer aside).
bool Near(QRgb a, QRgb b)
{
    // Each channel must differ by less than 40 on its own: against a red of 255, 216 passes and
    // 215 fails. Alpha is ignored.
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

} // namespace

class ForeignShapes : public ::testing::TestWithParam<const char *> {};

TEST_P(ForeignShapes, MatchTheDrawing)
{
    int w = 0, h = 0;
    const QImage img = RenderFixture(QString::fromLatin1(GetParam()), &w, &h);
    // The writer trims the 200 x 100 drawing to its content: the red square (10..60) lands at 4..54.
    EXPECT_NEAR(w, 189, 2);
    EXPECT_NEAR(h, 89, 2);
    // Some probes bracket the red square's edges: (2, 2) is white and (5, 5) red around its start
    // at 4, (52, 52) is red and (56, 25) white around its end at 54.
    const struct {
        int X, Y;
        QRgb Color;
    } probes[] = {{25, 25, qRgb(255, 0, 0)}, {90, 25, qRgb(0, 0, 255)}, {158, 40, qRgb(0, 128, 0)},
                  {55, 5, qRgb(255, 255, 255)}, {90, 55, qRgb(255, 255, 255)}, {5, 5, qRgb(255, 0, 0)},
                  {2, 2, qRgb(255, 255, 255)}, {52, 52, qRgb(255, 0, 0)}, {56, 25, qRgb(255, 255, 255)}};
    for (const auto &p : probes)
        EXPECT_TRUE(Near(img.pixel(p.X, p.Y), p.Color)) << GetParam() << " at " << p.X << "," << p.Y << ": "
                                                         << std::hex << img.pixel(p.X, p.Y);
    // Pure blue has a qGray of only 39, so it would count as dark too. Starting at row 60, below
    // the white probe at (90, 55), keeps the blue shape out of the count.
    int dark = 0;
    for (int y = 60; y < h; ++y)
        dark += qGray(img.pixel(90, y)) < 80;
    EXPECT_GE(dark, 1) << "the curve";
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, ForeignShapes, ::testing::Values("lo-shapes.emf", "lo-shapes.wmf"));

class ForeignBitmap : public ::testing::TestWithParam<const char *> {};

TEST_P(ForeignBitmap, ShowsTheStretchedPixels)
{
    const QImage img = RenderFixture(QString::fromLatin1(GetParam()));
    // One probe for each quarter of the stretched bitmap, then one beyond its lower right corner
    // that must stay background.
    const struct {
        int X, Y;
        QRgb Color;
    } probes[] = {{15, 15, qRgb(255, 0, 0)}, {40, 15, qRgb(255, 255, 255)}, {15, 40, qRgb(0, 0, 255)},
                  {40, 40, qRgb(0, 128, 0)}, {52, 52, qRgb(255, 255, 255)}};
    for (const auto &p : probes)
        EXPECT_TRUE(Near(img.pixel(p.X, p.Y), p.Color)) << GetParam() << " at " << p.X << "," << p.Y << ": "
                                                         << std::hex << img.pixel(p.X, p.Y);
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, ForeignBitmap, ::testing::Values("lo-bitmap.emf", "lo-bitmap.wmf"));

TEST(ForeignMetafile, DamagedWmfFailsToLoad)
{
    QFile f(kFixtures + "lo-shapes.wmf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    QByteArray pastEnd = good;
    // The 22-byte placeable header and the 18-byte WMF header come first, so this is offset 40.
    // Record sizes count 16-bit words, so the record claims about 32 MB.
    qToLittleEndian<std::uint32_t>(0x00FFFFFF, pastEnd.data() + 22 + 18); // first record's size
    QByteArray badHeader = good;
    // The second word of the WMF header is its own size in words, which should be 9.
    badHeader[22 + 2] = 7;
    // Thirty bytes end 8 bytes into the WMF header.
    for (const QByteArray &bytes : {good.left(30), pastEnd, badHeader}) {
        TEnhMetafile m;
        QString error;
        EXPECT_FALSE(m.LoadFromBytes(bytes, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

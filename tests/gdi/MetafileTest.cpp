// Enhanced metafiles: files from an independent writer, recording and playing back, bad input.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"
#include "tests/common/MetafileTestSupport.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../fixtures/gdi/");

// A failed load is reported without ending the test: the metafile is returned as it stands, so the
// size and pixel checks of the caller run and fail as well.
TEnhMetafile LoadFixture(const QString &name)
{
    TEnhMetafile m;
    QString error;
    EXPECT_TRUE(m.LoadFromFile(kFixtures + name, &error)) << name.toStdString() << ": " << error.toStdString();
    return m;
}

struct TProbe {
    int X, Y;
    QRgb Color;
};

// Colours are written 0xRRGGBB with no alpha, the form RgbAt is compared with. The what text and
// the point go into the message, because one call checks many points.
void ExpectProbes(const QImage &img, std::initializer_list<TProbe> probes, const char *what)
{
    for (const TProbe &p : probes)
        EXPECT_EQ(RgbAt(img, p.X, p.Y), p.Color) << what << " at " << p.X << "," << p.Y;
}

} // namespace

TEST(Metafile, PlaysShapesWrittenByLibEmf)
{
    const TEnhMetafile m = LoadFixture(QStringLiteral("shapes.emf"));
    EXPECT_EQ(m.Width(), 200);
    EXPECT_EQ(m.Height(), 100);
    const QImage img = RenderMetafile(m, 200, 100);
    ExpectProbes(img,
                 {{35, 35, 0xFF0000}, {100, 35, 0x0000FF}, {168, 50, 0x008000}, {5, 5, 0xFFFFFF},
                  {195, 5, 0xFFFFFF}, {65, 35, 0xFFFFFF}, {100, 5, 0xFFFFFF}, {10, 35, 0x000000}},
                 "shapes");
    // The bezier curve crosses the middle column below the shapes.
    int dark = 0;
    // The exact height of the curve is left open: one pure black pixel anywhere in column 100,
    // rows 70 to 99, is enough.
    for (int y = 70; y < 100; ++y)
        dark += RgbAt(img, 100, y) == 0;
    EXPECT_GE(dark, 1);
}

TEST(Metafile, PlaysPathsTransformsAndTextWrittenByLibEmf)
{
    const TEnhMetafile m = LoadFixture(QStringLiteral("paths.emf"));
    const QImage img = RenderMetafile(m, 100, 100);
    // The path square is moved right by the world transform, which SaveDC/RestoreDC then drop.
    ExpectProbes(img, {{70, 20, 0xFF00FF}, {95, 45, 0xFFFFFF}}, "path");
    // The poly-polygon with alternate filling leaves a hole.
    ExpectProbes(img, {{10, 10, 0xFF00FF}, {25, 25, 0xFFFFFF}, {40, 40, 0xFF00FF}}, "polypolygon");
    // Glyph shapes and smoothing differ between fonts, so no single pixel is probed. More than 50
    // of the 1375 pixels in the box must be darker than grey level 100.
    int ink = 0;
    for (int y = 60; y < 85; ++y)
        for (int x = 5; x < 60; ++x)
            ink += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(ink, 50) << "text drawn";
}

TEST(Metafile, RecordedPictureRoundTrips)
{
    TEmfWriter writer(120, 80);
    TDc &dc = writer.Dc();
    dc.SelectBrush(TBrush(MakeColorRef(0, 0, 255)));
    dc.SelectPen(TPen(psSolid, 1, 0));
    dc.Rectangle(10, 10, 50, 40);
    dc.SelectBrush(TBrush::Hatched(hsCross, MakeColorRef(255, 0, 0)));
    dc.Ellipse(60, 10, 110, 60);
    const TRegion clip = TRegion::FromRect(0, 50, 60, 80);
    // The clip spans x 0 to 59 and y 50 to 79, so the full-size fill below may colour only that
    // corner. The probes at (30,45), above it, and (70,60), right of it, must stay white.
    dc.SelectClipRgn(&clip);
    dc.FillRect(0, 0, 120, 80, TBrush(MakeColorRef(0, 200, 0)));
    // The clip must go before the tile is drawn: the tile starts at x = 100, outside the clip, and
    // would otherwise leave nothing on the picture.
    dc.SelectClipRgn(nullptr);
    QImage tile(2, 1, QImage::Format_RGB32);
    tile.setPixel(0, 0, qRgb(255, 255, 0));
    tile.setPixel(1, 0, qRgb(0, 255, 255));
    // Two source pixels are stretched over 20 columns, ten each: 100 to 109 yellow and 110 to 119
    // cyan. The probes at 104 and 115 sit well inside each half.
    dc.StretchDIBits(100, 70, 20, 10, 0, 0, 2, 1, tile, ropSrcCopy);
    const TEnhMetafile recorded = writer.Finish();
    EXPECT_EQ(recorded.Width(), 120);
    EXPECT_EQ(recorded.Height(), 80);

    TEnhMetafile loaded;
    QString error;
    ASSERT_TRUE(loaded.LoadFromBytes(recorded.SaveToBytes(), &error)) << error.toStdString();
    EXPECT_EQ(loaded.Records().size(), recorded.Records().size());
    // The bounds are inclusive and follow what was really painted. The clipped fill gives left 0,
    // the rectangle gives top 10, and the tile gives right 100 + 20 - 1 = 119 and bottom 70 + 10 -
    // 1 = 79.
    EXPECT_EQ(loaded.Header().Bounds, QRect(QPoint(0, 10), QPoint(119, 79)));
    const QImage img = RenderMetafile(loaded, 120, 80);
    ExpectProbes(img,
                 {{30, 25, 0x0000FF}, {10, 25, 0x000000}, {50, 25, 0xFFFFFF}, {30, 60, 0x00C800}, {30, 45, 0xFFFFFF},
                  {70, 60, 0xFFFFFF}, {104, 75, 0xFFFF00}, {115, 75, 0x00FFFF}},
                 "round trip");
}

TEST(Metafile, PlaysIntoTheDestinationRectangle)
{
    TEmfWriter writer(100, 50);
    // Without a pen there is no outline, so the edges probed below are those of the brush fill
    // alone.
    writer.Dc().SelectPen(TPen(psNull, 0, 0));
    writer.Dc().SelectBrush(TBrush(0));
    writer.Dc().Rectangle(0, 0, 100, 50);
    const TEnhMetafile m = writer.Finish();
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TDc dc(&img);
        dc.SetViewportOrg(50, 20); // the destination is in the context's logical units
        m.Play(dc, QRect(0, 0, 200, 100));
    }
    // The 100 x 50 picture is doubled to 200 x 100 and moved by the viewport origin, so it covers
    // x 50 to 249 and y 20 to 119. The first two probes are its opposite corners, the other three
    // lie one pixel outside.
    EXPECT_EQ(RgbAt(img, 50, 20), 0u);
    EXPECT_EQ(RgbAt(img, 249, 119), 0u);
    EXPECT_EQ(RgbAt(img, 250, 119), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(img, 249, 120), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(img, 49, 20), 0xFFFFFFu);
}

TEST(Metafile, EnumerationStopsWhenTheCallbackSaysSo)
{
    TEmfWriter writer(10, 10);
    for (int i = 0; i < 5; ++i)
        writer.Dc().LineTo(i, i);
    const TEnhMetafile m = writer.Finish();
    int seen = 0;
    // No context is needed because the callback only looks at records and never plays them. Other
    // record types return true while seen is below 3; the third LineTo returns false, which ends
    // the walk with two lines unvisited and makes Enumerate itself return false.
    EXPECT_FALSE(m.Enumerate(nullptr, QRect(0, 0, 10, 10), [&](TEmfPlayback &, const TEmfRecord &r) {
        if (r.Type() == emrLineTo)
            ++seen;
        return seen < 3;
    }));
    EXPECT_EQ(seen, 3);
}

// ---------------------------------------------------------------- bad input

namespace {

// Base for the damaged and extended files below. The brush value 0xFF is red, since a COLORREF
// keeps red in its lowest byte; the polygon's colour is probed later to show that the sound part
// of a file still plays.
QByteArray ValidEmf()
{
    TEmfWriter writer(50, 50);
    writer.Dc().SelectBrush(TBrush(0xFF));
    writer.Dc().Polygon(QPolygon({QPoint(1, 1), QPoint(40, 5), QPoint(20, 40)}));
    writer.Dc().TextOut(5, 5, QStringLiteral("Hi"));
    return writer.Finish().SaveToBytes();
}

// Overwrites four existing bytes and checks no range, so the caller must have made room first.
// Calling data() detaches a shared QByteArray, so patching a copy leaves the array it was copied
// from unchanged.
void Put32(QByteArray &b, qint64 offset, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, b.data() + offset); }

// Builds a record as type, total size in bytes, then the parameters. The size is filled in last,
// when the length is known, and counts the 8 leading bytes: two parameters give 16. It is always a
// multiple of 4, as the format demands.
QByteArray Record(std::uint32_t type, std::initializer_list<std::uint32_t> params)
{
    QByteArray r(8, '\0');
    Put32(r, 0, type);
    for (std::uint32_t p : params) {
        r.append(4, '\0');
        Put32(r, r.size() - 4, p);
    }
    Put32(r, 4, std::uint32_t(r.size()));
    return r;
}

// The valid file with records inserted before its end record.
QByteArray WithRecords(const QByteArray &records)
{
    QByteArray b = ValidEmf();
    // The end record takes the last 20 bytes, so the new records land just before it and play
    // after all the valid drawing.
    b.insert(b.size() - 20, records);
    // Offset 48 of the header holds the file's length in bytes, which has to grow with the
    // insertion.
    Put32(b, 48, std::uint32_t(b.size()));
    return b;
}

} // namespace

TEST(Metafile, DamagedFilesFailToLoad)
{
    const QByteArray good = ValidEmf();
    QByteArray sizePastEnd = good;
    // The header is 108 bytes long, so offset 112 is the size field of the first record after it.
    // 0x7FFFFFF0 is a multiple of 4, which leaves its reach past the end as the only thing wrong
    // with it.
    Put32(sizePastEnd, 108 + 4, 0x7FFFFFF0);
    QByteArray oddSize = good;
    // Ten bytes would hold the type and size and stay inside the file, but records must be a
    // multiple of 4 long.
    Put32(oddSize, 108 + 4, 10);
    QByteArray badSignature = good;
    Put32(badSignature, 40, 0x12345678);
    // The two cut files end at different places: 40 bytes stop inside the header just before its
    // signature, and dropping 7 bytes leaves 13 of the 20 bytes of the end record.
    const QByteArray cases[] = {QByteArray(), good.left(40), good.left(good.size() - 7), sizePastEnd, oddSize,
                                badSignature, QByteArray(5000, '\xFF')};
    for (const QByteArray &bytes : cases) {
        TEnhMetafile m;
        QString error;
        EXPECT_FALSE(m.LoadFromBytes(bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        // A refused file must leave no half-read picture behind, only the error text.
        EXPECT_TRUE(m.IsEmpty());
    }
    // The undamaged bytes do load, so each failure above comes from the damage and not from the
    // base file.
    TEnhMetafile m;
    EXPECT_TRUE(m.LoadFromBytes(good));
}

TEST(Metafile, MalformedRecordsAreSkipped)
{
    // Each record has a correct size field, so the file loads and the bad parameters are met only
    // on playback. Several counts are chosen to wrap in 32 bits: 0x40000000 points of 8 bytes come
    // to 0, and the bitmap's offset 120 plus length 0xFFFFFFF0 comes to 104, which would look in
    // range.
    const QByteArray records = Record(emrSelectObject, {9999})                       // handle past the table
                               + Record(emrDeleteObject, {70000})                    //
                               + Record(emrPolygon, {0, 0, 10, 10, 0x40000000, 1, 1}) // count past the record
                               + Record(emrPolyPolygon16, {0, 0, 10, 10, 0xFFFFFFF, 5, 1})
                               + Record(emrPolyPolygon, {0, 0, 10, 10, 2, 3, 2, 2, 0, 0, 1, 1}) // counts > total
                               + Record(emrExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 2000, 0})
                               + Record(emrStretchDIBits, {0, 0, 0, 0, 0, 0, 0, 0, 100000, 100000, 80, 40, 120,
                                                           0xFFFFFFF0, 0, ropSrcCopy, 10, 10})
                               + Record(emrExtSelectClipRgn, {0x7FFFFFFF, rcAnd})
                               + Record(emrFillRgn, {0, 0, 1, 1, 64, 1, 32, 1, 0x40000000, 0})
                               + Record(emrRestoreDc, {std::uint32_t(-100)})
                               + Record(emrCreatePen, {0})
                               + Record(emrExtCreateFontIndirectW, {3, 100000})
                               + Record(emrSetWorldTransform, {0, 0, 0, 0, 0, 0}) + Record(9999, {1, 2, 3});
    TEnhMetafile m;
    QString error;
    ASSERT_TRUE(m.LoadFromBytes(WithRecords(records), &error)) << error.toStdString();
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    TDc dc(&img);
    int refused = 0;
    // PlayRecord returns false for a record it refuses. The callback returns true regardless, so
    // one bad record doesn't keep the later ones from being tried.
    m.Enumerate(&dc, QRect(0, 0, 50, 50), [&](TEmfPlayback &playback, const TEmfRecord &r) {
        refused += !playback.PlayRecord(r);
        return true;
    });
    // Fourteen bad records were inserted; at least twelve must be refused, which leaves room for
    // two to be accepted as harmless.
    EXPECT_GE(refused, 12);
    EXPECT_EQ(dc.SavedDepth(), 0);
    EXPECT_EQ(RgbAt(img, 20, 15), 0xFF0000u) << "the valid polygon is still drawn";
}

TEST(Metafile, AbsurdPictureSizeDoesNotAllocate)
{
    QByteArray b = ValidEmf();
    // The frame starts at offset 24 as left, top, right, bottom, in hundredths of a millimetre. At
    // 96 pixels an inch this right edge is about 81 million pixels, so a buffer of the picture's
    // own size would be out of reach; playing must work from the 20 x 20 destination.
    Put32(b, 24 + 8, 0x7FFFFFFF); // frame right
    Put32(b, 24 + 12, 0x7FFFFFFF);
    TEnhMetafile m;
    ASSERT_TRUE(m.LoadFromBytes(b));
    EXPECT_GT(m.Width(), 1000000);
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    TDc dc(&img);
    EXPECT_TRUE(m.Play(dc, QRect(0, 0, 20, 20)));
}

TEST(Metafile, PlaysGradientFills)
{
    // Appends one 16-byte vertex: x and y as 32-bit values, then red, green, blue and alpha as
    // 16-bit values. Colours fill the high byte, so 255 becomes 0xFF00.
    auto vertex = [](QByteArray &b, int x, int y, int r, int g, int bl) {
        for (std::uint32_t v : {std::uint32_t(x), std::uint32_t(y)}) {
            b.append(4, '\0');
            Put32(b, b.size() - 4, v);
        }
        for (int c : {r, g, bl, 0}) {
            b.append(2, '\0');
            qToLittleEndian<std::uint16_t>(std::uint16_t(c << 8), b.data() + b.size() - 2);
        }
    };
    auto u32 = [](QByteArray &b, std::uint32_t v) {
        b.append(4, '\0');
        Put32(b, b.size() - 4, v);
    };
    // After the bounds come the vertex count, the mesh count and the mode, then the vertices, then
    // the indices. A rectangle names two opposite corners, here vertices 0 and 1; a triangle names
    // three.
    QByteArray rect(16, '\0'); // bounds
    u32(rect, 2);
    u32(rect, 1);
    u32(rect, 0); // horizontal
    vertex(rect, 0, 0, 255, 0, 0);
    vertex(rect, 100, 10, 0, 0, 255);
    u32(rect, 0);
    u32(rect, 1);
    // All three corners are the same green, so the inside can be compared exactly, with no
    // rounding from blending.
    QByteArray tri(16, '\0');
    u32(tri, 3);
    u32(tri, 1);
    u32(tri, 2); // triangles
    vertex(tri, 0, 20, 0, 255, 0);
    vertex(tri, 100, 20, 0, 255, 0);
    vertex(tri, 0, 60, 0, 255, 0);
    for (std::uint32_t i : {0u, 1u, 2u})
        u32(tri, i);
    TEmfHeader header;
    // The frame is in hundredths of a millimetre: 2646 * 96 / 2540 is 100 pixels and 1588 * 96 /
    // 2540 is 60. The two-point constructor keeps these numbers as right and bottom; the width and
    // height form would store one less.
    header.Frame = QRect(QPoint(0, 0), QPoint(2646, 1588)); // 100 x 60 pixels
    const TEnhMetafile m = TEnhMetafile::FromRecords(
        header, {TEmfRecord::Make(emrGradientFill, rect), TEmfRecord::Make(emrGradientFill, tri)});
    const QImage img = RenderMetafile(m, 100, 60);
    EXPECT_GT(qRed(img.pixel(1, 5)), 240);
    EXPECT_GT(qBlue(img.pixel(98, 5)), 240);
    // Half way across, red has fallen to about half of 255. The tolerance of 8 allows for
    // different rounding of the steps.
    EXPECT_NEAR(qRed(img.pixel(50, 5)), 128, 8);
    EXPECT_EQ(RgbAt(img, 10, 25), 0x00FF00u);
    // The slanted side runs from (100,20) to (0,60), so (90,55) lies beyond it. The next probe,
    // (50,15), is in the gap between the rectangle, which ends at row 10, and the triangle, which
    // starts at row 20.
    EXPECT_EQ(RgbAt(img, 90, 55), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(img, 50, 15), 0xFFFFFFu);
}

TEST(Metafile, EmptyDestinationDrawsNothing)
{
    TEmfWriter writer(10, 10);
    writer.Dc().SelectBrush(TBrush(0));
    writer.Dc().Rectangle(0, 0, 10, 10);
    const TEnhMetafile m = writer.Finish();
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QImage before = img.copy();
    {
        TDc dc(&img);
        // One rectangle has no width and the other no height, so each dimension is tried as zero
        // on its own.
        m.Play(dc, QRect(0, 0, 0, 10));
        m.Play(dc, QRect(5, 5, 10, 0));
    }
    EXPECT_EQ(img, before);
}

TEST(Metafile, EightBitTextFollowsTheFontCharacterSet)
{
    // A plain WMF: a Cyrillic font, its selection and a TEXTOUT of two cp1251 bytes.
    auto w16 = [](QByteArray &b, int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto record = [&](QByteArray &b, int function, const QByteArray &params) {
        // WMF sizes count 16-bit words and include the three words of size and function. The 24
        // bytes of font parameters below therefore give 3 + 12 = 15. Parameters must have an even
        // length.
        const int words = 3 + int(params.size()) / 2;
        w16(b, words & 0xFFFF);
        w16(b, words >> 16);
        w16(b, function);
        b += params;
    };
    QByteArray wmf;
    // The words for the file size and the largest record are left 0; the file must load all the
    // same.
    for (int v : {1, 9, 0x300, 0, 0, 1, 0, 0, 0})
        w16(wmf, v);
    QByteArray font;
    for (int v : {-20, 0, 0, 0, 400})
        w16(font, v);
    // The lengths are passed explicitly because the literals contain zero bytes, at which a plain
    // C string would end.
    font += QByteArray("\0\0\0\xCC\0\0\0\0", 8); // charset 204
    font += QByteArray("Arial\0", 6);
    record(wmf, metaCreateFontIndirect, font);
    QByteArray select;
    // Objects are selected by slot number, and the font, being the first object made, sits in slot
    // 0.
    w16(select, 0);
    record(wmf, metaSelectObject, select);
    QByteArray text;
    w16(text, 2);
    text += QByteArray("\xCF\xF0", 2);
    w16(text, 10); // y
    w16(text, 5);  // x
    record(wmf, metaTextOut, text);
    record(wmf, 0, {});
    TEnhMetafile m;
    QString error;
    ASSERT_TRUE(m.LoadFromBytes(wmf, &error)) << error.toStdString();
    QString drawn;
    // Loading has turned the WMF into EMF records, so the text is looked for as a wide-character
    // record. Its character count is at offset 44 and the offset of the string, measured from the
    // record's start, at 48. The byte 0xCF must have become U+041F, which it does only when read
    // in the font's character set.
    m.Enumerate(nullptr, QRect(), [&](TEmfPlayback &, const TEmfRecord &r) {
        if (r.Type() == emrExtTextOutW)
            for (std::uint32_t i = 0; i < r.U32(44); ++i)
                drawn.append(QChar(r.U16(r.U32(48) + 2 * i)));
        return true;
    });
    EXPECT_EQ(drawn, QString::fromUtf8("\xD0\x9F\xD1\x80")); // "Пр"
}

TEST(Metafile, MetricMapModesMeasureOnTheReferenceDevice)
{
    // 1 inch = 2540 HIMETRIC units is 96 pixels of the recording's reference device, whatever
    // the resolution of the context it is played on.
    TEmfHeader header;
    header.Frame = QRect(QPoint(0, 0), QPoint(5080, 5080)); // 2 x 2 inches
    QByteArray mode(4, '\0');
    Put32(mode, 0, mmHiMetric);
    QByteArray box(16, '\0');
    Put32(box, 0, 0);
    // In the metric modes y grows upwards, so one inch below the origin is -2540. The box covers
    // pixels 0 to 95 both ways: (90,90) is inside, and 100 on either axis is outside.
    Put32(box, 4, std::uint32_t(-2540));
    Put32(box, 8, 2540);
    Put32(box, 12, 0);
    const TEnhMetafile m = TEnhMetafile::FromRecords(
        header, {TEmfRecord::Make(emrSetMapMode, mode), TEmfRecord::Make(emrSelectObject, QByteArray("\x04\0\0\x80", 4)),
                 TEmfRecord::Make(emrRectangle, box)});
    QImage img(192, 192, QImage::Format_RGB32);
    img.fill(Qt::white);
    // 23622 dots a metre times 0.0254 is 600 dots an inch. If that resolution were used, the inch
    // would be 600 pixels wide and the probes at 100 would turn black.
    img.setDotsPerMeterX(23622); // a 600-dpi paint device: must not change the picture's scale
    img.setDotsPerMeterY(23622);
    {
        TDc dc(static_cast<QPaintDevice *>(&img));
        // Makes sure the context really reports the high resolution; without it the probes below
        // would prove nothing.
        ASSERT_EQ(dc.LogPixelsX(), 600);
        m.Play(dc, QRect(0, 0, 192, 192));
    }
    EXPECT_EQ(RgbAt(img, 90, 90), 0u);
    EXPECT_EQ(RgbAt(img, 100, 90), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(img, 90, 100), 0xFFFFFFu);
}

TEST(Metafile, MaskBltCopiesWhereTheMaskIsSet)
{
    QByteArray p(128 - 8, '\0'); // parameters; record offsets are these + 8
    auto at = [&p](int recordOffset, std::uint32_t v) { Put32(p, recordOffset - 8, v); };
    at(32, 2);
    at(36, 1);
    // A four-way raster operation: the low part, 0xCC0020, copies the source where the mask is
    // set, and the top byte 0xAA keeps the destination where it is clear.
    at(40, 0xAACC0020);
    // Both start with a 40-byte BITMAPINFOHEADER. The mask has 8 bytes more for its two colours,
    // as a 1-bit image needs a palette; the 24-bit source has none.
    QByteArray sourceInfo(40, '\0'), maskInfo(48, '\0');
    for (QByteArray *info : {&sourceInfo, &maskInfo}) {
        Put32(*info, 0, 40);
        Put32(*info, 4, 2);
        Put32(*info, 8, 1);
        qToLittleEndian<std::uint16_t>(1, info->data() + 12);
    }
    qToLittleEndian<std::uint16_t>(24, sourceInfo.data() + 14);
    qToLittleEndian<std::uint16_t>(1, maskInfo.data() + 14);
    Put32(maskInfo, 44, 0x00FFFFFF); // colour 1 white, colour 0 black
    // Pixels are stored blue, green, red, and rows are padded to 4 bytes: six bytes of colour
    // become eight. In the mask the highest bit is the leftmost pixel.
    const QByteArray sourceBits("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8); // red, blue
    const QByteArray maskBits("\x80\x00\x00\x00", 4);                  // set, clear
    // Offsets count from the start of the record: 128, 168, 176 and 224. They hold only if the
    // four blocks are appended in this same order below.
    const int offBmi = 128, offBits = offBmi + 40, offMaskBmi = offBits + 8, offMaskBits = offMaskBmi + 48;
    at(84, offBmi);
    at(88, 40);
    at(92, offBits);
    at(96, 8);
    at(112, offMaskBmi);
    at(116, 48);
    at(120, offMaskBits);
    at(124, 4);
    p += sourceInfo + sourceBits + maskInfo + maskBits;
    TEmfHeader header;
    header.Frame = QRect(QPoint(0, 0), QPoint(53, 26)); // 2 x 1 pixels
    const TEnhMetafile m = TEnhMetafile::FromRecords(header, {TEmfRecord::Make(emrMaskBlt, p)});
    const QImage img = RenderMetafile(m, 2, 1);
    EXPECT_EQ(RgbAt(img, 0, 0), 0xFF0000u);
    EXPECT_EQ(RgbAt(img, 1, 0), 0xFFFFFFu);
}

TEST(Metafile, AlphaBlendKeepsItsTransparencyThroughRecording)
{
    QImage bits(2, 1, QImage::Format_ARGB32);
    bits.setPixel(0, 0, qRgba(255, 0, 0, 255));
    bits.setPixel(1, 0, qRgba(0, 0, 255, 0)); // fully transparent
    TEmfWriter writer(2, 1);
    writer.Dc().AlphaBlend(0, 0, 2, 1, bits, 0, 0, 2, 1, 255);
    const TEnhMetafile m = writer.Finish();
    // The blend must be recorded as a blend: a plain bitmap copy would have no use for the alpha
    // of each pixel.
    ASSERT_EQ(m.Records().back().Type(), emrAlphaBlend);
    TEnhMetafile loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(m.SaveToBytes()));
    QImage img(2, 1, QImage::Format_RGB32);
    // A green ground tells the outcomes apart: the transparent blue pixel must leave it green, and
    // would turn it blue if its alpha were lost on the way.
    img.fill(QColor(0, 255, 0));
    {
        TDc dc(&img);
        loaded.Play(dc, QRect(0, 0, 2, 1));
    }
    EXPECT_EQ(RgbAt(img, 0, 0), 0xFF0000u);
    EXPECT_EQ(RgbAt(img, 1, 0), 0x00FF00u);
}

namespace {

// An 8-bit RLE bitmap of side x side pixels whose data is only the end-of-bitmap code: a few
// bytes in the file that decode to a large picture. BITMAPINFOHEADER, one colour, the data.
QByteArray RleBitmap(std::uint32_t side)
{
    // Record serves only to pack the 32-bit values; mid(8) drops its type and size again. What
    // remains is 40 bytes of header, 4 of colour and 4 of data, where the bytes 0 and 1 form the
    // end code.
    return Record(0, {40, side, side, 1 | (8u << 16), 1, 0, 0, 0, 1, 0, 0x000000FF, 0x00000100}).mid(8);
}

QByteArray WithTail(QByteArray record, const QByteArray &tail)
{
    record.append(tail);
    // The size field must count the tail too, or the next record would be looked for inside the
    // bitmap. The tail's length has to be a multiple of 4.
    Put32(record, 4, std::uint32_t(record.size()));
    return record;
}

QByteArray RleStretchDIBits(std::uint32_t side)
{
    // The fixed part is 80 bytes, so the bitmap header starts at 80 with its 44 bytes and the data
    // at 124 with 4 more.
    return WithTail(Record(emrStretchDIBits, {0, 0, 9, 9, 0, 0, 0, 0, side, side, 80, 44, 124, 4, 0, ropSrcCopy, 10, 10}),
                    RleBitmap(side));
}

QByteArray RlePatternBrush(std::uint32_t slot, std::uint32_t side)
{
    // With six parameters the fixed part ends at 32; the data follows the 44 header bytes at 76.
    return WithTail(Record(emrCreateDibPatternBrushPt, {slot, 0, 32, 44, 76, 4}), RleBitmap(side));
}

QByteArray WithHandles(QByteArray b, std::uint32_t handles)
{
    // The table must cover the slots that the added records fill. Entry 0 is reserved, so slots 1
    // to 8 need a count of at least 9.
    Put32(b, 48 + 8, handles); // nHandles
    return b;
}

} // namespace

TEST(Metafile, SmallRecordsCannotDecodeUnboundedPixels)
{
    // Each record is 128 bytes and declares 16 million pixels.
    QByteArray records;
    for (int i = 0; i < 100; ++i)
        records += RleStretchDIBits(4000);
    TEnhMetafile m;
    ASSERT_TRUE(m.LoadFromBytes(WithRecords(records)));
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    TDc dc(&img);
    int drawn = 0;
    // Only the bitmap records are played, so drawn counts just the ones accepted before the pixel
    // budget is used up.
    m.Enumerate(&dc, QRect(0, 0, 20, 20), [&](TEmfPlayback &playback, const TEmfRecord &r) {
        if (r.Type() == emrStretchDIBits)
            drawn += playback.PlayRecord(r);
        return true;
    });
    EXPECT_GE(drawn, 1) << "the first bitmaps are drawn";
    EXPECT_LE(qint64(drawn) * 4000 * 4000, kMaxMetafileDecodedPixels);
}

TEST(Metafile, PatternBrushesHeldInTheTableAreBounded)
{
    QByteArray records;
    for (std::uint32_t slot = 1; slot <= 8; ++slot)
        records += RlePatternBrush(slot, 3000); // 9 million pixels each
    TEnhMetafile m;
    ASSERT_TRUE(m.LoadFromBytes(WithHandles(WithRecords(records), 16)));
    qint64 held = 0;
    m.Enumerate(nullptr, QRect(), [&](TEmfPlayback &playback, const TEmfRecord &r) {
        playback.PlayRecord(r);
        if (r.Type() == emrCreateDibPatternBrushPt) {
            // A brush must be in the slot even when its bitmap was refused; such a brush has a
            // null pattern and adds nothing to the sum. Each record fills a different slot, so the
            // sum is what the table holds at the end.
            const auto *brush = std::get_if<TBrush>(playback.Object(r.U32(8)));
            EXPECT_TRUE(brush);
            if (brush && !brush->Pattern.isNull())
                held += qint64(brush->Pattern.width()) * brush->Pattern.height();
        }
        return true;
    });
    // Without this, refusing every pattern would pass the limit check too.
    EXPECT_GT(held, 0);
    EXPECT_LE(held, kMaxMetafileBitmapPixels);
}

TEST(Metafile, SavedStatesOfAPictureAreBounded)
{
    QByteArray records;
    const QByteArray save = Record(emrSaveDc, {});
    for (int i = 0; i < kMaxMetafileSavedStates + 10; ++i)
        records += save;
    TEnhMetafile m;
    ASSERT_TRUE(m.LoadFromBytes(WithRecords(records)));
    QImage img(20, 20, QImage::Format_RGB32);
    TDc dc(&img);
    int refused = 0;
    m.Enumerate(&dc, QRect(0, 0, 20, 20), [&](TEmfPlayback &playback, const TEmfRecord &r) {
        if (r.Type() == emrSaveDc)
            refused += !playback.PlayRecord(r);
        return true;
    });
    // Exactly the ten saves beyond the limit fail, so the picture gets its full allowance.
    EXPECT_EQ(refused, 10);
    EXPECT_EQ(dc.SavedDepth(), 0) << "every state is restored when the picture ends";
}

namespace {

// A plain Windows metafile of the given records (each: function, 16-bit parameters).
QByteArray PlainWmf(const std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> &records)
{
    QByteArray body;
    auto put16 = [](QByteArray &b, std::uint16_t v) {
        b.append(2, '\0');
        qToLittleEndian<std::uint16_t>(v, b.data() + b.size() - 2);
    };
    auto put32 = [&](QByteArray &b, std::uint32_t v) {
        put16(b, std::uint16_t(v));
        put16(b, std::uint16_t(v >> 16));
    };
    for (const auto &[function, params] : records) {
        // The size is in 16-bit words: two for itself, one for the function, then the parameters.
        // A pen with five parameters is 8 words, the figure the file header gives as its largest
        // record.
        put32(body, std::uint32_t(3 + params.size()));
        put16(body, function);
        for (std::uint16_t p : params)
            put16(body, p);
    }
    put32(body, 3);
    put16(body, 0); // end record
    QByteArray file;
    for (std::uint16_t v : {1, 9, 0x300})
        put16(file, v);
    // The file size is in words as well and includes the 18-byte header.
    put32(file, std::uint32_t((18 + body.size()) / 2));
    put16(file, 0);
    put32(file, 8);
    put16(file, 0);
    return file + body;
}

const std::pair<std::uint16_t, std::vector<std::uint16_t>> kCreatePen{metaCreatePenIndirect, {0, 1, 0, 0, 0}};

// Slots count from 0 here, while the handles of the converted records count from 1: deleting slot
// 1 frees handle 2.
std::pair<std::uint16_t, std::vector<std::uint16_t>> DeleteObject(std::uint16_t slot) { return {metaDeleteObject, {slot}}; }

} // namespace

TEST(Metafile, WmfObjectsTakeTheLowestFreeSlot)
{
    TEnhMetafile m;
    ASSERT_TRUE(m.LoadFromBytes(PlainWmf({kCreatePen, kCreatePen, kCreatePen, DeleteObject(1), DeleteObject(0),
                                          kCreatePen, kCreatePen, kCreatePen})));
    QVector<std::uint32_t> handles;
    for (const TEmfRecord &r : m.Records())
        if (r.Type() == emrCreatePen)
            handles.append(r.U32(8));
    // The first three pens take handles 1, 2 and 3. Handles 2 and 1 are then freed in that order,
    // yet the next pen takes 1, the one after it 2, and only the last needs the new handle 4.
    EXPECT_EQ(handles, (QVector<std::uint32_t>{1, 2, 3, 1, 2, 4}));
}

TEST(Metafile, WmfWithAFullObjectTableStillLoads)
{
    // Far more objects than the table holds, some deleted and made again; the reader must stay
    // quick however long such a file is.
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> records(70000, kCreatePen);
    // Each round frees one slot, which the first pen fills again, and then asks for another pen
    // with the table full. Both the search for a free slot and its failure are thus repeated 20000
    // times.
    for (int i = 0; i < 20000; ++i) {
        records.push_back(DeleteObject(7));
        records.push_back(kCreatePen);
        records.push_back(kCreatePen);
    }
    TEnhMetafile m;
    ASSERT_TRUE(m.LoadFromBytes(PlainWmf(records)));
    std::uint32_t highest = 0;
    for (const TEmfRecord &r : m.Records())
        if (r.Type() == emrCreatePen)
            highest = std::max(highest, r.U32(8));
    EXPECT_LE(highest, kMaxMetafileHandles);
}

TEST(Metafile, RecordingStopsAtItsSizeLimit)
{
    // A picture that keeps changing a complex clip region between drawing records makes the
    // recorder copy the region again and again: the output is bounded, and what was written
    // before the limit stays a valid picture.
    QRegion comb;
    // One-pixel columns with one-pixel gaps can't be merged, so the region keeps 200 rectangles.
    // As region data that is 32 + 200 * 16 = 3232 bytes, and about 63 such copies would fill the
    // limit.
    for (int x = 0; x < 400; x += 2)
        comb += QRect(x, 0, 1, 100);
    const qint64 limit = 200 * 1024;
    TEmfWriter writer(400, 100, limit);
    TDc &dc = writer.Dc();
    const TRegion clip(comb);
    dc.SelectClipRgn(&clip);
    for (int i = 0; i < 200; ++i) {
        dc.SaveDC();
        // The width shrinks with each pass, so the clip differs from the one before; RestoreDC
        // then brings back the whole comb for the second line.
        dc.IntersectClipRect(0, 0, 399 - i, 100);
        dc.MoveTo(0, i % 100);
        dc.LineTo(400, i % 100);
        dc.RestoreDC(-1);
        dc.MoveTo(0, i % 100);
        dc.LineTo(400, i % 100);
    }
    const QByteArray bytes = writer.Finish().SaveToBytes();
    EXPECT_LE(bytes.size(), limit);
    TEnhMetafile again;
    ASSERT_TRUE(again.LoadFromBytes(bytes));
    EXPECT_GT(again.Records().size(), 2u);
}

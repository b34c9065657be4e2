// The program's metafile picture: scrambled clip art, raster-record test, rotation in both forms.
#include "foundation/pictures/QvMetafile.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/imaging/InvalidGraphic.h"
#include "tests/common/MetafileTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// 200 x 100 with a red square in the top-left corner and a blue one in the bottom-right.
TEnhMetafile CornerPicture(int w = 200, int h = 100)
{
    // The picture is wider than high and its two marks differ in colour, so a wrong turn, a
    // mirrored one or swapped sizes all show. The null pen keeps outlines out of the squares,
    // leaving pure brush colour to compare.
    TEmfWriter writer(w, h);
    TDc &dc = writer.Dc();
    dc.SelectPen(TPen(psNull, 0, 0));
    dc.SelectBrush(TBrush(MakeColorRef(255, 0, 0)));
    dc.Rectangle(0, 0, 10, 10);
    dc.SelectBrush(TBrush(MakeColorRef(0, 0, 255)));
    dc.Rectangle(w - 10, h - 10, w, h);
    return writer.Finish();
}

using TRotate = std::function<std::unique_ptr<TQvMetafile>(const TEnhMetafile &, int, int, int)>;

// The record form takes an extra flag, so these wrappers bring the variants to one signature and
// the same checks can run over them.
const TRotate kByTransform = [](const TEnhMetafile &m, int w, int h, int a) {
    return RotateMetafileByTransform(m, w, h, a);
};
const TRotate kByRecords = [](const TEnhMetafile &m, int w, int h, int a) {
    return RotateMetafileByRecords(m, w, h, a, true);
};
const TRotate kByRecordsNoOffset = [](const TEnhMetafile &m, int w, int h, int a) {
    return RotateMetafileByRecords(m, w, h, a, false);
};

} // namespace

class MetafileRotation : public ::testing::TestWithParam<int> {};

TEST_P(MetafileRotation, MapsCornersAndSize)
{
    // The parameter picks the variant: 0 is the world transform, 1 the record form with its flag
    // set, 2 the record form without it.
    const TRotate &rotate = GetParam() == 0 ? kByTransform : GetParam() == 1 ? kByRecords : kByRecordsNoOffset;
    const TEnhMetafile source = CornerPicture();
    // Expected places follow from the point mapping. At 90 degrees (x, y) goes to (100 - y, x), so
    // the red square's rows 0 to 9 become columns 90 to 99.
    struct Case {
        int Angle, W, H;
        QRect Red; // the pixels of the turned red square, exactly
        QPoint Blue; // a pixel inside the turned blue square
    } cases[] = {
        {90, 100, 200, {90, 0, 10, 10}, {5, 195}},   // (0,0) -> (100,0), (200,100) -> (0,200)
        {180, 200, 100, {190, 90, 10, 10}, {5, 5}},  // (0,0) -> (200,100)
        {270, 100, 200, {0, 190, 10, 10}, {95, 5}},  // (x,y) -> (y, 200 - x)
        {45, 100, 200, {0, 190, 10, 10}, {95, 5}},   // any other angle is 270
    };
    for (const Case &c : cases) {
        const auto turned = rotate(source, 200, 100, c.Angle);
        ASSERT_TRUE(turned);
        EXPECT_EQ(turned->Width(), c.W) << c.Angle;
        EXPECT_EQ(turned->Height(), c.H) << c.Angle;
        const QImage img = RenderMetafile(*turned, c.W, c.H);
        const QRect &red = c.Red;
        for (const QPoint p : {red.topLeft(), red.topRight(), red.bottomLeft(), red.bottomRight()})
            EXPECT_EQ(RgbAt(img, p.x(), p.y()), 0xFF0000u) << "angle " << c.Angle << " at " << p.x() << "," << p.y();
        // Looks one pixel outside the square to catch one that is too large. At the picture's edge
        // the ring is clipped back: at 180 degrees its bottom-right is (199, 99), a pixel of the
        // square itself, which is why the check below lets contained points pass.
        const QRect around = red.adjusted(-1, -1, 1, 1).intersected(img.rect());
        for (const QPoint p : {around.topLeft(), around.bottomRight()})
            EXPECT_TRUE(red.contains(p) || RgbAt(img, p.x(), p.y()) == 0xFFFFFFu)
                << "angle " << c.Angle << " at " << p.x() << "," << p.y();
        EXPECT_EQ(RgbAt(img, c.Blue.x(), c.Blue.y()), 0x0000FFu) << "angle " << c.Angle;
        // The centre lies far from both squares, so colour here means that a fill spread.
        EXPECT_EQ(RgbAt(img, c.W / 2, c.H / 2), 0xFFFFFFu) << "angle " << c.Angle;
    }
    EXPECT_FALSE(source.IsEmpty()) << "the source is kept";
}

INSTANTIATE_TEST_SUITE_P(BothForms, MetafileRotation, ::testing::Values(0, 1, 2));

TEST(MetafileRotation, TurnedTextKeepsItsCharactersAndTurnsItsFont)
{
    TEmfWriter writer(200, 100);
    TFont font;
    font.FaceName = QString::fromUtf8("\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82"); // a Cyrillic face name
    font.Height = -20;
    // Escapement is in tenths of a degree, so the text starts out tilted by 10 degrees. A turn
    // must add to this tilt, not replace it.
    font.Escapement = 100;
    writer.Dc().SelectFont(font);
    writer.Dc().TextOut(20, 30, QStringLiteral("AB"));
    const TEnhMetafile source = writer.Finish();
    // Escapement counts anticlockwise while the picture turns clockwise, so 90 degrees adds 2700
    // tenths and the font ends at 2800.
    for (const auto &[angle, turn] : {std::pair{90, 2700}, {180, 1800}, {270, 900}}) {
        const auto turned = RotateMetafileByRecords(source, 200, 100, angle, false);
        QString text;
        QVector<int> escapements;
        turned->Enumerate(nullptr, QRect(), [&](TEmfPlayback &, const TEmfRecord &r) {
            if (r.Type() == emrExtCreateFontIndirectW) {
                // Byte 20 of the font record is the escapement, and the face name starts at byte
                // 40: up to 32 two-byte characters, ended early by a zero.
                escapements.append(r.I32(20));
                QString face;
                for (int i = 0; i < 32 && r.U16(40 + 2 * i); ++i)
                    face.append(QChar(r.U16(40 + 2 * i)));
                EXPECT_EQ(face, font.FaceName);
            }
            // Byte 44 holds the character count and byte 48 the offset of the text, counted from
            // the start of the record.
            if (r.Type() == emrExtTextOutW)
                for (std::uint32_t i = 0; i < r.U32(44); ++i)
                    text.append(QChar(r.U16(r.U32(48) + 2 * i)));
            return true;
        });
        EXPECT_EQ(text, QStringLiteral("AB")) << angle;
        // Asks for the turned value anywhere in the list, so further font records in the picture
        // do no harm.
        EXPECT_TRUE(escapements.contains(100 + turn)) << angle;
    }
}

TEST(MetafileRasterRecords, CountsBitmapTransfersOnly)
{
    TEmfWriter writer(20, 20);
    writer.Dc().Rectangle(0, 0, 10, 10);
    EXPECT_FALSE(HasRasterRecords(writer.Finish()));

    // The transfer sits between two vector shapes, so the test must find it among other records.
    TEmfWriter withBits(20, 20);
    withBits.Dc().Rectangle(0, 0, 10, 10);
    QImage bits(2, 2, QImage::Format_RGB32);
    bits.fill(Qt::red);
    withBits.Dc().StretchDIBits(0, 0, 10, 10, 0, 0, 2, 2, bits, ropSrcCopy);
    withBits.Dc().Ellipse(0, 0, 5, 5);
    EXPECT_TRUE(HasRasterRecords(withBits.Finish()));

    TEmfHeader header;
    // The frame is in hundredths of a millimetre: 529 is 20 pixels at 96 dpi, where one pixel is
    // about 26.46.
    header.Frame = QRect(QPoint(0, 0), QPoint(529, 529));
    const TEnhMetafile alphaOnly = TEnhMetafile::FromRecords(
        header, {TEmfRecord::Make(emrRectangle, QByteArray(16, '\0')), TEmfRecord::Make(emrAlphaBlend, QByteArray(100, '\0'))});
    EXPECT_FALSE(HasRasterRecords(alphaOnly));
}

TEST(MetafileClipArt, ScramblesInGroupsOfThree)
{
    // Seven bytes make two full groups and the start of a third. The first byte of a group is left
    // as it is and the other two are combined with one key each, so byte 6 stays 0x07.
    QByteArray bytes("\x01\x02\x03\x04\x05\x06\x07", 7);
    ScrambleMetafileBytes(bytes);
    // The casts matter because char may be signed: a byte above 127 would compare as a negative
    // number.
    EXPECT_EQ(std::uint8_t(bytes[0]), 0x01);
    EXPECT_EQ(std::uint8_t(bytes[1]), 0x02 ^ kZvmfKey1);
    EXPECT_EQ(std::uint8_t(bytes[2]), 0x03 ^ kZvmfKey2);
    EXPECT_EQ(std::uint8_t(bytes[3]), 0x04);
    EXPECT_EQ(std::uint8_t(bytes[4]), 0x05 ^ kZvmfKey1);
    EXPECT_EQ(std::uint8_t(bytes[5]), 0x06 ^ kZvmfKey2);
    EXPECT_EQ(std::uint8_t(bytes[6]), 0x07);
    // Exclusive-or undoes itself, so the same call both scrambles and restores.
    ScrambleMetafileBytes(bytes);
    EXPECT_EQ(bytes, QByteArray("\x01\x02\x03\x04\x05\x06\x07", 7));
}

TEST(MetafileClipArt, LoadsOnlyScrambledFiles)
{
    TTempFolder folder;
    const QByteArray emf = CornerPicture().SaveToBytes();
    QByteArray scrambled = emf;
    ScrambleMetafileBytes(scrambled);
    ASSERT_TRUE(folder.Write("art.zvmf", scrambled));
    ASSERT_TRUE(folder.Write("ART2.ZVMF", scrambled));
    ASSERT_TRUE(folder.Write("plain.emf", emf));
    // This one has the right extension but unusable contents, which must throw. A wrong extension
    // or a missing file gives an empty result instead.
    ASSERT_TRUE(folder.Write("broken.zvmf", QByteArray("not a metafile at all")));

    const auto art = LoadScrambledMetafile(folder.File("art.zvmf"));
    ASSERT_TRUE(art);
    EXPECT_EQ(art->Width(), 200);
    // Unscrambling and loading must lose nothing: saving again gives the original bytes.
    EXPECT_EQ(art->SaveToBytes(), emf);
    EXPECT_TRUE(LoadScrambledMetafile(folder.File("ART2.ZVMF")));
    EXPECT_FALSE(LoadScrambledMetafile(folder.File("plain.emf")));
    EXPECT_FALSE(LoadScrambledMetafile(folder.File("missing.zvmf")));
    EXPECT_THROW(LoadScrambledMetafile(folder.File("broken.zvmf")), EInvalidGraphic);
    EXPECT_FALSE(UnscrambleMetafileStream(folder.File("missing.zvmf")));
}

TEST(MetafileClipArt, DrawMetaFileShrinksTheRectangleByOnePixel)
{
    TEmfWriter writer(100, 50);
    writer.Dc().SelectPen(TPen(psNull, 0, 0));
    writer.Dc().SelectBrush(TBrush(0));
    writer.Dc().Rectangle(0, 0, 100, 50);
    const TQvMetafile m(writer.Finish());
    // The image is larger than the rectangle, so paint past its right or bottom edge would land on
    // visible white.
    QImage img(110, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TDc dc(&img);
        m.DrawMetaFile(dc, QRect(0, 0, 100, 50)); // plays into (0, 0, 99, 49)
    }
    // Column 98 is the last one painted, since the reduced rectangle ends before 99; rows end at
    // 48 in the same way.
    EXPECT_EQ(RgbAt(img, 98, 20), 0u);
    EXPECT_EQ(RgbAt(img, 99, 20), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(img, 20, 48), 0u);
    EXPECT_EQ(RgbAt(img, 20, 49), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(img, 0, 0), 0u) << "the left and top edges stay";

    const TQvMetafile empty;
    // Copied after the first drawing, so the comparison also shows that an empty picture does not
    // erase what is there.
    QImage untouched = img.copy();
    {
        TDc dc(&untouched);
        empty.DrawMetaFile(dc, QRect(0, 0, 100, 50));
    }
    EXPECT_EQ(untouched, img);
}

namespace {

// Builds a raw record: four bytes of type, four of total length, then the parameters, all
// little-endian. The length is written last, when it is known; two parameters give 16 bytes.
// Counts inside the parameters are not checked, so damaged records can be made.
QByteArray Record(std::uint32_t type, std::initializer_list<std::uint32_t> params)
{
    QByteArray r(8, '\0');
    qToLittleEndian<std::uint32_t>(type, r.data());
    for (std::uint32_t p : params) {
        r.append(4, '\0');
        qToLittleEndian<std::uint32_t>(p, r.data() + r.size() - 4);
    }
    qToLittleEndian<std::uint32_t>(std::uint32_t(r.size()), r.data() + 4);
    return r;
}

} // namespace

TEST(MetafileRotation, MalformedRecordsAreSkippedByTheRecordForm)
{
    // Records whose counts and offsets run past their end, each followed by nothing else.
    const QByteArray bad[] = {
        Record(emrPolygon, {0, 0, 10, 10, 0x40000000, 1, 1}),
        Record(emrPolyline16, {0, 0, 10, 10, 0xFFFFFFFF, 0x00010001}),
        Record(emrPolyPolygon, {0, 0, 10, 10, 0x3FFFFFFF, 5, 1}),
        Record(emrPolyPolygon16, {0, 0, 10, 10, 2, 3, 2, 2, 0, 0, 1}),
        Record(emrPolyPolyline, {0, 0, 10, 10, 1, 0xFFFFFFFF, 0xFFFFFFFF}),
        Record(emrExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 2000, 0}),
        Record(emrExtTextOutA, {0, 0, 0, 0, 1, 0, 0, 5, 5, 3, 0xFFFFFFF0, 0}),
        Record(emrExtCreateFontIndirectW, {3, 100000}),
        Record(emrExtSelectClipRgn, {0x7FFFFFFF, rcAnd}),
        Record(emrExtSelectClipRgn, {40, rcCopy, 32, 1, 1, 16}),
        Record(emrRoundRect, {0, 0}),
        Record(emrPie, {1}),
    };
    // The damaged records go in front of the good ones, so giving up at the first bad record would
    // lose the red square. Sizes must not wrap either: 0x40000000 points of 8 bytes come to 0 in
    // 32-bit arithmetic and would seem to fit.
    std::vector<TEmfRecord> records;
    for (const QByteArray &b : bad)
        records.emplace_back(b);
    TEmfWriter good(200, 100);
    good.Dc().SelectPen(TPen(psNull, 0, 0));
    good.Dc().SelectBrush(TBrush(MakeColorRef(255, 0, 0)));
    good.Dc().Rectangle(0, 0, 10, 10);
    const TEnhMetafile goodPicture = good.Finish();
    records.insert(records.end(), goodPicture.Records().begin(), goodPicture.Records().end());
    TEmfHeader header;
    header.Frame = QRect(QPoint(0, 0), QPoint(5291, 2645)); // 200 x 100 pixels
    // Leaves room for handle 3, which the damaged font record names.
    header.Handles = 8;
    const TEnhMetafile source = TEnhMetafile::FromRecords(header, records);
    for (const bool offset : {false, true}) {
        const auto turned = RotateMetafileByRecords(source, 200, 100, 90, offset);
        ASSERT_TRUE(turned);
        EXPECT_EQ(turned->Width(), 100);
    }
    const auto turned = RotateMetafileByRecords(source, 200, 100, 90, false);
    // At 90 degrees the red square covers columns 90 to 99 and rows 0 to 9, so (95, 5) is inside
    // it.
    EXPECT_EQ(RgbAt(RenderMetafile(*turned, 100, 200), 95, 5), 0xFF0000u) << "the valid records still turn";
    EXPECT_FALSE(HasRasterRecords(source));
}

TEST(MetafileRotation, TurnedEightBitTextIsReadInTheFontCharacterSet)
{
    TEmfWriter writer(200, 100);
    TFont font;
    font.CharSet = 204; // Cyrillic
    writer.Dc().SelectFont(font);
    writer.Dc().MoveTo(0, 0); // makes the writer emit the font before the text below
    writer.Dc().LineTo(1, 1);
    const TEnhMetafile drawn = writer.Finish();
    // A copy, so a record can be added by hand. That record has 8 bytes of header and 17
    // parameters before its text, 8 + 17 * 4 = 76, which is the offset it states. The text value
    // is stored low byte first, so C0 comes before C1.
    std::vector<TEmfRecord> records = drawn.Records();
    // EXTTEXTOUTA with the two bytes C0 C1, Cyrillic A and Be in code page 1251.
    records.emplace_back(Record(emrExtTextOutA, {0, 0, 0, 0, 1, 0, 0, 20, 30, 2, 76, 0, 0, 0, 0, 0, 0, 0x0000C1C0}));
    TEmfHeader header = drawn.Header();
    const auto turned = RotateMetafileByRecords(TEnhMetafile::FromRecords(header, records), 200, 100, 90, false);
    QString text;
    // Only wide text records are gathered, so the eight-bit one must have been converted: an
    // unchanged record would leave the text empty, and a wrong character set would give other
    // letters.
    turned->Enumerate(nullptr, QRect(), [&](TEmfPlayback &, const TEmfRecord &r) {
        if (r.Type() == emrExtTextOutW)
            for (std::uint32_t i = 0; i < r.U32(44); ++i)
                text.append(QChar(r.U16(r.U32(48) + 2 * i)));
        return true;
    });
    EXPECT_EQ(text, QString::fromUtf8("\xD0\x90\xD0\x91"));
}

// What pictures from other writers draw: text under flipped axes, hatches, scaled pens, and the
// Windows-metafile records that common writers use, each against the pixels GDI draws.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"
#include "tests/common/MetafileTestSupport.h"
#include "tests/common/PictureRows.h"

#include <gtest/gtest.h>

namespace {

// Where a capital L's ink lies: its foot (the wider quarter of rows) and its stem (the side of
// the upper rows' ink). Upright text shows the foot at the bottom and the stem at the left.
struct TLetterPose {
    // False when the ink is too small to judge; the other two flags then keep false and say
    // nothing about the letter.
    bool Found = false;
    bool FootAtBottom = false;
    bool StemAtLeft = false;
};

// Compares the ink in the top and bottom quarters of the letter's bounds. The band with more ink
// holds the foot; the mean x of the ink in the other band tells on which side the stem stands.
TLetterPose PoseOfL(const QImage &img)
{
    const QRect ink = InkBounds(img);
    TLetterPose pose;
    // Below four rows a quarter would round down to zero and both bands would be empty.
    if (ink.width() < 4 || ink.height() < 4)
        return pose;
    pose.Found = true;
    // Counts the dark pixels in rows top up to but not including bottom. When sumX is given, their
    // x values are added to what it already holds, so the caller must start it at zero.
    auto inkIn = [&](int top, int bottom, qint64 *sumX) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    ++n;
                    if (sumX)
                        *sumX += x;
                }
        return n;
    };
    const int quarter = ink.height() / 4;
    qint64 sumX = 0;
    const int top = inkIn(ink.top(), ink.top() + quarter, &sumX);
    const int bottom = inkIn(ink.bottom() + 1 - quarter, ink.bottom() + 1, nullptr);
    pose.FootAtBottom = bottom > top;
    // The stem is measured in the band opposite the foot, and n must be the count of the same band
    // that sumX was summed over.
    const qint64 n = pose.FootAtBottom ? top : bottom;
    if (!pose.FootAtBottom) {
        // The first pass summed the top band, which turned out to hold the foot. The sum starts
        // again for the bottom band, or the mean would mix both.
        sumX = 0;
        inkIn(ink.bottom() + 1 - quarter, ink.bottom() + 1, &sumX);
    }
    // An empty band leaves StemAtLeft false and avoids a division by zero. Otherwise the stem is
    // at the left when its mean x lies left of the middle of the ink.
    pose.StemAtLeft = n > 0 && sumX / double(n) < ink.center().x();
    return pose;
}

// The records that set a mapping, for pictures of 200 x 200 pixels.
struct TMappingCase {
    // Names the case in failure messages, and lets a test that picks a case by index check that it
    // got the right one.
    const char *What;
    std::vector<TEmfRecord> Mapping;
    QPoint Text; // logical reference point of the text, top-left aligned
    int Height;  // logical character height
};

std::vector<TEmfRecord> Anisotropic(int windowX, int windowY, int viewportX, int viewportY, QPoint viewportOrg)
{
    // The mapping mode goes first because GDI ignores extents set in a fixed mode. The viewport
    // origin brings a flipped axis back into view: a window height of -100 on 200 pixels gives -2
    // pixels per unit, so y = 50 with the origin at 200 lands at 100.
    return {TEmfRecord::Make(emrSetMapMode, TRecordParams{mmAnisotropic}.Data()),
            TEmfRecord::Make(emrSetWindowExtEx, TRecordParams{windowX, windowY}.Data()),
            TEmfRecord::Make(emrSetViewportExtEx, TRecordParams{viewportX, viewportY}.Data()),
            TEmfRecord::Make(emrSetViewportOrgEx, TRecordParams{viewportOrg.x(), viewportOrg.y()}.Data())};
}

std::vector<TMappingCase> YUpMappings()
{
    // In the metric cases 2646 units of 0.01 mm and 265 of 0.1 mm are about 100 pixels at 96 dpi,
    // and 1058 and 106 about 40. One case flips only x. Other tests pick cases by index, 0 and 3,
    // so the order matters.
    return {
        // The text starts at the middle of the picture, 40 pixels high.
        {"HIMETRIC", {TEmfRecord::Make(emrSetMapMode, TRecordParams{mmHiMetric}.Data())}, QPoint(2646, -2646), 1058},
        {"LOMETRIC", {TEmfRecord::Make(emrSetMapMode, TRecordParams{mmLoMetric}.Data())}, QPoint(265, -265), 106},
        {"anisotropic, negative window height", Anisotropic(100, -100, 200, 200, QPoint(0, 200)), QPoint(50, 50), 20},
        {"anisotropic, negative window width", Anisotropic(-100, 100, 200, 200, QPoint(200, 0)), QPoint(50, 50), 20},
        {"anisotropic, both negative", Anisotropic(-100, -100, 200, 200, QPoint(200, 200)), QPoint(50, 50), 20},
    };
}

QImage RenderText(const TMappingCase &c, std::int32_t graphicsMode)
{
    // The mapping comes before the text so that it applies to both position and size. The font
    // gets handle 1, which the select record names, and its negative height asks for an em of that
    // many logical units.
    std::vector<TEmfRecord> records = c.Mapping;
    records.push_back(EmfFont(1, -c.Height, QStringLiteral("Arial")));
    records.push_back(TEmfRecord::Make(emrSelectObject, TRecordParams{1}.Data()));
    records.push_back(TEmfRecord::Make(emrSetBkMode, TRecordParams{bmTransparent}.Data()));
    records.push_back(EmfText(c.Text.x(), c.Text.y(), QStringLiteral("L"), graphicsMode));
    return RenderMetafile(EmfPicture(200, 200, std::move(records)), 200, 200);
}

} // namespace

TEST(MetafileText, CompatibleTextStaysUprightUnderFlippedAxes)
{
    for (const TMappingCase &c : YUpMappings()) {
        // Only the reference point and the size go through the mapping in the compatible mode; the
        // glyph itself is not flipped, so one expectation serves each mapping.
        const TLetterPose pose = PoseOfL(RenderText(c, gmCompatible));
        EXPECT_TRUE(pose.Found && pose.FootAtBottom && pose.StemAtLeft) << c.What;
    }
}

TEST(MetafileText, AdvancedTextFollowsTheAxes)
{
    // In the advanced mode the glyphs are mapped like everything else: a flipped y axis turns
    // them upside down, a flipped x axis mirrors them.
    for (const TMappingCase &c : YUpMappings()) {
        const TLetterPose pose = PoseOfL(RenderText(c, gmAdvanced));
        // Replays the mapping on a scratch context to learn the sign of each axis, so the
        // expectation is not written out by hand for each case. The viewport origin record is
        // skipped because an origin does not change the signs.
        const QTransform flip = [&] {
            QImage probe(1, 1, QImage::Format_RGB32);
            TDc dc(&probe);
            for (const TEmfRecord &r : c.Mapping) {
                // An EMF record starts with its type and size, four bytes each, so the first
                // parameter is at byte 8 and the second at byte 12.
                if (r.Type() == emrSetMapMode)
                    dc.SetMapMode(TMapMode(r.U32(8)));
                else if (r.Type() == emrSetWindowExtEx)
                    dc.SetWindowExt(r.I32(8), r.I32(12));
                else if (r.Type() == emrSetViewportExtEx)
                    dc.SetViewportExt(r.I32(8), r.I32(12));
            }
            return dc.LogicalToDevice();
        }();
        // Without a found letter both flags are false, which would pass for a picture with both
        // axes flipped.
        ASSERT_TRUE(pose.Found) << c.What;
        // A positive m22 means that y runs down and the foot stays at the bottom; a positive m11
        // means that x runs right and the stem stays at the left.
        EXPECT_EQ(pose.FootAtBottom, flip.m22() > 0) << c.What;
        EXPECT_EQ(pose.StemAtLeft, flip.m11() > 0) << c.What;
    }
}

TEST(MetafileText, WmfTextUnderANegativeWindowExtentStaysUpright)
{
    // A placeable picture of 1 x 1 inch whose window turns the y axis up, as many writers do.
    const QRect box(QPoint(0, 0), QPoint(1440, 1440));
    // The record has five words, starting with the height -400, then eight single-byte fields,
    // then the face name. The explicit length 6 keeps the name's zero byte, which a plain string
    // literal argument would drop.
    const QByteArray font = TRecordParams().I16(-400).I16(0).I16(0).I16(0).I16(400).Bytes(QByteArray(8, '\0')).Bytes(
        QByteArray("Arial\0", 6)).Data();
    // Halving would lose an odd last byte; here 10 + 8 + 6 = 24 bytes make exactly 12 words.
    std::vector<std::int16_t> fontWords(font.size() / 2);
    for (size_t i = 0; i < fontWords.size(); ++i)
        fontWords[i] = qFromLittleEndian<std::int16_t>(font.constData() + 2 * i);
    const QByteArray text("L", 1);
    // WMF parameters stand in the reverse order of the GDI call, so y comes before x: the window
    // origin is x 0, y 1440 and its extent 1440 wide and -1440 high.
    const QByteArray wmf = WmfFile(
        {
            {metaSetWindowOrg, {1440, 0}},
            {metaSetWindowExt, {-1440, 1440}},
            {metaCreateFontIndirect, fontWords},
            {metaSelectObject, {0}},
            {metaSetBkMode, {bmTransparent}},
            {metaTextOut, {1, std::int16_t('L'), 1000, 200}}, // count, "L" padded, y, x
        },
        &box);
    TEnhMetafile m;
    QString error;
    ASSERT_TRUE(m.LoadFromBytes(wmf, &error)) << error.toStdString();
    // At 96 pixels for 1440 units, 15 units make a pixel. The text's y of 1000 lands (1440 - 1000)
    // / 15, about 29 pixels down, and its em is about 27 pixels, large enough for PoseOfL.
    const TLetterPose pose = PoseOfL(RenderMetafile(m, 96, 96));
    EXPECT_TRUE(pose.Found && pose.FootAtBottom && pose.StemAtLeft);
}

TEST(MetafileText, UprightTextStaysUprightThroughARecording)
{
    // Recording the played picture keeps what it shows: the copy draws the same pixels.
    const TMappingCase c = YUpMappings()[0];
    const QImage direct = RenderText(c, gmCompatible);
    // These are the records RenderText builds, repeated because the picture itself is needed here
    // and not its pixels. The two lists must stay alike, or the comparison at the end would be
    // between different texts.
    std::vector<TEmfRecord> records = c.Mapping;
    records.push_back(EmfFont(1, -c.Height, QStringLiteral("Arial")));
    records.push_back(TEmfRecord::Make(emrSelectObject, TRecordParams{1}.Data()));
    records.push_back(TEmfRecord::Make(emrSetBkMode, TRecordParams{bmTransparent}.Data()));
    records.push_back(EmfText(c.Text.x(), c.Text.y(), QStringLiteral("L"), gmCompatible));
    const TEnhMetafile source = EmfPicture(200, 200, std::move(records));
    TEmfWriter writer(200, 200);
    // Playing into the writer's context records the drawing a second time, so the copy has to
    // carry over the mapping and the upright text. Comparing whole images also catches a shift or
    // a change of size.
    source.Play(writer.Dc(), QRect(0, 0, 200, 200));
    const QImage copy = RenderMetafile(writer.Finish(), 200, 200);
    EXPECT_EQ(copy, direct);
}

namespace {

// Bytes as the 16-bit words a WMF record holds (padded with a zero byte).
std::vector<std::int16_t> Words(QByteArray bytes)
{
    // The division by two below would otherwise drop the last byte of an odd length, such as the
    // single letter of a text.
    if (bytes.size() % 2)
        bytes.append('\0');
    std::vector<std::int16_t> words(size_t(bytes.size() / 2));
    // Reads each pair of bytes low byte first whatever the host's byte order, so a padded
    // character sits in the low half of its word.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = qFromLittleEndian<std::int16_t>(bytes.constData() + 2 * i);
    return words;
}

std::vector<std::int16_t> Join(std::vector<std::int16_t> a, const std::vector<std::int16_t> &b)
{
    // The first list is taken by value, so the caller's own list stays as it was while the second
    // is appended.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A raster operation as the two words a WMF record stores it in, low word first.
std::vector<std::int16_t> RopWords(std::uint32_t rop) { return {std::int16_t(rop & 0xFFFF), std::int16_t(rop >> 16)}; }

// A solid brush of 0x00BBGGRR.
TWmfRecordSpec WmfBrush(TColorRef color)
{
    // The style comes first, then the colour's low and high words, then the hatch. Red is the
    // lowest byte: 0x0000FF gives the words 0x00FF and 0, and the probes expect kRed for it.
    return {metaCreateBrushIndirect, {0, std::int16_t(color & 0xFFFF), std::int16_t(color >> 16), 0}};
}

// Without an outline, the brush alone decides which pixels a rectangle changes.
const TWmfRecordSpec kNullPen{metaCreatePenIndirect, {psNull, 0, 0, 0, 0}};

TWmfRecordSpec WmfRect(int left, int top, int right, int bottom)
{
    // The corners are stored in reverse: bottom, right, top, left.
    return {metaRectangle, {std::int16_t(bottom), std::int16_t(right), std::int16_t(top), std::int16_t(left)}};
}

// A region of one rectangle, as writers store it: one scan of one run.
TWmfRecordSpec WmfRectRegion(int left, int top, int right, int bottom)
{
    const auto l = std::int16_t(left), t = std::int16_t(top), r = std::int16_t(right), b = std::int16_t(bottom);
    // The 17 words take 34 bytes, which is the fifth word. The corners appear twice: first as the
    // bounds in the order left, top, right, bottom, then as the scan, where top and bottom come
    // before the run from left to right. The scan's count of 2 stands at both its ends.
    return {metaCreateRegion, {0, 6, 0, 0, 34, 1, 2, l, t, r, b, 2, t, b, l, r, 2}};
}

// A 24-bit DIB (header and bits, bottom-up) of rows given top first, 0x00RRGGBB pixels.
QByteArray Dib24(const std::vector<std::vector<QRgb>> &rows)
{
    // DIB rows are padded to a multiple of four bytes: two pixels take 6 bytes and so a stride of
    // 8. There must be at least one row, and the rows must be as long as the first.
    const int w = int(rows.front().size()), h = int(rows.size()), stride = (w * 3 + 3) / 4 * 4;
    TRecordParams header{40, w, h};
    // The fields add up to the 40 bytes that the first one states: three of four bytes, two of two
    // bytes and six of four. A positive height means that the rows are stored bottom-up.
    header.I16(1).I16(24).I32(0).I32(stride * h).I32(0).I32(0).I32(0).I32(0);
    QByteArray bits(stride * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top row goes last in the data: with two rows and a stride of 8, row 0 starts at
            // byte 8. Within a pixel the bytes are blue, green, red.
            char *p = bits.data() + (h - 1 - y) * stride + 3 * x;
            p[0] = char(qBlue(rows[size_t(y)][size_t(x)]));
            p[1] = char(qGreen(rows[size_t(y)][size_t(x)]));
            p[2] = char(qRed(rows[size_t(y)][size_t(x)]));
        }
    return header.Data() + bits;
}

struct TWmfCase {
    const char *What;
    std::vector<TWmfRecordSpec> Records;
    // Points in the 100 x 100 picture with the 0xRRGGBB colour expected there. Each case probes
    // pixels that should change and pixels that should not, or two sides of a border.
    std::vector<std::pair<QPoint, QRgb>> Probes;
};

constexpr QRgb kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

std::vector<TWmfCase> WmfRecordCases()
{
    // Slots: the pen 0, the black brush 1, then what each case makes. A plain WMF without a
    // window maps its units 1:1 onto a 100 x 100 picture.
    const std::vector<TWmfRecordSpec> start = {kNullPen, {metaSelectObject, {0}}, WmfBrush(0), {metaSelectObject, {1}}};
    // A new WMF object takes the lowest free slot, so the first object a case creates is 2 and the
    // next 3. One more object in the common start would shift the slot numbers written in the
    // cases.
    auto with = [&](std::vector<TWmfRecordSpec> more) {
        std::vector<TWmfRecordSpec> all = start;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The colours cross over, so rows drawn upside down or columns swapped would show at the
    // probes.
    const QByteArray dib = Dib24({{0xFF0000, 0x0000FF}, {0x0000FF, 0xFF0000}});
    // A monochrome device bitmap 8 x 1: four white (set) pixels, then four black.
    const std::vector<std::int16_t> mono = Words(QByteArray("\0\0\x08\0\x01\0\x02\0\x01\x01\xF0\0", 12));
    // A 24-bit device bitmap 2 x 1: red, blue (stored blue, green, red).
    const std::vector<std::int16_t> colour = Words(QByteArray("\0\0\x02\0\x01\0\x06\0\x01\x18\0\0\xFF\xFF\0\0", 16));
    // Parameters are stored last first. The offset {-10, -20} is thus y, then x, and moves the
    // square to x 20..30, y 10..20. In {2, 1, 2, 1} each 2 is a divisor: halving the window
    // doubles the 10-unit square to 20 pixels, while halving the viewport shrinks 40 units to 20.
    // FILLREGION's {3, 2} is the region, then the brush. STRETCHBLT spreads two source pixels over
    // 20 columns from 60, so red ends at 69 and blue at 79.
    return {
        {"OFFSETWINDOWORG", with({{metaOffsetWindowOrg, {-10, -20}}, WmfRect(0, 0, 10, 10)}),
         {{{25, 15}, kBlack}, {{5, 5}, kWhite}, {{15, 15}, kWhite}}},
        {"OFFSETVIEWPORTORG", with({{metaOffsetViewportOrg, {40, 30}}, WmfRect(0, 0, 10, 10)}),
         {{{35, 45}, kBlack}, {{5, 5}, kWhite}}},
        {"both offsets add up", with({{metaOffsetWindowOrg, {-5, -5}}, {metaOffsetWindowOrg, {-5, -5}}, WmfRect(0, 0, 10, 10)}),
         {{{15, 15}, kBlack}, {{5, 5}, kWhite}}},
        {"SCALEWINDOWEXT", with({{metaScaleWindowExt, {2, 1, 2, 1}}, WmfRect(0, 0, 10, 10)}),
         {{{15, 15}, kBlack}, {{25, 5}, kWhite}}},
        {"SCALEVIEWPORTEXT", with({{metaScaleViewportExt, {2, 1, 2, 1}}, WmfRect(0, 0, 40, 40)}),
         {{{15, 15}, kBlack}, {{25, 25}, kWhite}}},
        {"RESTOREDC undoes an offset", with({{metaSaveDc, {}}, {metaOffsetWindowOrg, {-50, -50}}, {metaRestoreDc, {-1}},
                                             {metaOffsetWindowOrg, {0, -10}}, WmfRect(0, 0, 10, 10)}),
         {{{15, 5}, kBlack}, {{55, 55}, kWhite}}},
        {"SELECTCLIPREGION", with({WmfRectRegion(10, 10, 30, 30), {metaSelectClipRegion, {2}}, WmfRect(0, 0, 100, 100)}),
         {{{20, 20}, kBlack}, {{10, 10}, kBlack}, {{29, 29}, kBlack}, {{5, 5}, kWhite}, {{30, 20}, kWhite}, {{20, 30}, kWhite}}},
        {"region clip in a moved window", with({{metaOffsetWindowOrg, {-20, -20}}, WmfRectRegion(0, 0, 10, 10),
                                                {metaSelectClipRegion, {2}}, WmfRect(-50, -50, 50, 50)}),
         {{{25, 25}, kBlack}, {{15, 15}, kWhite}, {{35, 35}, kWhite}}},
        {"FILLREGION", with({WmfBrush(0x0000FF), WmfRectRegion(10, 10, 30, 30), {metaFillRegion, {3, 2}}}),
         {{{20, 20}, kRed}, {{5, 5}, kWhite}, {{30, 30}, kWhite}}},
        {"FRAMEREGION", with({WmfBrush(0x0000FF), WmfRectRegion(10, 10, 30, 30), {metaFrameRegion, {3, 2, 2, 2}}}),
         {{{10, 20}, kRed}, {{11, 20}, kRed}, {{12, 20}, kWhite}, {{20, 20}, kWhite}, {{28, 20}, kRed}, {{30, 20}, kWhite}}},
        {"INVERTREGION", with({WmfRectRegion(10, 10, 30, 30), {metaInvertRegion, {2}}}),
         {{{20, 20}, kBlack}, {{5, 5}, kWhite}}},
        {"PAINTREGION", with({WmfRectRegion(10, 10, 30, 30), {metaPaintRegion, {2}}}),
         {{{20, 20}, kBlack}, {{30, 30}, kWhite}}},
        {"SETDIBTODEV", with({{metaSetDibToDev, Join({0, 2, 0, 0, 0, 2, 2, 50, 50}, Words(dib))}}),
         {{{50, 50}, kRed}, {{51, 50}, kBlue}, {{50, 51}, kBlue}, {{51, 51}, kRed}, {{52, 50}, kWhite}}},
        {"BITBLT with a bitmap", with({{metaBitBlt, Join(Join(RopWords(ropSrcCopy), {0, 0, 1, 8, 70, 10}), mono)}}),
         {{{10, 70}, kWhite}, {{13, 70}, kWhite}, {{14, 70}, kBlack}, {{17, 70}, kBlack}, {{18, 70}, kWhite}}},
        {"STRETCHBLT with a bitmap",
         with({{metaStretchBlt, Join(Join(RopWords(ropSrcCopy), {1, 2, 0, 0, 10, 20, 60, 60}), colour)}}),
         {{{62, 65}, kRed}, {{77, 65}, kBlue}, {{82, 65}, kWhite}, {{70, 71}, kWhite}}},
        {"BITBLT without a bitmap", with({{metaBitBlt, Join(RopWords(ropWhiteness), {0, 0, 0, 10, 10, 80, 80})},
                                          {metaBitBlt, Join(RopWords(ropBlackness), {0, 0, 0, 10, 10, 5, 5})}}),
         {{{10, 10}, kBlack}, {{2, 2}, kWhite}}},
    };
}

} // namespace

TEST(MetafileWmf, RecordsThatCommonWritersUseAreDrawn)
{
    for (const TWmfCase &c : WmfRecordCases()) {
        TEnhMetafile m;
        QString error;
        // A picture that does not load cannot be rendered, so the test stops here. The probes
        // below use EXPECT, so one wrong pixel does not hide the other results.
        ASSERT_TRUE(m.LoadFromBytes(WmfFile(c.Records), &error)) << c.What << ": " << error.toStdString();
        const QImage img = RenderMetafile(m, 100, 100);
        for (const auto &[at, colour] : c.Probes)
            EXPECT_EQ(RgbAt(img, at.x(), at.y()), colour) << c.What << " at " << at.x() << "," << at.y();
    }
}

namespace {

QImage WmfTextPicture(int charExtra, const QByteArray &text)
{
    // The face name is given without its zero byte. That makes 10 + 8 + 5 = 23 bytes, and the byte
    // with which Words pads them ends the name.
    const QByteArray font =
        TRecordParams().I16(-20).I16(0).I16(0).I16(0).I16(400).Bytes(QByteArray(8, '\0')).Bytes("Arial").Data();
    std::vector<TWmfRecordSpec> records = {{metaCreateFontIndirect, Words(font)}, {metaSelectObject, {0}}};
    // Zero leaves the record out, so the plain picture shows the spacing a text has by default.
    if (charExtra)
        records.push_back({metaSetTextCharExtra, {std::int16_t(charExtra)}});
    // The count is the text's length in bytes, without the padding; the position follows as y 40,
    // x 5.
    records.push_back({metaTextOut, Join(Join({std::int16_t(text.size())}, Words(text)), {40, 5})});
    TEnhMetafile m;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is reported
    // and the function goes on.
    EXPECT_TRUE(m.LoadFromBytes(WmfFile(records)));
    return RenderMetafile(m, 100, 100);
}

QImage EmfTextPicture(std::vector<TEmfRecord> before, TEmfRecord text)
{
    std::vector<TEmfRecord> records = {EmfFont(1, -20, QStringLiteral("Arial")),
                                       TEmfRecord::Make(emrSelectObject, TRecordParams{1}.Data())};
    // The caller's records go between the selected font and the text, so a state they set is in
    // force when the text is drawn.
    records.insert(records.end(), before.begin(), before.end());
    records.push_back(std::move(text));
    return RenderMetafile(EmfPicture(100, 100, std::move(records)), 100, 100);
}

// An EMF SMALLTEXTOUT record, without a rectangle, of 8-bit or 16-bit characters.
TEmfRecord EmfSmallText(int x, int y, const QString &text, bool smallChars)
{
    // Without a rectangle in the record, the characters follow directly after the two scale
    // factors. The other flag stores one byte for each character instead of two.
    constexpr std::int32_t etoNoRect = 0x100, etoSmallChars = 0x200;
    // The length counts characters, not bytes, and is the same for both encodings.
    TRecordParams p{x, y, std::int32_t(text.size()), etoNoRect | (smallChars ? etoSmallChars : 0), gmCompatible};
    p.F32(1).F32(1);
    // The 8-bit characters are filled up to a multiple of four bytes, as EMF records require: two
    // characters become (2 + 3) / 4 * 4 = 4 bytes. Characters outside Latin-1 would be lost in
    // this form.
    if (smallChars)
        p.Bytes(text.toLatin1().leftJustified((text.size() + 3) / 4 * 4, '\0'));
    else
        p.Utf16(text);
    return TEmfRecord::Make(emrSmallTextOut, p.Data());
}

} // namespace

TEST(MetafileText, CharacterSpacingAndJustificationWidenText)
{
    const int plain = InkBounds(WmfTextPicture(0, "iiii")).width();
    // Four letters have three gaps between them. The space added after the last letter holds no
    // ink and so does not widen the bounds.
    EXPECT_NEAR(InkBounds(WmfTextPicture(10, "iiii")).width() - plain, 30, 1) << "three gaps of 10 more";

    const QImage unjustified = EmfTextPicture({}, EmfText(5, 30, QStringLiteral("i i"), gmCompatible));
    const QImage justified = EmfTextPicture({TEmfRecord::Make(emrSetTextJustification, TRecordParams{40, 1}.Data())},
                                            EmfText(5, 30, QStringLiteral("i i"), gmCompatible));
    // The two justification parameters are the extra space and the number of breaks to share it.
    // The text has a single space, so that one gap gets the whole 40.
    EXPECT_NEAR(InkBounds(justified).width() - InkBounds(unjustified).width(), 40, 1) << "the one break takes 40";
}

TEST(MetafileText, SmallTextOutDrawsLikeExtTextOut)
{
    const QImage reference = EmfTextPicture({}, EmfText(20, 20, QStringLiteral("Lo"), gmCompatible));
    // Two blank pictures would also be equal, so the comparisons below count only if the reference
    // shows ink.
    ASSERT_FALSE(InkBounds(reference).isEmpty());
    for (bool smallChars : {true, false})
        EXPECT_EQ(EmfTextPicture({}, EmfSmallText(20, 20, QStringLiteral("Lo"), smallChars)), reference)
            << (smallChars ? "8-bit" : "16-bit") << " characters";
}

TEST(MetafileFixtures, HatchedBrushesDrawTheHatchesOfTheContext)
{
    // One 16 x 16 block for each hatch, from a WMF and from an EMF, against the same fills made
    // directly (whose patterns the pixel-rule tests hold to GDI's).
    std::vector<TWmfRecordSpec> wmf = {kNullPen, {metaSelectObject, {0}}, {metaSetBkMode, {bmTransparent}}};
    // The high bit of the handle marks a stock object, here the null pen. It creates nothing, so
    // this list needs no counterpart to the WMF's pen in slot 0.
    std::vector<TEmfRecord> emf = {TEmfRecord::Make(emrSetBkMode, TRecordParams{bmTransparent}.Data()),
                                   TEmfRecord::Make(emrSelectObject, TRecordParams{std::int32_t(0x80000008)}.Data())};
    // Six hatch styles, each in a 16-pixel block, fill the 96 columns; a style's value is also its
    // block number.
    QImage direct(96, 16, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        TDc dc(&direct);
        dc.SetBkMode(bmTransparent);
        for (int hatch = hsHorizontal; hatch <= hsDiagCross; ++hatch)
            dc.FillRect(16 * hatch, 0, 16 * hatch + 16, 16, TBrush::Hatched(THatchStyle(hatch), 0));
    }
    for (int hatch = hsHorizontal; hatch <= hsDiagCross; ++hatch) {
        // In the WMF the pen holds slot 0 and each new brush takes the next free slot, so hatch 0
        // is in slot 1. The EMF names its handles in the records and uses the same numbers, since
        // handle 0 is reserved there.
        const auto slot = std::int16_t(1 + hatch);
        wmf.push_back({metaCreateBrushIndirect, {bsHatched, 0, 0, std::int16_t(hatch)}});
        wmf.push_back({metaSelectObject, {slot}});
        wmf.push_back(WmfRect(16 * hatch, 0, 16 * hatch + 16, 16));
        // The same brush as in the WMF, but with the handle given first and the colour as one
        // 32-bit value instead of two words.
        emf.push_back(TEmfRecord::Make(emrCreateBrushIndirect, TRecordParams{slot, bsHatched, 0, hatch}.Data()));
        emf.push_back(TEmfRecord::Make(emrSelectObject, TRecordParams{slot}.Data()));
        emf.push_back(TEmfRecord::Make(emrRectangle, TRecordParams{16 * hatch, 0, 16 * hatch + 16, 16}.Data()));
    }
    // The forward diagonal starts at the top left and runs down, the backward one at the top right.
    EXPECT_EQ(RgbAt(direct, 16 * hsFDiagonal, 0), kBlack);
    // Columns 0 and 7 are the ends of the first row of an 8-pixel pattern. Checking both diagonals
    // there matters because the comparisons below would still agree if the two styles were swapped
    // in the direct fills and the played ones alike.
    EXPECT_EQ(RgbAt(direct, 16 * hsFDiagonal + 7, 0), kWhite);
    EXPECT_EQ(RgbAt(direct, 16 * hsBDiagonal + 7, 0), kBlack);
    EXPECT_EQ(RgbAt(direct, 16 * hsBDiagonal, 0), kWhite);
    // Made from two points, the rectangle has right() 96 and bottom() 16; made from a size of 96 x
    // 16 they would be 95 and 15.
    const QRect box(QPoint(0, 0), QPoint(96, 16));
    TEnhMetafile fromWmf;
    ASSERT_TRUE(fromWmf.LoadFromBytes(WmfFile(wmf, &box, 96)));
    // One unit is one pixel at this size, so the hatches line up with the direct fills and whole
    // images can be compared.
    EXPECT_EQ(RenderMetafile(fromWmf, 96, 16), direct);
    EXPECT_EQ(RenderMetafile(EmfPicture(96, 16, std::move(emf)), 96, 16), direct);
}

TEST(MetafileFixtures, AOneUnitPenScalesWithThePicture)
{
    // A picture of 25 x 25 units drawn at 100 x 100 pixels: a 1-unit line across it is 4 pixels
    // thick, a width-0 line and a cosmetic pen one pixel.
    struct Case {
        const char *What;
        TEnhMetafile Picture;
        // Dark pixels expected across the line when the picture is drawn at 100 x 100.
        int Thickness;
    };
    // Draws a horizontal line at y = 12 from x = 2 to 22. At four pixels per unit it runs from
    // about 8 to 88, so it crosses column 50, where the thickness is measured.
    auto wmfLine = [](int width) {
        const QRect box(QPoint(0, 0), QPoint(25, 25));
        TEnhMetafile m;
        EXPECT_TRUE(m.LoadFromBytes(WmfFile({{metaCreatePenIndirect, {psSolid, std::int16_t(width), 0, 0, 0}},
                                             {metaSelectObject, {0}},
                                             {metaMoveTo, {12, 2}}, // y, x
                                             {metaLineTo, {12, 22}}},
                                            &box, 24)));
        return m;
    };
    // The same line as the WMF's, with x before y in the EMF records. The extents 25 and 100 set
    // the scale to four pixels per unit. The pen passed in must use handle 1, because the select
    // record names it.
    auto emfLine = [](TEmfRecord pen) {
        return EmfPicture(100, 100, {TEmfRecord::Make(emrSetMapMode, TRecordParams{mmAnisotropic}.Data()),
                                     TEmfRecord::Make(emrSetWindowExtEx, TRecordParams{25, 25}.Data()),
                                     TEmfRecord::Make(emrSetViewportExtEx, TRecordParams{100, 100}.Data()), std::move(pen),
                                     TEmfRecord::Make(emrSelectObject, TRecordParams{1}.Data()),
                                     TEmfRecord::Make(emrMoveToEx, TRecordParams{2, 12}.Data()),
                                     TEmfRecord::Make(emrLineTo, TRecordParams{22, 12}.Data())});
    };
    constexpr std::int32_t psCosmetic = 0, psGeometric = 0x10000;
    // The pen type and the dash style share one value, and the width is 1 for both types. A
    // cosmetic width is in device pixels and stays 1, while a geometric one is in logical units
    // and becomes 4.
    auto extPen = [](std::int32_t type) {
        return TEmfRecord::Make(emrExtCreatePen, TRecordParams{1, 0, 0, 0, 0, type | psSolid, 1, bsSolid, 0, 0, 0}.Data());
    };
    Case cases[] = {
        {"WMF pen of width 1", wmfLine(1), 4},
        {"WMF pen of width 0", wmfLine(0), 1},
        {"EMF pen of width 1", emfLine(TEmfRecord::Make(emrCreatePen, TRecordParams{1, psSolid, 1, 0, 0}.Data())), 4},
        {"EMF cosmetic pen", emfLine(extPen(psCosmetic)), 1},
        {"EMF geometric pen of width 1", emfLine(extPen(psGeometric)), 4},
    };
    for (const Case &c : cases) {
        const QImage img = RenderMetafile(c.Picture, 100, 100);
        // Counts the dark pixels down column 50, near the middle of the line, where the shape of
        // its ends has no influence.
        int across = 0;
        for (int i = 0; i < 100; ++i)
            across += qGray(img.pixel(50, i)) < 128;
        EXPECT_EQ(across, c.Thickness) << c.What;
    }
}

TEST(MetafileText, UpdatedPositionFollowsUprightText)
{
    // Compatible text on a mirrored x axis still runs to the right, and so does the current
    // position it leaves: the second text follows the first on the screen.
    const TMappingCase c = YUpMappings()[3];
    // The case is picked by its place in the list. If the order changes, this stops the test
    // before it checks the wrong mapping.
    ASSERT_STREQ(c.What, "anisotropic, negative window width");
    std::vector<TEmfRecord> records = c.Mapping;
    records.push_back(EmfFont(1, -c.Height, QStringLiteral("Arial")));
    records.push_back(TEmfRecord::Make(emrSelectObject, TRecordParams{1}.Data()));
    records.push_back(TEmfRecord::Make(emrSetBkMode, TRecordParams{bmTransparent}.Data()));
    // With this alignment the (0, 0) in the two text records is ignored. The first letter starts
    // at the point of the MoveToEx record, the second where the first one left the position.
    records.push_back(TEmfRecord::Make(emrSetTextAlign, TRecordParams{taUpdateCP}.Data()));
    records.push_back(TEmfRecord::Make(emrMoveToEx, TRecordParams{c.Text.x(), c.Text.y()}.Data()));
    records.push_back(EmfText(0, 0, QStringLiteral("L"), gmCompatible));
    records.push_back(EmfText(0, 0, QStringLiteral("L"), gmCompatible));
    const QRect ink = InkBounds(RenderMetafile(EmfPicture(200, 200, std::move(records)), 200, 200));
    const int one = InkBounds(RenderText(c, gmCompatible)).width();
    // x = 50 at -2 pixels per unit from the origin 200 lands at pixel 100. To move right on the
    // screen the logical position has to decrease; if it grew, the second letter would be drawn
    // left of 100.
    EXPECT_GE(ink.left(), 100) << "the text starts at its reference point";
    // Two letters on top of each other would be as wide as one. Half a letter more proves that the
    // second stands beside the first, without depending on the exact gap between them.
    EXPECT_GT(ink.width(), one * 3 / 2) << "two letters side by side";
}

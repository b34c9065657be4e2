// Hostile metafiles: a few kilobytes that ask for gigabytes of region rows, quadratic flood
// fills, work without end, and frames of absurd size. Work is counted by the device context
// (TDc::WorkDone), never timed.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

constexpr int kPage = 2000; // a page-sized raster
const QString kFixtures = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../fixtures/gdi/");

class TRecordBytes {
public:
    explicit TRecordBytes(std::uint32_t type) { U32(type).U32(0); }
    TRecordBytes &U32(std::uint32_t v)
    {
        FBytes.append(4, '\0');
        qToLittleEndian<std::uint32_t>(v, FBytes.data() + FBytes.size() - 4);
        return *this;
    }
    TRecordBytes &U16(std::uint16_t v)
    {
        FBytes.append(2, '\0');
        qToLittleEndian<std::uint16_t>(v, FBytes.data() + FBytes.size() - 2);
        return *this;
    }
    TRecordBytes &Bytes(const QByteArray &b)
    {
        FBytes += b;
        return *this;
    }
    QByteArray Done()
    {
        while (FBytes.size() % 4)
            FBytes.append('\0');
        qToLittleEndian<std::uint32_t>(std::uint32_t(FBytes.size()), FBytes.data() + 4);
        return FBytes;
    }

private:
    QByteArray FBytes;
};

// A picture of w x h pixels (frame and reference device of the recorder) holding the records.
TEnhMetafile Picture(int w, int h, const QByteArray &records, std::uint16_t handles = 4)
{
    TEmfWriter writer(w, h);
    writer.Dc().SetPixel(0, 0, 0xFFFFFF);
    QByteArray b = writer.Finish().SaveToBytes();
    b.insert(b.size() - 20, records);
    qToLittleEndian<std::uint32_t>(std::uint32_t(b.size()), b.data() + 48);
    qToLittleEndian<std::uint16_t>(handles, b.data() + 56);
    TEnhMetafile m;
    EXPECT_TRUE(m.LoadFromBytes(b));
    return m;
}

// Region data of the rectangles (left, top, right, bottom).
QByteArray RegionData(const std::vector<QRect> &rects)
{
    QByteArray b;
    auto put = [&b](std::uint32_t v) {
        b.append(4, '\0');
        qToLittleEndian<std::uint32_t>(v, b.data() + b.size() - 4);
    };
    put(32);
    put(1);
    put(std::uint32_t(rects.size()));
    put(std::uint32_t(rects.size() * 16));
    for (int i = 0; i < 4; ++i)
        put(0);
    for (const QRect &r : rects) {
        put(std::uint32_t(r.left()));
        put(std::uint32_t(r.top()));
        put(std::uint32_t(r.left() + r.width()));
        put(std::uint32_t(r.top() + r.height()));
    }
    return b;
}

QByteArray SelectClip(const QByteArray &regionData)
{
    return TRecordBytes(emrExtSelectClipRgn).U32(std::uint32_t(regionData.size())).U32(rcCopy).Bytes(regionData).Done();
}

QByteArray SelectStock(std::uint32_t index) { return TRecordBytes(emrSelectObject).U32(0x80000000u | index).Done(); }

QByteArray FullPageRectangle()
{
    return TRecordBytes(emrRectangle).U32(0).U32(0).U32(kPage).U32(kPage).Done();
}

// n rectangles one unit wide and as tall as record coordinates go, side by side.
std::vector<QRect> ThinStripes(int n)
{
    std::vector<QRect> rects;
    for (int i = 0; i < n; ++i)
        rects.emplace_back(3 * i, -(1 << 26), 1, 1 << 27);
    return rects;
}

struct TPlayed {
    bool Completed;
    qint64 Work;
    qint64 Budget;
    QImage Image;
};

TPlayed PlayInto(const TEnhMetafile &m, int w, int h)
{
    TPlayed p{false, 0, kMetafileWorkPerPixel * w * h, QImage(w, h, QImage::Format_RGB32)};
    p.Image.fill(Qt::white);
    TDc dc(&p.Image);
    p.Completed = m.Play(dc, QRect(0, 0, w, h));
    p.Work = dc.WorkDone();
    EXPECT_FALSE(dc.WorkExhausted()) << "the budget ends with the picture";
    return p;
}

} // namespace

// Region data of thin rectangles over the whole coordinate range: built inside the target only,
// with work that follows the target's size, not the coordinates. The picture is scaled a little
// (its frame is not the target's size), so the region goes through the transform.
TEST(MetafileHostile, ThinRectangleClipRegionsStayWithinTheTarget)
{
    struct TCase {
        const char *Name;
        int Stripes;
    } cases[] = {{"5 KB", 300}, {"32 KB", 2000}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TEnhMetafile m =
            Picture(kPage + 7, kPage + 7, SelectClip(RegionData(ThinStripes(c.Stripes))) + SelectStock(4) + FullPageRectangle());
        const TPlayed p = PlayInto(m, kPage, kPage);
        EXPECT_TRUE(p.Completed);
        EXPECT_LT(p.Work, 16 * qint64(kPage) * kPage);
        EXPECT_EQ(p.Image.pixel(0, 1000) & 0xFFFFFF, 0u) << "inside the first stripe";
        EXPECT_EQ(p.Image.pixel(2, 1000) & 0xFFFFFF, 0xFFFFFFu) << "between stripes";
    }
}

TEST(MetafileHostile, RegionBuildingIsBoundedByItsBoxAndSpans)
{
    // A comb of 2048 teeth, each one pixel wide and 4096 rows high: 8 million spans.
    QPolygon comb;
    for (int i = 0; i < 2048; ++i)
        comb << QPoint(4 * i, 0) << QPoint(4 * i, 4096) << QPoint(4 * i + 1, 4096) << QPoint(4 * i + 1, 0);
    struct TCase {
        const char *Name;
        QRect Within;
        bool Built;
        qint64 MaxWork;
    } cases[] = {
        {"whole band", TRegionBuild().Within, false, 64 * kMaxRegionSpans},
        {"a page box", QRect(0, 0, 400, 300), true, 300 * (1 + 2 * 8192) + 8192},
        {"a box left of the comb", QRect(-500, 0, 400, 300), true, 300 * (1 + 2 * 8192) + 8192},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRegionBuild build;
        build.Within = c.Within;
        const std::optional<TRegion> r = TRegion::FromPolygon(comb, pfAlternate, build);
        EXPECT_EQ(r.has_value(), c.Built);
        EXPECT_LE(build.Work, c.MaxWork);
        if (r) {
            EXPECT_TRUE(c.Within.contains(r->Bounds()) || r->IsEmpty());
        }
    }
    // Scaled region data maps rectangle by rectangle, and keeps to the box as well.
    TRegionBuild build;
    build.Within = QRect(0, 0, 100, 100);
    const QTransform scale = QTransform::fromScale(1.5, 0.5);
    const std::optional<TRegion> r = TRegion::FromRegionData(RegionData(ThinStripes(2000)), &scale, &build);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Bounds(), QRect(0, 0, 100, 100));
    EXPECT_LE(build.Work, 3 * 2000 + 100);
}

// A serpentine of one-pixel columns over a page-sized raster, a thousand spans on every row: the
// fill's region is built in one pass, so its work stays a small multiple of the page.
TEST(MetafileHostile, FloodFillBuildsItsRegionInOnePass)
{
    QImage img(kPage, kPage, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int x = 1; x < kPage; x += 2) {
        const int gap = (x / 2) % 2 ? 0 : kPage - 1; // the gap alternates between top and bottom
        for (int y = 0; y < kPage; ++y)
            if (y != gap)
                img.setPixel(x, y, 0xFF000000);
    }
    {
        TDc dc(&img);
        dc.SelectBrush(TBrush(MakeColorRef(255, 0, 0)));
        ASSERT_TRUE(dc.ExtFloodFill(0, 5, 0xFFFFFF, ffSurface));
        EXPECT_LE(dc.WorkDone(), 32 * qint64(kPage) * kPage);
    }
    EXPECT_EQ(img.pixel(kPage - 2, kPage / 2) & 0xFFFFFF, 0xFF0000u) << "the far end of the corridor";
    EXPECT_EQ(img.pixel(1, kPage / 2) & 0xFFFFFF, 0u) << "walls stay";
}

namespace {

QByteArray GradientTriangles(int count)
{
    TRecordBytes r(emrGradientFill);
    r.U32(0).U32(0).U32(kPage).U32(kPage).U32(3).U32(std::uint32_t(count)).U32(2);
    const QPoint corners[3] = {QPoint(0, 0), QPoint(2 * kPage, 0), QPoint(0, 2 * kPage)};
    for (int k = 0; k < 3; ++k)
        r.U32(std::uint32_t(corners[k].x())).U32(std::uint32_t(corners[k].y())).U16(k == 0 ? 0xFF00 : 0).U16(k == 1 ? 0xFF00 : 0)
            .U16(k == 2 ? 0xFF00 : 0).U16(0);
    for (int i = 0; i < count; ++i)
        r.U32(0).U32(1).U32(2);
    return r.Done();
}

QByteArray HugeFont()
{
    TRecordBytes r(emrExtCreateFontIndirectW);
    r.U32(1).U32(std::uint32_t(-3000)).U32(0).U32(0).U32(0).U32(400).U32(0).U32(0);
    for (QChar ch : QStringLiteral("Arial"))
        r.U16(ch.unicode());
    r.Bytes(QByteArray(64 - 10, '\0'));
    return r.Done() + TRecordBytes(emrSelectObject).U32(1).Done();
}

QByteArray TextRecord(int chars)
{
    TRecordBytes r(emrExtTextOutW);
    r.U32(0).U32(0).U32(kPage).U32(kPage).U32(1).U32(0).U32(0);
    r.U32(0).U32(0).U32(std::uint32_t(chars)).U32(76).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    for (int i = 0; i < chars; ++i)
        r.U16('W');
    return r.Done();
}

QByteArray Repeated(const QByteArray &record, int times)
{
    QByteArray b;
    for (int i = 0; i < times; ++i)
        b += record;
    return b;
}

} // namespace

// Each picture would work on far past its budget: playback stops and says so, having spent no
// more than its budget. Small and page-sized targets alike.
TEST(MetafileHostile, PlaybackStopsAtItsWorkBudget)
{
    struct TCase {
        const char *Name;
        QByteArray Records;
    } cases[] = {
        {"gradient triangles", GradientTriangles(20000)},
        {"outline text", HugeFont() + Repeated(TextRecord(200), 400)},
        {"flood fills", SelectStock(4) + Repeated(TRecordBytes(emrExtFloodFill).U32(5).U32(5).U32(0xFFFFFF).U32(1).Done(), 100) +
                            Repeated(TRecordBytes(emrExtFloodFill).U32(5).U32(5).U32(0).U32(1).Done(), 100)},
        {"full-page fills", SelectStock(4) + Repeated(FullPageRectangle(), 200)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TEnhMetafile m = Picture(kPage, kPage, c.Records);
        for (const QSize size : {QSize(64, 48), QSize(kPage, kPage)}) {
            SCOPED_TRACE(size.width());
            const TPlayed p = PlayInto(m, size.width(), size.height());
            EXPECT_FALSE(p.Completed);
            EXPECT_LE(p.Work, p.Budget);
        }
    }
}

// Pictures as other programs write them stay well inside the budget, on thumbnails too.
TEST(MetafileHostile, OrdinaryPicturesPlayWithinTheBudget)
{
    const QStringList names = QDir(kFixtures).entryList({QStringLiteral("*.emf"), QStringLiteral("*.wmf")});
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        TEnhMetafile m;
        ASSERT_TRUE(m.LoadFromFile(kFixtures + name));
        for (const QSize size : {QSize(32, 24), QSize(m.Width(), m.Height()), QSize(kPage, kPage)}) {
            const TPlayed p = PlayInto(m, size.width(), size.height());
            EXPECT_TRUE(p.Completed) << size.width() << " x " << size.height();
            EXPECT_LT(p.Work, p.Budget / 4);
        }
    }
}

// A picture made from a metafile's frame keeps to the limits every raster keeps to.
TEST(MetafileHostile, FrameSizesKeepToThePictureLimits)
{
    struct TCase {
        int W, H;
        bool Acceptable;
    } cases[] = {
        {15360, 15360, true}, {65535, 100, true},  {20000, 12000, true},  {65536, 10, false},
        {10, 65536, false},   {16385, 16385, false}, {100000, 100000, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        const TEnhMetafile m = Picture(c.W, c.H, SelectStock(4));
        EXPECT_EQ(m.Width(), c.W);
        const std::optional<QSize> size = m.RasterSize();
        EXPECT_EQ(size.has_value(), c.Acceptable);
        EXPECT_EQ(PictureSizeAcceptable(c.W, c.H), c.Acceptable);
        if (size) {
            EXPECT_EQ(*size, QSize(c.W, c.H));
        }
    }
    EXPECT_FALSE(TEnhMetafile().RasterSize().has_value());
}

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
    bool Found = false;
    bool FootAtBottom = false;
    bool StemAtLeft = false;
};

TLetterPose PoseOfL(const QImage &img)
{
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    TLetterPose pose;
    if (ink.width() < 4 || ink.height() < 4)
        return pose;
    pose.Found = true;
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
    const qint64 n = pose.FootAtBottom ? top : bottom;
    if (!pose.FootAtBottom) {
        sumX = 0;
        inkIn(ink.bottom() + 1 - quarter, ink.bottom() + 1, &sumX);
    }
    pose.StemAtLeft = n > 0 && sumX / double(n) < ink.center().x();
    return pose;
}

// The records that set a mapping, for pictures of 200 x 200 pixels.
struct TMappingCase {
    const char *What;
    std::vector<TEmfRecord> Mapping;
    QPoint Text; // logical reference point of the text, top-left aligned
    int Height;  // logical character height
};

std::vector<TEmfRecord> Anisotropic(int windowX, int windowY, int viewportX, int viewportY, QPoint viewportOrg)
{
    return {TEmfRecord::Make(emrSetMapMode, TRecordParams{mmAnisotropic}.Data()),
            TEmfRecord::Make(emrSetWindowExtEx, TRecordParams{windowX, windowY}.Data()),
            TEmfRecord::Make(emrSetViewportExtEx, TRecordParams{viewportX, viewportY}.Data()),
            TEmfRecord::Make(emrSetViewportOrgEx, TRecordParams{viewportOrg.x(), viewportOrg.y()}.Data())};
}

std::vector<TMappingCase> YUpMappings()
{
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
        const QTransform flip = [&] {
            QImage probe(1, 1, QImage::Format_RGB32);
            TDc dc(&probe);
            for (const TEmfRecord &r : c.Mapping) {
                if (r.Type() == emrSetMapMode)
                    dc.SetMapMode(TMapMode(r.U32(8)));
                else if (r.Type() == emrSetWindowExtEx)
                    dc.SetWindowExt(r.I32(8), r.I32(12));
                else if (r.Type() == emrSetViewportExtEx)
                    dc.SetViewportExt(r.I32(8), r.I32(12));
            }
            return dc.LogicalToDevice();
        }();
        ASSERT_TRUE(pose.Found) << c.What;
        EXPECT_EQ(pose.FootAtBottom, flip.m22() > 0) << c.What;
        EXPECT_EQ(pose.StemAtLeft, flip.m11() > 0) << c.What;
    }
}

TEST(MetafileText, WmfTextUnderANegativeWindowExtentStaysUpright)
{
    // A placeable picture of 1 x 1 inch whose window turns the y axis up, as many writers do.
    const QRect box(QPoint(0, 0), QPoint(1440, 1440));
    const QByteArray font = TRecordParams().I16(-400).I16(0).I16(0).I16(0).I16(400).Bytes(QByteArray(8, '\0')).Bytes(
        QByteArray("Arial\0", 6)).Data();
    std::vector<std::int16_t> fontWords(font.size() / 2);
    for (size_t i = 0; i < fontWords.size(); ++i)
        fontWords[i] = qFromLittleEndian<std::int16_t>(font.constData() + 2 * i);
    const QByteArray text("L", 1);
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
    const TLetterPose pose = PoseOfL(RenderMetafile(m, 96, 96));
    EXPECT_TRUE(pose.Found && pose.FootAtBottom && pose.StemAtLeft);
}

TEST(MetafileText, UprightTextStaysUprightThroughARecording)
{
    // Recording the played picture keeps what it shows: the copy draws the same pixels.
    const TMappingCase c = YUpMappings()[0];
    const QImage direct = RenderText(c, gmCompatible);
    std::vector<TEmfRecord> records = c.Mapping;
    records.push_back(EmfFont(1, -c.Height, QStringLiteral("Arial")));
    records.push_back(TEmfRecord::Make(emrSelectObject, TRecordParams{1}.Data()));
    records.push_back(TEmfRecord::Make(emrSetBkMode, TRecordParams{bmTransparent}.Data()));
    records.push_back(EmfText(c.Text.x(), c.Text.y(), QStringLiteral("L"), gmCompatible));
    const TEnhMetafile source = EmfPicture(200, 200, std::move(records));
    TEmfWriter writer(200, 200);
    source.Play(writer.Dc(), QRect(0, 0, 200, 200));
    const QImage copy = RenderMetafile(writer.Finish(), 200, 200);
    EXPECT_EQ(copy, direct);
}

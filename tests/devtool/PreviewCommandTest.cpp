// tessaro-devtool design-preview: the preview graphic of an archive written as a PNG file.
#include "document/archive/DesignArchive.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/RenderTestSupport.h"

namespace {

// Runs design-preview on archives made on the spot and measures the PNG it writes. Archive saves a
// one-frame design and packs it; Run starts the command with a cache folder inside the test's own
// folder, returns the exit code and leaves the error text of that latest run in Errors. The tests
// check how the page is fitted and centred between black bands, where a placed frame lands after
// scaling, and that failing calls write no picture.
class DevtoolPreview : public TDesignTest {
protected:
    int Run(const QStringList &arguments)
    {
        const TRun run = RunDevtool(arguments, DevtoolTimeoutMs, WithCacheFolder(Folder.Path() + "cache"));
        Errors = run.Err;
        return run.Status;
    }

    // An archive of one frame with a red picture region, placed at (30, 60) on a page of w x h mm.
    QString Archive(int widthMm, int heightMm)
    {
        TRenderDocument doc;
        doc.PageWidthMm = widthMm;
        doc.PageHeightMm = heightMm;
        // The colour has red in its low byte, so 0x0000FF here is the 0xFF0000 looked for in the
        // image. The corners are inclusive: 10 to 49 is 40 pixels wide.
        AddRect(*doc.Frames[0], okImage, 10, 10, 49, 29, 0x0000FF);
        TRecordingSheet sheet;
        sheet.Items = {{30, 60, 200, 100, 0, -1}};
        const QString design = DesignPath();
        EXPECT_TRUE(doc.SaveToFile(&sheet, design, smArchiveCopy));
        const QString archive = Folder.Path() + QStringLiteral("page%1x%2.sha").arg(widthMm).arg(heightMm);
        WriteDesignArchive({design}, archive);
        return archive;
    }
    QByteArray Errors;
};

// The long side fills 300 pixels and the short one gets 300 * 210 / 297 = 212. The remaining 88
// split into bands of 44, so the page covers pixels 44 to 255.
TEST_F(DevtoolPreview, PortraitAndLandscapeIntoThreeHundredSquare)
{
    struct TCase {
        int WidthMm, HeightMm;
        QPoint Black, White;   // the last band pixel and the first page pixel
    };
    for (const TCase &c : {TCase{210, 297, {43, 150}, {44, 150}}, TCase{297, 210, {150, 43}, {150, 44}}}) {
        const QString out = Folder.Path() + QStringLiteral("preview%1.png").arg(c.WidthMm);
        ASSERT_EQ(Run({"design-preview", Archive(c.WidthMm, c.HeightMm), out, "300", "300"}), 0) << Errors.constData();
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(300, 300));
        EXPECT_EQ(image.pixel(c.Black) & 0xFFFFFF, 0x000000u) << c.WidthMm;
        EXPECT_EQ(image.pixel(c.White) & 0xFFFFFF, 0xFFFFFFu) << c.WidthMm;
        // The band on the other side begins after 212 pixels of page.
        EXPECT_EQ(image.pixel(c.WidthMm < c.HeightMm ? QPoint(256, 150) : QPoint(150, 256)) & 0xFFFFFF, 0x000000u);
        EXPECT_EQ(image.pixel(c.WidthMm < c.HeightMm ? QPoint(255, 150) : QPoint(150, 255)) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_FALSE(ColourBounds(image, 0xFF0000).isNull()) << "the frame is drawn";
    }
}

TEST_F(DevtoolPreview, EachFrameStandsAtItsPlacement)
{
    TRenderDocument doc;
    AddRect(*doc.Frames[0], okImage, 10, 10, 49, 29, 0x0000FF);
    TRecordingSheet sheet;
    sheet.Items = {{300, 600, 200, 100, 0, -1}};
    const QString design = DesignPath();
    ASSERT_TRUE(doc.SaveToFile(&sheet, design, smArchiveCopy));
    const QString archive = Folder.Path() + "placed.sha";
    WriteDesignArchive({design}, archive);
    // 877 x 1240 pixels of a 1240 x 1754 page: 1 design pixel is 0.707 pixels, the page starts
    // at x 91.
    const QString out = Folder.Path() + "placed.png";
    ASSERT_EQ(Run({"design-preview", archive, out, "1060", "1240"}), 0) << Errors.constData();
    const QImage image(out);
    const QRect red = ColourBounds(image, 0xFF0000);
    ASSERT_FALSE(red.isNull());
    const double s = 1240.0 / 1754.0;
    const int left = (1060 - int(std::lround(1240 * s))) / 2;
    // The placement and the region's offset in the frame add up before scaling: 91 + 310 * 0.707
    // is about 310 from the left, and 610 * 0.707 about 431 from the top.
    EXPECT_NEAR(red.left(), left + (300 + 10) * s, 2.0);
    EXPECT_NEAR(red.top(), (600 + 10) * s, 2.0);
    EXPECT_NEAR(red.width(), 40 * s, 2.0);
}

TEST_F(DevtoolPreview, WrongArgumentsAndUnreadableArchivesFail)
{
    const QString out = Folder.Path() + "never.png";
    // A zero width and a missing height are both wrong arguments, exit code 2; the archive that
    // cannot be read below ends with 1.
    EXPECT_EQ(Run({"design-preview", Archive(210, 297), out, "0", "300"}), 2);
    EXPECT_EQ(Run({"design-preview", Archive(210, 297), out, "300"}), 2);
    QFile bad(Folder.Path() + "bad.sha");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("BEGIN;not a number;\r\nEND\r\n");
    // Closing writes out the buffered bytes, so that the command, a separate process, finds them.
    bad.close();
    EXPECT_EQ(Run({"design-preview", bad.fileName(), out, "300", "300"}), 1);
    EXPECT_TRUE(Errors.contains("design-preview: " + bad.fileName().toUtf8() + ": the data offset")) << Errors.constData();
    EXPECT_FALSE(QFileInfo::exists(out));
}

}   // namespace

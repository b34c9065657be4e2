// The design windows of window-shot, run as a developer runs them over the built program folder.
#include "document/form/WorkForm.h"
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/DesignTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Checks that the tool lists the design windows and can save a picture of each one. The test first
// creates the inputs, a design in a nested folder and a small JPEG, because the windows are then
// opened on them by separate processes. Each shot is judged by the exit code and the size of the
// saved image, and the open-design shot also by its pixels. The runs share a cache folder inside
// the test's own folder.
class DevtoolDesignWindows : public TDesignTest {
protected:
    TRun Run(const QStringList &arguments) { return RunDevtool(arguments, DevtoolTimeoutMs, WithCacheFolder(Folder.Path() + "cache/")); }
};

TEST_F(DevtoolDesignWindows, EveryDesignWindowIsListedAndShot)
{
    const TRun list = Run({"window-shot", "--list"});
    ASSERT_EQ(list.Status, 0);
    // The tab after each name makes the match end where the name ends. A dash between tabs is
    // expected for start-screen and select-partition.
    for (const char *name : {"start-screen\t-\t", "gallery\t", "large-view\t", "new-design\t", "design-properties\t",
                             "select-partition\t-\t", "open-design\t", "import-frame\t", "open-archive\t"})
        EXPECT_TRUE(list.Out.contains(name)) << name;

    TWorkForm doc;
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    AddBlueBlock(*doc.Frames[0]);
    TRecordingSheet sheet;
    sheet.Items.push_back({100, 100, 300, 200, 0, -1});
    const QString design = Folder.Path() + "designs/23/users/Card.shp";
    // The folders must exist before the save below, which is asserted.
    QDir().mkpath(Folder.Path() + "designs/23/users");
    ASSERT_TRUE(doc.SaveToFile(&sheet, design, 0));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Folder.Path() + "big.jpg"));

    const QList<QPair<QString, QString>> shots{{"start-screen", ""},
                                                {"gallery", ""},
                                                {"large-view", Folder.Path() + "big.jpg"},
                                                {"new-design", design},
                                                {"design-properties", design},
                                                {"select-partition", ""},
                                                {"open-design", Folder.Path() + "designs"},
                                                {"import-frame", Folder.Path() + "designs"},
                                                {"open-archive", Folder.Path()}};
    for (const auto &[window, file] : shots) {
        const QString out = Folder.Path() + window + ".png";
        QStringList args{"window-shot", QStringLiteral(TESSARO_PROGRAM_FOLDER), window, out};
        // An empty second value means that the window is run without a file argument.
        if (!file.isEmpty())
            args.append(file);
        const TRun shot = Run(args);
        ASSERT_EQ(shot.Status, 0) << qPrintable(window) << shot.Err.constData();
        const QImage image(out);
        // An image that could not be loaded has width 0, so this also shows that the file was
        // written and can be read. The large view may be as narrow as its 64 pixel picture.
        EXPECT_GE(image.width(), window == u"large-view" ? 64 : 150) << qPrintable(window);
    }
    // The open-design dialog previews the design: its blue block is on the grab.
    const QImage open(Folder.Path() + "open-design.png");
    bool blue = false;
    // The mask drops the alpha byte, so 0xFF0000FF counts as blue. Both loops end at the first
    // match.
    for (int y = 0; y < open.height() && !blue; ++y)
        for (int x = 0; x < open.width() && !blue; ++x)
            blue = (open.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
    EXPECT_TRUE(blue);
    EXPECT_EQ(Run({"window-shot", QStringLiteral(TESSARO_PROGRAM_FOLDER), "new-design", Folder.Path() + "x.png",
                   Folder.Path() + "none.shp"})
                  .Status,
              1);
    // No earlier shot used this name, so its absence shows that the failed run wrote nothing.
    EXPECT_FALSE(QFile::exists(Folder.Path() + "x.png"));
}

} // namespace

// tessaro-devtool design-info FILE, run as a developer runs it.
#include "tests/devtool/DevtoolRun.h"
#include "tests/document/DesignTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Builds designs in memory, saves them to a file, runs the tool on that file as a separate process
// and checks the JSON it prints or its error text. The file is the one link between the test and
// the tool, so saving comes first and is asserted before the run. Where a design should be
// readable, the exit code is asserted before the output is parsed, so that a failed run reports
// its own error text.
class DevtoolDesignInfo : public TDesignTest {};

TEST_F(DevtoolDesignInfo, PrintsTheDesignAsOneJsonObject)
{
    TQvCustomForm doc;
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    doc.Orientation = 1;
    doc.ShowContour = false;
    doc.Category = "7/business";
    doc.Remark = "Grüße";
    doc.ExtraPaperName = "labels";
    doc.PartNumber = "P-7";
    doc.Frames.push_back(doc.NewFrame());
    FillEveryKind(*doc.Frames[0]);
    doc.Frames[1]->Caption = "1";
    AddRegion(*doc.Frames[1], skEllipse, okContour, 5, 10, 20, 10, "Contour0");
    TRecordingSheet sheet;
    sheet.Items = {TSheetPlacement{30, 40, 295, 531, 90, 2}, TSheetPlacement{600, 40, 120, 60, 0, -1}};
    ASSERT_TRUE(doc.SaveToFile(&sheet, DesignPath(), smEditor));

    const TRun run = RunDevtool({"design-info", DesignPath()});
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    // The raw text is compared because a parsed QJsonObject no longer shows the order in which the
    // keys were printed.
    EXPECT_TRUE(run.Out.startsWith("{\"version\": 1.2, \"pageWidthMM\": 210, \"pageHeightMM\": 297,")) << run.Out.constData();
    const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
    // The count rejects additional keys: version, two page sizes, the seven single values checked
    // below and frames make 11.
    EXPECT_EQ(o.keys().size(), 11);
    EXPECT_EQ(o["orientation"], 1);
    EXPECT_EQ(o["twoSided"], false);
    EXPECT_EQ(o["contourShown"], false);
    EXPECT_EQ(o["extraPaper"], "labels");
    EXPECT_EQ(o["partNumber"], "P-7");
    EXPECT_EQ(o["category"], "7/business");
    EXPECT_EQ(o["remark"], QString("Grüße"));
    const QJsonArray frames = o["frames"].toArray();
    ASSERT_EQ(frames.size(), 2);
    const QJsonObject first = frames[0].toObject();
    EXPECT_EQ(first["name"], "0");
    EXPECT_EQ(first["database"], "people");
    // Placements belong to frames by position, so frame 0 takes the first item of the sheet, with
    // its angle 90 and cell 2.
    EXPECT_EQ(first["placement"].toObject(),
              (QJsonObject{{"left", 30}, {"top", 40}, {"width", 295}, {"height", 531}, {"angle", 90}, {"cell", 2}}));
    const QJsonArray regions = first["regions"].toArray();
    ASSERT_EQ(regions.size(), 9);
    const QJsonObject text = regions[2].toObject();
    EXPECT_EQ(text["name"], "Text0");
    EXPECT_EQ(text["kind"], int(skRectangle));
    EXPECT_EQ(text["objectKind"], int(okText));
    EXPECT_EQ(text["bounds"].toArray(), (QJsonArray{30, 30, 269, 89}));
    EXPECT_EQ(regions[8].toObject()["objectKind"], int(okCalendar));
    EXPECT_EQ(frames[1].toObject()["regions"].toArray()[0].toObject()["kind"], int(skEllipse));
}

TEST_F(DevtoolDesignInfo, AFrameStoredByNameIsPlacedByItsRegions)
{
    TQvCustomForm doc;
    doc.Frames[0]->Caption = "0";
    AddRegion(*doc.Frames[0], skRectangle, okContour, 5, 10, 20, 10, "Contour0");
    // No sheet is saved, so the placement follows from the region at 6 units per millimetre: left
    // 5 * 6 = 30, top 10 * 6 = 60, width 20 * 6 = 120, height 10 * 6 = 60. The region's own bounds
    // start at 1, 1 because they are relative to the frame.
    ASSERT_TRUE(doc.SaveToFile(nullptr, DesignPath(), smEditor));
    const TRun run = RunDevtool({"design-info", DesignPath()});
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    const QJsonObject frame = QJsonDocument::fromJson(run.Out).object()["frames"].toArray()[0].toObject();
    EXPECT_EQ(frame["placement"].toObject(),
              (QJsonObject{{"left", 30}, {"top", 60}, {"width", 120}, {"height", 60}, {"angle", 0}, {"cell", -1}}));
    EXPECT_EQ(frame["regions"].toArray()[0].toObject()["bounds"].toArray(), (QJsonArray{1, 1, 120, 60}));
}

TEST_F(DevtoolDesignInfo, FilesItCannotReadGiveOneLineAndAFailure)
{
    TQvCustomForm doc;
    AddRegion(*doc.Frames[0], skRectangle, okContour, 5, 10, 20, 10, "Contour0");
    ASSERT_TRUE(doc.SaveToFile(nullptr, DesignPath(), smEditor));
    const QByteArray good = Folder.Read("designs/Card.shp");
    // Losing three bytes at the end leaves the start of a real design intact, unlike the plain
    // text of the next file.
    Folder.Write("designs/short.shp", good.left(good.size() - 3));
    Folder.Write("designs/other.shp", "not a design at all");
    for (const QString name : {"short.shp", "other.shp", "missing.shp"}) {
        const TRun run = RunDevtool({"design-info", Folder.Path() + "designs/" + name});
        EXPECT_NE(run.Status, 0) << name.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
        // Without trimmed, the final newline would add an empty line to the count.
        QList<QByteArray> lines = run.Err.trimmed().split('\n');
        lines.removeIf([](const QByteArray &l) { return l.startsWith("QStandardPaths:"); });   // Qt's own
        ASSERT_EQ(lines.size(), 1) << run.Err.constData();
        EXPECT_TRUE(lines[0].contains(name.toUtf8()));
    }
}

}   // namespace

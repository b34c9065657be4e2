// tessaro-devtool gallery-list: the gallery walked as clicks would, its levels as JSON, the end
// of the walk, and its errors.
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs gallery-list on a small program folder and checks the JSON it prints. SetUp builds the
// folder afresh for each test; List runs the command in it, checks the exit code and returns the
// parsed output. Errors holds the error text of the latest List call only, so it has to be read
// before the next one. One test goes from the first level down to a chosen template, the other
// tells failures (exit code 1) from wrong arguments (2).
class DevtoolGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The numbered texts are counted, not numbered: every line up to the one needed.
        QByteArray texts;
        // Only a few texts matter to the checks: number 54 returns in the caption "1 (back)", and
        // caption 150 is the title of the first level. The others just fill the lines before them.
        for (int i = 1; i <= 60; ++i)
            texts += "mess" + QByteArray::number(i) + ": " + (i == 54 ? "(back)" : i == 59 ? "Blank" : "m") + ";\n";
        for (int i = 0; i <= 150; ++i)
            texts += "caption" + QByteArray::number(i) + ": " + (i == 150 ? "Kinds" : "c") + ";\n";
        Program.Write(QStringLiteral("Interf/FEparam.Int"), texts);
        Program.Write(QStringLiteral("Interf/FrameParam.ini"),
                      "[main_gallery]\nCards=7;general;cards.jpg;1;;\nLabels=4;general;labels.jpg;1;;\n"
                      "[Cards]\nbirthday=Birthday\nparty=Party\n[Labels]\nsheet=Sheet\n");
        // One byte is enough, since the tests compare paths and not pixels. No labels.jpg is
        // written, which is why the second partition lists an empty picture.
        Program.Write(QStringLiteral("CategoryDB/cards.jpg"), "x");
        Program.Write(QStringLiteral("CategoryDB/7/style.wiz"), "[style]\nred=Red\n");
        // With the red style ticked, a_red.jpg and a_red_b_.jpg give the two entries, the second
        // captioned as the back; b_blue.jpg must drop out.
        for (const char *name : {"a_red.jpg", "a_red.shp", "a_red_b_.jpg", "b_blue.jpg"})
            Program.Write(QStringLiteral("readyforms/7/birthday/") + QLatin1String(name), "x");
    }
    QJsonObject List(const QStringList &arguments, int expectedStatus = 0)
    {
        const TRun run = RunDevtool(QStringList{"gallery-list", Program.Path()} + arguments);
        EXPECT_EQ(run.Status, expectedStatus) << run.Err.constData();
        Errors = run.Err;
        // Output that is not a JSON object becomes an empty one, whose fields read as 0 or an
        // empty string.
        return QJsonDocument::fromJson(run.Out).object();
    }
    TTempFolder Program;
    QByteArray Errors;
};

TEST_F(DevtoolGallery, LevelsAsTheClicksReachThem)
{
    const QJsonObject start = List({});
    EXPECT_EQ(start["level"].toInt(), 0);
    EXPECT_EQ(start["caption"].toString(), QStringLiteral("Kinds"));
    EXPECT_EQ(start["pageSize"].toInt(), 25);   // a 1280 x 1024 screen
    const QJsonArray partitions = start["entries"].toArray();
    ASSERT_EQ(partitions.size(), 2);
    EXPECT_EQ(partitions[0].toObject()["id"].toString(), QStringLiteral("7"));
    EXPECT_EQ(partitions[0].toObject()["picture"].toString(), QStringLiteral("CategoryDB/cards.jpg"));
    EXPECT_EQ(partitions[1].toObject()["picture"].toString(), QString());   // the placeholder

    const QJsonObject templates = List({"7/birthday", "--screen", "800x600", "--styles", "red"});
    EXPECT_EQ(templates["level"].toInt(), 4);
    EXPECT_EQ(templates["pageSize"].toInt(), 9);   // the window of an 800 x 600 screen
    const QJsonArray entries = templates["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);   // the red style's previews
    EXPECT_EQ(entries[0].toObject()["template"].toString(), QStringLiteral("readyforms/7/birthday/a_red.shp"));
    EXPECT_EQ(entries[1].toObject()["caption"].toString(), QStringLiteral("1 (back)"));

    const QJsonObject chosen = List({"7/birthday/a_red", "--styles", "red"});
    EXPECT_EQ(chosen["result"].toInt(), 1);
    EXPECT_EQ(chosen["template"].toString(), QStringLiteral("readyforms/7/birthday/a_red.shp"));
    EXPECT_EQ(List({"4"})["level"].toInt(), 4);   // its one category is skipped into
}

TEST_F(DevtoolGallery, ErrorsAndWrongArguments)
{
    List({"7/birthday"}, 1);   // a style must be ticked
    int lines = 0;   // Qt's own notes about the environment aside
    // Splitting after the final newline leaves an empty piece, which is not counted.
    for (const QByteArray &line : Errors.split('\n'))
        lines += !line.isEmpty() && !line.startsWith("QStandardPaths");
    EXPECT_EQ(lines, 1) << Errors.constData();
    List({"9"}, 1);
    List({"--screen", "big"}, 2);
    List({"a", "b"}, 2);
    const TRun missing = RunDevtool({"gallery-list", Program.Path() + "nowhere"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_TRUE(missing.Out.isEmpty());
}

} // namespace

// tessaro-devtool design-new: the new-design flow of the built program folder for a shipped
// template or a blank design, the dialog accepted with the paper, sides and name given, the design
// saved as Save saves it; and its errors.
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs the new-design command over the built program folder and checks the JSON, the exit code and
// whether a design was written. The fixture's New puts the command and this folder before the
// arguments it is given, points settings and cache at a temporary folder and checks the exit code,
// so a test is left with the result alone. Designs are written into the same temporary folder.
const QString ProgramFolder = QStringLiteral(TESSARO_PROGRAM_FOLDER);

class DevtoolDesignNew : public ::testing::Test {
protected:
    // The checks inside are EXPECT because ASSERT cannot be used in a function that returns a
    // value. After a mismatch the run is still returned and the caller goes on with it.
    TRun New(const QStringList &arguments, int expectedStatus = 0)
    {
        QProcessEnvironment env = WithCacheFolder(Home.Path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.Path());   // the user's settings stay untouched
        const TRun run = RunDevtool(QStringList{"design-new", ProgramFolder} + arguments, DevtoolTimeoutMs, env);
        EXPECT_EQ(run.Status, expectedStatus) << arguments.join(u' ').toStdString() << ": " << run.Err.constData();
        if (expectedStatus != 0) {
            // One line of its own besides what Qt's offscreen platform says.
            int lines = 0;
            // The text after the final newline is an empty part, so empty parts are not counted.
            for (const QByteArray &line : run.Err.split('\n'))
                lines += !line.isEmpty() && !line.startsWith("QStandardPaths:") && !line.startsWith("This plugin does not support");
            EXPECT_EQ(lines, 1) << run.Err.constData();
        }
        return run;
    }
    TTempFolder Home;
};

TEST_F(DevtoolDesignNew, ATemplateOnA5LandscapeTwoSidedWithItsNameAsDesignInfoShowsIt)
{
    const QString out = Home.File(QStringLiteral("party.shp"));
    const TRun run = New({"readyforms/23/birthday/kids/floral01.shp", out, "--paper", "A5:landscape", "--sides", "2", "--name", "Party"});
    const QJsonObject info = QJsonDocument::fromJson(run.Out).object();
    // A5 is 148 x 210 mm upright, so landscape gives width 210 and height 148.
    EXPECT_EQ(info["pageWidthMM"].toInt(), 210);
    EXPECT_EQ(info["pageHeightMM"].toInt(), 148);
    EXPECT_EQ(info["orientation"].toInt(), 1);
    EXPECT_TRUE(info["twoSided"].toBool());
    EXPECT_EQ(info["category"].toString(), QStringLiteral("birthday"));
    const QJsonArray frames = info["frames"].toArray();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_GE(frames[0].toObject()["regions"].toArray().size(), 4);   // the template's item
    // What design-info prints of the file, exactly.
    const TRun again = RunDevtool({"design-info", out});
    // Comparing bytes makes the two commands agree in key order and spacing as well as in values.
    EXPECT_EQ(run.Out, again.Out);
}

TEST_F(DevtoolDesignNew, ABlankDesignOnAPaperTemplateAndOnItsOwnSize)
{
    const QString labels = Home.File(QStringLiteral("labels.shp"));
    const QJsonObject sheet =
        QJsonDocument::fromJson(New({"blank:4/address", labels, "--paper", "A4 Address 3x8"}).Out).object();
    EXPECT_EQ(sheet["extraPaper"].toString(), QStringLiteral("A4 Address 3x8"));
    EXPECT_EQ(sheet["pageWidthMM"].toInt(), 210);
    EXPECT_FALSE(sheet["twoSided"].toBool());

    const QString own = Home.File(QStringLiteral("own.shp"));
    // A size given as numbers is width x height in millimetres. It becomes the page size itself,
    // and extraPaper stays empty, whereas the named paper above is kept there.
    const QJsonObject card = QJsonDocument::fromJson(New({"blank:7/classic", own, "--paper", "120x90"}).Out).object();
    EXPECT_EQ(card["pageWidthMM"].toInt(), 120);
    EXPECT_EQ(card["pageHeightMM"].toInt(), 90);
    EXPECT_EQ(card["extraPaper"].toString(), QString());
}

TEST_F(DevtoolDesignNew, WrongArgumentsAndUnusableFilesWriteNothing)
{
    const QString out = Home.File(QStringLiteral("x.shp"));
    struct TCase {
        QStringList Arguments;
        int Status;
    };
    // Status 2 stands for arguments that are refused, such as a missing OUT, three sides or a name
    // of slashes only. Status 1 stands for a template, blank category or target folder that cannot
    // be used.
    const TCase cases[] = {
        {{"readyforms/7/classic/classic01.shp"}, 2},
        {{"readyforms/7/classic/classic01.shp", out, "--sides", "3"}, 2},
        {{"readyforms/7/classic/classic01.shp", out, "--paper", "B7"}, 2},
        {{"readyforms/7/classic/classic01.shp", out, "--paper", "20x900"}, 2},
        {{"readyforms/7/classic/classic01.shp", out, "--name", "///"}, 2},
        {{"readyforms/24/poker/poker01.shp", out, "--sides", "2"}, 2},
        {{"readyforms/7/classic/none.shp", out}, 1},
        {{"readyforms/../../x.shp", out}, 1},
        {{"blank:99/none", out}, 1},
        {{"readyforms/7/classic/classic01.shp", Home.File(QStringLiteral("no/such/folder/x.shp"))}, 1},
    };
    for (const TCase &c : cases) {
        New(c.Arguments, c.Status);
        // The cases share this path, so a file left behind by one would make the following ones
        // fail too.
        EXPECT_FALSE(QFile::exists(out)) << c.Arguments.join(u' ').toStdString();
    }
    // New would insert the real program folder, so this run calls RunDevtool directly to name one
    // that does not exist.
    const TRun noFolder = RunDevtool({"design-new", Home.File(QStringLiteral("nowhere")), "blank:7/classic", out});
    EXPECT_EQ(noFolder.Status, 1);
}

} // namespace

// The shipped template set of the built program folder: every partition, category and level the
// gallery reaches has its pictures and templates, the paper templates are there, every template
// reads as a design, and the generator writes the same bytes again.
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Paths are made by plain joining, as in ProgramFolder + "readyforms", so the value has to end
// with a separator.
const QString ProgramFolder = QStringLiteral(TESSARO_PROGRAM_FOLDER);

// Runs gallery-list on the program folder and returns the level it prints. No argument lists the
// partitions, "7" the categories of one, "7/us" the level below. Output that is not JSON gives an
// empty object, whose lookups read as 0 or empty text, so the callers' checks on level and size
// catch it.
QJsonObject Gallery(const QStringList &arguments, int expectedStatus = 0)
{
    const TRun run = RunDevtool(QStringList{"gallery-list", ProgramFolder} + arguments);
    EXPECT_EQ(run.Status, expectedStatus) << arguments.join(u' ').toStdString() << ": " << run.Err.constData();
    return QJsonDocument::fromJson(run.Out).object();
}

// Every entry of a level has its own picture (none shows the placeholder).
void ExpectPictures(const QJsonObject &level)
{
    // Picture paths are relative to the program folder. A level without entries passes with
    // nothing checked, so counts are the caller's business.
    for (const QJsonValue &entry : level["entries"].toArray()) {
        const QString picture = entry.toObject()["picture"].toString();
        EXPECT_FALSE(picture.isEmpty()) << entry.toObject()["caption"].toString().toStdString();
        EXPECT_TRUE(QFile::exists(ProgramFolder + picture)) << picture.toStdString();
    }
}

// A file that cannot be opened reads as empty, so in the generator test a missing counterpart
// shows up as a difference from any file that has content.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TemplateSet, EveryLevelTheGalleryReachesHasItsPicturesAndTemplates)
{
    const QJsonObject partitions = Gallery({});
    const QJsonArray entries = partitions["entries"].toArray();
    ASSERT_EQ(entries.size(), 6);
    ExpectPictures(partitions);
    int templates = 0;
    for (const QJsonValue &partition : entries) {
        const QString id = partition.toObject()["id"].toString();
        const QJsonObject categories = Gallery({id});
        // The level number tells what the entries are: 1 for categories, 2 for sub-levels, 4 for
        // templates.
        ASSERT_EQ(categories["level"].toInt(), 1) << id.toStdString();
        ExpectPictures(categories);
        for (const QJsonValue &category : categories["entries"].toArray()) {
            const QString path = id + u'/' + category.toObject()["id"].toString();
            // Styles are passed for every category because some levels do not open without one;
            // the next test shows such a level ending with status 1.
            QJsonObject level = Gallery({path, "--styles", "floral,modern"});
            ExpectPictures(level);
            if (level["level"].toInt() == 2) {
                // The blank-design entry first, then the sub-levels, each with templates.
                const QJsonArray subs = level["entries"].toArray();
                ASSERT_GE(subs.size(), 2);
                EXPECT_EQ(subs[0].toObject()["id"].toString(), QStringLiteral("-1"));
                // Index 0 is the blank design, so index 1 is the first real sub-level. Only this
                // one is opened; after it both paths meet at the template level checked below.
                level = Gallery({path + u'/' + subs[1].toObject()["id"].toString(), "--styles", "floral,modern"});
            }
            ASSERT_EQ(level["level"].toInt(), 4) << path.toStdString();
            const QJsonArray previews = level["entries"].toArray();
            EXPECT_GE(previews.size(), 3) << path.toStdString();
            for (const QJsonValue &preview : previews) {
                const QString file = preview.toObject()["template"].toString();
                ASSERT_FALSE(file.isEmpty()) << path.toStdString();
                ++templates;
            }
        }
    }
    // The total guards against a gallery that answers correctly but lists very little.
    EXPECT_GT(templates, 60);
}

TEST(TemplateSet, StylesSubLevelsBackSidesAndPaging)
{
    // Greeting cards for children: two styles, a style needed before the level opens, back sides.
    const QJsonObject birthday = Gallery({"23/birthday"});
    EXPECT_EQ(birthday["entries"].toArray().size(), 3);   // blank design, children, adults
    // Without a style the command must end with status 1, which Gallery checks itself; the
    // returned object is of no use here.
    Gallery({"23/birthday/kids"}, 1);
    const QJsonObject floral = Gallery({"23/birthday/kids", "--styles", "floral"});
    const QJsonArray cards = floral["entries"].toArray();
    // Two templates with two pictures each, front then back: entries 0 and 2 are fronts, 1 and 3
    // are back sides whose picture name ends in _b_.jpg. Comparing the two conditions for equality
    // also fails a front that carries the back's ending. Every template path must contain floral0,
    // so the other style is filtered out.
    ASSERT_EQ(cards.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject card = cards[i].toObject();
        EXPECT_TRUE(card["template"].toString().contains(QStringLiteral("/floral0"))) << i;
        EXPECT_EQ(card["picture"].toString().endsWith(QStringLiteral("_b_.jpg")), i % 2 == 1) << i;
    }
    // US business cards: one sub-level, whose single entry is skipped into the templates.
    const QJsonObject us = Gallery({"7/us"});
    ASSERT_EQ(us["entries"].toArray().size(), 2);
    // No style is passed, yet the templates open at once: the only style folder in the path is
    // plain.
    const QJsonObject standard = Gallery({"7/us/standard"});
    EXPECT_EQ(standard["level"].toInt(), 4);
    EXPECT_TRUE(standard["entries"].toArray()[0].toObject()["template"].toString().startsWith(
        QStringLiteral("readyforms/7/us/standard/plain/")));
    // Classic business cards fill more than one page of 25.
    const QJsonObject classic = Gallery({"7/classic"});
    EXPECT_EQ(classic["pages"].toInt(), 2);
    // 30 entries at 25 to a page make two pages, and the list holds the entries of both, not just
    // the first 25.
    EXPECT_EQ(classic["entries"].toArray().size(), 30);
}

TEST(TemplateSet, TemplatesAndPaperTemplatesReadAsDesigns)
{
    QStringList designs;
    for (const QString &root : {QStringLiteral("readyforms"), QStringLiteral("CategoryDB")}) {
        // The iterator returns paths that begin with the folder it was given, which is what lets
        // the contains checks below compare whole strings built from ProgramFolder.
        QDirIterator it(ProgramFolder + root, {QStringLiteral("*.shp"), QStringLiteral("*.pap")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            designs.append(it.next());
    }
    ASSERT_GT(designs.size(), 60);
    EXPECT_TRUE(designs.contains(ProgramFolder + QStringLiteral("CategoryDB/25/cd/CD Labels 5x9.pap")));
    EXPECT_TRUE(designs.contains(ProgramFolder + QStringLiteral("CategoryDB/4/address/A4 Address 3x8.pap")));
    for (const QString &design : designs) {
        // Designs below a users folder are collected and counted but not opened. For the others a
        // failure does not stop the loop, so one run names every design that cannot be read.
        if (!design.contains(QStringLiteral("/users/"))) {
            const TRun info = RunDevtool({"design-info", design});
            EXPECT_EQ(info.Status, 0) << design.toStdString() << ": " << info.Err.constData();
        }
    }
    // The label sheet: 24 cells of 70 x 37 mm on A4.
    const QJsonObject sheet = QJsonDocument::fromJson(
        RunDevtool({"design-info", ProgramFolder + QStringLiteral("CategoryDB/4/address/A4 Address 3x8.pap")}).Out).object();
    EXPECT_EQ(sheet["pageWidthMM"].toInt(), 210);
    // Three columns of 70 mm fill the 210 mm width, and eight rows of 37 mm take 296 of the 297 mm
    // height.
    EXPECT_EQ(sheet["frames"].toArray().size(), 24);
}

TEST(TemplateSet, TheGeneratorWritesTheSameBytesAgain)
{
    TTempFolder again;
    const TRun run = RunProgram(QStringLiteral(TESSARO_TEMPLATESET),
                                {QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/"), again.Path()}, 120000);
    // Fatal, since comparing the files of a generator that failed would only bury the real error.
    ASSERT_EQ(run.Status, 0) << run.Err.constData();
    int files = 0;
    // The walk goes over the newly written files and looks up each one in the program folder by
    // its relative path. A file that exists only in the program folder is therefore not noticed.
    QDirIterator it(again.Path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(again.Path()).relativeFilePath(path);
        EXPECT_EQ(ReadAll(path), ReadAll(ProgramFolder + relative)) << relative.toStdString();
        ++files;
    }
    // With no files written the loop would pass without a single comparison, so a minimum is
    // required.
    EXPECT_GT(files, 150);
}

} // namespace

// The rules of starting a design: paper matching, the category's proposed paper, the preset of
// the options, field limits, design names and the category parameters.
#include "document/form/NewDesignRules.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The result is an index into BuiltInPapers, with -1 for no match, so a caller must test it before
// indexing. Width and height have to match in that order.
TEST(NewDesignRulesTest, SizesMatchTheBuiltInTableInPortraitTerms)
{
    EXPECT_EQ(MatchBuiltInPaper(216, 279), 0);   // Letter
    EXPECT_EQ(MatchBuiltInPaper(210, 297), 5);   // A4
    EXPECT_EQ(MatchBuiltInPaper(420, 594), 10);  // A2
    EXPECT_EQ(MatchBuiltInPaper(200, 300), -1);  // user-defined
    EXPECT_EQ(MatchBuiltInPaper(279, 216), -1);  // landscape sizes are turned by the caller
    EXPECT_EQ(BuiltInPaperKey(BuiltInPapers()[6]), QStringLiteral("A5"));
    // Only the lower limit is enforced here: 30 is raised to 40.
    EXPECT_EQ(ClampPaperField(30), 40);
    EXPECT_EQ(ClampPaperField(841), 841);   // too large is reported, not changed
}

TEST(NewDesignRulesTest, CategoryFramesProposeTheirPaper)
{
    // Each case starts from the same preset, A4 upright. In Expected the third value is the
    // orientation, 1 for landscape, and the sizes are given as already turned.
    struct TCase {
        double W, H;
        const char *Partition;
        TPaperChoice Expected;
    } cases[] = {
        {300, 100, "23", {420, 297, 1}},   // A3 turned to landscape
        {300, 100, "26", {320, 120, 1}},   // the frame plus 20 mm, landscape by its shape
        {100, 300, "26", {120, 320, 0}},
        {148, 105, "23", {210, 297, 0}},   // fits: the preset stays
        {250, 100, "7", {297, 210, 1}},    // wider than the width field: landscape
    };
    for (const TCase &c : cases) {
        // In partition 26 the paper follows the frame: 300 + 20 by 100 + 20. Elsewhere the preset
        // is kept if it can hold the frame: 250 exceeds 210 but not 297, so turning the sheet is
        // enough, while 300 exceeds both and needs A3.
        const TPaperChoice got = ProposeCategoryPaper({210, 297, 0}, c.W, c.H, QLatin1String(c.Partition));
        EXPECT_EQ(got.Width, c.Expected.Width) << c.W << "x" << c.H << " in " << c.Partition;
        EXPECT_EQ(got.Height, c.Expected.Height) << c.W << "x" << c.H << " in " << c.Partition;
        EXPECT_EQ(got.Orientation, c.Expected.Orientation) << c.W << "x" << c.H << " in " << c.Partition;
    }
}

TEST(NewDesignRulesTest, PaperPresetReadsTheOptionsUntilABadValueAndTemplatesNamed210hStayA4)
{
    TTempFolder folder;
    // Rewrites the options file for each call and then opens it anew, so no value carries over
    // from the case before. A non-empty name also sets the flag for starting from a template.
    auto preset = [&](const QByteArray &mainInfo, const QString &templ) {
        folder.Write(QStringLiteral("o.ini"), "[main_info]\n" + mainInfo);
        const TIniFile ini(folder.File(QStringLiteral("o.ini")));
        const TPaperPreset p = ReadPaperPreset(ini, !templ.isEmpty(), templ);
        return QString::number(p.Width) + u'x' + QString::number(p.Height);
    };
    EXPECT_EQ(preset("paperw=\npaperh=\n", {}), QStringLiteral("210x297"));
    EXPECT_EQ(preset("paperw=100\npaperh=150\n", {}), QStringLiteral("100x150"));
    // The bad width ends the reading, so the valid height 150 is not used and both defaults stay.
    EXPECT_EQ(preset("paperw=abc\npaperh=150\n", {}), QStringLiteral("210x297"));   // paperh unread
    // A blank value is no bad value: the width keeps its default of 210 and reading goes on to the
    // height.
    EXPECT_EQ(preset("paperw= \npaperh=150\n", {}), QStringLiteral("210x150"));
    // The 210h in the template's name outweighs the sizes in the options.
    EXPECT_EQ(preset("paperw=100\npaperh=150\n", QStringLiteral("/r/23/a/card210h.shp")), QStringLiteral("210x297"));
}

TEST(NewDesignRulesTest, CategoryParametersAndTheirDefaults)
{
    TTempFolder folder;
    // Covers a complete category, one without a width, and a list with an unusable folder and a
    // repeated caption.
    folder.Write(QStringLiteral("o.ini"), "[P\\full]\nw=148\nh=105\nShape=ShapeEllipse\ntwoside=\nsplitpaper=2\n"
                                          "[P\\nowidth]\nh=105\nShape=shaperectangle\ntwoside=0\n"
                                          "[P]\nfull=Full\nnowidth=No width\n../up=Hostile\nfull2=Full\n");
    const TIniFile ini(folder.File(QStringLiteral("o.ini")));
    const TCategoryFrame full = ReadCategoryFrame(ini, CategorySection("P", "full"));
    EXPECT_FLOAT_EQ(full.WidthMm, 148);
    EXPECT_FLOAT_EQ(full.HeightMm, 105);
    EXPECT_EQ(full.Shape, 3);
    const TCategoryFrame none = ReadCategoryFrame(ini, CategorySection("P", "nowidth"));
    // Width and height count only as a pair: without w the given h=105 is ignored too, and both
    // fall back to 90 x 40.
    EXPECT_FLOAT_EQ(none.WidthMm, 90);
    EXPECT_FLOAT_EQ(none.HeightMm, 40);
    EXPECT_EQ(none.Shape, 0);
    EXPECT_TRUE(ReadCategoryTwoSided(ini, CategorySection("P", "full")));     // empty counts as on
    EXPECT_FALSE(ReadCategoryTwoSided(ini, CategorySection("P", "nowidth")));
    // An absent section means off, unlike the empty value above.
    EXPECT_FALSE(ReadCategoryTwoSided(ini, CategorySection("P", "missing")));
    // The value 2 counts as on, so the test is not for 1 alone.
    EXPECT_TRUE(ReadCategorySplitPaper(ini, CategorySection("P", "full")));
    EXPECT_FALSE(ReadCategorySplitPaper(ini, CategorySection("P", "nowidth")));
    // Hostile folders are dropped, captions listed once.
    const auto categories = ReadCategories(ini, QStringLiteral("P"));
    // Of four lines two remain: ../up is refused, and full2 repeats the caption Full, where the
    // first folder wins.
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].Folder, QStringLiteral("full"));
    EXPECT_EQ(categories[1].Folder, QStringLiteral("nowidth"));
    // Started at zero, so the values below can only come from the call. Its fallback is A4, not
    // the 90 x 40 of ReadCategoryFrame.
    double w = 0, h = 0;
    ReadCategoryPaperFrame(ini, CategorySection("P", "missing"), w, h);
    EXPECT_EQ(w, 210);
    EXPECT_EQ(h, 297);
}

TEST(NewDesignRulesTest, NamesAndDefaultNames)
{
    // The nine characters are removed, not replaced, so different inputs can end up as the same
    // name.
    EXPECT_EQ(FilterDesignName(QStringLiteral("a/b:c*d?\"e|f<g>h\\i")), QStringLiteral("abcdefghi"));
    for (const char *bad : {"", ".", "..", "a/b", "..\\x", "c:x", "a\nb"})
        EXPECT_FALSE(IsPlainName(QString::fromUtf8(bad))) << bad;
    // A plain name may hold an asterisk, which FilterDesignName would strip: the two rules are not
    // the same.
    for (const char *good : {"birthday", "a b.jpg", "*.shp", "Grüße"})
        EXPECT_TRUE(IsPlainName(QString::fromUtf8(good))) << good;

    TTempFolder designs;
    designs.Write(QStringLiteral("7/users/card1.shp"), "x");
    designs.Write(QStringLiteral("7/users/card2.shp"), "x");
    // Numbers 1 and 2 are taken in the partition's users folder, so 3 is next. Each partition
    // counts for itself, and one without that folder starts at 1.
    EXPECT_EQ(MakeDefaultDesignName(designs.Path(), QStringLiteral("7"), QStringLiteral("card")), QStringLiteral("card3"));
    EXPECT_EQ(MakeDefaultDesignName(designs.Path(), QStringLiteral("23"), QStringLiteral("card")), QStringLiteral("card1"));

    TTempFolder papers;
    for (const char *name : {"b.pap", "A.pap", "c.PAP", "d.txt"})
        papers.Write(QString::fromLatin1(name), "x");
    // Names come without their extension, which matches in either case, and are sorted ignoring
    // case.
    EXPECT_EQ(ListPaperTemplates(papers.Path()), (QStringList{"A", "b", "c"}));
}

} // namespace

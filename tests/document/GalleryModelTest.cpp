// The gallery's walk: start levels, the single-entry skip, the blank and user entries, back-side
// numbering, pages, styles, Return, the template choice and hostile names.
#include "document/form/GalleryModel.h"
#include "foundation/state/TessaroGlobal.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test writes its own tree into the temporary folder Program (options file, CategoryDB
// pictures and sub-levels, readyforms previews and templates), builds a model over it and then
// drives it through Entries, Choose and Return. The model steps from level -1 (top images) through
// 0 (partitions), 1 (categories) and 2 (sub-level) to 4 (templates), passing over levels with
// nothing to choose. Captions come from the process-wide globals, so these are filled before the
// model is built.
class GalleryModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        TTessaroGlobals &g = TessaroGlobals();
        // The lists are sized first because QStringList's index operator does not grow the list:
        // the highest indexes set below are 59 and 256.
        g.MessageList = QStringList(100, QString());
        g.CaptionList = QStringList(300, QString());
        g.MessageList[54] = QStringLiteral("back");
        g.MessageList[59] = QStringLiteral("blank");
        g.CaptionList[256] = QStringLiteral("mine");
        g.CaptionList[118] = QStringLiteral("Templates");
    }
    // The globals outlive the fixture, so the captions set here would otherwise reach the next
    // test in the process.
    void TearDown() override { ResetTessaroGlobals(); }

    // Replaces the whole options file. A test that calls this twice builds a new model afterwards
    // to see the new text.
    void Options(const QByteArray &text) { Program.Write(QStringLiteral("Interf/FrameParam.ini"), text); }
    std::unique_ptr<TGalleryModel> Gallery(const TDesignInfo &record = {})
    {
        // Refresh runs before the model is handed out, so a test can ask for the level and the
        // entries at once.
        auto model = std::make_unique<TGalleryModel>(Program.Path(), Program.File(QStringLiteral("Interf/FrameParam.ini")), record);
        model->Refresh();
        return model;
    }
    static QStringList Captions(const std::vector<TGalleryEntry> &entries)
    {
        QStringList captions;
        for (const TGalleryEntry &e : entries)
            captions.append(e.Caption);
        return captions;
    }
    // The result refers into the list passed in. With a temporary such as g->Entries(0) it lives
    // until the end of the full expression, so it may be passed straight to Choose but not kept.
    static const TGalleryEntry &ById(const std::vector<TGalleryEntry> &entries, const QString &id)
    {
        for (const TGalleryEntry &e : entries)
            if (e.Id == id)
                return e;
        // Static, so that the reference stays valid after the return. ADD_FAILURE is used because
        // the ASSERT macros need a function returning void.
        static TGalleryEntry none;
        ADD_FAILURE() << "no entry " << qPrintable(id);
        return none;
    }

    TTempFolder Program;
};

// Partition Cards has id 7 and two categories, so its level offers a choice; Blank has id 9 and a
// single category, which is passed over.
const QByteArray TwoPartitions = "[main_gallery]\nCards=7;general;cards.jpg;1;;\nBlank=9;general;b.jpg;0;;\n"
                                 "[Cards]\nbirthday=Birthday\nsingle=Single\n"
                                 "[Cards\\birthday]\nimagegallery=birthday.jpg\n"
                                 "[Blank]\nonly=Only\n";

TEST_F(GalleryModelTest, StartLevelsFollowTopImagesAndPartitions)
{
    Options(TwoPartitions);
    EXPECT_EQ(Gallery()->Level(), 0);
    // Only the added _top_image section moves the start from level 0 to -1.
    Options(TwoPartitions + "[_top_image]\nA=a.jpg\nB=b.jpg\n");
    auto top = Gallery();
    EXPECT_EQ(top->Level(), -1);
    EXPECT_EQ(Captions(top->Entries(0)), (QStringList{"A", "B"}));
    // Choosing a top image shows the partitions; Return goes back to the top images.
    EXPECT_EQ(top->Choose(top->Entries(0)[0]), TGalleryAnswer::Refresh);
    EXPECT_EQ(top->Level(), 0);
    EXPECT_TRUE(top->ReturnVisible());
    top->Return();
    EXPECT_EQ(top->Level(), -1);
    // One partition: straight inside it.
    Options("[main_gallery]\nCards=7;general;cards.jpg;1;;\n[Cards]\nbirthday=Birthday\nsingle=Single\n");
    auto one = Gallery();
    // The lone partition is entered by Refresh itself, with its id already in the record, and
    // Return is hidden because there is no choice to go back to.
    EXPECT_EQ(one->Level(), 1);
    EXPECT_EQ(one->Record().PartitionId, QStringLiteral("7"));
    EXPECT_FALSE(one->ReturnVisible());
}

TEST_F(GalleryModelTest, WalkToTemplatesWithSingleEntrySkipUserEntryAndBackSideNumbering)
{
    Options(TwoPartitions);
    Program.Write(QStringLiteral("CategoryDB/7/birthday/Category.wiz"), "[category]\nkids=Kids\nadults=Adults\n");
    Program.Write(QStringLiteral("CategoryDB/7/single/Category.wiz"), "[category]\nonlyone=Only one\n");
    // The content is no image, yet the entry below still gets a picture path: building entries
    // does not decode the file.
    Program.Write(QStringLiteral("CategoryDB/cards.jpg"), "not a picture");
    // Two templates with a front and a back preview each; the _b_ suffix marks the back.
    for (const char *name : {"a.jpg", "a_b_.jpg", "b.jpg", "b_b_.jpg", "a.shp", "b.shp"})
        Program.Write(QStringLiteral("readyforms/7/birthday/kids/") + QLatin1String(name), "x");
    Program.Write(QStringLiteral("readyforms/7/users/mine1.shp"), "x");

    auto g = Gallery();
    const auto partitions = g->Entries(0);
    EXPECT_EQ(Captions(partitions), (QStringList{"Cards", "Blank"}));
    EXPECT_FALSE(partitions[0].PicturePath.isEmpty());
    EXPECT_TRUE(partitions[1].PicturePath.isEmpty());   // missing: the placeholder
    ASSERT_EQ(g->Choose(partitions[0]), TGalleryAnswer::Refresh);
    EXPECT_EQ(g->Level(), 1);
    // The user entry comes first, captioned from caption 256. In the hostile-names test, where no
    // users file is written, this level lists no such entry.
    EXPECT_EQ(Captions(g->Entries(0)), (QStringList{"mine", "Birthday", "Single"}));
    ASSERT_EQ(g->Choose(ById(g->Entries(0), "birthday")), TGalleryAnswer::Refresh);
    EXPECT_EQ(g->Level(), 2);
    const auto level2 = g->Entries(0);
    EXPECT_EQ(Captions(level2), (QStringList{"blank", "Kids", "Adults"}));
    ASSERT_EQ(g->Choose(ById(level2, "kids")), TGalleryAnswer::Refresh);
    // From 2 straight to 4: nothing is defined below kids, so level 3 is passed over.
    EXPECT_EQ(g->Level(), 4);
    EXPECT_EQ(g->Folder(), QStringLiteral("7/birthday/kids/"));
    const auto templates = g->Entries(0);
    // A back shares the number of its front, so four previews count only to 2. The caption is
    // number, space, then the back word, which leaves a trailing space on the fronts.
    EXPECT_EQ(Captions(templates), (QStringList{"1 ", "1 back", "2 ", "2 back"}));
    // File is the name without the back suffix, so both sides lead to the same a.shp; the preview
    // path puts the suffix back.
    EXPECT_EQ(templates[1].File, QStringLiteral("a"));
    EXPECT_TRUE(g->LargePreviewPath(templates[1]).endsWith(QStringLiteral("a_b_.jpg")));
    ASSERT_EQ(g->Choose(templates[2]), TGalleryAnswer::Template);
    EXPECT_TRUE(g->ChosenTemplate().endsWith(QStringLiteral("readyforms/7/birthday/kids/b.shp")));

    // Return walks back level by level to the categories.
    g->Return();
    // Return passes over level 3 as well, from 4 to 2.
    EXPECT_EQ(g->Level(), 3 - 1);
    g->Return();
    EXPECT_EQ(g->Level(), 1);
    // Going back to the categories clears the chosen folder, so that the next choice starts from a
    // clean record.
    EXPECT_TRUE(g->Record().CategoryFolder.isEmpty());
    // A category with one sub-level entry shows it beside the blank entry, which ends with 6.
    ASSERT_EQ(g->Choose(ById(g->Entries(0), "single")), TGalleryAnswer::Refresh);
    // The blank entry counts as a choice, so a lone sub-level entry is not passed over as a lone
    // category is.
    EXPECT_EQ(g->Level(), 2);
    // The blank entry has the id -1.
    ASSERT_EQ(g->Choose(ById(g->Entries(0), "-1")), TGalleryAnswer::BlankDesign);
}

TEST_F(GalleryModelTest, UserTemplatesAreCaptionedByNameAndRemovedWithTheirFiles)
{
    Options(TwoPartitions);
    Program.Write(QStringLiteral("readyforms/7/users/mine.shp"), "x");
    Program.Write(QStringLiteral("readyforms/7/users/mine.jpg"), "x");
    Program.Write(QStringLiteral("readyforms/7/users/mine_b_.jpg"), "x");
    // A preview without a design file, to show that the listing goes by the previews.
    Program.Write(QStringLiteral("readyforms/7/users/other.jpg"), "x");
    auto g = Gallery();
    g->Choose(g->Entries(0)[0]);
    ASSERT_EQ(g->Choose(ById(g->Entries(0), "users")), TGalleryAnswer::Refresh);
    EXPECT_EQ(g->Level(), 4);
    EXPECT_TRUE(g->RemoveVisible());
    // A copy, so entries[0] stays valid while the removal changes the model.
    const auto entries = g->Entries(0);
    EXPECT_EQ(Captions(entries), (QStringList{"mine", "mine back", "other"}));
    g->RemoveUsersTemplate(entries[0]);
    EXPECT_FALSE(QFile::exists(Program.File(QStringLiteral("readyforms/7/users/mine.shp"))));
    EXPECT_FALSE(QFile::exists(Program.File(QStringLiteral("readyforms/7/users/mine_b_.jpg"))));
    // With mine.jpg gone too, neither side of the template is listed; other is untouched.
    EXPECT_EQ(Captions(g->Entries(0)), (QStringList{"other"}));
}

TEST_F(GalleryModelTest, PartitionWithoutCategoriesEndsWithABlankDesign)
{
    Options(TwoPartitions);
    auto g = Gallery();
    // One choice runs through two levels: the single category is taken unasked, and with nothing
    // below it the walk ends in a blank design. The record still names both.
    EXPECT_EQ(g->Choose(g->Entries(0)[1]), TGalleryAnswer::BlankDesign);
    EXPECT_EQ(g->Record().PartitionId, QStringLiteral("9"));
    EXPECT_EQ(g->Record().CategoryFolder, QStringLiteral("only"));
}

TEST_F(GalleryModelTest, PagesStylesAndMissingTemplates)
{
    Options(TwoPartitions);
    Program.Write(QStringLiteral("CategoryDB/7/style.wiz"), "[style]\nred=Red\nblue=Blue\n");
    // Names run from t00blue to t29red, odd numbers red, so each style has 15 previews.
    for (int i = 0; i < 30; ++i)
        Program.Write(QStringLiteral("readyforms/7/birthday/t%1%2.jpg").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? "red" : "blue"), "x");
    auto g = Gallery();
    g->Choose(g->Entries(0)[0]);
    ASSERT_EQ(g->Level(), 1);
    // Styles shown and none ticked: message 91 and no step.
    ASSERT_TRUE(g->StylesVisible());
    EXPECT_EQ(g->Choose(ById(g->Entries(0), "birthday")), TGalleryAnswer::NeedStyle);
    EXPECT_EQ(g->Level(), 1);
    // Styles gives access to the model's own list, so the tick takes effect in the next Choose.
    g->Styles()[0].Checked = true;   // red
    ASSERT_EQ(g->Choose(ById(g->Entries(0), "birthday")), TGalleryAnswer::Refresh);
    ASSERT_EQ(g->Level(), 4);   // no Category.wiz
    EXPECT_FALSE(g->StylesVisible());
    // Only the red previews are left, 15 of 30.
    EXPECT_EQ(g->Items().size(), 15);
    g->SetPageSizeForWindow(800, 600);
    EXPECT_EQ(g->PageSize(), 9);
    // 15 items at 9 to a page make two pages, the second with 6. Numbering runs on across pages,
    // so that one opens with 10.
    EXPECT_EQ(g->PageCount(), 2);
    EXPECT_EQ(g->Entries(1).size(), 6u);
    EXPECT_EQ(g->Entries(1)[0].Caption, QStringLiteral("10 "));
    // Previews were written but no .shp files, so the choice is answered without a template.
    EXPECT_EQ(g->Choose(g->Entries(0)[0]), TGalleryAnswer::MissingTemplate);
    g->SetPageSizeForWindow(1260, 957);
    EXPECT_EQ(g->PageSize(), 25);
    EXPECT_EQ(TGalleryModel::WindowSizeForScreen({1280, 1024}), QSize(1260, 957));
    // The wider but lower screen gets a narrower window: the width does not follow the screen
    // width alone.
    EXPECT_EQ(TGalleryModel::WindowSizeForScreen({1920, 1000}), QSize(1220, 960));
}

TEST_F(GalleryModelTest, TemplateLevelListsItsPreviewsAsTheFolderListingDoes)
{
    Options(TwoPartitions);
    const QString folder = QStringLiteral("readyforms/7/birthday/");
    // Left out below are a.png, the bare jpg without a dot, and a.jpg.shp, which only contains the
    // extension.
    for (const char *name : {"b.JPG", "Card2.jpg", "card1.jpg", ".hidden.jpg", "a.png", "jpg", "a.jpg.shp", "Z.Jpg"})
        Program.Write(folder + QLatin1String(name), "x");
    Program.Write(folder + QStringLiteral("folder.jpg/inside.jpg"), "x");   // a folder is no preview
    ASSERT_TRUE(QFile::link(Program.File(QStringLiteral("missing")), Program.File(folder + QStringLiteral("dangling.jpg"))));
    // A link to a folder is left out like the folder itself, while the dangling link above is
    // listed.
    ASSERT_TRUE(QFile::link(Program.File(folder + QStringLiteral("folder.jpg")), Program.File(folder + QStringLiteral("linked.jpg"))));
    auto g = Gallery();
    ASSERT_EQ(g->Choose(g->Entries(0)[0]), TGalleryAnswer::Refresh);
    ASSERT_EQ(g->Choose(ById(g->Entries(0), "birthday")), TGalleryAnswer::Refresh);
    ASSERT_EQ(g->Level(), 4);

    // Sorted without regard to case: card1 comes before Card2, which a plain byte order would turn
    // round.
    const QStringList expected{".hidden.jpg", "b.JPG", "card1.jpg", "Card2.jpg", "dangling.jpg", "Z.Jpg"};
    QStringList listed;
    for (const QString &item : g->Items())
        listed.append(item.left(item.indexOf(u'/')));
    EXPECT_EQ(listed, expected);
    // The same list taken from QDir pins the model to these flags. System is what brings in the
    // dangling link, and name filters ignore case by default.
    EXPECT_EQ(QDir(Program.File(folder)).entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden | QDir::System,
                                                   QDir::Name | QDir::IgnoreCase),
              expected);
}

TEST_F(GalleryModelTest, HostileNamesAreLeftOut)
{
    Options("[main_gallery]\nCards=7;general;../../etc/passwd;1;;\nBad=../x;general;b.jpg;1;;\n"
            "[Cards]\n../up=Up\nok=Ok\nfine=Fine\n[Cards\\ok]\nimagegallery=/etc/hostname\n");
    Program.Write(QStringLiteral("CategoryDB/7/ok/Category.wiz"), "[category]\n..=Dots\nsub/dir=Sub\n");
    auto g = Gallery();
    ASSERT_EQ(g->Level(), 1);   // the hostile partition is gone: inside the one left
    const auto entries = g->Entries(0);
    // The category ../up is dropped, and the remaining two keep their order.
    ASSERT_EQ(Captions(entries), (QStringList{"Ok", "Fine"}));
    // The partition's path climbing upwards did not stop the partition; here the absolute picture
    // path likewise costs only the picture, not the entry.
    EXPECT_TRUE(entries[0].PicturePath.isEmpty());
    ASSERT_EQ(g->Choose(entries[0]), TGalleryAnswer::Refresh);
    // Both sub-level names are refused, so the category behaves as if it had no Category.wiz.
    EXPECT_EQ(g->Level(), 4);   // no usable sub-level
}

} // namespace

// The shared routines of the program globals: splitting, line parsing, numbers, shape
// specifications, design folders, help lookup and file deletion.
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// One input with the fields expected from it. An empty Expected means no fields at all, which
// differs from a list holding one empty string.
struct TSplitCase {
    const char *Text;
    QStringList Expected;
};

TEST(GlobalSplitString, CountsDelimitersAndDropsTheTail)
{
    // A field counts only once a delimiter closes it, so "a;b" yields just "a" and "abc" yields
    // nothing. Fields are trimmed, and empty ones are kept: "a;;b;" gives three and ";" gives one.
    // Option lines therefore need a closing semicolon if their last field is to be read.
    const TSplitCase cases[] = {
        {"a;;b;", {"a", "", "b"}},
        {"a;b;", {"a", "b"}},
        {"a;b", {"a"}},
        {"abc", {}},
        {"", {}},
        {" x ;  y ;", {"x", "y"}},
        {";", {""}},
    };
    for (const TSplitCase &c : cases)
        EXPECT_EQ(SplitString(QString::fromUtf8(c.Text), u';'), c.Expected) << c.Text;
}

TEST(GlobalTolerantStrToFloat, EveryOtherCharacterIsTheSeparator)
{
    // One character that is not a digit may stand for the decimal point, so "1,5" is 1.5 and "5x"
    // is 5. A second one, a number without digits, a minus inside the number or a value beyond the
    // range of float gives the fallback of 10. The result 10 thus cannot be told apart from a
    // typed 10.
    const std::pair<const char *, float> cases[] = {
        {"1,5", 1.5f}, {" 2.25 ", 2.25f}, {"-3", -3.0f}, {"7", 7.0f}, {"5x", 5.0f},
        {"abc", 10.0f}, {"", 10.0f}, {"1.2.3", 10.0f}, {"-", 10.0f}, {"1-2", 10.0f},
        {"1e5", 1.5f},  // the exponent letter is a separator too
        {"1.999999999999999999999999999999999999999999999", 2.0f},
        {"9999999999999999999999999999999999999999999999", 10.0f},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_FLOAT_EQ(TolerantStrToFloat(QString::fromUtf8(text)), expected) << text;
}

TEST(GlobalParseShapeSpec, KindPositionAndSize)
{
    // The last field has no closing semicolon and is still read as the height, unlike the tail
    // that SplitString drops.
    const TShapeSpec ellipse = ParseShapeSpec(QStringLiteral("ShapeEllipse;10;20;30;40"));
    EXPECT_EQ(ellipse.Kind, 3);
    EXPECT_FLOAT_EQ(ellipse.Left, 10);
    EXPECT_FLOAT_EQ(ellipse.Top, 20);
    EXPECT_FLOAT_EQ(ellipse.Width, 30);
    EXPECT_FLOAT_EQ(ellipse.Height, 40);

    // The kind is recognised in any case, and the numbers follow the tolerant conversion: "1,5"
    // becomes 1.5 and "abc" becomes 10 instead of making the whole text invalid.
    const TShapeSpec rect = ParseShapeSpec(QStringLiteral("SHAPErectangle;1,5;abc;0;2"));
    EXPECT_EQ(rect.Kind, 2);
    EXPECT_FLOAT_EQ(rect.Left, 1.5f);
    EXPECT_FLOAT_EQ(rect.Top, 10.0f);

    // The kinds are 1 for a line, 2 for a rectangle, 3 for an ellipse and 4 for a rounded
    // rectangle; 0 means an unknown name.
    EXPECT_EQ(ParseShapeSpec(QStringLiteral("shapeline;0;0;1;1")).Kind, 1);
    EXPECT_EQ(ParseShapeSpec(QStringLiteral("shaperoundrect;0;0;1;1")).Kind, 4);
    EXPECT_EQ(ParseShapeSpec(QStringLiteral("blob;1;2;3;4")).Kind, 0);
    // With too few fields a known name is not enough: the kind stays 0 and the size stays zero, so
    // callers can test Kind alone.
    const TShapeSpec cut = ParseShapeSpec(QStringLiteral("ShapeEllipse;1;2"));
    EXPECT_EQ(cut.Kind, 0);
    EXPECT_FLOAT_EQ(cut.Width, 0);
}

TEST(GlobalLineRoutines, SameStartAndFieldValue)
{
    EXPECT_TRUE(SameStart(QStringLiteral("MESSAGE2:x"), QStringLiteral("mess")));
    // Only the length both texts share is compared, so a shorter text matches as a prefix and an
    // empty line matches anything. Callers that must tell an empty line apart have to test for it
    // first.
    EXPECT_TRUE(SameStart(QStringLiteral("me"), QStringLiteral("mess")));
    EXPECT_TRUE(SameStart(QString(), QStringLiteral("mess")));
    EXPECT_FALSE(SameStart(QStringLiteral("m:x"), QStringLiteral("mess")));

    // The value runs from the first colon to the semicolon, without leading blanks and commas or
    // trailing blanks. The line itself is overwritten with it. False means that a value was found.
    QString line = QStringLiteral("mess1:  ,Hello  ; more");
    EXPECT_FALSE(ExtractFieldValue(line));
    EXPECT_EQ(line, QStringLiteral("Hello"));
    // Only the first colon separates, so later ones remain part of the value.
    QString caption = QStringLiteral("caption3: A:B;");
    EXPECT_FALSE(ExtractFieldValue(caption));
    EXPECT_EQ(caption, QStringLiteral("A:B"));
    // Without a colon the function returns true and leaves the line untouched.
    QString plain = QStringLiteral("no colon here");
    EXPECT_TRUE(ExtractFieldValue(plain));
    EXPECT_EQ(plain, QStringLiteral("no colon here"));

    QString lead = QStringLiteral("  ,, x");
    TrimLeadingSeparators(lead);
    EXPECT_EQ(lead, QStringLiteral("x"));
}

TEST(GlobalLangString, IndexBeyondTheListIsEmpty)
{
    const QStringList list{QString(), QStringLiteral("one")};
    EXPECT_EQ(GetLangString(list, 1), QStringLiteral("one"));
    // An index outside the list on either side gives an empty text, so a short language file leads
    // to blank labels and not to a read beyond the list.
    EXPECT_EQ(GetLangString(list, 2), QString());
    EXPECT_EQ(GetLangString(list, -1), QString());
}

TEST(GlobalDesignFolder, LevelsAndUsers)
{
    TDesignInfo info;
    info.PartitionId = QStringLiteral("23");
    info.CategoryFolder = QStringLiteral("Birthday");
    EXPECT_EQ(GetDesignFolder(info), QStringLiteral("23/Birthday/"));
    // The deeper levels are appended in order, each with a closing slash, so a file name can be
    // added directly to the result.
    info.Level3Folder = QStringLiteral("Kids");
    info.Level4Folder = QStringLiteral("Boys");
    EXPECT_EQ(GetDesignFolder(info), QStringLiteral("23/Birthday/Kids/Boys/"));

    TDesignInfo skipped;
    skipped.PartitionId = QStringLiteral("4");
    skipped.Level3Folder = QStringLiteral("Kids");  // without a category the deeper levels do not count
    EXPECT_EQ(GetDesignFolder(skipped), QStringLiteral("4/"));

    // The folder "users" sits directly below the partition. As third level it removes the category
    // and the fourth level, which are both still set here, from the path.
    info.Level3Folder = QStringLiteral("users");
    EXPECT_EQ(GetDesignFolder(info), QStringLiteral("23/users/"));
}

TEST(GlobalFindHelpFile, TriesTheExtensionsInOrder)
{
    TTempFolder dir;
    const QString design = dir.File(QStringLiteral("card.shp"));
    // The extension of the design is replaced, not extended: card.shp looks for card.htm and its
    // siblings. With none present the result is empty.
    EXPECT_EQ(FindHelpFile(design), QString());
    dir.Write(QStringLiteral("card.htm"), "h");
    EXPECT_EQ(FindHelpFile(design), dir.File(QStringLiteral("card.htm")));
    // Files are added from the lowest rank to the highest, so each new one must win over those
    // already there: txt comes before chm, and chm before htm.
    dir.Write(QStringLiteral("card.chm"), "c");
    EXPECT_EQ(FindHelpFile(design), dir.File(QStringLiteral("card.chm")));
    // The name is matched without regard to case, and the result carries the spelling found on
    // disk, which a case-sensitive file system needs for opening it.
    dir.Write(QStringLiteral("CARD.TXT"), "t");
    EXPECT_EQ(FindHelpFile(design), dir.File(QStringLiteral("CARD.TXT")));
}

TEST(GlobalDeleteFolder, LeavesSubFoldersAndTheFolderInPlace)
{
    TTempFolder dir;
    // Only the files directly in the folder go, hidden ones included. The sub-folder keeps its
    // content, and so the folder around it has to stay.
    dir.Write(QStringLiteral("work/a.tmp"), "a");
    dir.Write(QStringLiteral("work/.hidden"), "h");
    dir.Write(QStringLiteral("work/sub/keep.tmp"), "k");
    DeleteFolder(dir.File(QStringLiteral("work/")));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("work/a.tmp"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("work/.hidden"))));
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("work/sub/keep.tmp"))));

    // A folder without sub-folders is empty after its files are gone, and then it is removed as
    // well.
    dir.Write(QStringLiteral("flat/a.tmp"), "a");
    DeleteFolder(dir.File(QStringLiteral("flat/")));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("flat"))));
    DeleteFolder(dir.File(QStringLiteral("missing/")));  // nothing there: nothing happens

    // A link in the folder goes; what it points to keeps its content and its permissions.
    dir.Write(QStringLiteral("outside.txt"), "keep");
    // Write permission is taken from the target so that a change made through the link would be
    // noticed, for instance if deletion first made the file writable.
    QFile::setPermissions(dir.File(QStringLiteral("outside.txt")), QFile::ReadOwner);
    dir.Write(QStringLiteral("linked/a.tmp"), "a");
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("outside.txt")), dir.File(QStringLiteral("linked/link.txt"))));
    DeleteFolder(dir.File(QStringLiteral("linked/")));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("linked"))));
    EXPECT_EQ(QFile::permissions(dir.File(QStringLiteral("outside.txt"))) & QFile::WriteOwner, 0);
    EXPECT_EQ(dir.Read(QStringLiteral("outside.txt")), "keep");
}

TEST(GlobalDeleteDesignFiles, TakesTheDesignNameLiterally)
{
    TTempFolder dir;
    // The asterisk is an ordinary character in these names, which needs a file system that permits
    // it. The neighbours a and ab are those a wildcard would catch.
    for (const char *name : {"a.shp", "a.txt", "ab.shp", "a*.shp", "image/a_1.jpg", "image/ab_1.jpg",
                             "image/a*_1.jpg", "other.shp"})
        dir.Write(QLatin1String(name), "x");
    // This call comes before the one for a.shp, because the loop below must still find the files
    // of design a to prove that the asterisk was not expanded.
    DeleteDesignFiles(dir.Path(), QStringLiteral("a*.shp"));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("a*.shp"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("image/a*_1.jpg"))));
    for (const char *kept : {"a.shp", "a.txt", "ab.shp", "image/a_1.jpg", "image/ab_1.jpg", "other.shp"})
        EXPECT_TRUE(QFileInfo::exists(dir.File(QLatin1String(kept)))) << kept;

    // A design takes with it the files of the same base name and its numbered pictures in the
    // image folder. The underscore after the name keeps ab_1.jpg out of reach of design a.
    DeleteDesignFiles(dir.Path(), QStringLiteral("a.shp"));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("a.shp"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("a.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("image/a_1.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("ab.shp"))));
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("image/ab_1.jpg"))));
}

TEST(GlobalListFolderFiles, NamesWithOrWithoutExtension)
{
    TTempFolder dir;
    dir.Write(QStringLiteral("b.shp"), "x");
    dir.Write(QStringLiteral("A.SHP"), "x");
    dir.Write(QStringLiteral("c.jpg"), "x");
    // This folder matches the mask by its name and is expected in the list, so a caller cannot
    // assume that each entry is a file.
    QDir().mkpath(dir.File(QStringLiteral("d.shp")));
    QStringList names{QStringLiteral("kept")};
    // Names are added behind those already in the list, sorted without regard to case, and the
    // mask matches A.SHP too.
    ListFolderFiles(&names, dir.Path(), QStringLiteral("*.shp"), true);
    EXPECT_EQ(names, (QStringList{QStringLiteral("kept"), QStringLiteral("A.SHP"), QStringLiteral("b.shp"),
                                  QStringLiteral("d.shp")}));
    QStringList bare;
    ListFolderFiles(&bare, dir.Path(), QStringLiteral("*.jpg"), false);
    EXPECT_EQ(bare, QStringList{QStringLiteral("c")});
    // A null list is accepted; the call only has to return.
    ListFolderFiles(nullptr, dir.Path(), QStringLiteral("*"), true);
}

TEST(GlobalFilterPart, BuildsMasksFromTheFields)
{
    // The fields come from SplitString, so "bmp" without its semicolon counts as no field and
    // gives an empty result. Otherwise the masks are joined by semicolons and enclosed in bars,
    // ready to follow a filter name.
    EXPECT_EQ(BuildFilterPart(QStringLiteral("bmp;jpg;")), QStringLiteral("|*.bmp;*.jpg|"));
    EXPECT_EQ(BuildFilterPart(QStringLiteral("bmp;")), QStringLiteral("|*.bmp|"));
    EXPECT_EQ(BuildFilterPart(QStringLiteral("bmp")), QString());
    EXPECT_EQ(BuildFilterPart(QString()), QString());
}

TEST(GlobalPartitionList, ReadsMainGalleryInFileOrder)
{
    TTempFolder dir;
    // The key is the partition's name and the first field of the value is its folder. "7" has no
    // semicolon and still counts. The other section must not add entries.
    dir.Write(QStringLiteral("FrameParam.ini"),
              "[main_gallery]\nGreeting cards=23;general;a.jpg;1;\nLabels=7\n\n[other]\nx=1\n");
    ResetTessaroGlobals();
    TessaroGlobals().OptionFilePath = dir.File(QStringLiteral("FrameParam.ini"));
    TPartitionList list;
    LoadPartitionList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, QStringLiteral("Greeting cards"));
    EXPECT_EQ(list[0].Info->Folder, QStringLiteral("23"));
    EXPECT_EQ(list[0].Info->FolderPath, QStringLiteral("23/"));
    EXPECT_EQ(list[1].Info->Folder, QStringLiteral("7"));
    // Freeing also empties the list, so the same variable can be loaded again below.
    FreePartitionList(list);
    EXPECT_TRUE(list.empty());

    TessaroGlobals().OptionFilePath = dir.File(QStringLiteral("missing.ini"));
    // A missing file is no error: the list simply stays empty.
    LoadPartitionList(list);
    EXPECT_TRUE(list.empty());
    ResetTessaroGlobals();
}

TEST(GlobalEnsureFolderExists, AsksAndCreates)
{
    TTempFolder dir;
    TScriptedDialogService dialogs;
    // The scope is declared after the service it refers to, so it ends first and the redirection
    // does not outlive its target.
    TDialogServiceScope scope(dialogs);
    const QString target = dir.File(QStringLiteral("a/b/"));

    // Refusing the creation leads to a second dialog with the failure text, so two answers are
    // queued: one for the question and one for the message.
    dialogs.QueueAnswer(IDCANCEL);
    dialogs.QueueAnswer(IDOK);
    EXPECT_FALSE(EnsureFolderExists(target, QStringLiteral("Create?"), QStringLiteral("Failed")));
    ASSERT_EQ(dialogs.Questions().size(), 2u);
    EXPECT_EQ(dialogs.Questions()[0].Buttons, MB_OKCANCEL);
    EXPECT_EQ(dialogs.Questions()[1].Text, QStringLiteral("Failed"));

    dialogs.Clear();
    dialogs.QueueAnswer(IDOK);
    // Accepting creates both missing levels, a and b, in one go.
    EXPECT_TRUE(EnsureFolderExists(target, QStringLiteral("Create?"), QStringLiteral("Failed")));
    EXPECT_TRUE(QFileInfo(target).isDir());
    // The folder exists by now, so this call asks nothing and the number of questions stays at 1.
    // A repeated call therefore does not trouble the user.
    EXPECT_TRUE(EnsureFolderExists(target, QStringLiteral("Create?"), QStringLiteral("Failed")));
    EXPECT_EQ(dialogs.Questions().size(), 1u);
}

TEST(GlobalDesignHelp, OpensTheAccompanyingDocumentOrSaysWhy)
{
    TTempFolder dir;
    ResetTessaroGlobals();
    TTessaroGlobals &g = TessaroGlobals();
    g.TemplateFolder = dir.Path();
    g.DesignInfo.PartitionId = QStringLiteral("26");
    // The failure text is read at index 82, so the list needs 83 entries for it to exist.
    g.MessageList = QStringList(83, QString());
    g.MessageList[82] = QStringLiteral("Not found:");
    // The document lies in the users folder of partition 26, where it is found although the design
    // names no category.
    dir.Write(QStringLiteral("26/users/guide.htm"), "g");
    QStringList opened;
    const THelpFileOpenerScope opener([&](const QString &path) { opened.append(path); });
    TScriptedDialogService dialogs;
    TDialogServiceScope scope(dialogs);

    // Without a file name nothing is opened and nothing is asked.
    ShowDesignHelp(std::nullopt);
    ShowDesignHelp(QStringLiteral("guide.htm"));
    EXPECT_EQ(opened, QStringList{dir.File(QStringLiteral("26/users/guide.htm"))});
    dialogs.QueueAnswer(IDOK);
    // For a missing document the text from the message list and the file name are joined with a
    // blank and shown, and the opener is not called.
    ShowDesignHelp(QStringLiteral("gone.htm"));
    ASSERT_EQ(dialogs.Questions().size(), 1u);
    EXPECT_EQ(dialogs.Questions()[0].Text, QStringLiteral("Not found: gone.htm"));
    ResetTessaroGlobals();
}

TEST(GlobalUnits, MillimetresToDesignPixelsRoundHalfToEven)
{
    EXPECT_EQ(MmToDesignPixels(25.4), 150);
    // One inch of 25.4 mm has 150 design pixels, so 20 mm is 20 * 150 / 25.4 = 118.11 and becomes
    // 118.
    EXPECT_EQ(MmToDesignPixels(20), 118);
    EXPECT_EQ(MmToDesignPixels(0), 0);
    // Option values from files can be anything: out of range saturates.
    EXPECT_EQ(MmToDesignPixels(2000000000.0), std::numeric_limits<qint32>::max());
    EXPECT_EQ(MmToDesignPixels(-2000000000.0), std::numeric_limits<qint32>::min());
    EXPECT_NEAR(DesignPixelsToMm(150), 25.4, 1e-9);
}

TEST(GlobalUnits, InchesToDesignPixelsRoundHalfToEven)
{
    EXPECT_EQ(InchesToDesignPixels(1), DesignResolution);
    // Halves go to the even neighbour: 37.5 rises to 38 while 112.5 falls to 112. Ordinary
    // rounding would give 113 in the second case and shift saved positions by a pixel.
    EXPECT_EQ(InchesToDesignPixels(0.25), 38);   // 37.5
    EXPECT_EQ(InchesToDesignPixels(0.75), 112);  // 112.5
    EXPECT_DOUBLE_EQ(DesignPixelsToInches(75), 0.5);
    // The two factors must stay reciprocal, or a value converted back and forth would drift.
    EXPECT_DOUBLE_EQ(DesignPixelsPerMm * MmPerDesignPixel, 1.0);
}

// The single-precision conversions round where the float product lands, which differs from the
// double one at the halves: the float 0.01 inch times 150 is a hair below 1.5 in double and
// exactly 1.5 in float.
TEST(GlobalUnits, SinglePrecisionConversionsKeepTheirOwnRounding)
{
    EXPECT_EQ(InchesToDesignPixels(double(0.01f)), 1);
    EXPECT_EQ(InchesToDesignPixelsSingle(0.01f), 2);
    EXPECT_EQ(DesignPixelsPerMmSingle, 5.905512f);
    // 100 * 5.905512 is 590.55 and gives 591. Back in millimetres that is 100.076, so a round trip
    // returns the nearest whole pixel and not the typed number.
    EXPECT_EQ(MmToDesignPixelsSingle(100.0f), 591);
    EXPECT_FLOAT_EQ(DesignPixelsToMmSingle(591), 100.076f);
    EXPECT_FLOAT_EQ(MmToInchesSingle(5), 5 / 25.4f);
    // A point is 1/72 inch, so 12 points are a sixth of an inch, about 25 of the 150 pixels. The
    // product lands just below 25, so cutting off the fraction would give 24.
    EXPECT_EQ(PointsToDesignPixels(12), 25);          // 24.99...
    EXPECT_EQ(PointsToDesignPixels(72), DesignResolution);
    // The ratio of 150 design pixels to 96 screen pixels per inch.
    EXPECT_DOUBLE_EQ(DesignPixelsPerScreenPixel, 1.5625);
    // The frame list's corner: 118 design pixels show as 20 mm, 20 mm typed give 118.
    EXPECT_EQ(std::lround(CornerDesignPixelsToMm(118)), 20);
    EXPECT_EQ(std::lround(CornerMmToDesignPixels(20)), 118);
}

} // namespace

namespace {

TEST(GlobalPictureFilter, PairsNamesAndFormatsByPosition)
{
    TTempFolder dir;
    ResetTessaroGlobals();
    TessaroGlobals().Param.InterfaceFolder = dir.Path();
    QString filter = QStringLiteral("unchanged");
    // A refused filter leaves the caller's text as it was, so a default set beforehand survives.
    EXPECT_FALSE(SetPictureDialogFilter(filter));  // no qv.ini

    // Formats and names are paired by position, and the keys play no part: a goes with x, b with y
    // and c with z. "png" lacks its closing semicolon and yields no masks, so the PNG pair is left
    // out while TIFF keeps its own partner.
    dir.Write(QStringLiteral("qv.ini"), "[FilterFormats]\na=bmp;jpg;\nb=png\nc=tif;\n[FilterNames]\nx=Pictures\ny=PNG\nz=TIFF\n");
    EXPECT_TRUE(SetPictureDialogFilter(filter));
    EXPECT_EQ(filter, QStringLiteral("Pictures|*.bmp;*.jpg|TIFF|*.tif|"));

    filter = QStringLiteral("unchanged");
    // Two formats but only one name: the pairing would be uncertain, so the whole filter is
    // refused.
    dir.Write(QStringLiteral("qv.ini"), "[FilterFormats]\na=bmp;\nb=png;\n[FilterNames]\nx=Pictures\n");
    EXPECT_FALSE(SetPictureDialogFilter(filter));
    // The counts agree here, but the only pair has no usable mask. An empty filter is reported as
    // a failure too.
    dir.Write(QStringLiteral("qv.ini"), "[FilterFormats]\na=bmp\n[FilterNames]\nx=Pictures\n");
    EXPECT_FALSE(SetPictureDialogFilter(filter));
    EXPECT_EQ(filter, QStringLiteral("unchanged"));
    // The globals still name this test's temporary folder, so they are reset before later tests
    // use them.
    ResetTessaroGlobals();
}

} // namespace

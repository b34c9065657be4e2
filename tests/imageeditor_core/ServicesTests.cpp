// Core services: dialog texts, temporary names and folders, file lists, picture lists, formats.
#include "imageeditor/core/CoreServices.h"
#include "platform/rt/IniFile.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The services keep their settings in process-wide globals, so they are reset on both sides of a
// test: a temporary folder or format list set by one test must not reach the next.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { CoreGlobals().Reset(); }
    void TearDown() override { CoreGlobals().Reset(); }
    TTempFolder Dir;
};

// Creates missing parent folders first, so callers can name deep paths directly. A failed ASSERT
// here leaves this helper and not the calling test.
void Touch(const QString &Path)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("x");
}

} // namespace

TEST_F(ServicesTest, TranslateForm)
{
    // Keys are the form name followed by the control name. Item numbers count from 0, so
    // FormBlurComboBox1Item1 replaces "Two", the second entry, and the other entries keep their
    // texts.
    Dir.Write("Gravelin.ini", "[Termins]\nFormBlurLabel1=Radius:\nOkButton=Fertig\nFormBlurOkButton=Gut\n"
                              "FormBlurOkButtonHint=Hinweis\nFormBlurComboBox1Item1=Zwei\nFormBlurEmpty=\nHelpBtn=Hilfe\n");
    TIniFile Ini(Dir.File("Gravelin.ini"));
    QVector<TComponentTexts> Controls = {
        {ccLabel, "Label1", "Size", "", {}},
        {ccBitBtn, "OkButton", "OK", "", {}},    // form key wins over the plain one
        {ccBitBtn, "CancelBtn", "Cancel", "", {}},
        {ccComboBox, "ComboBox1", "", "", {"One", "Two", "Three"}},
        {ccCheckBox, "Empty", "Keep", "", {}},   // an empty value is read as it stands
        {ccBitBtn, "HelpBtn", "Help", "", {}},   // only the key without the form name
        {ccButton, "HelpBtn", "Help", "", {}},   // a plain button never reads that key
    };
    TranslateForm(&Ini, "FormBlur", Controls);
    EXPECT_EQ(Controls[0].Caption, "Radius:");
    EXPECT_EQ(Controls[1].Caption, "Gut");
    EXPECT_EQ(Controls[1].Hint, "");           // an empty hint is not translated
    EXPECT_EQ(Controls[2].Caption, "Cancel");
    EXPECT_EQ(Controls[3].Items, QStringList({"One", "Zwei", "Three"}));
    EXPECT_EQ(Controls[4].Caption, "");
    EXPECT_EQ(Controls[5].Caption, "Hilfe");
    EXPECT_EQ(Controls[6].Caption, "Help");

    // Without settings texts nothing changes.
    TIniFile Missing(Dir.File("none.ini"));
    QVector<TComponentTexts> Same = {{ccButton, "B", "Go", "Tip", {}}, {ccRadioGroup, "G", "Mode", "", {"a", "b"}}};
    // The copy keeps the original texts, because writing to Same detaches it from the data the two
    // vectors share.
    const QVector<TComponentTexts> Before = Same;
    TranslateForm(&Missing, "F", Same);
    TranslateForm(nullptr, "F", Same);
    EXPECT_EQ(Same[0].Caption, Before[0].Caption);
    EXPECT_EQ(Same[0].Hint, Before[0].Hint);
    EXPECT_EQ(Same[1].Items, Before[1].Items);
}

TEST_F(ServicesTest, TempNameLowerCasesOnlyTheGeneratedPart)
{
    QString Name;
    MakeTempName("/home/u/Tmp/GravelinTEMP/", ".BMP", Name);
    // The folder has 25 characters, so the name is 25 + 11 + 4 = 40 long and the digits start at
    // index 25. The capitals in the folder must survive while .BMP becomes .bmp.
    ASSERT_EQ(Name.size(), QString("/home/u/Tmp/GravelinTEMP/").size() + 11 + 4);
    EXPECT_TRUE(Name.startsWith("/home/u/Tmp/GravelinTEMP/"));
    EXPECT_TRUE(Name.endsWith(".bmp"));
    const QString Digits = Name.mid(25, 11);
    EXPECT_TRUE(std::all_of(Digits.begin(), Digits.end(), [](QChar C) { return C.isDigit(); })) << Digits.toStdString();

    const QString Free = MakeFreeTempName(Dir.Path(), ".tmp");
    EXPECT_FALSE(Free.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Free));
}

TEST_F(ServicesTest, TempFolderThatCannotBeWritten)
{
    // Two levels are missing here, so the call has to create the whole chain of folders.
    EXPECT_TRUE(EnsureTempFolder(Dir.Path() + "Temp/Deep/"));
    EXPECT_TRUE(QFileInfo(Dir.Path() + "Temp/Deep").isDir());
    EXPECT_FALSE(EnsureTempFolder(""));
    Touch(Dir.File("plainfile"));
    // A plain file stands where a parent folder is needed, so the path cannot be created.
    EXPECT_FALSE(EnsureTempFolder(Dir.File("plainfile") + "/Temp/"));
    // Root passes over permission bits, so the locked folder would still be writable and the check
    // would fail for that user.
    if (geteuid() != 0) {
        QDir().mkpath(Dir.Path() + "locked");
        QFile::setPermissions(Dir.Path() + "locked", QFile::ReadOwner | QFile::ExeOwner);
        // The folder exists, so a true result needs more than existence: it must also accept
        // writing.
        EXPECT_FALSE(EnsureTempFolder(Dir.Path() + "locked/"));
        QFile::setPermissions(Dir.Path() + "locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(ServicesTest, EmptyTempFolderDeletesFilesKeepsFoldersAndLinksTargets)
{
    const QString Temp = Dir.Path() + "Temp/";
    Touch(Temp + "12345678901.tmp");
    Touch(Temp + "sub/deeper/x.bmp");
    Touch(Dir.Path() + "outside/keep.txt");
    // The link leads to a folder outside Temp. A deletion that walked through it would take
    // keep.txt along.
    ASSERT_TRUE(QFile::link(Dir.Path() + "outside", Temp + "link"));
    CoreGlobals().TempFolder = Temp;
    EmptyTempFolder();
    EXPECT_FALSE(QFileInfo::exists(Temp + "12345678901.tmp"));
    EXPECT_FALSE(QFileInfo::exists(Temp + "sub/deeper/x.bmp"));
    EXPECT_TRUE(QFileInfo(Temp + "sub/deeper").isDir());
    EXPECT_TRUE(QFileInfo::exists(Dir.Path() + "outside/keep.txt"));

    CoreGlobals().TempFolder.clear();
    EmptyTempFolder(); // no folder: nothing, in particular not the current one
}

TEST_F(ServicesTest, ListFilesRecursiveIsSortedOwnFilesFirst)
{
    const QString Root = Dir.Path() + "Actions/";
    // Creation order differs from the expected order on purpose. Names starting with a dot are
    // left out, both the file and the folder, and b2.ACT matches .act because the extension is
    // compared without regard to case.
    for (const char *F : {"b.act", "A.act", ".hidden.act", "z/c.act", "m/b2.ACT", "m/readme.txt", ".git/x.act"})
        Touch(Root + F);
    // The function appends, so an entry already in the list stays in front.
    QStringList List{"kept"};
    ListFilesRecursive(Root, ".act", List);
    EXPECT_EQ(List, QStringList({"kept", Root + "A.act", Root + "b.act", Root + "m/b2.ACT", Root + "z/c.act"}));
    QStringList All;
    // An empty extension filters nothing: b2.ACT and readme.txt are both listed.
    ListFilesRecursive(Root + "m/", "", All);
    EXPECT_EQ(All.size(), 2);
}

TEST_F(ServicesTest, GetFileSize)
{
    Dir.Write("five", "12345");
    EXPECT_EQ(GetFileSize(Dir.File("five")), 5);
    // A missing file throws, so it cannot be mistaken for an empty one of size 0.
    EXPECT_THROW(GetFileSize(Dir.File("missing")), EFileSizeError);
}

TEST_F(ServicesTest, ShapeListWithBrokenLines)
{
    QImage Sheet(60, 30, QImage::Format_RGB888);
    Sheet.fill(Qt::black);
    // Heart's cell starts at (26, 1), so this red pixel must turn up at (1, 0) of its picture.
    // That proves the cell was cut at the offsets given in the line.
    Sheet.setPixelColor(27, 1, QColor(255, 0, 0));
    QDir().mkpath(Dir.Path() + "Selections");
    ASSERT_TRUE(Sheet.save(Dir.Path() + "Selections/sheet.bmp", "BMP"));
    Dir.Write("Selections/sel.shp",
              "[Sheet1]\nFileName=sheet.bmp\n"
              "1=0;0;Circle;shapes\\circle.emf;\n"
              "2=26;0;Star;star.emf\n"          // four fields without the last ';': skipped
              "3=2x;0;Bad;bad.emf;\n"           // a malformed number: skipped, not fatal
              "4=26;1;Heart;heart.emf;\n"
              "garbage line\n"
              "5=;;;;;;\n"
              "[NoSheet]\n1=0;0;Lost;lost.emf;\n"
              "[MissingPicture]\nFileName=nothere.bmp\n1=0;0;Lost;lost.emf;\n");
    // Pictures and entries are treated differently: the image list is emptied before loading,
    // while entries are appended after those present. The blank picture must vanish and the blank
    // entry must stay.
    QVector<QImage> Images{QImage(1, 1, QImage::Format_RGB888)};
    TASelInfo List;
    List.append(TSelInfo{});
    const int Skipped = LoadShpImageList(&Images, List, Dir.Path() + "Selections/sel.shp");
    EXPECT_EQ(Skipped, 3);
    ASSERT_EQ(List.size(), 3);
    EXPECT_EQ(List[1].Caption, "Circle");
    // The backslash becomes a slash, and the name is resolved against the folder of the .shp file.
    EXPECT_EQ(List[1].FileName, Dir.Path() + "Selections/shapes/circle.emf");
    EXPECT_EQ(List[1].Index, 1);
    EXPECT_EQ(List[2].Caption, "Heart");
    EXPECT_EQ(List[2].X, 26);
    // Index follows the position in List, where the blank entry takes 0. Heart has index 2
    // although its picture is Images[1].
    EXPECT_EQ(List[2].Index, 2);
    ASSERT_EQ(Images.size(), 2);
    EXPECT_EQ(Images[1].size(), QSize(26, 26));
    EXPECT_EQ(Images[1].pixelColor(1, 0), QColor(255, 0, 0));

    TASelInfo None;
    // A missing file counts no skipped lines, yet it still empties the picture list.
    EXPECT_EQ(LoadShpImageList(&Images, None, Dir.File("missing.shp")), 0);
    EXPECT_TRUE(None.isEmpty());
    EXPECT_TRUE(Images.isEmpty());
}

TEST_F(ServicesTest, FormatsAndRanges)
{
    struct Case {
        const char *Name;
        int Format;
    } Cases[] = {{"a.PCX", 1}, {"a.gif", 2}, {"a.tif", 3}, {"a.tga", 4}, {"a.png", 75}, {"a.psd", 76},
                 {"a.ico", 6}, {"a.cmp", 5}, {"a.JPG", 10}, {"a.jpeg", 10}, {"a.mac", 51}, {"a.pct", 56},
                 {"a.msp", 53}, {"a.wmf", 15}, {"a.emf", 64}, {"a.bmp", 6}, {"noextension", 6},
                 {"dir.d/file", 6}, {"C:\\pics\\x.png", 75},
                 // from the codec table: each names the format it is saved in, no longer a bitmap
                 {"a.tiff", 3}, {"a.jpe", 10}, {"a.pict", 56}, {"a.xpm", 109}, {"a.cur", 92}, {"a.dib", 6}, {"a.txt", 6}};
    // Extensions match in either case. Unknown or absent ones fall back to 6, the value of .bmp,
    // and the dot in "dir.d/file" belongs to the folder, so that name has no extension.
    for (const Case &C : Cases)
        EXPECT_EQ(LeadFormatOfExt(C.Name), C.Format) << C.Name;

    // The asked extension is lowered before the search but the entries are not, which is why .BMP
    // finds .bmp.
    CoreGlobals().FileFormats = {".bmp", ".JPG"};
    EXPECT_TRUE(IsKnownFileFormat(".BMP"));
    EXPECT_FALSE(IsKnownFileFormat(".jpg")); // an upper-case entry never matches
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1, 0, 3), 0);
    // Both ends belong to the range.
    EXPECT_TRUE(InRange(3, 0, 3));
    EXPECT_FALSE(InRange(4, 0, 3));
    // The two values lie on either side of the limit: 100,999,999 is still low and 101,000,000 no
    // longer is.
    EXPECT_TRUE(IsLowMemoryAt(100999999));
    EXPECT_FALSE(IsLowMemoryAt(101000000));
}

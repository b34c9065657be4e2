// The design file: header, frame list, design information, frame sections, placements, the
// safe save, and what damaged files do.
#include "DesignTestSupport.h"
#include "ObjectTestSupport.h"

#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"

#include <QtEndian>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests write designs to bytes, read them back and compare fields, regions, placements and
// messages, or patch single bytes to see how a damaged file is refused. HeaderBytes and
// DesignAfter build a minimal file by hand in the order the reader consumes it: header, frame
// list, design information, page, then one section per frame. DesignBytes and ReadBytes carry a
// document to and from memory, while the save tests use real folders, since pictures and
// accompanying documents are moved beside the design. A refused file has to leave a usable
// document with at least one frame.
QByteArray HeaderBytes(const QByteArray &signature, double version, int length = 9)
{
    TBytes b;
    // The length is passed separately from the signature, so a test can write 8 before nine
    // characters and have the reader refuse the mismatch.
    b.I32(length).Raw(signature);
    QByteArray v(8, '\0');
    qToLittleEndian<double>(version, v.data());
    // The version is an 8-byte little-endian double, followed by the empty name field, whose
    // 4-byte length is all that is written.
    b.Raw(v).Str("");
    return b;
}

// A whole design of one empty frame after the given header.
QByteArray DesignAfter(const QByteArray &header, int flags = 0, int widthMm = 100, int heightMm = 50)
{
    TBytes b;
    // After the header come the frame count, the list string, the design information, the page in
    // millimetres and the flags.
    b.Raw(header).I32(1).Str("0").Str("").I32(widthMm).I32(heightMm).I32(flags);
    b.I8(0).I32(0).I32(0);   // one frame: flags, an empty shapes block
    return b;
}

class DesignFileTest : public TDesignTest {};

TEST_F(DesignFileTest, HeaderNameFieldAndDesignInformationAreWrittenAsLaidOut)
{
    TQvCustomForm doc;
    // The surrounding spaces are there to be trimmed; the inner one in "A4 labels" stays.
    doc.ExtraPaperName = "  A4 labels ";
    doc.PartNumber = "P-7";
    doc.Category = " 7/business ";
    doc.Remark = "note";
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    doc.Frames[0]->Caption = "front";
    const QByteArray bytes = DesignBytes(doc, nullptr, DesignPath(), smEditor);
    // Paper name and part number share one field, joined by "!!", and category and remark share
    // another, joined by "#!#". The 8 raw bytes are 1.2 as a little-endian double. A change to
    // this order or to a field's width would make existing designs unreadable.
    const QByteArray expected = TBytes()
                                    .I32(9)
                                    .Raw("Zelvarine")
                                    .Raw(QByteArray::fromHex("333333333333F33F"))
                                    .Str("A4 labels!!P-7")
                                    .I32(1)
                                    .Str("front")
                                    .Str("7/business#!#note")
                                    .I32(210)
                                    .I32(297)
                                    .I32(10)
                                    .I8(0)
                                    .I32(0)
                                    .I32(0);
    // Compared as hexadecimal text, so a difference shows its position when the test fails.
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    doc.ExtraPaperName.clear();
    doc.Category.clear();
    const QByteArray plain = DesignBytes(doc, nullptr, DesignPath(), smEditor);
    // With an empty first part the separator is left out too. The search includes the string's
    // length prefix, so "!!P-7" would not match.
    EXPECT_TRUE(plain.contains(TBytes().Str("P-7").Bytes()));
    // The page width that follows is part of the search, which ties the match to the design
    // information field.
    EXPECT_TRUE(plain.contains(TBytes().Str("note").I32(210).Bytes()));
}

TEST_F(DesignFileTest, HeaderAcceptsTheExactSignatureAndVersionsFromOneToOnePointFour)
{
    struct TCase {
        QByteArray Signature;
        double Version;
        int Length;
        bool Accepted;
    };
    // Both ends of the version range are accepted, and 0.99 and 1.41 lie just outside it. The
    // signature is compared with its case, and its stated length has to be 9 as well.
    const TCase cases[] = {
        {"Zelvarine", 1.0, 9, true},  {"Zelvarine", 1.4, 9, true},   {"Zelvarine", 1.2, 9, true},
        {"ZELVARINE", 1.2, 9, false}, {"zelvarine", 1.2, 9, false},  {"Zelvarine", 0.99, 9, false},
        {"Zelvarine", 1.41, 9, false}, {"Zelvarinf", 1.2, 9, false}, {"Zelvarine", 1.2, 8, false},
    };
    for (const TCase &c : cases) {
        TQvCustomForm doc;
        const bool ok = ReadBytes(doc, DesignAfter(HeaderBytes(c.Signature, c.Version, c.Length)), nullptr,
                                  DesignPath(), lmOpen);
        EXPECT_EQ(ok, c.Accepted) << c.Signature.constData() << " " << c.Version;
        // An accepted document reports 1.2 whatever version the file had, because loading brings
        // it to the current form; a refused one reports -1.
        EXPECT_EQ(doc.Version, c.Accepted ? 1.2 : -1.0);
        // The count is 1 in both cases: the file's single frame, or the one frame a refused
        // document keeps.
        EXPECT_EQ(doc.FrameCount(), 1);
    }
    EXPECT_TRUE(Dialogs.Questions().empty()) << "an unreadable header shows no message";
}

TEST_F(DesignFileTest, FlagsAndPageSizeRead)
{
    const QByteArray header = HeaderBytes("Zelvarine", 1.2);
    TQvCustomForm doc;
    // The value 13 turns on all three settings at once; the second read into the same document has
    // to turn them off again.
    ASSERT_TRUE(ReadBytes(doc, DesignAfter(header, 13), nullptr, DesignPath(), lmOpen));
    EXPECT_TRUE(doc.ShowContour);
    EXPECT_TRUE(doc.TwoSided);
    EXPECT_EQ(doc.Orientation, 1);
    // A page of 0 by 0 is replaced by 210 x 297 mm instead of being refused. At 150 dpi that is
    // 210 / 25.4 x 150 = 1240 and 297 / 25.4 x 150 = 1754 pixels.
    ASSERT_TRUE(ReadBytes(doc, DesignAfter(header, 0, 0, 0), nullptr, DesignPath(), lmOpen));
    EXPECT_FALSE(doc.ShowContour);
    EXPECT_FALSE(doc.TwoSided);
    EXPECT_EQ(doc.Orientation, 0);
    EXPECT_EQ(doc.PageWidthMm, 210);
    EXPECT_EQ(doc.PageHeightMm, 297);
    EXPECT_EQ(doc.PageWidth, 1240);
    EXPECT_EQ(doc.PageHeight, 1754);

    doc.Orientation = 1;
    doc.TwoSided = true;
    doc.ShowContour = true;
    // Width, height and flags are searched as one run of 12 bytes, so the 13 is found in its place
    // and not somewhere else in the file.
    EXPECT_TRUE(DesignBytes(doc, nullptr, DesignPath(), smEditor).contains(TBytes().I32(210).I32(297).I32(13).Bytes()));
}

TEST_F(DesignFileTest, APageSizeNoPaperHasIsADamagedFile)
{
    const QByteArray header = HeaderBytes("Zelvarine", 1.2);
    // Either side is refused below 0 or above 10000 mm; the extreme integers would overflow in the
    // conversion to pixels if they got that far.
    const int sizes[][2] = {{-1, 297}, {210, -1}, {INT32_MIN, 297}, {10001, 297}, {210, INT32_MAX}};
    for (const auto &size : sizes) {
        // The recorded messages are cleared for each size, so the count of 1 belongs to this read.
        Dialogs.Clear();
        TQvCustomForm doc;
        EXPECT_FALSE(ReadBytes(doc, DesignAfter(header, 0, size[0], size[1]), nullptr, DesignPath(), lmOpen))
            << size[0] << " x " << size[1];
        ASSERT_EQ(Dialogs.Questions().size(), 1u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, "The design file is damaged.");
        EXPECT_EQ(doc.FrameCount(), 1);
    }
    // 10000 itself is still accepted, which fixes the limit from the other side.
    TQvCustomForm largest;
    EXPECT_TRUE(ReadBytes(largest, DesignAfter(header, 0, 10000, 10000), nullptr, DesignPath(), lmOpen));
}

TEST_F(DesignFileTest, SeparatorsSplitAtTheirFirstOccurrence)
{
    TBytes b;
    // Chopping 4 bytes removes the empty name field that HeaderBytes ends with, so another name
    // can be written in its place.
    b.Raw(HeaderBytes("Zelvarine", 1.2).chopped(4)).Str("paper!!part!!x").I32(1).Str("0").Str("cat#!#rem#!#x");
    b.I32(100).I32(50).I32(0).I8(0).I32(0).I32(0);
    TQvCustomForm doc;
    ASSERT_TRUE(ReadBytes(doc, b, nullptr, DesignPath(), lmOpen));
    EXPECT_EQ(doc.ExtraPaperName, "paper");
    // Just the first "!!" separates, so later ones stay in the second part: "paper!!part!!x" gives
    // "paper" and "part!!x".
    EXPECT_EQ(doc.PartNumber, "part!!x");
    EXPECT_EQ(doc.Category, "cat");
    EXPECT_EQ(doc.Remark, "rem#!#x");

    // The same document is read into again, so texts of the earlier file would show if empty
    // fields did not overwrite them.
    ASSERT_TRUE(ReadBytes(doc, DesignAfter(HeaderBytes("Zelvarine", 1.2)), nullptr, DesignPath(), lmOpen));
    EXPECT_EQ(doc.ExtraPaperName, "");
    EXPECT_EQ(doc.Category, "");
}

TEST_F(DesignFileTest, PlacementStringsParseAndFormat)
{
    TQvCustomForm doc;
    TQvCustomFrame frame;
    TParsedPlacement p;
    // Keys are found without regard to case, and a comma serves as decimal sign. Millimetres
    // become pixels at 150 dpi: 10 / 25.4 x 150 = 59.06 gives 59, and 15 gives 88.58, rounded to
    // 89.
    doc.ParsePlacement(frame, "XLeft  10,00 yTOP 15,00 WFrame 90,00 hframe 50,00 Angle 90", p);
    EXPECT_EQ(p.Left, 59);
    EXPECT_EQ(p.Top, 89);
    EXPECT_EQ(p.Width, 531);
    EXPECT_EQ(p.Height, 295);
    EXPECT_EQ(p.Angle, 90);
    // Without a cellNum key the cell is -1.
    EXPECT_EQ(p.Cell, -1);

    const QString text = TQvCustomForm::PlacementString({59, 89, 531, 295, 270, 3});
    // Two decimals are enough to survive the round trip: 59 pixels are written as 9.99 mm, and
    // 9.99 / 25.4 x 150 = 58.996 rounds back to 59.
    EXPECT_EQ(text, "xleft    9.99yTop   15.07wFrame   89.92hFrame   49.95angle270cellNum3");
    doc.ParsePlacement(frame, text, p);
    EXPECT_EQ(std::tie(p.Left, p.Top, p.Width, p.Height, p.Angle, p.Cell), std::make_tuple(59, 89, 531, 295, 270, 3));

    doc.ParsePlacement(frame, "xleft x yTop 1 wFrame 1 hFrame 1 angle 0", p);
    EXPECT_EQ(p.Left, 59) << "an unreadable number counts as 10";
    // The angle is stricter than the lengths: text that is not a number throws instead of falling
    // back to a default.
    EXPECT_THROW(doc.ParsePlacement(frame, "xleft 1 yTop 1 wFrame 1 hFrame 1 angle 9x", p), EDesignFileError);
}

TEST_F(DesignFileTest, PreviewFactors)
{
    // The argument is a pixel count and the boundary belongs to the larger factor, so 240000 still
    // gives 0.64 and one pixel more gives 0.48.
    EXPECT_DOUBLE_EQ(TQvCustomForm::PreviewFactor(240000), 0.64);
    EXPECT_DOUBLE_EQ(TQvCustomForm::PreviewFactor(240001), 0.48);
    EXPECT_DOUBLE_EQ(TQvCustomForm::PreviewFactor(350000), 0.48);
    EXPECT_DOUBLE_EQ(TQvCustomForm::PreviewFactor(1500001), 0.4 * 0.64);
}

TEST_F(DesignFileTest, PreviewJpegsAreScaledAndAnOldBackPreviewRemoved)
{
    TQvCustomForm doc;
    doc.TemplateName = "Card";
    TessaroGlobals().PlacingMode = 1;
    TRecordingSheet sheet;
    sheet.AddPlacement();
    // 600 x 400 is exactly 240000 pixels, so the factor is 0.64 and the saved picture measures 384
    // x 256.
    QImage side(600, 400, QImage::Format_RGB32);   // 240000 pixels
    side.fill(Qt::blue);
    sheet.Pictures = {side};
    const QString folder = Folder.Path() + "previews/";
    QDir().mkpath(folder);
    // A back preview from an earlier save. The sheet now holds one picture, so keeping this file
    // would show a side the design no longer has.
    Folder.Write("previews/Card_b_.jpg", "old");
    ASSERT_TRUE(doc.SavePreviews(sheet, 0, folder));
    EXPECT_EQ(QImage(folder + "Card.jpg").size(), QSize(384, 256));
    EXPECT_FALSE(QFile::exists(folder + "Card_b_.jpg"));
}

TEST_F(DesignFileTest, FrameNamesGivePlacementsFromTheRegionBounds)
{
    TQvCustomForm doc;
    doc.Frames[0]->Caption = "0";
    AddRegion(*doc.Frames[0], skRectangle, okContour, 5, 10, 20, 10, "Contour0");
    // The choice between names and placement strings depends on the counts: two placements for one
    // frame cannot be matched, so the caption "0" goes into the list.
    TRecordingSheet differing;   // its count differs from the frame count: names are written
    differing.AddPlacement();
    differing.AddPlacement();
    const QByteArray bytes = DesignBytes(doc, &differing, DesignPath(), smEditor);
    ASSERT_TRUE(bytes.contains(TBytes().I32(1).Str("0").Bytes()));

    TQvCustomForm read;
    TRecordingSheet sheet;
    ASSERT_TRUE(ReadBytes(read, bytes, &sheet, DesignPath(), lmOpen));
    ASSERT_EQ(sheet.Items.size(), 1u);
    const TSheetPlacement p = sheet.Items[0];
    // With only a name in the file, the placement is derived from the region's bounds. Position 5,
    // 10 and size 20 x 10 become 30, 60 and 120 x 60 pixels, six to a unit.
    EXPECT_EQ(std::tie(p.Left, p.Top, p.Width, p.Height, p.Angle, p.Cell), std::make_tuple(30, 60, 120, 60, 0, -1));
    // The offset has moved into the placement, so the region itself now starts at 1, 1; keeping it
    // in both would shift the frame twice.
    EXPECT_EQ(read.Frames[0]->RegionBounds(0), QRect(QPoint(1, 1), QPoint(120, 60)));

    TRecordingSheet placed;
    // One placement for one frame matches, so this time the placement string is written to the
    // list.
    placed.Items = {TSheetPlacement{59, 89, 531, 295, 90, -1}};
    const QByteArray withPlacement = DesignBytes(doc, &placed, DesignPath(), smEditor);
    ASSERT_TRUE(ReadBytes(read, withPlacement, &sheet, DesignPath(), lmOpen));
    EXPECT_EQ(sheet.Items[0].Left, 59);
    EXPECT_EQ(sheet.Items[0].Angle, 90);
    EXPECT_EQ(read.Frames[0]->RegionBounds(0).topLeft(), QPoint(30, 60)) << "a placement string moves nothing";
}

TEST_F(DesignFileTest, RegionNamesStayUnique)
{
    TQvCustomForm doc;
    TQvCustomFrame &frame = *doc.Frames[0];
    for (int i = 0; i < 5; ++i)
        AddRegion(frame, skRectangle, okContour, 1 + i, 1, 5, 5, i < 3 ? QString("Name%1").arg(i) : "Name0");
    // The names are set after the regions were added, which puts the duplicate into the file
    // whatever AddRegion did with the names.
    frame.RegionNames[4] = "Name4";
    frame.RegionNames[3] = "Name0";
    // Region 3 repeats "Name0": it becomes "Name4", which region 4 then repeats: "Name5".
    TQvCustomForm read;
    ASSERT_TRUE(ReadBytes(read, DesignBytes(doc, nullptr, DesignPath(), smEditor), nullptr, DesignPath(), lmOpen));
    EXPECT_EQ(read.Frames[0]->RegionNames, QStringList({"Name0", "Name1", "Name2", "Name4", "Name5"}));

    TQvCustomFrame texts;
    AddRegion(texts, skRectangle, okText, 1, 1, 5, 5, "Text0");
    AddRegion(texts, skRectangle, okText, 1, 1, 5, 5, "TEXT1");
    // The names are requested for indexes beyond the two regions that were added, and each result
    // is read as the last in the list.
    texts.MakeUniqueRegionName(okText, 2);
    EXPECT_EQ(texts.RegionNames.last(), "Text2");
    texts.MakeUniqueRegionName(okCalendar, 3);
    EXPECT_EQ(texts.RegionNames.last(), "Calendar");
    texts.MakeUniqueRegionName(okCalendar2, 4);
    // Both calendar kinds share the base name "Calendar"; the first to take it gets no number and
    // the next gets 1.
    EXPECT_EQ(texts.RegionNames.last(), "Calendar1");
    texts.MakeUniqueRegionName(okText, 0);
    EXPECT_EQ(texts.RegionNames[0], "Text0") << "a region's own name does not count as taken";
}

TEST_F(DesignFileTest, InsertedSecondSideRegionsShiftByThePageDifference)
{
    // The same template is read as a current and as a version 1.0 file, because the older one
    // needs its coordinates enlarged after the shift.
    for (const double version : {1.2, 1.0}) {
        TQvCustomForm templ;
        templ.PageWidthMm = 100;
        templ.PageHeightMm = 50;
        // The two regions have the same place and size and differ in kind, so a difference in
        // position after inserting comes from the side they belong to.
        AddRegion(*templ.Frames[0], skRectangle, okText2, 10, 2, 10, 5, "Text0");
        AddRegion(*templ.Frames[0], skRectangle, okText, 10, 2, 10, 5, "Text1");
        static_cast<TQvTextObject *>(templ.Frames[0]->Object(0))->Info.Text = "back";
        static_cast<TQvTextObject *>(templ.Frames[0]->Object(1))->Info.Text = "front";
        TRecordingSheet placed;   // placement strings: the regions stay where they are
        placed.Items = {TSheetPlacement{0, 0, 100, 100, 0, -1}};
        QByteArray bytes = DesignBytes(templ, &placed, DesignPath(), smEditor);
        // The version starts at byte 13, after the 4-byte length and the 9 characters of the
        // signature. Patching it there turns the current file into an old one.
        qToLittleEndian<double>(version, bytes.data() + 13);

        TQvCustomForm doc;
        doc.PageWidthMm = 100;
        doc.SetZoom(1.0);
        // The target page is set 20 pixels wider than the template's 100 mm, and that difference
        // is what back-side regions have to move by.
        TessaroGlobals().PageWidthOverScale = MmToDesignPixels(100) + 20;
        TRecordingSheet sheet;
        ASSERT_TRUE(ReadBytes(doc, bytes, &sheet, DesignPath(), lmInsertFrame)) << version;
        ASSERT_EQ(doc.FrameCount(), 2);
        const TQvCustomFrame &inserted = *doc.Frames[1];
        // Shifted by 20 x insert scale (13 for a version-1.0 file), then migrated to 150 dpi.
        const int left = version == 1.0 ? RoundInt(60 / 0.64) : 60;
        // In the current version 60 + 20 gives 80. In version 1.0 the shift is first scaled, 20 x
        // 0.64 = 12.8, rounded to 13, and (60 + 13) / 0.64 gives 114. A region of the first side
        // goes from 60 to 94.
        EXPECT_EQ(inserted.RegionBounds(0).left(), version == 1.0 ? RoundInt((60 + 13) / 0.64) : 80);
        EXPECT_EQ(inserted.RegionBounds(1).left(), left) << "first-side regions stay";
        EXPECT_EQ(inserted.Objects[0]->SecondSide, 1);
        // The scale is a global used during the insertion; left at 0.64, it would affect the next
        // one.
        EXPECT_EQ(TessaroGlobals().InsertScale, 1.0f);
        EXPECT_EQ(doc.PageWidthMm, 100);
    }
}

TEST_F(DesignFileTest, DatabaseBindingsWithoutFieldOrValueAreRemovedAfterLoading)
{
    MakeDatabase("people");
    TQvCustomForm doc;
    TQvCustomFrame &frame = *doc.Frames[0];
    frame.HasDatabase = true;
    frame.DatabaseName = "people";
    struct TCase {
        QString Field;
        QString Text;
        bool Kept;
    };
    // A binding needs a usable field as well as a value. "Anna" keeps its binding, while the empty
    // text under "Name" is enough to lose one.
    const TCase cases[] = {{"name", "Anna", true}, {"Name", "", false}, {"Town", "Oslo", false}, {"Photo", "x", false}};
    for (const TCase &c : cases) {
        auto *text = static_cast<TQvTextObject *>(AddRegion(frame, skRectangle, okText, 1, 1, 10, 5, c.Field));
        text->Info.FromDatabase = 1;
        text->Info.FieldName = c.Field;
        text->Info.Text = c.Text;
    }
    auto *photo = static_cast<TQvImageObject *>(AddRegion(frame, skRectangle, okImage, 1, 1, 10, 5, "p"));
    photo->Info.FromDatabase = 1;
    photo->Info.FieldName = "Photo";
    TQvCustomForm read;
    ASSERT_TRUE(ReadBytes(read, DesignBytes(doc, nullptr, DesignPath(), smArchiveCopy), nullptr, DesignPath(), lmOpen));
    const TQvCustomFrame &r = *read.Frames[0];
    // Removing bindings from objects does not touch the frame's own link to the database.
    EXPECT_TRUE(r.HasDatabase);
    EXPECT_EQ(r.DatabaseName, "people");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(r.Object(int(i))->IsFromDatabase(), cases[i].Kept) << i;
    // The picture was added after the four texts and therefore has index 4.
    EXPECT_FALSE(r.Object(4)->IsFromDatabase()) << "a bound picture without a file name";
    // Checking the bindings uses the shared working database, which has to be left without fields
    // afterwards.
    EXPECT_EQ(WorkingMergeDatabase().FieldCount(), 0);
}

TEST_F(DesignFileTest, EveryObjectKindSavedTwiceToTheSamePathIsByteIdentical)
{
    const QString path = DesignPath();
    TRecordingSheet sheet;
    sheet.Items = {TSheetPlacement{30, 30, 531, 295, 0, -1}};
    {
        TQvCustomForm doc;
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.Category = "7/business";
        doc.TwoSided = true;
        // The category, the second side and one region of each kind are filled in, so a field that
        // is written but not read back would change the second file.
        FillEveryKind(*doc.Frames[0]);
        QString error;
        ASSERT_TRUE(doc.SaveToFile(&sheet, path, smEditor, &error)) << error.toStdString();
    }
    const QByteArray first = Folder.Read("designs/Card.shp");
    // The picture is copied into the Image folder beside the design, with the design's base name
    // in front: rose.png becomes Card_rose.png.
    ASSERT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_rose.png"));

    TQvCustomForm read;
    TRecordingSheet readSheet;
    // The second document starts from the file alone; the first one is already destroyed and
    // cannot lend it any state.
    ASSERT_TRUE(read.LoadDocument(&readSheet, path, lmOpen));
    ASSERT_EQ(read.Frames[0]->GetRegionCount(), 9);
    EXPECT_TRUE(read.Frames[0]->Object(5)->IsFromDatabase());
    EXPECT_NE(dynamic_cast<TQvCalendarObject *>(read.Frames[0]->Object(8)), nullptr);
    QString error;
    // Saving to the path it was loaded from makes source and target of the picture the same file,
    // which must not be lost or renamed again.
    ASSERT_TRUE(read.SaveToFile(&readSheet, path, smEditor, &error)) << error.toStdString();
    EXPECT_EQ(Folder.Read("designs/Card.shp").toHex(), first.toHex());
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_rose.png"));
    EXPECT_TRUE(Unexpected.isEmpty());
}

TEST_F(DesignFileTest, OldPicturesGoOnlyAfterTheNewDesignIsInPlace)
{
    const QString path = DesignPath();
    TQvCustomForm doc;
    FillEveryKind(*doc.Frames[0]);
    ASSERT_TRUE(doc.SaveToFile(nullptr, path, smEditor));
    // A leftover picture of this design. It carries the prefix "Card_", which marks it for removal
    // once a save has succeeded.
    Folder.Write("designs/Image/Card_old.png", "stale");
    // "Cardigan_" starts with the same letters but lacks the underscore after "Card", so a
    // comparison without the underscore would delete another design's picture.
    Folder.Write("designs/Image/Cardigan_keep.png", "another design");
    const QByteArray design = Folder.Read("designs/Card.shp");

    // A folder that cannot be written: the save fails and loses nothing.
    ASSERT_EQ(chmod(QFile::encodeName(Folder.Path() + "designs").constData(), 0555), 0);
    // The superuser can write in spite of mode 0555, so the failure is expected only where the
    // folder really refuses writing.
    if (access(QFile::encodeName(Folder.Path() + "designs").constData(), W_OK) != 0) {
        QString error;
        EXPECT_FALSE(doc.SaveToFile(nullptr, path, smEditor, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Folder.Read("designs/Card.shp"), design);
        EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_old.png"));
        EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_rose.png"));
    }
    // Write permission is restored for the saves below and for removing the temporary folder at
    // the end.
    chmod(QFile::encodeName(Folder.Path() + "designs").constData(), 0755);

    // A picture that cannot be put in place fails the save half-way: nothing changes either.
    auto *photo = static_cast<TQvImageObject *>(doc.Frames[0]->Object(6));
    photo->SetPictureFile(Picture("tulip.png", QImage(4, 4, QImage::Format_RGB32)), true);
    // A folder with the picture's target name blocks the copy, so this save fails later than the
    // previous one, after work has begun.
    ASSERT_TRUE(QDir().mkpath(Folder.Path() + "designs/Image/Card_tulip.png"));
    EXPECT_FALSE(doc.SaveToFile(nullptr, path, smEditor));
    EXPECT_EQ(Folder.Read("designs/Card.shp"), design);
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_old.png"));
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_rose.png"));
    QDir(Folder.Path() + "designs/Image/Card_tulip.png").removeRecursively();

    // With the obstacle gone the same save succeeds, and only now may the pictures that the design
    // no longer names disappear.
    ASSERT_TRUE(doc.SaveToFile(nullptr, path, smEditor));
    EXPECT_FALSE(QFile::exists(Folder.Path() + "designs/Image/Card_old.png"));
    EXPECT_FALSE(QFile::exists(Folder.Path() + "designs/Image/Card_rose.png")) << "no longer named";
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Card_tulip.png"));
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Image/Cardigan_keep.png"));
}

TEST_F(DesignFileTest, AccompanyingDocumentIsCopiedOnlyFromTheDesignOrTemplateFolders)
{
    // The partition has to be one that takes an accompanying document, otherwise nothing would be
    // copied in either case.
    TessaroGlobals().DesignInfo.PartitionId = "23";
    Folder.Write("readyforms/guide.pdf", "guide");
    Folder.Write("pictures/secret.txt", "secret");
    TQvCustomForm doc;
    doc.Remark = Folder.Path() + "readyforms/guide.pdf";
    ASSERT_TRUE(doc.SaveToFile(nullptr, DesignPath(), smEditor));
    EXPECT_EQ(Folder.Read("designs/Card.pdf"), "guide");
    // The remark is changed to the copy, so the saved design refers to the file beside it and not
    // to the source.
    EXPECT_EQ(doc.Remark, Folder.Path() + "designs/Card.pdf");

    // A remark that names a file elsewhere (also by way of a listed folder) is not copied.
    doc.Remark = Folder.Path() + "designs/../pictures/secret.txt";
    // The path begins with the allowed designs folder but leads out through "..", so it has to be
    // resolved before it is compared. The save itself still succeeds without the document.
    ASSERT_TRUE(doc.SaveToFile(nullptr, DesignPath("Other.shp"), smEditor));
    EXPECT_FALSE(QFile::exists(Folder.Path() + "designs/Other.txt"));
}

// ---------------------------------------------------------------- damaged files

class DamagedDesignTest : public TDesignTest {
protected:
    // Three frames: a contour, a text, and a text with a line.
    QByteArray ThreeFrames()
    {
        TQvCustomForm doc;
        // A new document already has one frame, so two more make three.
        doc.Frames.push_back(doc.NewFrame());
        doc.Frames.push_back(doc.NewFrame());
        for (int i = 0; i < 3; ++i) {
            doc.Frames[size_t(i)]->Caption = QString::number(i);
            AddRegion(*doc.Frames[size_t(i)], skRectangle, i == 0 ? okContour : okText, 1, 1, 20, 10, "r");
        }
        AddRegion(*doc.Frames[2], skLine, okLine, 1, 12, 20, 1, "l");
        return DesignBytes(doc, nullptr, DesignPath(), smArchiveCopy);
    }
    // The offset of frame section i in ThreeFrames().
    static qsizetype SectionOffset(const QByteArray &bytes, int i)
    {
        TQvCustomForm doc;
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        // The steps follow the order of a real load, and each one leaves the buffer at the start
        // of the next part. A change to the file's order has to be made here too.
        EXPECT_TRUE(doc.ReadHeader(buffer, false));
        QStringList list;
        doc.ReadListStrings(buffer, list);
        doc.ReadFrameList(buffer, list, lmOpen);
        for (int k = 0; k < i; ++k) {
            // A fresh frame is used for each skipped section, since only the buffer's position
            // matters.
            TQvCustomFrame frame;
            frame.LoadFrameSection(buffer, "", lmOpen);
        }
        return buffer.pos();
    }
    void ExpectConsistent(const TQvCustomForm &doc)
    {
        EXPECT_GE(doc.FrameCount(), 1);
        for (const auto &frame : doc.Frames) {
            // Objects and names are kept in lists parallel to the regions and are addressed by the
            // same index, so a count that differs would lead to reads past the end.
            EXPECT_EQ(int(frame->Objects.size()), frame->GetRegionCount());
            EXPECT_EQ(int(frame->RegionNames.size()), frame->GetRegionCount());
        }
        EXPECT_EQ(doc.CurrentFrame, doc.FrameCount() - 1);
    }
};

TEST_F(DamagedDesignTest, EveryTruncationIsRefusedAndLeavesOneConsistentDocument)
{
    const QByteArray whole = ThreeFrames();
    // The header takes 25 bytes: the signature's length, its 9 characters, the version and the
    // length of the empty name. Cut before that, the file is refused silently; from there on the
    // damage message appears.
    const qsizetype headerEnd = 4 + 9 + 8 + 4;
    for (qsizetype n = 0; n < whole.size(); ++n) {
        Dialogs.Clear();
        TQvCustomForm doc;
        EXPECT_FALSE(ReadBytes(doc, whole.left(n), nullptr, DesignPath(), lmOpen)) << n;
        EXPECT_EQ(doc.Version, -1.0);
        ExpectConsistent(doc);
        ASSERT_EQ(Dialogs.Questions().size(), n >= headerEnd ? 1u : 0u) << n;
        if (n >= headerEnd) {
            EXPECT_EQ(Dialogs.Questions()[0].Text, "The design file is damaged.");
        }
    }
    // The uncut file loads, which shows that the refusals above come from the missing bytes.
    TQvCustomForm doc;
    EXPECT_TRUE(ReadBytes(doc, whole, nullptr, DesignPath(), lmOpen));
    EXPECT_EQ(doc.FrameCount(), 3);
}

TEST_F(DamagedDesignTest, ADamagedSectionKeepsTheFramesBeforeIt)
{
    QByteArray bytes = ThreeFrames();
    const qsizetype third = SectionOffset(bytes, 2);
    // One byte of flags and the first 4-byte count are skipped, so the second count of the third
    // section is overwritten.
    qToLittleEndian<int32_t>(2, bytes.data() + third + 1 + 4);   // more points than the regions use
    TQvCustomForm doc;
    TRecordingSheet sheet;
    EXPECT_FALSE(ReadBytes(doc, bytes, &sheet, DesignPath(), lmOpen));
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "The design file is damaged.");
    ASSERT_EQ(doc.FrameCount(), 2);
    EXPECT_EQ(doc.Frames[1]->GetRegionCount(), 1);
    // Placements are added only for the frames that were kept, so sheet and document still match.
    EXPECT_EQ(sheet.Items.size(), 2u);
    ExpectConsistent(doc);

    // Inserting from the damaged file leaves the document as it was.
    doc.FrameToInsert = 2;
    EXPECT_FALSE(ReadBytes(doc, bytes, nullptr, DesignPath(), lmInsertFrame));
    EXPECT_EQ(doc.FrameCount(), 2);
    // The failed insertion also resets the request, so a later load does not act on the old frame
    // number.
    EXPECT_EQ(doc.FrameToInsert, 0);
}

TEST_F(DamagedDesignTest, CountsAndLengthsBeyondTheFileAreRefusedBeforeAllocating)
{
    const QByteArray whole = ThreeFrames();
    const qsizetype list = 4 + 9 + 8 + 4;               // the frame count
    const qsizetype section = SectionOffset(whole, 0);
    struct TCase {
        qsizetype Offset;
        int32_t Value;
    };
    // Byte 21 is the length of the name field, after 4 + 9 + 8 bytes; the frame count follows at
    // 25 and the list string's length at 29. Huge and negative values are both tried, since a
    // negative count could pass a check for the upper limit alone.
    const TCase cases[] = {
        {list, 0x7FFFFFFF},         {list, -1},                  {list + 4, 0x7FFFFFF0},   // frame count, list string
        {section + 1, 0x7FFF},      {section + 5, 0x000FFFFF},   {section + 1, -5},        // shapes block counts
        {21, 0x40000000},                                                                  // name field
    };
    for (const TCase &c : cases) {
        QByteArray bytes = whole;
        qToLittleEndian<int32_t>(c.Value, bytes.data() + c.Offset);
        TQvCustomForm doc;
        EXPECT_FALSE(ReadBytes(doc, bytes, nullptr, DesignPath(), lmOpen)) << c.Offset << " " << c.Value;
        ExpectConsistent(doc);
    }
}

TEST_F(DamagedDesignTest, AnUnknownObjectKindGetsAPlainObject)
{
    QByteArray bytes = ThreeFrames();
    const qsizetype first = SectionOffset(bytes, 0);
    // The kind lies behind the flags byte, the two counts and the first 4 bytes of the shape
    // record, which is 13 bytes into the section.
    bytes[first + 1 + 8 + 4] = char(9);   // the object kind of the contour's shape record
    TQvCustomForm doc;
    ASSERT_TRUE(ReadBytes(doc, bytes, nullptr, DesignPath(), lmOpen));
    ASSERT_EQ(doc.Frames[0]->GetRegionCount(), 1);
    // The exact type is compared because a dynamic cast to the base class would accept the derived
    // kinds too.
    EXPECT_EQ(typeid(*doc.Frames[0]->Object(0)), typeid(TQvObject));
    EXPECT_EQ(doc.FrameCount(), 3);
}

TEST_F(DamagedDesignTest, CountOnlyReadsTheFrameCount)
{
    TQvCustomForm doc;
    // 40 bytes cover the 25 of the header and the 4 of the frame count, but not the frames.
    // Reading succeeds because it stops before the missing part.
    EXPECT_TRUE(ReadBytes(doc, ThreeFrames().left(40), nullptr, DesignPath(), lmCountOnly));
    EXPECT_EQ(doc.ListedFrameCount, 3);
    // The count is kept apart in ListedFrameCount, and no frames are created for it.
    EXPECT_EQ(doc.FrameCount(), 1);
}

TEST_F(DamagedDesignTest, PeekTellsSidesAndOrientation)
{
    TQvCustomForm doc;
    doc.TwoSided = true;
    doc.Orientation = 1;
    ASSERT_TRUE(doc.SaveToFile(nullptr, DesignPath(), smArchiveCopy));
    // Starting at -1 ensures that the 1 found afterwards was read from the file.
    int orientation = -1;
    EXPECT_TRUE(TQvCustomForm::PeekDesignFile(DesignPath(), orientation));
    EXPECT_EQ(orientation, 1);
    EXPECT_FALSE(TQvCustomForm::PeekDesignFile(DesignPath("missing.shp"), orientation));
}

}   // namespace

namespace {

TEST_F(DesignFileTest, ARelativePathSavesBesideTheCurrentFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Folder.Path() + "designs"));
    TQvCustomForm doc;
    // The result is stored instead of asserted at once, so the current folder, which belongs to
    // the whole process, is restored before a check can fail.
    const bool saved = doc.SaveToFile(nullptr, "Relative.shp", smEditor);
    QDir::setCurrent(previous);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(QFile::exists(Folder.Path() + "designs/Relative.shp"));
}

}   // namespace

// The frame: its section, copies, deletion, names of new regions, and the merge binding.
#include "DesignTestSupport.h"
#include "ObjectTestSupport.h"

#include "document/objects/AttribFormState.h"

namespace {

// Sections are written to and read from memory, so the tests can compare frames by their bytes and
// feed a saved section into a second frame.
class QvCustomFrameTest : public TDesignTest {
protected:
    static QByteArray Section(TQvCustomFrame &frame)
    {
        TRecordBuffer out;
        frame.SaveFrameSection(out.Device(), "/nonexistent/Card.shp", smArchiveCopy);
        return out.Bytes();
    }
    static void Load(TQvCustomFrame &frame, const QByteArray &bytes)
    {
        TRecordBuffer in(bytes);
        frame.LoadFrameSection(in.Device(), "/nonexistent/Card.shp", lmOpen);
        // A reader that stops early would leave bytes that the next section of a design would then
        // misread.
        EXPECT_TRUE(in.AtEnd());
    }
};

TEST_F(QvCustomFrameTest, SectionHeadCarriesTheDatabaseAndKeepsTheOtherFlagBits)
{
    TQvCustomFrame frame;
    // An empty frame without a database is one flag byte and two 32-bit zeros. With a database its
    // name stands between the flag byte and these zeros.
    EXPECT_EQ(Section(frame).toHex(), TBytes().I8(0).I32(0).I32(0).Bytes().toHex());

    frame.HasDatabase = true;
    frame.DatabaseName = "people";
    // Bit 0 is left clear on purpose: saving sets it from HasDatabase, 0x84 | 1 = 0x85, and passes
    // the other bits through unchanged.
    frame.SectionFlags = 0x84;
    const QByteArray bytes = Section(frame);
    EXPECT_EQ(bytes.toHex(), TBytes().I8(0x85).Str("people").I32(0).I32(0).Bytes().toHex());
    TQvCustomFrame read;
    Load(read, bytes);
    EXPECT_EQ(read.SectionFlags, 0x85);
    EXPECT_TRUE(read.HasDatabase);
    EXPECT_EQ(read.DatabaseName, "people");
    EXPECT_EQ(read.GetRegionCount(), 0);
    // The loaded flags still hold 0x85, but HasDatabase decides bit 0, so 0x84 is written.
    read.HasDatabase = false;
    EXPECT_EQ(uint8_t(Section(read)[0]), 0x84);
}

TEST_F(QvCustomFrameTest, AssignCopiesRegionsObjectsAndNames)
{
    TQvCustomFrame source;
    FillEveryKind(source);
    source.Caption = "front";
    TQvCustomFrame copy;
    copy.Assign(source, true);
    EXPECT_EQ(copy.GetRegionCount(), source.GetRegionCount());
    EXPECT_EQ(copy.RegionNames, source.RegionNames);
    EXPECT_EQ(copy.Caption, "front");
    EXPECT_EQ(copy.DatabaseName, "people");
    // Comparing the saved bytes covers whatever the section stores, including values this test
    // does not name.
    EXPECT_EQ(Section(copy), Section(source));
    // An object that still pointed to the source's shapes would work on the wrong frame and dangle
    // once the source is gone.
    for (int i = 0; i < copy.GetRegionCount(); ++i)
        EXPECT_EQ(copy.Object(i)->Geometry(), copy.Shapes.get()) << "objects address the copy's regions";
}

TEST_F(QvCustomFrameTest, DeletingSelectedRegionsKeepsCalendarsUnlessAsked)
{
    TQvCustomFrame frame;
    FillEveryKind(frame);
    // Regions 0 to 5 stay unselected and those from 6 on are selected, among them the calendar at
    // index 6.
    for (int i = 0; i < frame.GetRegionCount(); ++i)
        frame.SelectRegion(i, i >= 6, false);
    frame.DeleteSelectedRegions(false);
    EXPECT_EQ(frame.RegionNames, QStringList({"Contour0", "Line0", "Text0", "Text1", "Text2", "Text3", "Calendar"}));
    EXPECT_EQ(int(frame.Objects.size()), 7);
    EXPECT_TRUE(frame.IsCalendarRegion(6));
    // The calendar survived the first call still selected, so this call removes it without a new
    // selection. Names, objects and regions must shrink together, because one index addresses all
    // three.
    frame.DeleteSelectedRegions(true);
    EXPECT_EQ(frame.GetRegionCount(), 6);
    EXPECT_EQ(int(frame.Objects.size()), 6);
}

TEST_F(QvCustomFrameTest, NewRegionsGetTheirObjectAndAFreshName)
{
    TQvCustomFrame frame;
    frame.Shapes->FrameWidth = 600;
    TessaroGlobals().NewRegionKind = 5;   // a text on the second side
    frame.AddShapeRegion(skRectangle, 100, 50);
    frame.AddShapeRegion(skRectangle, 100, 50);
    TessaroGlobals().NewRegionKind = 0;
    frame.AddShapeRegion(skEllipse, 40, 40);
    // Numbering runs separately for each base name and starts at 0, so the first contour is
    // Contour0 although two texts exist already.
    EXPECT_EQ(frame.RegionNames, QStringList({"Text0", "Text1", "Contour0"}));
    EXPECT_EQ(frame.GetObjectKind(0), okText2);
    EXPECT_NE(dynamic_cast<TQvTextObject *>(frame.Object(1)), nullptr);
    EXPECT_EQ(frame.Object(1)->SecondSide, 1);
    EXPECT_EQ(frame.RegionBounds(0).right(), 600) << "mirrored within the frame width";
}

TEST_F(QvCustomFrameTest, CopyContoursTakesTheTemplatesContoursOnly)
{
    TQvCustomFrame templ, frame;
    FillEveryKind(templ);
    AddRegion(frame, skEllipse, okContour, 1, 1, 5, 5, "Old");
    AddRegion(frame, skRectangle, okText, 1, 1, 5, 5, "Words");
    frame.CopyContoursFrom(templ, false);
    // The frame's own contour Old is removed, Words stays and the template's contour is appended.
    // Index 1 here is therefore region 0 of the template.
    EXPECT_EQ(frame.RegionNames, QStringList({"Words", "Contour0"}));
    EXPECT_EQ(frame.RegionBounds(1), templ.RegionBounds(0));
}

TEST_F(QvCustomFrameTest, MergeRecordFillsBoundTextsAndPictures)
{
    MakeDatabase("people");
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::green);
    // The picture field holds only a plain file name, which is looked up in the Image folder below
    // the database folder.
    QDir().mkpath(Folder.Path() + "db/Image");
    ASSERT_TRUE(photo.save(Folder.Path() + "db/Image/anna.png"));

    TQvCustomFrame frame;
    frame.HasDatabase = true;
    frame.DatabaseName = "people";
    auto *text = static_cast<TQvTextObject *>(AddRegion(frame, skRectangle, okText, 1, 1, 20, 5, "t"));
    auto *image = static_cast<TQvImageObject *>(AddRegion(frame, skRectangle, okImage, 1, 8, 20, 5, "i"));
    text->Info.FromDatabase = 1;
    // The other database test binds the same column as Name, so field names match whatever their
    // case.
    text->Info.FieldName = "NAME";
    text->Info.Text = "Bob";
    image->Info.FromDatabase = 1;
    image->Info.FieldName = "Photo";

    TPrintDB db;
    db.Name = "people.pdb";
    ASSERT_TRUE(db.Open(true));
    // The text still reads Bob, which fits no record. Once record 0 has been applied below, the
    // same call finds it by the values shown.
    EXPECT_EQ(frame.FindMatchingRecord(db), -1);
    db.CurrentRecord = 0;
    frame.ApplyMergeRecord(db);
    EXPECT_EQ(text->GetText(), "Anna");
    // The region shows a copy in the work folder, not the file in the database folder.
    EXPECT_EQ(image->GetPictureFile(), Folder.Path() + "work/anna.png");
    EXPECT_TRUE(image->HasPicture());
    ASSERT_EQ(frame.CurrentMergeRecord.size(), 2u);
    EXPECT_EQ(frame.CurrentMergeRecord[1].Value, "anna.png");
    EXPECT_EQ(frame.FindMatchingRecord(db), 0);

    TQvCustomFrame unbound;
    // A frame without a database matches no record, even when the database is open.
    EXPECT_EQ(unbound.FindMatchingRecord(db), -1);
}

TEST_F(QvCustomFrameTest, DialogGetsTheFieldsAndTheRecordTheFrameShows)
{
    MakeDatabase("people");
    TQvCustomFrame frame;
    frame.HasDatabase = true;
    frame.DatabaseName = "people";
    auto *text = static_cast<TQvTextObject *>(AddRegion(frame, skRectangle, okText, 1, 1, 20, 5, "t"));
    text->Info.FromDatabase = 1;
    text->Info.FieldName = "Name";
    // This value fits no record, which forces the fallback to record 0.
    text->Info.Text = "Somebody";
    frame.SelectRegion(0, true, true);
    TAttribFormState dialog;
    frame.FillDialogDatabaseFields(dialog);
    EXPECT_EQ(text->GetText(), "Anna") << "no record matched: record 0 is applied";
    // The record's values arrive in two lists, texts in one and picture names in the other.
    EXPECT_EQ(dialog.TextValues, QStringList{"Anna"});
    EXPECT_EQ(dialog.PictureValues, QStringList{"anna.png"});
    // The shared working database must be left without fields once the dialog has been filled, or
    // later users would find this frame's data in it.
    EXPECT_EQ(WorkingMergeDatabase().FieldCount(), 0);
}

}   // namespace

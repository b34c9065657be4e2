// The calendar object: its record (the picture record, then the calendar block), its size in
// millimetres, the outline pass, the dialog and the overlay's place.
#include "ObjectTestSupport.h"
#include "ShapeTestSupport.h"

#include "document/objects/AttribFormState.h"
#include "document/objects/QvCalendarObject.h"
#include "foundation/pictures/QvMetafile.h"

namespace {

// Takes the 600 x 400 frame and the resetting of the globals from TObjectTest.
class QvCalendarObjectTest : public TObjectTest {};

// Changes values in different parts of the parameters, so a part left out of the record shows up
// in the comparison. Saving what was read must give the same bytes again.
TEST_F(QvCalendarObjectTest, RecordReadsBackWithItsParameters)
{
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 300, 200, okCalendar);
    TQvCalendarObject calendar(&Shapes);
    calendar.OrigWidthMM = 100.0f;
    calendar.OrigHeightMM = 65.0f;
    calendar.CalendarInfo.angle = 90;
    calendar.CalendarInfo.holidays[1][29] = 1;
    calendar.CalendarInfo.MonthStyle.Cells[mcHoliday].BgColor = 255;
    calendar.CalendarInfo.CalendarRec.YearFont.Style = 2;
    calendar.CalendarInfo.CalendarRec.calendaryear = 2030;
    calendar.Colour = 0x00FFFF;
    TRecordBuffer out;
    calendar.SaveToFile(out.Device(), {}, smTemplateVariants, r);

    TRecordBuffer in(out.Bytes());
    TQvCalendarObject read(&Shapes);
    read.LoadFromFile(in.Device(), {}, lmOpen, r);
    // The reader must take exactly what the writer wrote; leftover bytes would be read as the
    // start of whatever follows in a design file.
    EXPECT_TRUE(in.AtEnd());
    TCalendarInfo expected = calendar.CalendarInfo;
    // Loading sets this flag when all parameters could be read, so it is set here before the two
    // are compared.
    expected.valid = 1;
    EXPECT_EQ(read.CalendarInfo, expected);
    EXPECT_EQ(read.Colour, 0x00FFFFu);
    int w = 0, h = 0;
    read.GetSize(w, h);
    // Millimetres become pixels at 150 per inch: 100 / 25.4 * 150 = 590.6, rounded to 591, and 65
    // mm gives 383.9, rounded to 384.
    EXPECT_EQ(w, 591);
    EXPECT_EQ(h, 384);

    TRecordBuffer again;
    read.SaveToFile(again.Device(), {}, smTemplateVariants, r);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST_F(QvCalendarObjectTest, ValueThatIsNoNumberLeavesTheObjectUsable)
{
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 300, 200, okCalendar);
    TQvCalendarObject calendar(&Shapes);
    TRecordBuffer picture;
    // The qualified call bypasses the calendar's own SaveToFile and writes only the picture
    // record, so that a calendar block made by hand can follow it.
    calendar.TQvImageObject::SaveToFile(picture.Device(), {}, smTemplateVariants, r);
    TBytes block;
    // The block is a count of three, then that many counted "name=value" texts. The number after
    // them is not part of it and marks where reading has to stop.
    block.Raw(picture.Bytes()).I32(3).Str("angle=45").Str("calendaryear=soon").Str("currmonth=4").I32(0x12345678);
    TRecordBuffer in(block);
    TQvCalendarObject read(&Shapes);
    read.LoadFromFile(in.Device(), {}, lmOpen, r);
    // One bad number clears the flag but does not undo what was read before it: the angle keeps
    // its 45.
    EXPECT_EQ(read.CalendarInfo.valid, 0);
    EXPECT_EQ(read.CalendarInfo.angle, 45);
    TObjectReader rest(in.Device());
    // Reading must also consume the text after the bad one. Stopping at "soon" would leave the
    // stream inside the block, and this read would return part of "currmonth=4" instead of the
    // marker.
    EXPECT_EQ(rest.Int32(), 0x12345678);   // the design file reads on after the block
    EXPECT_TRUE(read.GenerateCalendar());
}

TEST_F(QvCalendarObjectTest, SizeComesFromTheRegionUntilKnown)
{
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 301, 201, okCalendar);
    TQvCalendarObject calendar(&Shapes);
    // Setting the second-side type also derives the size from the region, as none is known yet.
    // The region is 301 pixels wide, but the distance between its edge pixels is 300.
    calendar.SetObjectType(okCalendar2, r);
    EXPECT_EQ(calendar.SecondSide, 1);
    EXPECT_FLOAT_EQ(calendar.OrigWidthMM, 51.0f);    // 300 px = 50.8 mm
    EXPECT_FLOAT_EQ(calendar.OrigHeightMM, 34.0f);   // 200 px = 33.9 mm
    int w = 0, h = 0;
    calendar.GetSize(w, h);
    // The pixel size is worked out from the whole millimetres, not taken from the region: 51 /
    // 25.4 * 150 = 301.2 and 34 / 25.4 * 150 = 200.8.
    EXPECT_EQ(w, 301);   // 51 mm
    EXPECT_EQ(h, 201);   // 34 mm
}

// The pass changes the kind stored in the region, so each call with true needs a matching call
// with false, or the region stays a line. The side is kept both ways: okCalendar2 pairs with
// okLine2 and okCalendar with okLine.
TEST_F(QvCalendarObjectTest, OutlinePassTurnsTheRegionIntoALineAndBack)
{
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 300, 200, okCalendar2);
    TQvCalendarObject calendar(&Shapes);
    calendar.MarkOutlinePass(r, true);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okCalendar2);   // no outline shown: nothing
    calendar.ShowOutline = 1;
    calendar.MarkOutlinePass(r, true);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okLine2);
    calendar.MarkOutlinePass(r, false);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okCalendar2);
    // The kind is changed in the region directly, with no SetObjectType call, and the same object
    // still picks the first-side line.
    Shapes.Shapes[r].ObjectKind = okCalendar;
    calendar.MarkOutlinePass(r, true);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okLine);
    calendar.MarkOutlinePass(r, false);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okCalendar);
}

TEST_F(QvCalendarObjectTest, DialogHidesTheTypeListsAndAssignCopiesTheParameters)
{
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 300, 200, okCalendar);
    Shapes.CurrentShape = r;
    TQvCalendarObject calendar(&Shapes);
    calendar.CalendarInfo.currmonth = 7;
    calendar.OrigWidthMM = 80;
    TAttribFormState dialog;
    dialog.GroupRegionTypeVisible = true;
    bool fromDb = true;
    calendar.ToPropertiesDialog(dialog, 0, fromDb);
    EXPECT_FALSE(dialog.TypeListVisible);
    // Was set to true before the call, so false here shows that the dialog step really hid the
    // group.
    EXPECT_FALSE(dialog.GroupRegionTypeVisible);

    TQvCalendarObject copy(&Shapes);
    copy.Assign(calendar, true);
    EXPECT_EQ(copy.CalendarInfo.currmonth, 7);
    EXPECT_FLOAT_EQ(copy.OrigWidthMM, 80.0f);
    // The height was not set in the source, so the copy takes over -1, the value of a size not yet
    // known, instead of working one out.
    EXPECT_FLOAT_EQ(copy.OrigHeightMM, -1.0f);
    EXPECT_TRUE(copy.Overlay().IsEmpty());
}

// On a quarter turn the calendar's height runs along x and its width along y. At 90 degrees, y
// starts at 200 - 120 = 80, doubled to 160; at 270 degrees, x starts at 100 - 60 = 40, doubled to
// 80.
TEST(CalendarOverlayTest, OverlayFollowsTheFrameRotation)
{
    // A 200 x 100 calendar, overlay (20, 10)-(120, 60), drawn into a 400 x 200 box at (5, 7),
    // or a 200 x 400 box when turned.
    const QRect own = QRect(20, 10, 100, 50);
    // The box is twice the calendar's size, so the left edge is 5 + 20 * 2 = 45 and the top is 7 +
    // 10 * 2 = 27.
    EXPECT_EQ(MapCalendarOverlay(own, 200, 100, QRect(5, 7, 400, 200), 0), QRect(45, 27, 200, 100));
    // A half turn gives the same place as no turn; the overlay is not mirrored to the opposite
    // corner.
    EXPECT_EQ(MapCalendarOverlay(own, 200, 100, QRect(5, 7, 400, 200), 180), QRect(45, 27, 200, 100));
    // 90: x from t..b of the height, y from w - r .. w - l.
    EXPECT_EQ(MapCalendarOverlay(own, 200, 100, QRect(5, 7, 200, 400), 90), QRect(5 + 20, 7 + 160, 100, 200));
    // 270: x from h - b .. h - t, y from l .. r.
    EXPECT_EQ(MapCalendarOverlay(own, 200, 100, QRect(5, 7, 200, 400), 270), QRect(5 + 80, 7 + 40, 100, 200));
}

}   // namespace

// The shapes block: byte layout, round trip, migrations of older designs, damaged input, and
// the bookkeeping operations on records and points.
#include "document/regions/BezierShapes.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"
#include "tests/document/ShapeTestSupport.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Each test starts from freshly reset globals, because the state the regions use outlives a single
// TBezierShapes. The scaling tests write DesignScale, the last of them leaves it at 0.64, and the
// copy test carries regions from one instance to another through a shared clipboard.
class RegionBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        ResetRegionGlobals();
    }
};

// Writes into a fresh in-memory buffer; an EShapesBlockError from SaveShapes passes through to the
// caller.
QByteArray Save(const TBezierShapes &s)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    s.SaveShapes(buf);
    return bytes;
}

// QBuffer needs a pointer to a non-const array, so it reads from a local copy and the caller's
// block stays usable for later comparisons.
void Load(TBezierShapes &s, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    s.LoadShapes(buf);
}

// Builds a block from heads (kind, first point, object kind) and points.
struct TBlock {
    // Nothing here is validated: counts, kinds and first points go in as given, which lets the
    // same builder make well-formed and damaged blocks.
    QByteArray Bytes;
    void I32(int32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        Bytes.append(b, 4);
    }
    void I16(int16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        Bytes.append(b, 2);
    }
    // One head takes 16 bytes: selected at 0, kind at 1, first point at 2 to 3, object kind at 4,
    // mark at 5, two reserved bytes at 6 and 7, and the angle as a double at 8 to 15. Tests that
    // patch or inspect a saved block rely on these offsets.
    void Head(uint8_t selected, uint8_t kind, int16_t first, uint8_t object, uint8_t mark, double angle,
              uint8_t r0 = 0, uint8_t r1 = 0)
    {
        Bytes.append(char(selected));
        Bytes.append(char(kind));
        I16(first);
        Bytes.append(char(object));
        Bytes.append(char(mark));
        Bytes.append(char(r0));
        Bytes.append(char(r1));
        char d[8];
        qToLittleEndian(angle, d);
        Bytes.append(d, 8);
    }
};

// The corners are inclusive, while a spec takes a size, hence the + 1: left 10 and right 40 give a
// width of 31, and the bounds read back as 10 and 40.
void AddRect(TBezierShapes &s, int left, int top, int right, int bottom, uint8_t objectKind = okContour)
{
    AddSpecShape(s, skRectangle, left, top, right - left + 1, bottom - top + 1, objectKind);
}

// Uses the same inclusive conversion as AddRect, so a level line from x 0 to 100 has size 101 by
// 1. The end must not lie left of or above the start, or the size would drop to zero or below.
void AddLine(TBezierShapes &s, int x0, int y0, int x1, int y1, uint8_t objectKind = okContour)
{
    AddSpecShape(s, skLine, x0, y0, x1 - x0 + 1, y1 - y0 + 1, objectKind);
}

}   // namespace

TEST_F(RegionBlockTest, EmptyFrameWritesEightBytesAndReadsBackEmpty)
{
    TBezierShapes s;
    const QByteArray bytes = Save(s);
    // The eight bytes are the two 32-bit counts, shapes and points, both zero; no heads or points
    // follow.
    EXPECT_EQ(bytes, QByteArray(8, '\0'));
    TBezierShapes t;
    Load(t, bytes);
    EXPECT_EQ(t.Count, 0);
    EXPECT_TRUE(t.Points.empty());
    EXPECT_EQ(t.CurrentShape, -1);
}

TEST_F(RegionBlockTest, BlockLayoutIsLittleEndianHeadsThenPoints)
{
    TBlock b;
    b.I32(1);
    b.I32(4);
    // Nonzero reserved bytes make the final comparison fail if loading drops them or saving writes
    // zeros instead.
    b.Head(0, skLine, 0, okLine, 0, 0.0, 0xAB, 0xCD);
    for (int k = 0; k < 4; ++k) {
        b.I16(int16_t(10 + k));
        b.I16(int16_t(-20 - k));
    }
    TBezierShapes s;
    Load(s, b.Bytes);
    ASSERT_EQ(s.Count, 1);
    EXPECT_EQ(s.Shapes[0].ShapeKind, skLine);
    EXPECT_EQ(s.Shapes[0].ObjectKind, okLine);
    EXPECT_EQ(s.GetShapePoint(0, 3).x, 13);
    EXPECT_EQ(s.GetShapePoint(0, 3).y, -23);
    EXPECT_EQ(Save(s), b.Bytes);   // reserved bytes survive
}

TEST_F(RegionBlockTest, RoundTripIsByteIdenticalAndResetsSelection)
{
    TBezierShapes s;
    AddRect(s, 10, 20, 110, 80, okImage);
    AddLine(s, 5, 5, 200, 5, okLine);
    s.AddShapeFromSpec(ShapeSpec(skRoundRect, 30, 40, 60, 50));
    // ContourMark and Angle have a place in the head and must come back; Colour has none, so the
    // 77 must not reappear after loading.
    s.Shapes[0].ContourMark = 1;
    s.Shapes[1].Angle = 0.25;
    s.Shapes[2].Colour = 77;
    const QByteArray first = Save(s);
    // Two counts, three heads and 13 + 4 + 26 points for rectangle, line and rounded rectangle: 8
    // + 48 + 172 = 228 bytes.
    ASSERT_EQ(first.size(), 8 + 16 * 3 + 4 * (13 + 4 + 26));

    TBezierShapes t;
    Load(t, first);
    EXPECT_EQ(Save(t), first);
    EXPECT_EQ(t.Shapes[0].ContourMark, 1);
    EXPECT_EQ(t.Shapes[1].Angle, 0.25);
    EXPECT_EQ(t.Shapes[2].Colour, 0);   // object fields start at 0 until the objects load
    EXPECT_EQ(t.Outsets, std::vector<int16_t>(3, 0));

    t.Shapes[1].Selected = 1;
    const QByteArray selected = Save(t);
    // Byte 24 is the first byte of the second head, its selected flag. Saving writes the flag as
    // it stands; loading is what clears it.
    EXPECT_EQ(selected[8 + 16], char(1));
    TBezierShapes u;
    Load(u, selected);
    EXPECT_EQ(u.Shapes[1].Selected, 0);
}

TEST_F(RegionBlockTest, DamagedBlocksAreRefusedAndLeaveTheInstanceEmpty)
{
    // The declared counts n and p are independent of the number of points really written, so a
    // case can promise 4 points and deliver 3.
    auto lineBlock = [](int32_t n, int32_t p, int16_t first, uint8_t kind, int points) {
        TBlock b;
        b.I32(n);
        b.I32(p);
        b.Head(0, kind, first, 0, 0, 0.0);
        for (int k = 0; k < points; ++k) {
            b.I16(1);
            b.I16(2);
        }
        return b.Bytes;
    };
    struct TCase {
        const char *Name;
        QByteArray Bytes;
    };
    TBlock twoRegions;
    twoRegions.I32(2);
    twoRegions.I32(8);
    twoRegions.Head(0, skLine, 0, 0, 0, 0.0);
    twoRegions.Head(0, skLine, 9, 0, 0, 0.0);   // starts past the point list
    for (int k = 0; k < 8; ++k) {
        twoRegions.I16(0);
        twoRegions.I16(0);
    }
    TBlock decreasing = twoRegions;
    decreasing.Bytes = twoRegions.Bytes;
    // Offset 26 is the first-point field of the second head. Changing it from 9 to 0 makes both
    // regions start at 0, which leaves the first one without points.
    qToLittleEndian<int16_t>(0, decreasing.Bytes.data() + 8 + 16 + 2);   // empty first region
    TBlock nan;
    nan.I32(1);
    nan.I32(4);
    nan.Head(0, skLine, 0, 0, 0, std::numeric_limits<double>::quiet_NaN());
    for (int k = 0; k < 4; ++k) {
        nan.I16(0);
        nan.I16(0);
    }
    // A curve or polygon ends with two box points after its own points. Five points therefore
    // leave a curve three of its own, one short of a segment, and two points leave a polygon none.
    const TCase cases[] = {
        {"truncated count", QByteArray(3, '\0')},
        {"negative shape count", lineBlock(-1, 4, 0, skLine, 4)},
        {"huge point count", lineBlock(1, 0x7FFFFFFF, 0, skLine, 4)},
        {"short point list", lineBlock(1, 4, 0, skLine, 3)},
        {"first point not zero", lineBlock(1, 4, 1, skLine, 4)},
        {"negative first point", lineBlock(1, 4, -5, skLine, 4)},
        {"line with three points", lineBlock(1, 3, 0, skLine, 3)},
        {"rectangle with four points", lineBlock(1, 4, 0, skRectangle, 4)},
        {"unknown shape kind", lineBlock(1, 4, 0, 9, 4)},
        {"curve of incomplete segments", lineBlock(1, 5, 0, skCurve, 5)},
        {"polygon without own point", lineBlock(1, 2, 0, skPolygon, 2)},
        {"points without regions", lineBlock(0, 4, 0, skLine, 0).left(8) + QByteArray(16, '\0')},
        {"region past the point list", twoRegions.Bytes},
        {"empty region", decreasing.Bytes},
        {"angle not a number", nan.Bytes},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TBezierShapes s;
        // The instance holds a line beforehand, so the checks below prove that a refused block
        // also clears the old content.
        AddLine(s, 0, 0, 10, 10);
        EXPECT_THROW(Load(s, c.Bytes), EShapesBlockError);
        EXPECT_EQ(s.Count, 0);
        EXPECT_TRUE(s.Points.empty());
        EXPECT_TRUE(s.Shapes.empty());
    }
}

TEST_F(RegionBlockTest, WriteErrorIsReported)
{
    TBezierShapes s;
    AddLine(s, 0, 0, 10, 10);
    QBuffer closed;   // not open: every write fails
    EXPECT_THROW(s.SaveShapes(closed), EShapesBlockError);
}

TEST_F(RegionBlockTest, DeleteMiddleRegionShiftsLaterFirstPointAndKeepsCalendars)
{
    TBezierShapes s;
    AddLine(s, 0, 0, 10, 0);
    AddRect(s, 0, 0, 10, 10);
    AddRect(s, 20, 20, 30, 30, okCalendar);
    // The line takes points 0 to 3 and the first rectangle 4 to 16, so the calendar starts at 4 +
    // 13 = 17.
    ASSERT_EQ(s.Shapes[2].FirstPoint, 17);
    s.Shapes[1].Selected = 1;
    s.Shapes[2].Selected = 1;
    // With false, a selected calendar is spared. Only the middle rectangle goes, and the
    // calendar's first point drops by its 13 points, from 17 to 4.
    s.DeleteSelected(false);
    ASSERT_EQ(s.Count, 2);
    EXPECT_EQ(s.Shapes[1].ObjectKind, okCalendar);
    EXPECT_EQ(s.Shapes[1].FirstPoint, 4);
    EXPECT_EQ(s.Points.size(), 17u);
    EXPECT_EQ(s.Outsets.size(), 2u);
    EXPECT_EQ(s.ReadyToCreate, 1);

    // Several regions at once, calendars too: the rest keep their points, outsets and order.
    TBezierShapes m;
    AddLine(m, 0, 0, 10, 0);
    AddRect(m, 0, 0, 10, 10, okCalendar);
    AddLine(m, 5, 5, 9, 9);
    AddRect(m, 20, 20, 30, 30);
    m.Outsets = {1, 2, 3, 4};
    // Points 17 to 20 belong to the third region, after 4 for the line and 13 for the calendar;
    // they are copied first because the deletion moves them to the front.
    const std::vector<TShapePoint> third(m.Points.begin() + 17, m.Points.begin() + 21);
    m.Shapes[0].Selected = m.Shapes[1].Selected = m.Shapes[3].Selected = 1;
    m.DeleteSelected(true);
    ASSERT_EQ(m.Count, 1);
    EXPECT_EQ(m.Shapes[0].FirstPoint, 0);
    EXPECT_EQ(m.Points, third);
    EXPECT_EQ(m.Outsets, std::vector<int16_t>{3});
}

TEST_F(RegionBlockTest, CopyAndPasteIntoAnotherFrameOffsetsAndMakesFirstSide)
{
    TBezierShapes a;
    AddRect(a, 10, 10, 50, 50, okImage2);
    AddLine(a, 0, 0, 100, 0, okText2);
    AddRect(a, 60, 60, 70, 70, okCalendar);
    for (auto &r : a.Shapes)
        r.Selected = 1;
    // The calendar is selected too, but false leaves it out, so two regions reach the clipboard.
    a.CopySelectedToClipboard(false);
    ASSERT_EQ(a.ClipboardCount(), 2);

    TBezierShapes b;
    AddLine(b, 1, 1, 2, 2);
    // Pasted regions go behind the existing line, so their first points are rebased to 4 and 4 +
    // 13 = 17. They arrive selected, shifted by 5 both ways, and with second-side kinds turned
    // into their first-side counterparts.
    b.PasteFromClipboard(false, false);
    ASSERT_EQ(b.Count, 3);
    EXPECT_EQ(b.Shapes[1].FirstPoint, 4);
    EXPECT_EQ(b.Shapes[2].FirstPoint, 17);
    EXPECT_EQ(b.Shapes[1].Selected, 1);
    EXPECT_EQ(b.Shapes[1].ObjectKind, okImage);
    EXPECT_EQ(b.Shapes[2].ObjectKind, okText);
    EXPECT_EQ(b.GetShapePoint(1, 0).x, a.GetShapePoint(0, 0).x + 5);
    EXPECT_EQ(b.GetShapePoint(1, 0).y, a.GetShapePoint(0, 0).y + 5);
    EXPECT_EQ(b.CurrentTool, 0);
}

TEST_F(RegionBlockTest, LowerLeftIsMinimumXWithMaximumY)
{
    TBezierShapes s;
    AddRect(s, 10, 20, 40, 60);
    // Y grows downwards, so the lower left corner carries the larger y.
    const TShapePoint ll = s.LowerLeft(0, false), ur = s.UpperRight(0, false);
    EXPECT_EQ(ll.x, 10);
    EXPECT_EQ(ll.y, 60);
    EXPECT_EQ(ur.x, 40);
    EXPECT_EQ(ur.y, 20);
    EXPECT_EQ(s.ShapeCentre(0).x, 25);
    EXPECT_EQ(s.ShapeCentre(0).y, 40);
}

TEST_F(RegionBlockTest, SidesAndOverlaps)
{
    TBezierShapes s;
    AddRect(s, 0, 0, 10, 10, okText);
    AddRect(s, 5, 5, 20, 20, okImage2);
    AddRect(s, 50, 50, 60, 60, okContour);
    EXPECT_FALSE(s.IsOtherSide(0));
    EXPECT_TRUE(s.IsOtherSide(1));
    EXPECT_FALSE(s.IsOtherSide(2));
    s.ToggleSide(0);
    EXPECT_EQ(s.Shapes[0].ObjectKind, okText2);
    // A contour has no counterpart on the other side, so toggling leaves its kind alone.
    s.ToggleSide(2);
    EXPECT_EQ(s.Shapes[2].ObjectKind, okContour);
    // The result includes the region asked about; the third one, at 50 to 60, touches neither of
    // the others.
    EXPECT_EQ(s.FindOverlapping({0}), (TArrWord{0, 1}));
    s.MakeAllFirstSide();
    EXPECT_EQ(s.Shapes[1].ObjectKind, okImage);
}

TEST_F(RegionBlockTest, VersionOneDesignScalesPointsAndCorrectsRoundRectHandle)
{
    TBezierShapes s;
    s.AddShapeFromSpec(ShapeSpec(skRoundRect, 64, 64, 65, 33));
    // PrepareForSave rescales the points in place, so the originals are kept to compute the
    // expected values.
    const std::vector<TShapePoint> before = s.Points;
    TessaroGlobals().DesignScale = 0.64f;
    s.PrepareForSave();
    TessaroGlobals().DesignScale = 1.0f;
    for (size_t k = 0; k < before.size(); ++k) {
        // The divisor is the float 0.64f widened to double, the same value the globals hold, so
        // rounding cannot differ from a literal 0.64.
        EXPECT_EQ(s.Points[k].x, RoundInt(before[k].x / double(0.64f)));
        EXPECT_EQ(s.Points[k].y, RoundInt(before[k].y / double(0.64f)));
    }
    const TShapePoint a = s.GetShapePoint(0, 20), b = s.GetShapePoint(0, 8);
    const int e = (b.x - a.x) / 2, f = (b.y - a.y) / 2;
    // Each term comes to half the distance between points 8 and 20 on its axis, whichever lies
    // first: 100 and 110 give 5 either way round. The smaller half is how far the upgrade must
    // move the handle, point 25.
    const int rr = std::min(a.x + e - std::min(a.x, b.x), a.y + f - std::min(a.y, b.y));
    const int handle = s.GetShapePoint(0, 25).x;
    s.UpgradeShapes(1.0);
    EXPECT_EQ(s.GetShapePoint(0, 25).x, handle + std::abs(rr));
}

TEST_F(RegionBlockTest, EllipseRebuildOnlyBelowVersion119)
{
    auto make = [] {
        auto s = std::make_unique<TBezierShapes>();
        s->AddShapeFromSpec(ShapeSpec(skEllipse, 10, 10, 41, 21));
        // an older layout: the corners stored in another order
        auto &p = s->Points;
        // Swapping opposite corners imitates the older order. Point 12 closes the outline by
        // repeating point 0, so it has to be copied again after the swap.
        std::swap(p[0], p[6]);
        std::swap(p[3], p[9]);
        p[12] = p[0];
        return s;
    };
    auto old = make();
    const std::vector<TShapePoint> stored = old->Points;
    // 1.18 lies just below the limit and 1.19 on it, so the pair pins down where the rebuild
    // stops.
    old->UpgradeShapes(1.18);
    EXPECT_EQ(old->Shapes[0].ContourMark, 1);
    EXPECT_EQ(old->GetShapePoint(0, 9), (TShapePoint{10, 10}));
    EXPECT_EQ(old->GetShapePoint(0, 3), (TShapePoint{50, 30}));
    EXPECT_EQ(old->GetShapePoint(0, 0), (TShapePoint{10, 30}));
    EXPECT_EQ(old->GetShapePoint(0, 6), (TShapePoint{50, 10}));
    EXPECT_EQ(old->CurrentShape, -1);
    EXPECT_EQ(old->HotPoint, -1);

    auto newer = make();
    newer->UpgradeShapes(1.19);
    EXPECT_EQ(newer->Points, stored);
    auto current = make();
    current->UpgradeShapes(1.4);
    EXPECT_EQ(current->Points, stored);
    EXPECT_EQ(current->Shapes[0].ContourMark, 0);
}

TEST_F(RegionBlockTest, EditsSaturateAtTheSixteenBitRange)
{
    TBezierShapes s;
    AddLine(s, 32000, 10, 32700, 10);
    // 32700 + 5000 = 37700 is held at 32767, and 10 - 40000 at -32768; a plain 16-bit conversion
    // would turn 37700 into -27836.
    s.ShiftShape(5000, -40000, 0);
    EXPECT_EQ(s.GetShapePoint(0, 3).x, 32767);
    EXPECT_EQ(s.GetShapePoint(0, 0).y, -32768);
    s.ScaleShape(0, 1.0f, 2.0f);
    EXPECT_EQ(s.GetShapePoint(0, 0).x, 32767);
}

TEST_F(RegionBlockTest, FrameBeyondSixteenBitPointIndexesIsRefusedOnSave)
{
    TBezierShapes s;
    for (int i = 0; i < 2600; ++i)
        AddRect(s, i % 100, i / 100, i % 100 + 5, i / 100 + 5);
    // With 13 points per rectangle the last region starts at 2599 * 13 = 33787, more than the
    // signed 16-bit field in a head can hold.
    ASSERT_GT(s.Shapes.back().FirstPoint, TBezierShapes::MaxFirstPoint);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_THROW(s.SaveShapes(buf), EShapesBlockError);
    EXPECT_TRUE(bytes.isEmpty());   // nothing half-written
}

TEST_F(RegionBlockTest, ScalingAVersionOneDesignSaturatesInsteadOfWrapping)
{
    TBezierShapes s;
    AddLine(s, 30000, -30000, 30010, -30000);
    // 30000 / 0.64 is about 46875, beyond the 16-bit range, so both coordinates must stop at its
    // edges with their signs kept.
    TessaroGlobals().DesignScale = 0.64f;
    s.PrepareForSave();
    EXPECT_EQ(s.GetShapePoint(0, 0).x, 32767);
    EXPECT_EQ(s.GetShapePoint(0, 0).y, -32768);
}

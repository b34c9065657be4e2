// Regions: shapes leave out their right and bottom edges; combining, transforms, region data.
#include "platform/gdi/Region.h"
#include "tests/common/PictureRows.h"

#include <gtest/gtest.h>

namespace {

// Draws the region as text, one line a row, starting at (0,0). Callers ask for a window larger
// than the shape, so that a right or bottom edge covered by mistake would show.
std::string Picture(const TRegion &r, int w, int h)
{
    std::string s;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            s += r.ContainsPoint(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace

TEST(Region, ShapesLeaveOutRightAndBottomEdges)
{
    EXPECT_EQ(Picture(TRegion::FromRect(1, 1, 4, 3), 5, 4), Rows({".....", ".###.", ".###.", "....."}));
    // The corners are given in reverse order and must be sorted into the same region as above.
    EXPECT_EQ(Picture(TRegion::FromRect(4, 3, 1, 1), 5, 4), Rows({".....", ".###.", ".###.", "....."}));
    EXPECT_EQ(Picture(TRegion::FromEllipse(0, 0, 6, 4), 7, 5),
              Rows({".####..", "######.", "######.", ".####..", "......."}));
    const TRegion square = TRegion::FromPolygon(QPolygon({QPoint(1, 1), QPoint(4, 1), QPoint(4, 4), QPoint(1, 4)}),
                                                pfAlternate);
    // A polygon leaves out its right and bottom edges just as a rectangle does, so the corner
    // points at 4 are not covered.
    EXPECT_EQ(square, TRegion::FromRect(1, 1, 4, 4));
    const TRegion round = TRegion::FromRoundRect(0, 0, 10, 8, 4, 4);
    EXPECT_FALSE(round.ContainsPoint(0, 0));
    EXPECT_TRUE(round.ContainsPoint(5, 0));
    EXPECT_TRUE(round.ContainsPoint(9, 4));
    EXPECT_FALSE(round.ContainsPoint(10, 4));
    EXPECT_FALSE(round.ContainsPoint(5, 8));
    // QRect takes width and height here: the last covered column is 9 and the last row 7, in line
    // with the probes above.
    EXPECT_EQ(round.Bounds(), QRect(0, 0, 10, 8));
}

TEST(Region, PolygonFillModes)
{
    // Two overlapping squares drawn as one polygon run the same way: the overlap has winding 2.
    const QVector<QPolygon> squares = {QPolygon({QPoint(0, 0), QPoint(6, 0), QPoint(6, 6), QPoint(0, 6)}),
                                       QPolygon({QPoint(3, 3), QPoint(9, 3), QPoint(9, 9), QPoint(3, 9)})};
    const TRegion alternate = TRegion::FromPolyPolygon(squares, pfAlternate);
    const TRegion winding = TRegion::FromPolyPolygon(squares, pfWinding);
    // The point lies in both squares. Alternate filling counts crossings, and two is even, so it
    // is a hole; winding filling only asks for a number other than zero.
    EXPECT_FALSE(alternate.ContainsPoint(4, 4));
    EXPECT_TRUE(winding.ContainsPoint(4, 4));
    EXPECT_TRUE(alternate.ContainsPoint(1, 1));
    EXPECT_TRUE(alternate.ContainsPoint(8, 8));
    EXPECT_FALSE(winding.ContainsPoint(9, 8));
}

TEST(Region, CombineModes)
{
    // With right edges left out, the first covers columns 0 to 3 and the second 2 to 5, sharing 2
    // and 3.
    const TRegion a = TRegion::FromRect(0, 0, 4, 4), b = TRegion::FromRect(2, 0, 6, 4);
    // The kind tells how many pieces are left: removing the shared columns splits the result in
    // two, which makes it complex, while the other modes leave one rectangle. Copy takes the first
    // region and ignores the second.
    struct Case {
        TRegionCombine Mode;
        std::vector<int> Columns; // columns covered in row 0
        TRegionKind Kind;
    } cases[] = {
        {rcAnd, {2, 3}, rkSimple},          {rcOr, {0, 1, 2, 3, 4, 5}, rkSimple},
        {rcXor, {0, 1, 4, 5}, rkComplex},   {rcDiff, {0, 1}, rkSimple},
        {rcCopy, {0, 1, 2, 3}, rkSimple},
    };
    for (const Case &c : cases) {
        TRegion r;
        EXPECT_EQ(r.Combine(a, b, c.Mode), c.Kind) << c.Mode;
        for (int x = 0; x < 7; ++x) {
            const bool expected = std::find(c.Columns.begin(), c.Columns.end(), x) != c.Columns.end();
            EXPECT_EQ(r.ContainsPoint(x, 0), expected) << "mode " << c.Mode << " x " << x;
        }
    }
    TRegion none;
    // These two don't touch, so the result is empty and is reported as null.
    EXPECT_EQ(none.Combine(TRegion::FromRect(0, 0, 2, 2), TRegion::FromRect(5, 5, 6, 6), rcAnd), rkNull);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(Region, OffsetBoundsAndTests)
{
    TRegion r = TRegion::FromRect(0, 0, 4, 4).Combined(TRegion::FromRect(10, 10, 12, 12), rcOr);
    r.Offset(5, -2);
    // The pieces now run from (5,-2) to (9,2) and from (15,8) to (17,10), so the bounds are 17 - 5
    // = 12 wide and 10 + 2 = 12 high.
    EXPECT_EQ(r.Bounds(), QRect(5, -2, 12, 12));
    EXPECT_TRUE(r.IntersectsRect(15, 8, 20, 20));
    // This rectangle is inside the bounds but in the gap between the pieces, so testing the bounds
    // alone would give the wrong answer.
    EXPECT_FALSE(r.IntersectsRect(10, 3, 14, 7));
    EXPECT_EQ(r.Rects().size(), 2);
}

TEST(Region, RegionDataRoundTripsAndTransforms)
{
    const TRegion r = TRegion::FromEllipse(0, 0, 20, 12).Combined(TRegion::FromRect(30, 0, 35, 5), rcOr);
    const QByteArray data = r.RegionData();
    // Region data is a 32-byte header followed by 16 bytes for each rectangle, so a region that
    // isn't empty needs at least 48.
    ASSERT_GE(data.size(), 32 + 16);
    const std::optional<TRegion> back = TRegion::FromRegionData(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    // Maps x to 2x + 10 and y to 3y: the right edge 4 goes to 18 and the bottom edge 2 to 6.
    // Transforming while reading the data and transforming the region itself must agree.
    const QTransform scale(2, 0, 0, 3, 10, 0);
    const std::optional<TRegion> scaled = TRegion::FromRegionData(TRegion::FromRect(0, 0, 4, 2).RegionData(), &scale);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(*scaled, TRegion::FromRect(10, 0, 18, 6));
    EXPECT_EQ(TRegion::FromRect(0, 0, 4, 2).Transformed(scale), TRegion::FromRect(10, 0, 18, 6));

    // A quarter turn of a 4 x 2 bar about the origin: x' = -y, y' = x.
    const TRegion turned = TRegion::FromRect(0, 0, 4, 2).Transformed(QTransform(0, 1, -1, 0, 0, 0));
    // The edges are turned, not the pixel numbers: y from 0 to 2 becomes x from -2 to 0, which
    // covers columns -2 and -1.
    EXPECT_EQ(turned, TRegion::FromRect(-2, 0, 0, 4));

    // No data, one byte short of a header, a first rectangle cut in half, and a rectangle count at
    // offset 8 far beyond the data present.
    for (const QByteArray &bad : {QByteArray(), QByteArray(31, '\0'), data.left(40),
                                  QByteArray(data).replace(8, 4, QByteArray("\xFF\xFF\xFF\x7F", 4))})
        EXPECT_FALSE(TRegion::FromRegionData(bad));
}

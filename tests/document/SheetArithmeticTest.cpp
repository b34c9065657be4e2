// The arithmetic of the sheet layout: copies on the paper, hit tests and bands, screen
// rectangles, margins from the option files, reordering, fitting to an extra paper, and the
// dashed frame pixel by pixel.
#include "document/form/DashedFrame.h"
#include "document/form/SheetArithmetic.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <array>

namespace {

TBitmapPlacement Placed(int left, int top, int width, int height, bool selected = false)
{
    TBitmapPlacement p;
    p.Left = left;
    p.Top = top;
    p.Width = width;
    p.Height = height;
    p.Selected = selected;
    return p;
}

// Placements are move-only: a list of (left, top, width, height, selected).
std::vector<TBitmapPlacement> Sheet(std::initializer_list<std::array<int, 5>> items)
{
    std::vector<TBitmapPlacement> list;
    for (const auto &i : items)
        list.push_back(Placed(i[0], i[1], i[2], i[3], i[4] != 0));
    return list;
}

const QSize A4(1240, 1754);

TEST(SheetArithmetic, TenCopiesInTwoColumnsByFiveRowsOnA4)
{
    EXPECT_EQ(SheetPageSizePx(210, 297), A4);
    ASSERT_TRUE(ItemFitsForCopies(531, 295, 30, 30, A4));
    const TCopyGrid grid = CopyGrid(531, 295, 30, 30, A4, 30, 30);
    EXPECT_EQ(grid.Columns, 2);
    EXPECT_EQ(grid.Rows, 5);
    ASSERT_EQ(grid.Positions.size(), 10u);
    EXPECT_EQ(grid.Positions[0], QPoint(30, 30));
    EXPECT_EQ(grid.Positions[1], QPoint(591, 30));   // one step of w + gap across
    EXPECT_EQ(grid.Positions[2], QPoint(30, 355));   // the next row
    EXPECT_EQ(grid.Positions[9], QPoint(591, 1330));
    // 295 + 1152 is not below 1240 and 531 + 1655 not below 1754: no turned copies.
    EXPECT_TRUE(RemainingStripPositions(grid, 531, 295, 30, 30, A4, 30, 30).empty());
}

TEST(SheetArithmetic, LeftoverStripsTakeTurnedCopies)
{
    // One column of 700-wide items leaves a strip at the right for copies 300 wide, 700 tall.
    const TCopyGrid grid = CopyGrid(700, 300, 30, 30, A4, 30, 30);
    EXPECT_EQ(grid.Columns, 1);
    EXPECT_EQ(grid.Rows, 5);
    const std::vector<QPoint> turned = RemainingStripPositions(grid, 700, 300, 30, 30, A4, 30, 30);
    EXPECT_EQ(turned, (std::vector<QPoint>{{760, 30}, {760, 760}}));
    // A bottom strip: three rows of tall narrow items leave room below for turned ones.
    const QSize page(1000, 1000);
    const TCopyGrid low = CopyGrid(100, 250, 10, 10, page, 10, 10);
    EXPECT_EQ(low.Columns, 9);
    EXPECT_EQ(low.Rows, 3);
    const std::vector<QPoint> bottom = RemainingStripPositions(low, 100, 250, 10, 10, page, 10, 10);
    EXPECT_EQ(bottom, (std::vector<QPoint>{{10, 790}, {270, 790}, {530, 790}}));
}

TEST(SheetArithmetic, ItemsThatDoNotFitOrWouldNeverEndAreRefused)
{
    struct TCase {
        int W, H, Gh, Gv;
        bool Fits;
    } cases[] = {
        {531, 295, 30, 30, true},
        {1240, 295, 0, 30, true},     // as wide as the page, but not as tall
        {1300, 1800, 30, 30, false},  // wider and taller than the page
        {300, 1754, 30, 0, false},    // as tall as the page and taller than it is wide
        {0, 295, 0, 30, false},       // no width: the columns would never end
        {100, 100, -100, 30, false},  // a gap that eats the width
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ItemFitsForCopies(c.W, c.H, c.Gh, c.Gv, A4), c.Fits) << c.W << "x" << c.H << " " << c.Gh;
    EXPECT_TRUE(CopyGrid(100, 100, -100, 30, A4, 30, 30).Positions.empty());
    EXPECT_TRUE(RemainingStripPositions({}, 0, 0, 0, 0, A4, 0, 0).empty());
}

TEST(SheetArithmetic, HitTestsAreStrictAndTheTopmostWins)
{
    const std::vector<TBitmapPlacement> placements = Sheet({{10, 10, 100, 50, 0}, {80, 40, 100, 50, 0}});
    struct TCase {
        int X, Y;
        bool Second;
        int Hit;
    } cases[] = {
        {10, 30, false, -1},  {11, 30, false, 0},  {110, 30, false, -1}, {109, 39, false, 0},
        {50, 10, false, -1},  {50, 60, false, -1}, {90, 45, false, 1},   // both: the later one
        {179, 89, false, 1},  {180, 89, false, -1},
        // Second side of a 1000-pixel page: the first placement is seen at 890..990.
        {891, 30, true, 0},   {890, 30, true, -1}, {11, 30, true, -1},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(HitTestPlacements(placements, c.X, c.Y, c.Second, 1000), c.Hit) << c.X << "," << c.Y << " " << c.Second;
}

TEST(SheetArithmetic, ABandSelectsWhatItOverlapsStrictly)
{
    std::vector<TBitmapPlacement> placements = Sheet({{10, 10, 100, 50, 1}, {200, 10, 100, 50, 0}, {10, 100, 100, 50, 0}});
    // Drawn from bottom right to top left: the band is the same.
    EXPECT_EQ(SelectPlacementsInBand(placements, QRect(QPoint(250, 70), QPoint(100, 0)), false, 1000), -1);
    EXPECT_TRUE(placements[0].Selected);
    EXPECT_TRUE(placements[1].Selected);
    EXPECT_FALSE(placements[2].Selected);
    // Touching an edge is not overlapping.
    EXPECT_EQ(SelectPlacementsInBand(placements, QRect(QPoint(110, 0), QPoint(200, 60)), false, 1000), -1);
    EXPECT_FALSE(placements[0].Selected || placements[1].Selected || placements[2].Selected);
    EXPECT_EQ(SelectPlacementsInBand(placements, QRect(QPoint(50, 140), QPoint(60, 149)), false, 1000), 2);
    // An empty band (a click on the paper) selects nothing.
    EXPECT_EQ(SelectPlacementsInBand(placements, QRect(QPoint(150, 80), QPoint(150, 80)), false, 1000), -1);
    EXPECT_EQ(OnlySelectedPlacement(placements), -1);
}

TEST(SheetArithmetic, ScreenRectanglesFollowZoomOffsetAndSide)
{
    const TBitmapPlacement p = Placed(100, 40, 201, 60);
    EXPECT_EQ(PlacementScreenRect(p, 0.5, QPoint(7, 3), false, 1240), QRect(QPoint(57, 23), QPoint(157, 53)));
    // Mirrored on the second side about the page width over the design scale.
    EXPECT_EQ(PlacementScreenRect(p, 0.5, QPoint(7, 3), true, 1240), QRect(QPoint(477, 23), QPoint(577, 53)));

    QRect screen(QPoint(-50, 10), QPoint(150, 60)), source(QPoint(0, 0), QPoint(400, 100));
    ASSERT_TRUE(ClipStretch(screen, source, QSize(100, 40)));
    EXPECT_EQ(screen, QRect(QPoint(0, 10), QPoint(100, 40)));
    EXPECT_EQ(source, QRect(QPoint(100, 0), QPoint(300, 60)));
    QRect outside(QPoint(120, 0), QPoint(200, 30)), whole(QPoint(0, 0), QPoint(10, 10));
    EXPECT_FALSE(ClipStretch(outside, whole, QSize(100, 40)));
    QRect empty(QPoint(10, 10), QPoint(10, 30));
    EXPECT_FALSE(ClipStretch(empty, whole, QSize(100, 40)));
}

TEST(SheetArithmetic, MarginsComeFromTheExtraPaperOrTheOptionFile)
{
    TTempFolder folder;
    folder.Write(QStringLiteral("FrameParam.ini"), "[makecopy]\nleft=10\ntop=7,5\n");
    folder.Write(QStringLiteral("extrapaper.ini"), "[Labels 3x8]\nleft=2\ntop=abc\nimagehorindent=1.5\n");
    const QString option = folder.File(QStringLiteral("FrameParam.ini"));

    TSheetMargins m = ReadSheetMargins(QString(), folder.Path(), option);
    EXPECT_FLOAT_EQ(m.LeftMm, 10);
    EXPECT_FLOAT_EQ(m.TopMm, 7.5f);   // any other character than a digit counts as the separator
    EXPECT_FLOAT_EQ(m.HorGapMm, 5);   // missing: 5 mm, for both gaps
    EXPECT_FLOAT_EQ(m.VerGapMm, 5);
    EXPECT_EQ(m.LeftPx, 59);          // Round(150 x 10 / 25.4)
    EXPECT_EQ(m.TopPx, 44);
    EXPECT_FLOAT_EQ(m.LeftIn, 10 / 25.4f);

    m = ReadSheetMargins(QStringLiteral("Labels 3x8"), folder.Path(), option);
    EXPECT_FLOAT_EQ(m.LeftMm, 2);
    EXPECT_FLOAT_EQ(m.TopMm, 10);     // unreadable: 10
    EXPECT_FLOAT_EQ(m.HorGapMm, 1.5f);
    EXPECT_FLOAT_EQ(m.VerGapMm, 5);
    EXPECT_EQ(m.HorGapPx(false), 9);
    EXPECT_EQ(m.HorGapPx(true), RoundInt(150 * 1.5 / 25.4));

    // An extra paper without its file, or no file at all: the option file, then the defaults.
    QFile::remove(folder.File(QStringLiteral("extrapaper.ini")));
    EXPECT_FLOAT_EQ(ReadSheetMargins(QStringLiteral("Labels 3x8"), folder.Path(), option).LeftMm, 10);
    m = ReadSheetMargins(QString(), folder.Path(), folder.File(QStringLiteral("none.ini")));
    EXPECT_FLOAT_EQ(m.LeftMm, 5);
    EXPECT_EQ(m.LeftPx, 30);
}

TEST(SheetArithmetic, ReorderingMovesTheChosenOnesToTheEndInTheirOrder)
{
    auto names = [](const std::vector<TBitmapPlacement> &list) {
        QString s;
        for (const TBitmapPlacement &p : list)
            s += QChar(u'A' + p.Left);
        return s;
    };
    std::vector<TBitmapPlacement> list = Sheet({{0, 0, 1, 1, 1}, {1, 0, 1, 1, 0}, {2, 0, 1, 1, 1}, {3, 0, 1, 1, 0}});
    std::vector<std::pair<int, int>> exchanges;
    ReorderPlacementList(list, true, [&](int a, int b) { exchanges.emplace_back(a, b); });
    EXPECT_EQ(names(list), QStringLiteral("BDAC"));   // to the front: drawn last
    EXPECT_EQ(exchanges, (std::vector<std::pair<int, int>>{{2, 3}, {0, 1}, {1, 2}}));
    ReorderPlacementList(list, false, {});
    EXPECT_EQ(names(list), QStringLiteral("ACBD"));   // to the back: the others move to the end
}

TEST(SheetArithmetic, ExtraPaperTurnsTheItemByItsProportionRule)
{
    struct TCase {
        int Format;
        const char *Rule;
        int Orientation, W, H;
        bool Turn;
    } cases[] = {
        {0, "wframe>hframe", 0, 100, 50, false},  // matches, same format
        {0, "wframe>hframe", 0, 50, 100, true},   // contradicts, same format
        {1, "wframe>hframe", 0, 100, 50, true},   // matches, other format
        {1, "wframe>hframe", 0, 50, 100, false},
        {0, "wframe<hframe", 0, 100, 50, true},
        {1, "wframe<hframe", 0, 50, 100, true},
        {-1, "", 0, 100, 50, false},              // no rule: nothing to match
        {0, "", 0, 50, 100, false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ExtraPaperTurnsItem(c.Format, QLatin1String(c.Rule), c.Orientation, c.W, c.H), c.Turn)
            << c.Format << " " << c.Rule << " " << c.W << "x" << c.H;
}

TEST(SheetArithmetic, UpdateRectangleGrowsFromEmpty)
{
    ResetTessaroGlobals();
    GrowUpdateRect(10, 20, 30, 40);
    GrowUpdateRect(5, 25, 20, 50);
    const TUpdateRect &u = TessaroGlobals().UpdateRect;
    EXPECT_EQ(QRect(QPoint(u.Left, u.Top), QPoint(u.Right, u.Bottom)), QRect(QPoint(5, 20), QPoint(30, 50)));
    ResetTessaroGlobals();
}

QStringList Picture(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            row += c == 0xFFFFFF ? u'.' : c == 0xAAAAAA ? u'#' : u'?';
        }
        rows << row;
    }
    return rows;
}

TEST(DashedFrame, PixelByPixel)
{
    // Below zoom 0.5: dashes of 6 every 12, each side from its first corner, lines without
    // their last pixel, the left and top edges one pixel out.
    QImage image(24, 15, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TDc dc(&image);
        DrawDashedFrame(dc, QRect(QPoint(5, 5), QPoint(20, 12)), 0.25);
    }
    const QStringList expected = {
        "........................", "........................", "........................",
        "........................", "....######......#####...", "....................#...",
        "....................#...", "....#...............#...", "....#...............#...",
        "....#...............#...", "....#...................", "....#...................",
        "....#####......######...", "........................", "........................",
    };
    EXPECT_EQ(Picture(image), expected);

    // From zoom 0.5 on the dashes are 20 long.
    QImage wide(80, 10, QImage::Format_RGB32);
    wide.fill(Qt::white);
    {
        TDc dc(&wide);
        DrawDashedFrame(dc, QRect(QPoint(1, 1), QPoint(75, 8)), 0.5);
    }
    const QString top = Picture(wide)[0];
    EXPECT_EQ(top, QString(20, u'#') + QString(20, u'.') + QString(20, u'#') + QString(15, u'.') + QStringLiteral("#....")) << qPrintable(top);
}

} // namespace

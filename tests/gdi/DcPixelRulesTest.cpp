// Pixel rules of the device context on small rasters, pixel by pixel.
#include "platform/gdi/Dc.h"
#include "tests/common/PictureRows.h"

#include <gtest/gtest.h>

namespace {

// The fill is needed because a new QImage has undefined pixels.
QImage WhiteImage(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, format);
    img.fill(Qt::white);
    return img;
}

// '#' for black pixels, '.' for white, '?' for anything else.
std::string Picture(const QImage &img)
{
    std::string s;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Alpha is masked off, so rasters with and without an alpha channel give the same
            // picture.
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            s += c == 0 ? '#' : c == 0xFFFFFF ? '.' : '?';
        }
        s += '\n';
    }
    return s;
}

} // namespace

TEST(DcPixelRules, LineLeavesOutItsLastPixel)
{
    struct Case {
        QPoint From, To;
        std::string Expected;
    } cases[] = {
        {{0, 0}, {4, 0}, Rows({"####..", "......", "......"})},
        {{4, 2}, {0, 2}, Rows({"......", "......", ".####."})},
        {{1, 0}, {1, 3}, Rows({".#....", ".#....", ".#....", "......"})},
        {{0, 0}, {3, 3}, Rows({"#.....", ".#....", "..#...", "......"})},
        {{3, 3}, {0, 0}, Rows({"......", ".#....", "..#...", "...#.."})},
        {{1, 3}, {1, 0}, Rows({"......", ".#....", ".#....", ".#...."})},
        {{2, 1}, {2, 1}, Rows({"......", "......"})},
    };
    for (const Case &c : cases) {
        // Each row in Picture ends with a newline, so counting them gives the raster height; the
        // width is 6 in all cases.
        const int h = int(std::count(c.Expected.begin(), c.Expected.end(), '\n'));
        QImage img = WhiteImage(6, h);
        {
            TDc dc(&img);
            dc.MoveTo(c.From.x(), c.From.y());
            dc.LineTo(c.To.x(), c.To.y());
            // The position moves to the end point although that pixel stays unpainted. The next
            // LineTo can then start there without painting the joint twice.
            EXPECT_EQ(dc.CurrentPosition(), c.To);
        }
        EXPECT_EQ(Picture(img), c.Expected) << c.From.x() << "," << c.From.y() << " -> " << c.To.x() << "," << c.To.y();
    }
}

// A line drawn backwards starts at its first point too, one pixel a row (or column) up to the
// last point, whatever its slope and wherever the raster ends.
TEST(DcPixelRules, LineDrawnBackwardsStartsAtItsFirstPixel)
{
    for (int dx = -60; dx <= 60; dx += 4)
        for (int dy : {-60, -37, -13, -1, 1, 13, 37, 60}) {
            const QPoint from(64, 64), to = from + QPoint(dx, dy);
            // The longer axis decides the direction. For (-4, 13) the y axis is longer and runs
            // forwards, so the pair is skipped; (4, -13) is kept.
            const bool backwards = std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
            if (!backwards)
                continue;
            // The start (64, 64) is the centre of the raster, and offsets up to 60 stay within 4
            // to 124, so no line here is cut by the edge.
            QImage img = WhiteImage(129, 129);
            {
                TDc dc(&img);
                dc.MoveTo(from.x(), from.y());
                dc.LineTo(to.x(), to.y());
            }
            int drawn = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    drawn += (img.pixel(x, y) & 0xFFFFFF) == 0;
            EXPECT_EQ(img.pixel(from) & 0xFFFFFF, 0u) << dx << "," << dy;
            EXPECT_EQ(img.pixel(to) & 0xFFFFFF, 0xFFFFFFu) << dx << "," << dy;
            // One pixel for each step on the longer axis: the offset (-60, -37) gives 60 pixels,
            // with the first point painted and the last left out.
            EXPECT_EQ(drawn, std::max(std::abs(dx), std::abs(dy))) << dx << "," << dy;
        }
    // A y-up outline's edge that starts at the raster's right edge draws nothing inside it.
    for (const int width : {2000, 2010}) {
        // At width 2000 the last column is 1999, so the whole line lies outside and must not be
        // pulled into that column. At width 2010 the same line is visible from its first pixel.
        QImage img = WhiteImage(width, 140);
        {
            TDc dc(&img);
            dc.MoveTo(2000, 126);
            dc.LineTo(2004, 66);
        }
        EXPECT_EQ(img.pixel(1999, 126) & 0xFFFFFF, 0xFFFFFFu) << width;
        // Column 2000 exists only in the wider raster; QImage::pixel must not be asked for a
        // position outside the image.
        if (width > 2000) {
            EXPECT_EQ(img.pixel(2000, 126) & 0xFFFFFF, 0u);
        }
    }
}

TEST(DcPixelRules, PolylineJointsAreDrawnOnce)
{
    QImage img = WhiteImage(6, 4);
    {
        TDc dc(&img);
        dc.SetROP2(r2XorPen);
        dc.SelectPen(TPen(psSolid, 1, 0xFFFFFF));
        // The first segment paints x = 0 to 3 and the second starts at the joint (4, 0) and paints
        // three rows. That makes seven pixels, with the final point (4, 3) left out.
        dc.Polyline(QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(4, 3)}));
    }
    // XOR of white with white is black: a doubled pixel would be white again.
    EXPECT_EQ(Picture(img), Rows({"#####.", "....#.", "....#.", "......"}));
}

TEST(DcPixelRules, RectangleLeavesOutRightAndBottomEdges)
{
    QImage img = WhiteImage(7, 6);
    {
        TDc dc(&img);
        dc.SelectBrush(TBrush::Hollow());
        // Right 5 and bottom 4 are exclusive, so the outline runs through columns 1 to 4 and rows
        // 1 to 3. The hollow brush leaves the two inner pixels white.
        dc.Rectangle(1, 1, 5, 4);
    }
    EXPECT_EQ(Picture(img), Rows({".......", ".####..", ".#..#..", ".####..", ".......", "......."}));
}

TEST(DcPixelRules, FilledRectangleAndFillRectCoverTheSameBox)
{
    QImage a = WhiteImage(6, 5), b = WhiteImage(6, 5);
    {
        TDc dc(&a);
        // Without a pen no outline can hide a fill that is one pixel short, so the fill alone has
        // to reach column 3 and row 2.
        dc.SelectPen(TPen(psNull, 0, 0));
        dc.SelectBrush(TBrush(0));
        dc.Rectangle(1, 1, 4, 3);
    }
    {
        TDc dc(&b);
        dc.FillRect(1, 1, 4, 3, TBrush(0));
    }
    EXPECT_EQ(Picture(a), Rows({"......", ".###..", ".###..", "......", "......"}));
    EXPECT_EQ(Picture(a), Picture(b));
}

TEST(DcPixelRules, EllipseStaysInsideItsBox)
{
    QImage img = WhiteImage(12, 10);
    {
        TDc dc(&img);
        dc.SelectBrush(TBrush(0));
        dc.Ellipse(1, 1, 9, 7);
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (x < 1 || x >= 9 || y < 1 || y >= 7) {
                EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
            }
    // The extremes of the box are reached: left, right - 1, top, bottom - 1.
    EXPECT_EQ(img.pixel(1, 4) & 0xFFFFFF, 0u);
    // Row 4 and column 5 are the middles of the box, (1 + 7) / 2 and (1 + 9) / 2, where the
    // ellipse touches its sides.
    EXPECT_EQ(img.pixel(8, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(5, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(5, 6) & 0xFFFFFF, 0u);
}

TEST(DcPixelRules, PolygonFillModes)
{
    // A pentagram: the centre is outside with alternate filling, inside with winding.
    const QPolygon star({QPoint(10, 0), QPoint(16, 19), QPoint(0, 7), QPoint(20, 7), QPoint(4, 19)});
    for (TPolyFillMode mode : {pfAlternate, pfWinding}) {
        QImage img = WhiteImage(21, 21);
        {
            TDc dc(&img);
            dc.SelectPen(TPen(psNull, 0, 0));
            dc.SelectBrush(TBrush(0));
            dc.SetPolyFillMode(mode);
            dc.Polygon(star);
        }
        // The outline goes round the centre twice. Two is even, so alternate filling leaves it
        // out, while winding counts any number but zero as inside. The tip at (10, 3) is enclosed
        // once and is filled in both modes.
        EXPECT_EQ(img.pixel(10, 11) & 0xFFFFFF, mode == pfWinding ? 0u : 0xFFFFFFu);
        EXPECT_EQ(img.pixel(10, 3) & 0xFFFFFF, 0u);
    }
}

TEST(DcPixelRules, PolygonFillLeavesOutRightAndBottom)
{
    QImage img = WhiteImage(6, 6);
    {
        TDc dc(&img);
        dc.SelectPen(TPen(psNull, 0, 0));
        dc.SelectBrush(TBrush(0));
        // Pixels on the right and bottom edges, column 4 and row 4, are left out. Polygons that
        // share an edge therefore do not paint it twice.
        dc.Polygon(QPolygon({QPoint(1, 1), QPoint(4, 1), QPoint(4, 4), QPoint(1, 4)}));
    }
    EXPECT_EQ(Picture(img), Rows({"......", ".###..", ".###..", ".###..", "......", "......"}));
}

TEST(DcPixelRules, OnlyCosmeticPensStayOnePixelUnderScaling)
{
    TPen extendedCosmetic(psSolid, 1, 0);
    extendedCosmetic.Cosmetic = true;
    struct Case {
        const char *What;
        TPen Pen;
        int Thickness; // device pixels across the line, four times enlarged
    } cases[] = {
        {"width 0", TPen(psSolid, 0, 0), 1},
        {"extended cosmetic pen", extendedCosmetic, 1},
        {"width 1", TPen(psSolid, 1, 0), 4},
        {"width 2", TPen(psSolid, 2, 0), 8},
    };
    for (const Case &c : cases) {
        QImage img = WhiteImage(24, 16);
        {
            TDc dc(&img);
            dc.SetMapMode(mmAnisotropic);
            // One logical unit becomes four device pixels, so the line from (1, 2) to (4, 2) runs
            // from x = 4 to x = 16 at y = 8. The map mode is set first because GDI ignores extents
            // in its fixed modes.
            dc.SetWindowExt(1, 1);
            dc.SetViewportExt(4, 4);
            dc.SelectPen(c.Pen);
            dc.MoveTo(1, 2);
            dc.LineTo(4, 2);
        }
        // Column 10 lies well between the ends of the line, so the count gives its thickness and
        // no end cap can affect it. A pen of width 2 gives 2 * 4 = 8.
        int across = 0;
        for (int y = 0; y < img.height(); ++y)
            across += (img.pixel(10, y) & 0xFFFFFF) == 0;
        EXPECT_EQ(across, c.Thickness) << c.What;
        if (c.Thickness == 1) {
            // The one-pixel rules hold: the last point is left out.
            EXPECT_EQ(img.pixel(4, 8) & 0xFFFFFF, 0u) << c.What;
            EXPECT_EQ(img.pixel(15, 8) & 0xFFFFFF, 0u) << c.What;
            EXPECT_EQ(img.pixel(16, 8) & 0xFFFFFF, 0xFFFFFFu) << c.What;
        }
    }
}

TEST(DcPixelRules, PenOfWidthOneWithoutScalingDrawsLikeACosmeticPen)
{
    QImage a = WhiteImage(8, 6), b = WhiteImage(8, 6);
    // No map mode is set, so one unit is one pixel. The slanted line matters most here, since a
    // wide-line method could choose other pixels than the one-pixel rule does.
    for (auto [img, width] : {std::pair{&a, 0}, std::pair{&b, 1}}) {
        TDc dc(img);
        dc.SelectPen(TPen(psSolid, width, 0));
        dc.SelectBrush(TBrush::Hollow());
        dc.MoveTo(0, 0);
        dc.LineTo(5, 3);
        dc.Rectangle(1, 1, 7, 6);
    }
    EXPECT_EQ(Picture(a), Picture(b));
}

TEST(DcPixelRules, HatchesAreTheEightByEightPatterns)
{
    struct Case {
        THatchStyle Hatch;
        std::string Tile;
    } cases[] = {
        {hsHorizontal, Rows({"........", "........", "........", "########", "........", "........", "........", "........"})},
        {hsVertical, Rows({"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."})},
        // The forward diagonal runs down from the top left, the backward one up.
        {hsFDiagonal, Rows({"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"})},
        {hsBDiagonal, Rows({".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."})},
        {hsCross, Rows({"....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#...", "....#..."})},
        {hsDiagCross, Rows({"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"})},
    };
    for (const Case &c : cases) {
        // Two tiles each way, so the pattern must repeat; the brush origin shifts it.
        QImage img = WhiteImage(16, 16), shifted = WhiteImage(16, 16);
        for (QImage *target : {&img, &shifted}) {
            TDc dc(target);
            // Transparent mode leaves the gaps between the hatch lines untouched, so they stay
            // white whatever the background colour is.
            dc.SetBkMode(bmTransparent);
            // The origin has to be set before the fill. With (3, 5) the tile's top left corner
            // falls on that pixel, which is where the copy below begins.
            if (target == &shifted)
                dc.SetBrushOrg(3, 5);
            dc.FillRect(0, 0, 16, 16, TBrush::Hatched(c.Hatch, 0));
        }
        EXPECT_EQ(Picture(img.copy(0, 0, 8, 8)), c.Tile) << "hatch " << c.Hatch;
        // The second tile on the diagonal shows that the pattern repeats after eight pixels both
        // across and down.
        EXPECT_EQ(Picture(img.copy(8, 8, 8, 8)), c.Tile) << "hatch " << c.Hatch;
        EXPECT_EQ(Picture(shifted.copy(3, 5, 8, 8)), c.Tile) << "hatch " << c.Hatch << " from the brush origin";
    }
}

TEST(DcPixelRules, OpaqueHatchesFillTheGapsWithTheBackground)
{
    QImage img = WhiteImage(8, 8);
    {
        TDc dc(&img);
        // The background mode is left at its default, which has to be opaque for the gaps to turn
        // blue.
        dc.SetBkColor(MakeColorRef(0, 0, 255));
        dc.FillRect(0, 0, 8, 8, TBrush::Hatched(hsFDiagonal, MakeColorRef(255, 0, 0)));
    }
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    // In row 0 the forward diagonal marks only column 0 of the tile, so column 1 is a gap.
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST(DcPixelRules, RasterOperations)
{
    struct Case {
        TRop2 Mix;
        QRgb Before, Pen, After;
    } cases[] = {
        {r2CopyPen, 0x123456, 0xABCDEF, 0xABCDEF},
        {r2XorPen, 0x0F0F0F, 0xFFFF00, 0xF0F00F},
        {r2NotXorPen, 0x0F0F0F, 0xFFFF00, 0x0F0FF0},
        {r2Not, 0x102030, 0x000000, 0xEFDFCF},
        {r2MaskPen, 0x0F0FFF, 0xFF00F0, 0x0F00F0},
        {r2MergePen, 0x0F0000, 0x00F000, 0x0FF000},
        {r2Black, 0x123456, 0xFFFFFF, 0x000000},
        {r2White, 0x123456, 0x000000, 0xFFFFFF},
        {r2Nop, 0x123456, 0x000000, 0x123456},
    };
    // The mix must act on colours and not depend on the byte order in memory, hence a format with
    // red and blue swapped. For r2NotXorPen, 0x0F0F0F ^ 0xFFFF00 is 0xF0F00F, and inverted
    // 0x0F0FF0.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_BGR888}) {
        for (const Case &c : cases) {
            QImage img(4, 3, format);
            img.fill(QColor::fromRgb(c.Before));
            {
                TDc dc(&img);
                dc.SetROP2(c.Mix);
                const QColor pen = QColor::fromRgb(c.Pen);
                // A colour reference keeps red in its low byte, the reverse of QRgb, so the pen
                // colour has to be converted.
                dc.SelectPen(TPen(psSolid, 1, QColorToColorRef(pen)));
                dc.MoveTo(0, 1);
                dc.LineTo(3, 1);
            }
            EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, c.After) << "mix " << c.Mix << " format " << format;
            EXPECT_EQ(img.pixel(3, 1) & 0xFFFFFF, c.Before) << "last pixel, mix " << c.Mix;
            // A bitwise mix over the whole pixel would spoil alpha, for example 255 ^ 255 = 0. The
            // raster must stay opaque.
            if (format == QImage::Format_ARGB32) {
                EXPECT_EQ(qAlpha(img.pixel(1, 1)), 255) << "mix " << c.Mix;
            }
        }
    }
}

TEST(DcPixelRules, XorTwiceRestores)
{
    QImage img = WhiteImage(10, 10);
    // A pixel that is not white, inside the areas inverted below, shows that colours are restored
    // too and not only white.
    img.setPixel(3, 3, 0x00FF0000);
    // copy() makes a separate buffer, so drawing into img cannot change the reference.
    const QImage before = img.copy();
    {
        TDc dc(&img);
        // With a black pen this mix inverts the destination, so a second identical pass brings it
        // back. The dots must fall on the same pixels both times, or some would stay inverted.
        dc.SetROP2(r2NotXorPen);
        dc.SelectPen(TPen(psDot, 1, 0));
        dc.SelectBrush(TBrush::Hollow());
        for (int i = 0; i < 2; ++i)
            dc.Rectangle(1, 1, 8, 7);
        dc.InvertRect(2, 2, 6, 6);
        dc.InvertRect(2, 2, 6, 6);
        dc.DrawFocusRect(0, 0, 9, 9);
        dc.DrawFocusRect(0, 0, 9, 9);
    }
    EXPECT_EQ(img, before);
}

namespace {

enum TBoxShape { bsEllipse, bsChord, bsPie, bsRoundRect, bsArc };

// One shape in the box (l, t, r, b) on a white raster, black pen and brush; Chord, Pie and Arc
// run from start to end counter-clockwise.
QImage DrawBoxShape(TBoxShape shape, const QRect &box, bool pen, bool brush, QPoint start, QPoint end)
{
    // Right and bottom are exclusive, so three blank columns and rows remain beyond the shape,
    // where any spill shows.
    QImage img = WhiteImage(box.right() + 3, box.bottom() + 3);
    TDc dc(&img);
    dc.SelectPen(pen ? TPen(psSolid, 0, 0) : TPen(psNull, 0, 0));
    dc.SelectBrush(brush ? TBrush(0) : TBrush::Hollow());
    const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    switch (shape) {
    case bsEllipse: dc.Ellipse(l, t, r, b); break;
    case bsChord: dc.Chord(l, t, r, b, start.x(), start.y(), end.x(), end.y()); break;
    case bsPie: dc.Pie(l, t, r, b, start.x(), start.y(), end.x(), end.y()); break;
    // Corner ellipses as large as the box leave no straight sides, so the rounded rectangle
    // becomes the ellipse itself.
    case bsRoundRect: dc.RoundRect(l, t, r, b, r - l, b - t); break;
    case bsArc: dc.Arc(l, t, r, b, start.x(), start.y(), end.x(), end.y()); break;
    }
    // dc is still alive when the image is returned, so pending drawing has to reach the pixels
    // first.
    dc.Flush();
    return img;
}

// Boxes as GDI rectangles: left, top, right and bottom (exclusive) in QRect's corners.
const QRect kBoxes[] = {QRect(QPoint(1, 1), QPoint(12, 10)), QRect(QPoint(2, 1), QPoint(10, 9)),
                        QRect(QPoint(1, 2), QPoint(4, 9)), QRect(QPoint(1, 1), QPoint(3, 3)),
                        QRect(QPoint(3, 2), QPoint(40, 31))};

} // namespace

TEST(DcPixelRules, ArcChordPieAndRoundRectCoverWhatEllipseCovers)
{
    // Start and end at the same point: the whole ellipse.
    for (const QRect &box : kBoxes)
        for (bool pen : {true, false}) {
            // The middle of the right side serves as both start and end, which makes a full turn
            // and not an empty arc.
            const QPoint p(box.right(), (box.top() + box.bottom()) / 2);
            const std::string ellipse = Picture(DrawBoxShape(bsEllipse, box, pen, true, p, p));
            for (TBoxShape shape : {bsChord, bsPie, bsRoundRect})
                EXPECT_EQ(Picture(DrawBoxShape(shape, box, pen, true, p, p)), ellipse)
                    << "shape " << shape << (pen ? " with" : " without") << " pen in " << box.left() << "," << box.top()
                    << "," << box.right() << "," << box.bottom();
            // An arc has no interior. Without a pen it would draw nothing, so it is compared only
            // with the outline of a hollow ellipse.
            if (pen) {
                EXPECT_EQ(Picture(DrawBoxShape(bsArc, box, true, false, p, p)),
                          Picture(DrawBoxShape(bsEllipse, box, true, false, p, p)))
                    << "arc in " << box.left() << "," << box.top() << "," << box.right() << "," << box.bottom();
            }
        }
}

TEST(DcPixelRules, EllipseIsSymmetricAndFillsItsBox)
{
    for (const QRect &box : kBoxes)
        for (bool pen : {true, false}) {
            const QImage img = DrawBoxShape(bsEllipse, box, pen, true, {}, {});
            // The smallest rectangle round all black pixels, grown one pixel at a time from an
            // empty QRect.
            const QRect inked = [&] {
                QRect r;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if ((img.pixel(x, y) & 0xFFFFFF) == 0)
                            r |= QRect(x, y, 1, 1);
                return r;
            }();
            // Left, top, right - 1 and bottom - 1 are reached, nothing beyond.
            EXPECT_EQ(inked, QRect(box.topLeft(), box.bottomRight() - QPoint(1, 1))) << box.left() << "," << box.top();
            // Both axes are flipped at once, so this compares the shape with itself after half a
            // turn. The boxes have odd and even sides, from 2 x 2 to 37 x 29, because the centre
            // falls on a pixel in one case and between pixels in the other.
            const QImage mirrored = img.copy(inked).mirrored(true, true);
            EXPECT_EQ(Picture(mirrored), Picture(img.copy(inked))) << box.left() << "," << box.top();
        }
}

TEST(DcPixelRules, HalvesAndQuartersOfTheEllipseTile)
{
    // An even box: the chords above and below the middle, and the four quarter pies, cover the
    // ellipse once.
    const QRect box(QPoint(2, 2), QPoint(22, 16));
    // The box is 20 by 14, so the centre is exactly (12, 9) and the cuts fall between whole halves
    // and quarters.
    const QPoint c((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
    const QPoint right(box.right(), c.y()), top(c.x(), box.top()), left(box.left(), c.y()), bottom(c.x(), box.bottom());
    // No pen is used here or for the parts, since outlines would overlap along the shared cuts.
    // Running counter-clockwise, right to left is the upper half and right to top the upper right
    // quarter.
    const QImage whole = DrawBoxShape(bsEllipse, box, false, true, {}, {});
    const std::vector<std::vector<std::pair<TBoxShape, std::pair<QPoint, QPoint>>>> tilings = {
        {{bsChord, {right, left}}, {bsChord, {left, right}}},
        {{bsPie, {right, top}}, {bsPie, {top, left}}, {bsPie, {left, bottom}}, {bsPie, {bottom, right}}},
    };
    for (const auto &tiling : tilings) {
        // Counts how many parts paint each pixel. Inside the ellipse it must be exactly 1: a 0 is
        // a gap along a cut and a 2 is an overlap. The parts and the whole share one box, so their
        // rasters have the same size and index.
        std::vector<int> count(size_t(whole.width() * whole.height()), 0);
        for (const auto &[shape, ends] : tiling) {
            const QImage part = DrawBoxShape(shape, box, false, true, ends.first, ends.second);
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    count[size_t(y * part.width() + x)] += (part.pixel(x, y) & 0xFFFFFF) == 0;
        }
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                EXPECT_EQ(count[size_t(y * whole.width() + x)], (whole.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0)
                    << tiling.front().first << " at " << x << "," << y;
    }
}

// Filled rectangles without outline on a one-to-one page take a short way to the painter once it
// is running; they must keep the pixels, the work and the clip of every other rectangle.
TEST(DcPixelRules, SolidRectanglesWithoutOutlineKeepTheirPixelsWorkAndClip)
{
    QImage img = WhiteImage(6, 5);
    {
        TDc dc(&img);
        dc.SelectPen(TPen(psNull, 0, 0));
        dc.SelectBrush(TBrush(0));
        dc.Rectangle(1, 1, 3, 3); // starts the painter
        dc.Rectangle(6, 0, 4, 2); // corners given right to left
        dc.Rectangle(4, 4, 8, 9); // reaches past the image: two pixels are counted
        dc.Rectangle(2, 2, 2, 5); // empty
        // Each rectangle that paints adds one plus its pixels inside the image, 5 + 5 + 3 = 13,
        // and the empty one adds nothing. The sum is checked before the clipped rectangle is
        // drawn.
        EXPECT_EQ(dc.WorkDone(), (1 + 4) + (1 + 4) + (1 + 2));
        // The clip ends after column 2, so the next rectangle, asked for columns 0 to 5, paints
        // only three pixels of row 3.
        dc.IntersectClipRect(0, 0, 3, 5);
        dc.Rectangle(0, 3, 6, 4);
    }
    EXPECT_EQ(Picture(img), Rows({"....##", ".##.##", ".##...", "###...", "....##"}));
}

// Solid fills in copy mix on 24 and 32-bit rasters are written into the pixels without the
// painter; they must leave what the painter leaves on a raster it fills itself (ARGB32), with
// no clip, one clip rectangle and a clip of several.
TEST(DcPixelRules, SolidFillsWrittenIntoTheRasterMatchThePainter)
{
    auto scene = [](QImage::Format format, int clip) {
        QImage img = WhiteImage(41, 33, format);
        TDc dc(&img);
        if (clip == 1)
            dc.IntersectClipRect(3, 2, 37, 30);
        // The two rectangles overlap but do not form a single one together, so fills have to be
        // cut against a clip of several parts.
        if (clip == 2) {
            TRegion two = TRegion::FromRect(0, 0, 20, 15);
            two.Combine(two, TRegion::FromRect(10, 12, 41, 33), rcOr);
            dc.SelectClipRgn(&two);
        }
        dc.SelectPen(TPen(psSolid, 1, 0x2040C0));
        dc.SelectBrush(TBrush(0x10A050));
        // This ellipse starts left of and above the raster, and shapes below reach past its right
        // and bottom edges. Direct writes must stop at the raster bounds even with no clip.
        dc.Ellipse(-6, -4, 14, 12);
        dc.Ellipse(20, 3, 21, 30); // one pixel wide
        // Equal start and end points make this a whole ellipse outline, cut off at the bottom
        // because the raster has only 33 rows.
        dc.Arc(5, 14, 38, 40, 0, 0, 0, 0);
        dc.Arc(12, 3, 36, 25, 36, 14, 12, 14); // half a turn
        dc.Rectangle(25, 20, 45, 31);
        dc.MoveTo(0, 31);
        dc.LineTo(40, 31);
        dc.FillRgn(TRegion::FromEllipse(2, 18, 19, 30), TBrush(0xC03020));
        // The XOR comes last, over pixels already written directly. It gives the right result only
        // if those writes are in the raster by the time the painter reads it.
        dc.SetROP2(r2XorPen);
        dc.Rectangle(8, 8, 30, 22); // the painter's own mix
        // QImage compares unequal when formats differ, so every scene is brought to one format
        // before the comparison.
        return img.convertToFormat(QImage::Format_RGB32);
    };
    for (int clip : {0, 1, 2}) {
        // The reference is drawn again for each clip, so a mismatch points to the raster format
        // and not to the clip.
        const QImage painted = scene(QImage::Format_ARGB32, clip);
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888})
            EXPECT_EQ(scene(format, clip), painted) << "format " << format << " clip " << clip;
    }
}

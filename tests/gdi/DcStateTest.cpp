// Device context state: map modes, world transform, paths, text alignment, arcs, pens, targets.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/gdi/Region.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fill is needed because a new QImage holds undefined pixels, and the tests compare untouched
// pixels with white.
QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Masks off the alpha byte, which pixel() returns as 0xFF for an RGB32 image, so results compare
// with plain 0xRRGGBB values. Red is the high byte here, unlike in a TColorRef.
QRgb At(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

int CountDark(const QImage &img, const QRect &area)
{
    // QRect's right() and bottom() are the last column and row inside the area, hence <= in both
    // loops. The area must lie within the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

} // namespace

TEST(DcState, MapModesAndOrigins)
{
    QImage img(200, 200, QImage::Format_RGB32);
    TDc dc(&img);
    dc.SetMapMode(mmLoMetric); // 0.1 mm, y up
    dc.SetViewportOrg(0, 200);
    // 254 units of 0.1 mm are 25.4 mm, one inch, which is 96 pixels here. With y pointing up from
    // the origin at 200, the point lands at 200 - 96 = 104.
    EXPECT_EQ(dc.LPtoDP(QPoint(254, 254)), QPoint(96, 104));
    dc.SetMapMode(mmAnisotropic);
    dc.SetWindowOrg(100, 100);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(200, 100);
    // Each axis subtracts the window origin and then scales: (600 - 100) * 200 / 1000 = 100 and
    // (600 - 100) * 100 / 1000 = 50. The next line takes the same numbers back.
    EXPECT_EQ(dc.LPtoDP(QPoint(600, 600)), QPoint(100, 50));
    EXPECT_EQ(dc.DPtoLP(QPoint(100, 50)), QPoint(600, 600));
    dc.SetMapMode(mmIsotropic);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(200, 50); // the smaller scale wins on both axes
    // The x scale would be 200 / 100 = 2 and the y scale 50 / 100 = 0.5. With 0.5 on both axes the
    // viewport shrinks to 50 x 50, so the getter returns the adjusted size.
    EXPECT_EQ(dc.ViewportExt(), QSize(50, 50));
}

TEST(DcState, WorldTransformNeedsTheAdvancedModeAndTurnsShapes)
{
    QImage img = White(40, 40);
    TDc dc(&img);
    // The same matrix is accepted two lines further on, so the refusal comes from the graphics
    // mode and not from the matrix.
    EXPECT_FALSE(dc.SetWorldTransform(QTransform(0, 1, -1, 0, 30, 0)));
    dc.SetGraphicsMode(gmAdvanced);
    EXPECT_TRUE(dc.SetWorldTransform(QTransform(0, 1, -1, 0, 30, 0))); // (x, y) -> (30 - y, x)
    dc.SelectPen(TPen(psNull, 0, 0));
    dc.SelectBrush(TBrush(0));
    dc.Rectangle(0, 0, 20, 10); // becomes x 20..30, y 0..20
    // (25, 15) lies only in the turned rectangle and (15, 5) only in the unturned one, so the pair
    // shows that the shape moved rather than grew.
    EXPECT_EQ(At(img, 25, 15), 0u);
    EXPECT_EQ(At(img, 15, 5), 0xFFFFFFu);
    EXPECT_EQ(dc.SetGraphicsMode(gmCompatible), gmAdvanced); // refused while a transform is set
    EXPECT_EQ(dc.GraphicsMode(), gmAdvanced);
    dc.ModifyWorldTransform(QTransform(), mwtIdentity);
    dc.SetGraphicsMode(gmCompatible);
    EXPECT_EQ(dc.GraphicsMode(), gmCompatible);
}

TEST(DcState, SavedStatesComeBack)
{
    QImage img = White(10, 10);
    TDc dc(&img);
    dc.SetTextColor(1);
    const int first = dc.SaveDC();
    dc.SetTextColor(2);
    dc.SaveDC();
    dc.SetTextColor(3);
    // -1 goes back to the latest save, made when the colour was 2, and removes it from the stack.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.TextColor(), 2u);
    dc.SaveDC();
    // A positive number names a saved level. Going back to the first one also drops the save made
    // just above it, which leaves the depth at 0.
    EXPECT_TRUE(dc.RestoreDC(first));
    EXPECT_EQ(dc.TextColor(), 1u);
    EXPECT_EQ(dc.SavedDepth(), 0);
    // With nothing saved, a relative and an absolute level both fail.
    EXPECT_FALSE(dc.RestoreDC(-1));
    EXPECT_FALSE(dc.RestoreDC(5));
}

TEST(DcState, PathsFillStrokeAndClip)
{
    QImage img = White(30, 30);
    {
        TDc dc(&img);
        dc.SelectPen(TPen(psNull, 0, 0));
        dc.SelectBrush(TBrush(0));
        dc.BeginPath();
        dc.MoveTo(0, 0);
        dc.LineTo(20, 0);
        dc.LineTo(20, 20);
        dc.CloseFigure();
        EXPECT_EQ(CountDark(img, img.rect()), 0) << "nothing is drawn inside the bracket";
        dc.EndPath();
        dc.FillPath();
        // The triangle (0, 0), (20, 0), (20, 20) covers the points where x is greater than y, so
        // (18, 5) is filled and (5, 15) is not.
        EXPECT_EQ(At(img, 18, 5), 0u);
        EXPECT_EQ(At(img, 5, 15), 0xFFFFFFu);

        dc.BeginPath();
        dc.Ellipse(0, 0, 30, 30);
        dc.EndPath();
        // The circle has its centre at (15, 15) and radius 15. (15, 28) is 13 away and turns red;
        // (1, 28) is about 19 away and stays white, although the fill covers the whole image.
        dc.SelectClipPath(rcCopy);
        dc.FillRect(0, 0, 30, 30, TBrush(MakeColorRef(255, 0, 0)));
    }
    EXPECT_EQ(At(img, 1, 28), 0xFFFFFFu);
    EXPECT_EQ(At(img, 15, 28), 0xFF0000u);
}

// The painter's region clip costs rows times rectangles whatever the rows hold; a checkerboard
// of single pixels on a tall picture must still clip every pixel, without gigabytes of spans.
TEST(DcState, ClipOfManyRectanglesOnATallPictureKeepsEveryPixel)
{
    // Half of the 66 x 8192 pixels become rectangles, 270336 of them. Multiplied by 8192 rows that
    // would be about 2.2 billion entries.
    const int w = 66, h = 8192;
    std::vector<QRect> cells;
    // Even rows start at column 0 and odd rows at 1, so a cell exists exactly where x + y is even.
    // The check at the end relies on this.
    for (int y = 0; y < h; ++y)
        for (int x = y % 2; x < w; x += 2)
            cells.emplace_back(x, y, 1, 1);
    const TRegion board = TRegion::FromSpans(std::move(cells));
    QImage img = White(w, h);
    {
        TDc dc(&img);
        dc.SelectClipRgn(&board);
        dc.FillRect(0, 0, w, h, TBrush(0));
    }
    // Counts pixels missed and pixels painted by mistake alike, in one total instead of a separate
    // expectation for each of 540672 pixels.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += (At(img, x, y) == 0) != ((x + y) % 2 == 0);
    EXPECT_EQ(wrong, 0);
}

TEST(DcState, TextAlignmentAndCurrentPosition)
{
    QImage img = White(300, 100);
    TDc dc(&img);
    TFont f;
    f.Height = -20;
    dc.SelectFont(f);
    dc.SetBkMode(bmTransparent);
    const QSize extent = dc.TextExtent("HHH");
    dc.SetTextAlign(taRight | taBottom);
    dc.TextOut(150, 50, "HHH");
    // The context is still alive when the pixels are read, so the text is flushed first.
    dc.Flush();
    // Right and bottom alignment make (150, 50) the lower right corner of the text box, so the ink
    // is sought one extent to the left and above.
    EXPECT_GT(CountDark(img, QRect(150 - extent.width(), 50 - extent.height(), extent.width(), extent.height())), 50);
    EXPECT_EQ(CountDark(img, QRect(151, 0, 149, 100)), 0);
    EXPECT_EQ(CountDark(img, QRect(0, 51, 300, 49)), 0);
    dc.SetTextAlign(taUpdateCP);
    dc.MoveTo(10, 60);
    dc.TextOut(0, 0, "HHH");
    // The (0, 0) passed to TextOut is ignored in favour of the current position, which then moves
    // right by the text's extent while y stays.
    EXPECT_EQ(dc.CurrentPosition(), QPoint(10 + extent.width(), 60));
}

TEST(DcState, PieCoversItsSectorOnly)
{
    QImage img = White(41, 41);
    {
        TDc dc(&img);
        dc.SelectPen(TPen(psNull, 0, 0));
        dc.SelectBrush(TBrush(0));
        // From the right (3 o'clock) counter-clockwise to the top: the upper right quarter.
        dc.Pie(0, 0, 41, 41, 40, 20, 20, 0);
    }
    // The four probes lie about 14 pixels from the centre, well inside the ellipse, so the white
    // ones show the limits of the sector.
    EXPECT_EQ(At(img, 30, 10), 0u);
    EXPECT_EQ(At(img, 10, 10), 0xFFFFFFu);
    EXPECT_EQ(At(img, 30, 30), 0xFFFFFFu);
    EXPECT_EQ(At(img, 10, 30), 0xFFFFFFu);
}

TEST(DcState, DottedPenAndOpaqueBackground)
{
    QImage img = White(12, 3);
    {
        TDc dc(&img);
        dc.SelectPen(TPen(psDot, 1, 0));
        dc.SetBkMode(bmOpaque);
        dc.SetBkColor(MakeColorRef(255, 0, 0));
        dc.MoveTo(0, 1);
        dc.LineTo(12, 1);
    }
    // The pattern is three pixels on and three off: 0 to 2 black, 3 to 5 in the opaque background
    // colour, then black again from 6.
    EXPECT_EQ(At(img, 0, 1), 0u);
    EXPECT_EQ(At(img, 2, 1), 0u);
    EXPECT_EQ(At(img, 3, 1), 0xFF0000u);
    EXPECT_EQ(At(img, 5, 1), 0xFF0000u);
    EXPECT_EQ(At(img, 6, 1), 0u);
}

TEST(DcState, PaintDeviceTargetDrawsWithCopy)
{
    QImage page = White(20, 20);
    {
        // The cast picks the paint device constructor; a plain QImage pointer gives a raster
        // target.
        TDc dc(static_cast<QPaintDevice *>(&page));
        EXPECT_EQ(dc.Target(), dtDevice);
        dc.SetROP2(r2XorPen); // raster operations need a raster target
        dc.SelectBrush(TBrush(MakeColorRef(0, 0, 255)));
        dc.Rectangle(2, 2, 10, 10);
    }
    // XOR on white would turn the blue fill yellow and leave the black outline white. Blue and
    // black here show that plain copying was used.
    EXPECT_EQ(At(page, 5, 5), 0x0000FFu);
    EXPECT_EQ(At(page, 2, 5), 0u);
}

TEST(DcState, RecordedPathsAndTextPlayBack)
{
    TEmfWriter writer(60, 40);
    TDc &dc = writer.Dc();
    dc.SelectBrush(TBrush(MakeColorRef(0, 128, 0)));
    dc.SelectPen(TPen(psNull, 0, 0));
    dc.SetMapMode(mmAnisotropic);
    dc.SetWindowExt(30, 20);
    dc.SetViewportExt(60, 40); // everything twice as large
    dc.BeginPath();
    dc.Polygon(QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)}));
    dc.EndPath();
    dc.FillPath();
    TFont f;
    f.Height = -8;
    dc.SelectFont(f);
    dc.TextOut(15, 5, "W");
    const TEnhMetafile m = writer.Finish();
    QImage img = White(60, 40);
    {
        TDc out(&img);
        m.Play(out, QRect(0, 0, 60, 40));
    }
    // Doubled, the 10-unit square reaches to pixel 20, so 18 is inside and 22 outside. The text's
    // reference point (15, 5) likewise moves to (30, 10).
    EXPECT_EQ(At(img, 18, 18), 0x008000u);
    EXPECT_EQ(At(img, 22, 5), 0xFFFFFFu);
    EXPECT_GT(CountDark(img, QRect(30, 10, 20, 20)), 10) << "the text, twice as large";
}

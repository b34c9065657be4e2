// The sheet layout base: placements, their renderings per side, the contour pixel and turning.
#include "RenderTestSupport.h"

#include "foundation/pictures/BitmapSmart.h"

namespace {

// QRgb holds red in bits 16 to 23 while a colour reference holds it in the lowest byte, so red is
// 0xFF0000 on this line and 0x0000FF on the next. Neither form has an alpha byte here.
constexpr QRgb Red = 0xFF0000, Blue = 0x0000FF;
constexpr uint32_t RedRef = 0x0000FF, BlueRef = 0xFF0000;

// The tests fill a document, let the sheet render it into placements and then look for the
// coloured rectangles in the pictures of the two sides.
class QvCustomBitmapFormTest : public TDesignTest {
protected:
    // A 200 x 100 item: a red picture region at the top left of the first side and, when
    // two-sided, a blue one 100 pixels in on the second side (stored mirrored about the page).
    void Fill(TRenderDocument &doc)
    {
        TWorkFrame &frame = doc.Work();
        AddRect(frame, okImage, 10, 10, 49, 29, RedRef);
        if (doc.TwoSided) {
            // The back lies at the right end of the frame. With a frame 600 wide the shift is 400
            // and the blue region starts at 500; rendering takes the 400 off again, so the tests
            // expect it at 100.
            const int mirrored = frame.Shapes->FrameWidth - ItemWidth;
            AddRect(frame, okImage2, mirrored + 100, 60, mirrored + 139, 89, BlueRef);
        }
    }
    static constexpr int ItemWidth = 200, ItemHeight = 100;
    TQvCustomBitmapForm Sheet;
};

TEST_F(QvCustomBitmapFormTest, TurningAPlacementMovesItAboutItsCentre)
{
    for (const bool withPicture : {false, true}) {
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        TBitmapPlacement &p = sheet.PlacementAt(0);
        p.Width = 300;
        p.Height = 100;
        if (withPicture) {
            ASSERT_TRUE(p.FirstSide->Allocate(300, 100, 24));
        }
        sheet.RotatePlacement(0, 0);
        EXPECT_EQ(p.Angle, 90);
        // The box starts at (0, 0), so its centre is (150, 50). The turned box is 100 x 300, which
        // gives left 150 - 50 = 100 and top 50 - 150 = -100; a negative position is kept.
        EXPECT_EQ(QRect(p.Left, p.Top, p.Width, p.Height), QRect(100, -100, 100, 300)) << withPicture;
        if (withPicture) {
            EXPECT_EQ(QSize(p.FirstSide->GetWidth(), p.FirstSide->GetHeight()), QSize(100, 300));
        }
        // The second side only turns its picture.
        sheet.RotatePlacement(0, 1);
        EXPECT_EQ(QRect(p.Left, p.Top, p.Width, p.Height), QRect(100, -100, 100, 300));
        EXPECT_EQ(p.Angle, 90);
    }
}

TEST_F(QvCustomBitmapFormTest, BothSidesRenderWithTheSecondShiftedByThePageWidth)
{
    TRenderDocument doc(true);
    Fill(doc);
    Sheet.AddPlacement();
    Sheet.RenderPlacement(0, ItemWidth, ItemHeight, 1.0, doc);
    const QImage front = Sheet.SidePicture(0, 0), back = Sheet.SidePicture(0, 1);
    ASSERT_EQ(front.size(), QSize(ItemWidth, ItemHeight));
    ASSERT_EQ(back.size(), QSize(ItemWidth, ItemHeight));
    // The region has the edges 10 to 49 and 10 to 29, but the last column and row are not painted,
    // which leaves 39 x 19 pixels.
    EXPECT_EQ(ColourBounds(front, Red), QRect(10, 10, 39, 19));
    EXPECT_TRUE(ColourBounds(front, Blue).isNull());
    EXPECT_EQ(ColourBounds(back, Blue), QRect(100, 60, 39, 29));
    EXPECT_TRUE(ColourBounds(back, Red).isNull());
    EXPECT_EQ(front.pixel(150, 50) & 0xFFFFFF, 0xFFFFFFu) << "white outside the regions";
    EXPECT_FALSE(Sheet.PlacementAt(0).HasContour);
    // The shown side is global and the draw offset belongs to the document. Values left over from
    // the back would make the next drawing show the wrong side or the wrong place.
    EXPECT_EQ(TessaroGlobals().SecondSideShown, 0) << "the shown side is put back";
    EXPECT_EQ(doc.Work().Shapes->DrawOffsetX, 0) << "the document's offset is put back";

    TRenderDocument single;
    Fill(single);
    TQvCustomBitmapForm sheet;
    sheet.AddPlacement();
    sheet.RenderPlacement(0, ItemWidth, ItemHeight, 1.0, single);
    // A one-sided document still leaves a second side object, but an empty one whose picture is a
    // null image. The pointer alone does not tell whether there is a back.
    ASSERT_NE(sheet.PlacementAt(0).SecondSide, nullptr);
    EXPECT_TRUE(sheet.PlacementAt(0).SecondSide->GetEmpty());
    EXPECT_TRUE(sheet.SidePicture(0, 1).isNull());
}

TEST_F(QvCustomBitmapFormTest, TheContourSwitchChangesTheSizeByOnePixelWithoutAccumulating)
{
    for (const bool twoSided : {false, true}) {
        TRenderDocument doc(twoSided);
        Fill(doc);
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        // RenderPlacement has no contour argument, so the switch has to reach it through the
        // globals.
        TTessaroParam &param = TessaroGlobals().Param;
        param.FrameWidth = ItemWidth;
        param.FrameHeight = ItemHeight;
        // The repeats matter: a second 1 must not grow the picture to 202 x 102, and a second 0
        // must not shrink it to 199 x 99. The last step shows that the extra pixel still comes
        // back afterwards.
        const struct {
            uint8_t Switch;
            QSize Size;
        } steps[] = {{0, {200, 100}}, {1, {201, 101}}, {1, {201, 101}}, {0, {200, 100}}, {0, {200, 100}}, {1, {201, 101}}};
        for (const auto &step : steps) {
            param.ShowContour = step.Switch;
            // The same placement is rendered in each step and the size is read from the parameters
            // again, so an enlarged size stored in either place would show up in the next step.
            sheet.RenderPlacement(0, param.FrameWidth, param.FrameHeight, 1.0, doc);
            const TBitmapPlacement &p = sheet.PlacementAt(0);
            EXPECT_EQ(QSize(p.Width, p.Height), step.Size) << twoSided;
            EXPECT_EQ(sheet.SidePicture(0, 0).size(), step.Size);
            if (twoSided) {
                EXPECT_EQ(sheet.SidePicture(0, 1).size(), step.Size);
            }
            EXPECT_EQ(p.ContourShown, step.Switch != 0);
        }
    }
}

TEST_F(QvCustomBitmapFormTest, APlacementTurnedByNinetyStaysTurnedWhenRenderedAnew)
{
    TRenderDocument doc(true);
    Fill(doc);
    Sheet.AddPlacement();
    Sheet.SetPlacementPosition(0, 30, 40, 90);
    Sheet.RenderPlacement(0, ItemWidth, ItemHeight, 1.0, doc);
    const TBitmapPlacement &p = Sheet.PlacementAt(0);
    // The box swaps its sides but keeps its top left corner at (30, 40), unlike RotatePlacement,
    // which keeps the centre.
    EXPECT_EQ(QRect(p.Left, p.Top, p.Width, p.Height), QRect(30, 40, ItemHeight, ItemWidth));
    EXPECT_EQ(p.Angle, 90);
    // The front turns one way, the back (printed on the other face of the sheet) the other.
    EXPECT_EQ(ColourBounds(Sheet.SidePicture(0, 0), Red), QRect(10, 151, 19, 39));
    // The back turns clockwise: 39 x 29 at (100, 60) goes to x = 100 - 60 - 29 = 11, y = 100. The
    // front turns counterclockwise: 39 x 19 at (10, 10) goes to x = 10, y = 200 - 10 - 39 = 151.
    EXPECT_EQ(ColourBounds(Sheet.SidePicture(0, 1), Blue), QRect(11, 100, 29, 39));
}

TEST_F(QvCustomBitmapFormTest, OtherAnglesAreAppliedOnlyOnAnExtraPaper)
{
    for (const int angle : {180, 270}) {
        TRenderDocument doc;
        Fill(doc);
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 5, 6, angle);
        sheet.RenderPlacement(0, ItemWidth, ItemHeight, 1.0, doc);
        EXPECT_EQ(sheet.PlacementAt(0).Angle, 0) << angle;
        EXPECT_EQ(ColourBounds(sheet.SidePicture(0, 0), Red), QRect(10, 10, 39, 19));

        doc.ExtraPaperName = "Labels";
        // The rendering above reset the angle to 0, so it has to be set again.
        sheet.SetPlacementPosition(0, 5, 6, angle);
        sheet.RenderPlacement(0, ItemWidth, ItemHeight, 1.0, doc);
        const TBitmapPlacement &p = sheet.PlacementAt(0);
        EXPECT_EQ(p.Angle, angle);
        EXPECT_EQ(QPoint(p.Left, p.Top), QPoint(5, 6));
        const QRect red = ColourBounds(sheet.SidePicture(0, 0), Red);
        // For 180 degrees x = 200 - 10 - 39 = 151 and y = 100 - 10 - 19 = 71. For 270 degrees x =
        // 100 - 10 - 19 = 71 and y = 10.
        const QRect expected = angle == 180 ? QRect(151, 71, 39, 19) : QRect(71, 10, 19, 39);
        EXPECT_EQ(red, expected) << "a half turn, or a quarter turn clockwise";
    }
}

TEST_F(QvCustomBitmapFormTest, AllRenderedSidesShareOneBudget)
{
    TRenderDocument doc(true);
    Fill(doc);
    // Room for one and a half sides of 200 x 100: the back is refused.
    Sheet.SheetPixelBudget = 3 * ItemWidth * ItemHeight / 2;
    Sheet.AddPlacement();
    Sheet.RenderPlacement(0, ItemWidth, ItemHeight, 1.0, doc);
    // The front takes 20000 of the 30000 pixels; the back would bring the sum to 40000.
    EXPECT_EQ(Sheet.RefusedRenderings(), 1);
    EXPECT_FALSE(Sheet.SidePicture(0, 0).isNull());
    EXPECT_TRUE(Sheet.SidePicture(0, 1).isNull());
    EXPECT_EQ(Sheet.RenderedPixels(), ItemWidth * ItemHeight);
    // Rendering a side again counts its own old picture out: the front renders anew.
    Sheet.RenderPlacementSide(0, 0, ItemWidth, ItemHeight, 1.0, doc);
    // The count of refusals runs on over several renderings and is not reset, so 1 here means that
    // nothing new was refused.
    EXPECT_EQ(Sheet.RefusedRenderings(), 1);
    // Two sides need exactly 40000 pixels, and a sum equal to the budget is still accepted.
    Sheet.SheetPixelBudget = 2 * ItemWidth * ItemHeight;
    Sheet.RenderPlacement(0, ItemWidth, ItemHeight, 1.0, doc);
    EXPECT_EQ(Sheet.RefusedRenderings(), 1);
    EXPECT_FALSE(Sheet.SidePicture(0, 1).isNull());
    EXPECT_EQ(Sheet.RenderedPixels(), 2 * ItemWidth * ItemHeight);
}

TEST_F(QvCustomBitmapFormTest, TheSheetTakesWhatTheDesignFileGivesIt)
{
    Sheet.AddPlacement();
    Sheet.SetPlacementPosition(0, 11, 12, 90);
    Sheet.SetPlacementCell(0, 3);
    const TSheetPlacement p = Sheet.Placement(0);
    // QRect only serves to compare four numbers at once; the angle and the cell stand in the
    // places of width and height.
    EXPECT_EQ(QRect(p.Left, p.Top, p.Angle, p.Cell), QRect(11, 12, 90, 3));
    Sheet.PlacementAt(0).Selected = true;
    Sheet.DeselectAll();
    EXPECT_FALSE(Sheet.PlacementAt(0).Selected);
    Sheet.ClearPlacements();
    EXPECT_EQ(Sheet.PlacementCount(), 0);
}

}   // namespace

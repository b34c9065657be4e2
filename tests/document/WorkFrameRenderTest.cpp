// The editor frame drawn onto a device context for printing and previews: turning, sides,
// clipping, and the state it puts back.
#include "RenderTestSupport.h"

#include "platform/gdi/Dc.h"

namespace {

constexpr QRgb Red = 0xFF0000, Blue = 0x0000FF;
constexpr uint32_t RedRef = 0x0000FF, BlueRef = 0xFF0000;

class WorkFrameRenderTest : public TDesignTest {
protected:
    static constexpr int W = 200, H = 100;

    void SetUp() override
    {
        TDesignTest::SetUp();
        TWorkFrame &frame = Doc.Work();
        AddRect(frame, okImage, 10, 10, 49, 29, RedRef);
        const int mirrored = frame.Shapes->FrameWidth - W;
        AddRect(frame, okImage2, mirrored + 100, 60, mirrored + 139, 89, BlueRef);
    }

    // RenderToDC onto a white picture of the given (turned) size, the side shown as given and
    // the second side offset as the sheet offsets it.
    QImage Render(int side, int angle, int width, int height)
    {
        TWorkFrame &frame = Doc.Work();
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        Context = ProgramRenderContext();
        Context.SecondSide = side == 1;
        frame.SetDrawOffset(side == 1 ? width - frame.Shapes->FrameWidth : 0, 0);
        {
            TDc dc(&image);
            frame.RenderToDC(dc, Context, angle, 0, 0, width, height);
        }
        frame.SetDrawOffset(0, 0);
        return image;
    }

    TRenderContext Context;   // the last rendering's

    TRenderDocument Doc{true};
};

TEST_F(WorkFrameRenderTest, UnturnedItDrawsWhatTheSheetShows)
{
    const QImage front = Render(0, 0, W, H);
    EXPECT_EQ(ColourBounds(front, Red), QRect(10, 10, 39, 19));
    EXPECT_TRUE(ColourBounds(front, Blue).isNull()) << "only the shown side";
    const QImage back = Render(1, 0, W, H);
    EXPECT_EQ(ColourBounds(back, Blue), QRect(100, 60, 39, 29));
    EXPECT_TRUE(ColourBounds(back, Red).isNull());
}

TEST_F(WorkFrameRenderTest, AtNinetyDegreesBothSidesTurnAsTheSheetTurnsThem)
{
    TQvCustomBitmapForm sheet;
    sheet.AddPlacement();
    sheet.SetPlacementPosition(0, 0, 0, 90);
    sheet.RenderPlacement(0, W, H, 1.0, Doc);
    const std::vector<TShapePoint> points = Doc.Work().Shapes->Points;

    // The front turns by 270 about the item's centre, the back by 90.
    const QImage front = Render(0, 90, H, W);
    EXPECT_EQ(ColourBounds(front, Red), ColourBounds(sheet.SidePicture(0, 0), Red));
    EXPECT_EQ(ColourBounds(front, Red), QRect(10, 151, 19, 39));
    const QImage back = Render(1, 90, H, W);
    const QRect blue = ColourBounds(back, Blue), sheetBlue = ColourBounds(sheet.SidePicture(0, 1), Blue);
    EXPECT_EQ(blue.size(), sheetBlue.size());
    EXPECT_LE((blue.topLeft() - sheetBlue.topLeft()).manhattanLength(), 1) << "within the pixel edge";

    TWorkFrame &frame = Doc.Work();
    EXPECT_EQ(frame.Shapes->Points, points) << "the unturned points come back";
    EXPECT_EQ(frame.Rotation, 0);
    EXPECT_EQ(frame.Shapes->FrameRotation, 0);
    EXPECT_FALSE(Context.Rendering) << "the caller's context is as it was";
}

TEST_F(WorkFrameRenderTest, ANegativeAngleDrawsNothing)
{
    const QImage image = Render(0, -90, W, H);
    EXPECT_TRUE(ColourBounds(image, Red).isNull());
}

TEST_F(WorkFrameRenderTest, ClosedContoursClipTheObjectsOnTheSheet)
{
    TWorkFrame &frame = Doc.Work();
    TessaroGlobals().PlacingMode = 1;
    // A contour around the left part of the red region: what lies outside it is not drawn.
    AddRect(frame, okContour, 5, 5, 30, 40);
    frame.Shapes->Shapes.back().ContourMark = 1;
    const QImage front = Render(0, 0, W, H);
    const QRect red = ColourBounds(front, Red);
    ASSERT_FALSE(red.isNull());
    EXPECT_LE(red.right(), 30);
    EXPECT_EQ(red.left(), 10);
    EXPECT_FALSE(Context.FrameClip) << "the frame clip region is put back";
}

}   // namespace

// The editor frame drawn onto a device context for printing and previews: turning, sides,
// clipping, and the state it puts back.
#include "RenderTestSupport.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QFile>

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

    // A 40 x 10 picture in a region of the frame, drawn in the stretch mode with the pan given.
    TQvImageObject *AddPicture(const QString &file, int left, int top, int right, int bottom, uint8_t stretch,
                               int panX = 0, int panY = 0)
    {
        auto *object = static_cast<TQvImageObject *>(AddRect(Doc.Work(), okImage, left, top, right, bottom, 0x00FF00));
        object->SetPictureFile(file, false);
        object->Info.StretchMode = stretch;
        object->Info.PanX = panX;
        object->Info.PanY = panY;
        object->LoadImage();
        EXPECT_TRUE(object->HasPicture()) << file.toStdString();
        return object;
    }

    // The first side as the sheet shows it on a paper whose cells are turned by the angle.
    QImage Shown(int angle)
    {
        Doc.ExtraPaperName = QStringLiteral("Turned cells");
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 0, 0, angle);
        sheet.RenderPlacement(0, W, H, 1.0, Doc);
        return sheet.SidePicture(0, 0).convertToFormat(QImage::Format_RGB32);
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
    EXPECT_EQ(blue, sheetBlue);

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

// A turned cell prints its pictures where the sheet shows them: the picture of the unturned
// frame turned, in every stretch mode and with a pan (a turn by 180 degrees once kept each
// picture at the region's top-left corner, where the turn puts it at the bottom-right).
TEST_F(WorkFrameRenderTest, TurnedPicturesPrintWhereTheSheetShowsThem)
{
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, Blue);
    const QString file = Picture("turned.bmp", picture);
    AddPicture(file, 60, 5, 109, 54, stProportional);
    AddPicture(file, 120, 5, 159, 34, stStretch);
    AddPicture(file, 120, 40, 189, 69, stNatural, -7, -3);
    AddPicture(file, 10, 60, 69, 89, stNatural);
    for (const int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        const bool across = angle != 180;
        const QImage shown = Shown(angle);
        const QImage printed = Render(0, angle, across ? H : W, across ? W : H);
        ASSERT_EQ(printed.size(), shown.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += (printed.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(differing, 0);
    }
}

// A metafile picture turns with its cell to the corner the turn gives it, a turn by 180
// degrees included, where the sheet shows it (it lay two pixels off at each reversed edge while
// a print turned the frame's model instead of its drawing).
TEST_F(WorkFrameRenderTest, ATurnedMetafileLiesAtTheCornerTheTurnGivesIt)
{
    TEmfWriter writer(40, 10);
    writer.Dc().FillRect(0, 0, 40, 10, TBrush(MakeColorRef(0, 255, 255)));
    const QString file = Folder.Path() + "pictures/turned.emf";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(writer.Finish().SaveToBytes());
    }
    AddPicture(file, 110, 40, 189, 89, stNatural);
    constexpr QRgb Cyan = 0x00FFFF;
    for (const int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        const bool across = angle != 180;
        const QRect shown = ColourBounds(Shown(angle), Cyan);
        const QRect printed = ColourBounds(Render(0, angle, across ? H : W, across ? W : H), Cyan);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(printed, shown);
    }
}

}   // namespace

namespace {

// A frame with every object kind, gradients at an angle, a metafile and a translucent picture,
// printed by RenderToDC at each turn of its cell, on both sides, with the contour clipping
// the objects or not.
class TurnedCellPrintTest : public TDesignTest {
protected:
    static constexpr int W = 560, H = 320;

    void SetUp() override
    {
        TDesignTest::SetUp();
        TWorkFrame &frame = Doc.Work();
        FillEveryKind(frame);
        auto *sloped = static_cast<TQvImageObject *>(AddRect(frame, okImage, 300, 200, 389, 259, 0x2080FF));
        sloped->SetFillColors(frame.GetRegionCount() - 1, 0x2080FF, 0xFF4000);
        sloped->GradientAngle = 30;
        auto *across = static_cast<TQvImageObject *>(AddRect(frame, okImage, 400, 200, 459, 289, 0x00FFFF));
        across->SetFillColors(frame.GetRegionCount() - 1, 0x00FFFF, 0x800080);
        TEmfWriter writer(40, 20);
        writer.Dc().FillRect(0, 0, 40, 20, TBrush(MakeColorRef(0, 200, 255)));
        writer.Dc().SelectPen(TPen(psSolid, 1, 0));
        writer.Dc().MoveTo(0, 0);
        writer.Dc().LineTo(39, 19);
        const QString emf = Folder.Path() + "pictures/cell.emf";
        QFile out(emf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(writer.Finish().SaveToBytes());
        out.close();
        AddPicture(emf, 470, 200, 539, 269, stNatural);
        AddPicture(emf, 300, 265, 359, 299, stStretch);
        QImage translucent(30, 20, QImage::Format_ARGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                translucent.setPixel(x, y, qRgba(250, 8 * x, 12 * y, 120 + 6 * x));
        AddPicture(Picture("glass.png", translucent), 200, 250, 259, 299, stProportional);
        // The back: a gradient, a picture and a text where the sheet's second side shows them.
        const int back = frame.Shapes->FrameWidth - W;
        auto *backFill = static_cast<TQvImageObject *>(AddRect(frame, okImage2, back + 40, 150, back + 139, 229, 0xFF00FF));
        backFill->SetFillColors(frame.GetRegionCount() - 1, 0xFF00FF, 0x00FF80);
        backFill->GradientAngle = 60;
        auto *backPicture = static_cast<TQvImageObject *>(AddRect(frame, okImage2, back + 160, 150, back + 259, 219, 0));
        backPicture->SetPictureFile(emf, false);
        backPicture->Info.StretchMode = stStretch;
        backPicture->LoadImage();
        auto *backText = static_cast<TQvTextObject *>(AddRect(frame, okText2, back + 300, 150, back + 499, 199, 0));
        backText->Info.Text = "On the back";
    }

    TQvImageObject *AddPicture(const QString &file, int left, int top, int right, int bottom, uint8_t stretch)
    {
        auto *object = static_cast<TQvImageObject *>(AddRect(Doc.Work(), okImage, left, top, right, bottom, 0x00FF00));
        object->SetPictureFile(file, false);
        object->Info.StretchMode = stretch;
        object->LoadImage();
        EXPECT_TRUE(object->HasPicture()) << file.toStdString();
        return object;
    }

    QImage Printed(int side, int angle)
    {
        const bool across = angle % 180 != 0;
        const int width = across ? H : W, height = across ? W : H;
        TWorkFrame &frame = Doc.Work();
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        TRenderContext context = ProgramRenderContext();
        context.SecondSide = side == 1;
        frame.SetDrawOffset(side == 1 ? width - frame.Shapes->FrameWidth : 0, 0);
        {
            TDc dc(&image);
            frame.RenderToDC(dc, context, angle, 0, 0, width, height);
        }
        frame.SetDrawOffset(0, 0);
        return image;
    }

    // A paper of its own turns the cells by every angle; the standard papers only by 90 degrees.
    QImage Shown(int side, int angle, bool ownPaper = true)
    {
        Doc.ExtraPaperName = ownPaper ? QStringLiteral("Turned cells") : QString();
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 0, 0, angle);
        sheet.RenderPlacement(0, W, H, 1.0, Doc);
        return sheet.SidePicture(0, side).convertToFormat(QImage::Format_RGB32);
    }

    TRenderDocument Doc{true};
};

constexpr QRgb ContourColour = 0xFFF7F7;

int DifferingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return differing;
}

// The sheet shows the unturned frame's picture turned; the print of a turned cell is that
// picture, pixel for pixel, but for the contour colour the sheet paints the frame's outside in.
// (The back of a paper of its own is shown turned as the front at a quarter turn, where the
// print turns it the other way round: the back is compared on a standard paper there.)
TEST_F(TurnedCellPrintTest, ATurnedCellPrintsWhatTheSheetShows)
{
    for (const bool contour : {false, true}) {
        TessaroGlobals().PlacingMode = contour ? 1 : 0;
        Doc.Work().Shapes->Shapes.front().ContourMark = contour ? 1 : 0;
        for (const int side : {0, 1}) {
            for (const int angle : {0, 90, 180, 270}) {
                if (side == 1 && angle == 270)
                    continue;
                SCOPED_TRACE(testing::Message() << "contour " << contour << " side " << side << " angle " << angle);
                QImage shown = Shown(side, angle, side == 0 || angle != 90);
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        if ((shown.pixel(x, y) & 0xFFFFFF) == ContourColour)
                            shown.setPixel(x, y, 0xFFFFFFFF);
                EXPECT_EQ(DifferingPixels(Printed(side, angle), shown), 0);
            }
        }
    }
}

}   // namespace

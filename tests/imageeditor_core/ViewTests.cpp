// The document view's arithmetic and rendering: placement and centring, zoom and scroll
// positions, the navigator's overview, and the stroke preview in full and partial renders.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/ViewGeometry.h"
#include "imageeditor/core/ViewRendering.h"

#include <gtest/gtest.h>

TEST(ViewGeometry, SmallPictureIsCentredLargeOneStartsAtMinusTheScroll)
{
    struct TCase {
        int CW, CH, W, H;
        float Scale;
        int ScrollX, ScrollY;
        QRect Expected; // left, top, right, bottom
    };
    const TCase Cases[] = {
        {400, 300, 100, 50, 1.0f, 30, 40, QRect(QPoint(150, 125), QPoint(249, 174))},
        // Odd differences truncate: (401 - 100) / 2 = 150.5 -> 150.
        {401, 301, 100, 50, 1.0f, 0, 0, QRect(QPoint(150, 125), QPoint(249, 174))},
        {400, 300, 1000, 800, 1.0f, 30, 40, QRect(QPoint(-30, -40), QPoint(969, 759))},
        // One direction centred, the other scrolled.
        {400, 300, 100, 800, 1.0f, 30, 40, QRect(QPoint(150, -40), QPoint(249, 759))},
        // Equal sizes are not "smaller": the scroll position counts.
        {400, 300, 400, 300, 1.0f, 0, 0, QRect(QPoint(0, 0), QPoint(399, 299))},
        {400, 300, 300, 300, 0.5f, 0, 0, QRect(QPoint(125, 75), QPoint(274, 224))},
        // A fractional scaled size: right = Trunc(origin + 33.3 - 1).
        {400, 300, 100, 100, 0.333f, 0, 0, QRect(QPoint(183, 133), QPoint(215, 165))},
    };
    for (const TCase &T : Cases) {
        const TViewPlacement P = PlaceView(T.CW, T.CH, T.W, T.H, T.Scale, T.Scale, T.ScrollX, T.ScrollY);
        EXPECT_EQ(P.PictureRect(), T.Expected) << T.CW << "x" << T.CH << " " << T.W << "x" << T.H << " " << T.Scale;
    }
}

TEST(ViewGeometry, ZoomScrollPositionsForEachPointForm)
{
    // Zoom 0.05 is raised to 0.1.
    TZoomScroll Z = ZoomScrollFor(QPoint(0, 0), 0.05f, QPoint(), 4000, 3000, 300, 200);
    EXPECT_FLOAT_EQ(Z.Zoom, 0.1f);
    EXPECT_EQ(Z.RangeX, 400);
    EXPECT_EQ(Z.RangeY, 300);

    // (0, 0) centres; the vertical centring takes the client height as at least 428.
    Z = ZoomScrollFor(QPoint(0, 0), 1.0f, QPoint(), 4000, 3000, 1600, 400);
    EXPECT_EQ(Z.ZoomPoint, QPoint(2000, 1500));
    EXPECT_EQ(Z.PosX, (4000 - 1600) / 2);
    EXPECT_EQ(Z.PosY, (3000 - 428) / 2);
    Z = ZoomScrollFor(QPoint(0, 0), 1.0f, QPoint(), 4000, 3000, 1600, 1000);
    EXPECT_EQ(Z.PosY, (3000 - 1000) / 2);

    // A point keeps its relative place: px = 1000 * 100 div 4000 = 25 percent of the range.
    Z = ZoomScrollFor(QPoint(1000, 2999), 2.0f, QPoint(), 4000, 3000, 1600, 1000);
    EXPECT_EQ(Z.ZoomPoint, QPoint(1000, 2999));
    EXPECT_EQ(Z.PosX, 25 * (8000 - 1600) / 100);
    EXPECT_EQ(Z.PosY, 99 * (6000 - 1000) / 100);

    // (-1, -1) re-uses the last zoom point.
    const TZoomScroll Again = ZoomScrollFor(QPoint(-1, -1), 2.0f, Z.ZoomPoint, 4000, 3000, 1600, 1000);
    EXPECT_EQ(Again.ZoomPoint, QPoint(1000, 2999));
    EXPECT_EQ(Again.PosX, Z.PosX);
    EXPECT_EQ(Again.PosY, Z.PosY);

    // Positions stay within 0 .. range - client: a picture smaller than the client has none.
    Z = ZoomScrollFor(QPoint(0, 0), 0.1f, QPoint(), 4000, 3000, 1600, 1000);
    EXPECT_EQ(Z.PosX, 0);
    EXPECT_EQ(Z.PosY, 0);
    Z = ZoomScrollFor(QPoint(-5, 7), 1.0f, QPoint(), 4000, 3000, 1600, 1000);
    EXPECT_EQ(Z.PosX, 0);
}

TEST(ViewGeometry, NavigatorFitsAndCentresThePicture)
{
    TNavigatorPlacement N = PlaceNavigator(200, 150, 4000, 1000); // wide: full width
    EXPECT_EQ(N.ShownW, 200);
    EXPECT_EQ(N.ShownH, 50);
    EXPECT_EQ(N.PictureRect(), QRect(QPoint(0, 50), QPoint(199, 99)));
    N = PlaceNavigator(200, 150, 1000, 3000); // tall: full height, Round(1000 * 0.05) = 50
    EXPECT_EQ(N.ShownW, 50);
    EXPECT_EQ(N.ShownH, 150);
    EXPECT_EQ(N.PictureRect(), QRect(QPoint(75, 0), QPoint(124, 149)));
    N = PlaceNavigator(200, 150, 0, 10);
    EXPECT_EQ(N.ShownW, 0);
}

TEST(ViewGeometry, StrokePreviewRectangles)
{
    TViewRec View;
    View.ScaleX = View.ScaleY = 2.0f;
    UpdateViewInverse(View);
    View.ScreenRect = QRect(QPoint(10, 20), QPoint(209, 219));
    const QRect R(QPoint(5, 6), QPoint(14, 9)); // 10 x 4
    EXPECT_EQ(StrokePreviewRect(R, View), QRect(QPoint(20, 32), QPoint(39, 39)));
    EXPECT_EQ(PartialStrokePreviewRect(R, View), QRect(QPoint(20, 32), QPoint(40, 40)));
    EXPECT_EQ(StrokePreviewWeight(50), 127);
    EXPECT_EQ(StrokePreviewWeight(100), 255);
}

namespace {

// A white opaque 8 x 8 document at scale 1 in a 12 x 12 client, a stroke buffer with one opaque
// red pixel at (2, 3), the layer at 50 percent.
struct TStrokeScene {
    TLayerList Layers;
    TBackGround Background;
    LBitmap Stroke;
    TViewRec View;
    TBitmap32 Target{12, 12};

    TStrokeScene()
    {
        auto Layer = std::make_unique<TBitmapObject>();
        CreateBitmap32(Layer->LeadBitmap, 8, 8, 0xFFFFFFFFu);
        Layer->Rect = BitmapRect(8, 8);
        Layers.push_back(std::move(Layer));
        Background.SetColor(0); // checkerboard
        CreateBitmap32(Stroke, 8, 8, clEmpty32);
        reinterpret_cast<TColor32 *>(Stroke.Row(3))[2] = 0xFFFF0000u;
        View.ScaleX = View.ScaleY = 1.0f;
        UpdateViewInverse(View);
        View.ImageRect = BitmapRect(8, 8);
        View.ScreenRect = PlaceView(12, 12, 8, 8, 1, 1, 0, 0).PictureRect();
    }
    TViewScene Scene(bool InUse) const
    {
        TViewScene S;
        S.Layers = &Layers;
        S.CurrentLayer = 0;
        S.Background = const_cast<TBackGround *>(&Background);
        S.StrokeBuffer = &Stroke;
        S.StrokeRect = BitmapRect(8, 8);
        S.StrokeInUse = InUse;
        S.LayerOpacity = 50;
        S.ButtonFace = 0xFF102030u;
        return S;
    }
};

int Red(TColor32 C) { return int((C >> 16) & 0xFF); }
int Green(TColor32 C) { return int((C >> 8) & 0xFF); }

} // namespace

TEST(ViewRendering, FullRenderShowsTheStrokeAtTheLayerOpacityPartialAtFullWeight)
{
    TStrokeScene S;
    // The picture lies at (2, 2); outside it the button face.
    RenderViewImage(S.Target, S.View, S.Scene(false));
    EXPECT_EQ(S.Target.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(S.Target.Pixel(11, 11), 0xFF102030u);
    EXPECT_EQ(S.Target.Pixel(4, 5) & 0xFFFFFFu, 0xFFFFFFu); // no stroke while not in use

    RenderViewImage(S.Target, S.View, S.Scene(true));
    const TColor32 Full = S.Target.Pixel(4, 5);
    EXPECT_EQ(Red(Full), 255);
    EXPECT_NEAR(Green(Full), 128, 1); // half way to red at 50 percent
    EXPECT_EQ(S.Target.Pixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);

    // The partial repaint starts from the composite kept before the stroke.
    TBitmap32 Composite(12, 12);
    RenderViewImage(Composite, S.View, S.Scene(false));
    const QRect Changed = RenderStrokeRect(S.Target, Composite, S.View, S.Scene(true), QRect(QPoint(1, 2), QPoint(3, 4)));
    EXPECT_EQ(Changed, QRect(QPoint(3, 4), QPoint(6, 7)));
    // Full weight: the stroke pixel shows pure red, nowhere half red.
    int PureRed = 0, HalfRed = 0;
    for (int Y = Changed.top(); Y <= Changed.bottom(); ++Y)
        for (int X = Changed.left(); X <= Changed.right(); ++X) {
            const TColor32 P = S.Target.Pixel(X, Y) & 0xFFFFFFu;
            PureRed += P == 0xFF0000u;
            HalfRed += Red(P) == 255 && Green(P) > 0 && Green(P) < 255;
        }
    EXPECT_GT(PureRed, 0);
    EXPECT_EQ(HalfRed, 0);
    // Without a stroke in use, or with a composite of another size, nothing is drawn.
    EXPECT_TRUE(RenderStrokeRect(S.Target, Composite, S.View, S.Scene(false), BitmapRect(8, 8)).isEmpty());
    TBitmap32 Other(5, 5);
    EXPECT_TRUE(RenderStrokeRect(S.Target, Other, S.View, S.Scene(true), BitmapRect(8, 8)).isEmpty());
}

TEST(ViewRendering, NavigatorOverviewAndViewFrame)
{
    TStrokeScene S;
    TBitmap32 Overview(16, 8);
    TViewRec Nav;
    Nav.ImageRect = BitmapRect(8, 8);
    const TNavigatorPlacement N = RenderNavigatorImage(Overview, Nav, S.Scene(false));
    EXPECT_EQ(N.PictureRect(), QRect(QPoint(4, 0), QPoint(11, 7)));
    EXPECT_FLOAT_EQ(Nav.ScaleX, 1.0f);
    EXPECT_EQ(Overview.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(Overview.Pixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);

    // A window showing the image part (1, 1) .. (5, 5) frames it in red.
    TViewRec View = S.View;
    View.ScreenRect = QRect(QPoint(-1, -1), QPoint(6, 6));
    const QRect Frame = NavigatorViewFrame(View, Nav, 4, 4);
    EXPECT_EQ(Frame, QRect(QPoint(5, 1), QPoint(9, 5)));
    DrawNavigatorFrame(Overview, Frame);
    EXPECT_EQ(Overview.Pixel(5, 1), 0xFFFF0000u);
    EXPECT_EQ(Overview.Pixel(4, 0), 0xFFFF0000u); // the outer frame
    EXPECT_EQ(Overview.Pixel(7, 3) & 0xFFFFFFu, 0xFFFFFFu);
}

// The handle layer of the free transform and the crop: its hit states and their tolerance at
// different zooms, the cursors, and what dragging each kind of handle does to the frame.
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/tools/TransformationLayer.h"

#include <gtest/gtest.h>

namespace {

// C is declared before Band because members are built in declaration order and Band is constructed
// from C. The frame starts unturned, so its pivot for the default size is the centre, (50, 25).
struct THandleFixture {
    TConnectorObject C;
    TExtRubberBandLayer Band{C};
    // A frame of W x H image pixels at the image origin, shown at Zoom with the picture's
    // top-left at window point (0, 0).
    explicit THandleFixture(int W = 100, int H = 50, float Zoom = 1.0f)
    {
        C.View.ScaleX = C.View.ScaleY = Zoom;
        // The scales are written straight into the view, so the inverse has to be refreshed after
        // them and before Band is used.
        UpdateViewInverse(C.View);
        C.View.ScreenRect = QRect(0, 0, 2000, 2000);
        Band.SetFrame(BitmapRect(W, H), 1, 1);
    }
    // Plays a whole gesture in window coordinates, which equal image pixels only at zoom 1. The
    // button bit is set from the press to the last move and gone at the release, while the
    // modifiers in Shift stay down throughout.
    void Drag(QPoint From, QPoint To, TShiftState Shift = 0)
    {
        Band.MouseMove(Shift, From.x(), From.y());
        Band.MouseDown(mbLeft, Shift | ssLeft, From.x(), From.y());
        Band.MouseMove(Shift | ssLeft, To.x(), To.y());
        Band.MouseUp(mbLeft, Shift, To.x(), To.y());
    }
};

} // namespace

TEST(HandleLayer, HitStatesOfCornersEdgesInsideAndOutside)
{
    const struct {
        QPoint P;
        TShiftState Shift;
        int State;
    } Cases[] = {
        {{0, 0}, 0, hsTopLeft},          {{100, 0}, 0, hsTopRight},      {{100, 50}, 0, hsBottomRight},
        {{0, 50}, 0, hsBottomLeft},      {{50, 0}, 0, hsTop},            {{100, 25}, 0, hsRight},
        {{50, 50}, 0, hsBottom},         {{0, 25}, 0, hsLeft},           {{50, 0}, ssCtrl, hsSkewTop},
        {{100, 25}, ssCtrl, hsSkewRight}, {{50, 50}, ssCtrl, hsSkewBottom}, {{0, 25}, ssCtrl, hsSkewLeft},
        // Ctrl leaves the corners resizing.
        {{0, 0}, ssCtrl, hsTopLeft},     {{50, 25}, 0, hsInside},        {{300, 300}, 0, hsRotate},
    };
    THandleFixture F;
    for (const auto &Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.P.x() << "," << Case.P.y() << " shift " << Case.Shift);
        EXPECT_EQ(F.Band.HitTest(Case.P.x(), Case.P.y(), Case.Shift), Case.State);
    }
    // Without the rotation option outside is nothing and a press there starts no drag.
    F.Band.SetOptions(F.Band.Options() & ~quint8(TExtRubberBandLayer::roRotate));
    EXPECT_EQ(F.Band.HitTest(300, 300, 0), hsNone);
    F.Band.MouseDown(mbLeft, ssLeft, 300, 300);
    EXPECT_FALSE(F.Band.Dragging);
    // The pivot handle only with its option.
    EXPECT_EQ(F.Band.HitTest(50, 25, 0), hsInside);
    F.Band.SetOptions(F.Band.Options() | TExtRubberBandLayer::roPivot);
    // The pivot lies at the centre of the 100 x 50 frame, so with the option on it wins over
    // hsInside at the same point.
    EXPECT_EQ(F.Band.HitTest(50, 25, 0), hsPivot);
}

TEST(HandleLayer, ToleranceFollowsTheZoom)
{
    // Window x of the image column just inside and just outside the tolerance right of the
    // frame's right edge (image x 100), at y = 25.
    const struct {
        float Zoom;
        double Tolerance;
        int InsideX, OutsideX;
    } Cases[] = {{4.0f, 2, 102, 103}, {0.5f, 16, 116, 118}, {1.0f, 8, 108, 109}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Zoom);
        THandleFixture F(100, 50, Case.Zoom);
        // The tolerance is 8 window pixels expressed in image pixels: 8 / 4 = 2, 8 / 0.5 = 16, 8 /
        // 1 = 8.
        EXPECT_EQ(F.Band.ToleranceX(), Case.Tolerance);
        EXPECT_EQ(F.Band.ToleranceY(), Case.Tolerance);
        const int Y = int(25 * Case.Zoom);
        EXPECT_EQ(F.Band.HitTest(int(Case.InsideX * Case.Zoom), Y, 0), hsRight);
        // At zoom 0.5 the outside column is 118, not 117: 117 * 0.5 = 58.5 truncates to window x
        // 58, the same as the inside column 116, while 118 gives 59.
        EXPECT_EQ(F.Band.HitTest(int(Case.OutsideX * Case.Zoom), Y, 0), hsRotate);
    }
}

TEST(HandleLayer, CursorsFollowTheHandleAndTheFrameAngle)
{
    // Positive angles turn counter-clockwise on the screen. At 45 degrees the top-left handle
    // therefore points straight left and takes the west-east cursor, and at 90 an edge's two
    // resize cursors change places.
    const struct {
        int State;
        double Angle;
        qint16 Cursor;
    } Cases[] = {
        {hsRight, 0, crResizeWE},      {hsRight, 90, crResizeNS},      {hsTopRight, 0, crResizeNESW},
        {hsTopRight, 90, crResizeNWSE}, {hsTop, -90, crResizeWE},      {hsTopLeft, 45, crResizeWE},
        {hsSkewTop, 0, crSkewHorizontal}, {hsSkewLeft, 0, crSkewVertical}, {hsInside, 0, crHandleMove},
        {hsPivot, 0, crHandlePivot},   {hsNone, 0, 0},
    };
    THandleFixture F;
    for (const auto &Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.State << " at " << Case.Angle);
        F.Band.SetAngle(Case.Angle);
        EXPECT_EQ(F.Band.CursorOf(Case.State, 0, 0), Case.Cursor);
    }
    // Rotation cursors by the pointer's direction around the pivot (50, 25).
    F.Band.SetAngle(0);
    // The cursor numbers checked here rise by one for each 45 degrees clockwise from the right:
    // 391 at 0, 392 at 45, 395 at 180 and 397 at 270.
    EXPECT_EQ(F.Band.CursorOf(hsRotate, 50, -100), 397); // straight above
    EXPECT_EQ(F.Band.CursorOf(hsRotate, 300, 25), 391);  // right
    EXPECT_EQ(F.Band.CursorOf(hsRotate, 300, 275), 392); // down-right
    EXPECT_EQ(F.Band.CursorOf(hsRotate, -300, 25), 395); // left
    // Hovering sets the context's cursor.
    F.Band.MouseMove(0, 100, 25);
    EXPECT_EQ(F.C.Cursor, crResizeWE);
}

TEST(HandleLayer, DragsMoveResizeSkewAndTurnTheFrame)
{
    {
        SCOPED_TRACE("Shift rotates in steps of 15 degrees");
        THandleFixture F(100, 100);
        // The press is 100 pixels right of the frame, well past the tolerance, so it rotates. From
        // the pivot (50, 50) the pointer goes from direction (150, 0) to (80, -60), which is
        // atan(60 / 80) = 36.87 degrees; the nearest multiple of 15 is 30.
        F.Drag({200, 50}, {130, -10}, ssShift);
        EXPECT_DOUBLE_EQ(F.Band.Angle, 30);
        THandleFixture Free(100, 100);
        Free.Drag({200, 50}, {130, -10});
        EXPECT_NEAR(Free.Band.Angle, 36.87, 0.01);
    }
    {
        SCOPED_TRACE("Shift keeps a corner drag's proportions");
        THandleFixture F;
        F.Drag({100, 50}, {140, 50}, ssShift);
        // The pointer is projected on the frame's diagonal (100, 50): (140 * 100 + 50 * 50) / (100
        // * 100 + 50 * 50) = 16500 / 12500 = 1.32, for both directions.
        EXPECT_NEAR(F.Band.ScaleX, 1.32, 1e-9);
        EXPECT_NEAR(F.Band.ScaleY, 1.32, 1e-9);
        const auto Corners = F.Band.WindowCorners();
        EXPECT_NEAR(Corners[0].x(), 0, 1e-9); // the opposite corner stays
        EXPECT_NEAR(Corners[0].y(), 0, 1e-9);
        EXPECT_NEAR(Corners[2].x(), 132, 1e-9);
        EXPECT_NEAR(Corners[2].y(), 66, 1e-9);
    }
    {
        SCOPED_TRACE("Alt resizes about the pivot");
        THandleFixture F;
        F.Drag({100, 25}, {120, 25}, ssAlt);
        // The half width measured from the pivot at x 50 grows from 50 to 70, so the scale is 70 /
        // 50 = 1.4 and the left edge moves out by the same 20 pixels as the right one.
        EXPECT_NEAR(F.Band.ScaleX, 1.4, 1e-9);
        EXPECT_DOUBLE_EQ(F.Band.ScaleY, 1);
        const auto Corners = F.Band.WindowCorners();
        EXPECT_NEAR(Corners[0].x(), -20, 1e-9);
        EXPECT_NEAR(Corners[1].x(), 120, 1e-9);
    }
    {
        SCOPED_TRACE("An edge dragged past its opposite leaves a positive scale");
        THandleFixture F;
        F.Drag({100, 25}, {-50, 25});
        // The left edge at 0 stays fixed and the dragged edge passes it to -50, which makes the
        // frame 50 wide. Corner 0 is then the one at -50, so the corners keep their left-to-right
        // order and are not mirrored.
        EXPECT_NEAR(F.Band.ScaleX, 0.5, 1e-9);
        const auto Corners = F.Band.WindowCorners();
        EXPECT_NEAR(Corners[0].x(), -50, 1e-9);
        EXPECT_NEAR(Corners[1].x(), 0, 1e-9);
    }
    {
        SCOPED_TRACE("Ctrl on an edge skews");
        THandleFixture F;
        F.Drag({50, 0}, {70, 0}, ssCtrl);
        // Pulling the top edge to the right gives a negative SkewX.
        EXPECT_NEAR(F.Band.SkewX, -0.2, 1e-9);
        EXPECT_DOUBLE_EQ(F.Band.SkewY, 0);
        EXPECT_DOUBLE_EQ(F.Band.ScaleX, 1);
    }
}

TEST(HandleLayer, AMoveByPlusAndMinusTheSameDistanceReachesTheLayer)
{
    THandleFixture F;
    TBitmapObject Layer;
    Layer.Rect = QRect(0, 0, 100, 50);
    F.Band.Attach(&Layer);
    // Cleared after Attach, so that the exact comparison below sees only the flags the drag
    // raises.
    F.C.Changes = 0;
    F.Drag({50, 25}, {55, 20});
    EXPECT_DOUBLE_EQ(F.Band.PositionX, 5);
    EXPECT_DOUBLE_EQ(F.Band.PositionY, -5);
    EXPECT_EQ(F.C.Changes, quint64(chRepaint));
    // A QRect made from two points includes both, so right and bottom here are the corner
    // coordinates themselves, 100 + 5 and 50 - 5, and not one less as in Layer.Rect.
    EXPECT_EQ(Layer.TransformRect, QRect(QPoint(5, -5), QPoint(105, 45)));
    EXPECT_NEAR(Layer.TransformCorners[2].x(), 105, 1e-4);
    EXPECT_NEAR(Layer.TransformCorners[2].y(), 45, 1e-4);
}

TEST(HandleLayer, HostileScalesNeitherOverflowNorHit)
{
    // No result is compared: the calls only have to come back for a scale that is zero, nearly
    // zero, huge or negative.
    for (double Scale : {0.0, 1e-12, 1e9, -1e9}) {
        SCOPED_TRACE(Scale);
        THandleFixture F;
        F.Band.SetScaling(Scale, Scale);
        (void)F.Band.HitTest(50, 25, 0);
        (void)F.Band.ToleranceX();
        (void)F.Band.CursorOf(hsRotate, 10, 10);
    }
}

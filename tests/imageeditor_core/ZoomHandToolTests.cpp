// The zoom and hand tools: the zoom table's steps from any scale, the flags, the commands'
// modes, and the hand's scrolling by window pixels.
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/tools/ZoomAndHand.h"

#include <gtest/gtest.h>

namespace {

// Runs one zoom command from Scale and returns the scale it leaves. The context and the tool are
// static, so the pointer given through Out stays valid after the return, but state carries over
// between calls; the view is therefore set anew each time.
float ZoomFrom(float Scale, int Mode, TZoomObject **Out = nullptr)
{
    static TConnectorObject C;
    static TZoomObject Zoom(C);
    C.View.ImageRect = QRect(0, 0, 200, 100);
    C.View.ClientRect = QRect(0, 0, 1280, 1024);
    C.View.ScaleX = C.View.ScaleY = Scale;
    // The fit for this view: the smaller of 1280 / 200 = 6.4 and 1024 / 100 = 10.24.
    C.FitScale = 6.4f;
    Zoom.SetZoomMode(Mode);
    Zoom.Execute();
    EXPECT_EQ(C.Changes, quint64(chZoomAtPoint));
    // The next call compares Changes exactly, so the flag must not be left in the shared context.
    C.Changes = 0;
    if (Out)
        *Out = &Zoom;
    return C.View.ScaleX;
}

} // namespace

TEST(ZoomTool, CommandsStepThroughTheTable)
{
    // A scale between two entries goes to the neighbour on the side asked for, 0.73 to 0.8 or 0.7.
    // Below the table, 0.05 counts as 0.1: a step in gives 0.2, and a step out gives 0.1.
    const struct {
        float From;
        int Mode;
        float To;
    } Cases[] = {
        {1.0f, TZoomObject::zmIn, 2.0f},          {1.0f, TZoomObject::zmOut, 0.9f},
        {0.73f, TZoomObject::zmIn, 0.8f},         {0.73f, TZoomObject::zmOut, 0.7f},
        {15.0f, TZoomObject::zmIn, 16.0f},        {0.2f, TZoomObject::zmOut, 0.1f},
        {0.05f, TZoomObject::zmIn, 0.2f},         {0.05f, TZoomObject::zmOut, 0.1f},
        // Above the table (a tiny picture's fit): one step out is the table's top.
        {40.0f, TZoomObject::zmOut, 16.0f},       {16.5f, TZoomObject::zmOut, 16.0f},
        {3.3f, TZoomObject::zmActualPixels, 1.0f}, {1.0f, TZoomObject::zmFitOnScreen, 6.4f},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(testing::Message() << C.From << " mode " << C.Mode);
        EXPECT_FLOAT_EQ(ZoomFrom(C.From, C.Mode), C.To);
    }
}

TEST(ZoomTool, FlagsFollowTheLastLookup)
{
    TZoomObject *Zoom = nullptr;
    EXPECT_FLOAT_EQ(ZoomFrom(15.0f, TZoomObject::zmIn, &Zoom), 16.0f);
    EXPECT_FALSE(Zoom->CanZoomIn);
    EXPECT_TRUE(Zoom->CanZoomOut);
    EXPECT_FLOAT_EQ(ZoomFrom(0.2f, TZoomObject::zmOut, &Zoom), 0.1f);
    EXPECT_TRUE(Zoom->CanZoomIn);
    EXPECT_FALSE(Zoom->CanZoomOut);
}

TEST(ZoomTool, ClickZoomsAtThePointAndDoesNothingPastTheEnd)
{
    TConnectorObject C;
    TZoomObject Zoom(C);
    C.View.ScaleX = C.View.ScaleY = 1.0f;
    Zoom.MouseUp(mbLeft, 0, 30, 40, 0, 0);
    EXPECT_FLOAT_EQ(C.View.ScaleX, 2.0f);
    // A click leaves its image point in the scroll fields, for whoever handles the zoom to place
    // the view by.
    EXPECT_EQ(QPoint(C.ScrollX, C.ScrollY), QPoint(30, 40));
    Zoom.MouseUp(mbRight, 0, 1, 2, 0, 0);
    EXPECT_FLOAT_EQ(C.View.ScaleX, 1.0f);
    Zoom.MouseUp(mbLeft, ssAlt, 1, 2, 0, 0);
    EXPECT_FLOAT_EQ(C.View.ScaleX, 0.9f);
    // The Alt click leaves the tool in the zoom-out mode; a later move without Alt still shows the
    // zoom-in cursor.
    EXPECT_EQ(Zoom.ZoomMode(), TZoomObject::zmOut);
    Zoom.MouseMove(ssAlt, 0, 0, 0, 0);
    EXPECT_EQ(C.Cursor, crZoomOut);
    Zoom.MouseMove(0, 0, 0, 0, 0);
    EXPECT_EQ(C.Cursor, crZoomIn);
    // At 16 through the table a click in does nothing.
    C.View.ScaleX = C.View.ScaleY = 15.0f;
    // Starting from 15 lets the tool itself arrive at the last entry, 16, before the click that
    // must change nothing.
    Zoom.MouseUp(mbLeft, 0, 0, 0, 0, 0);
    ASSERT_FLOAT_EQ(C.View.ScaleX, 16.0f);
    C.Changes = 0;
    Zoom.MouseUp(mbLeft, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(C.View.ScaleX, 16.0f);
    EXPECT_EQ(C.Changes, 0u);
    EXPECT_FALSE(Zoom.CanUndo);
    EXPECT_FALSE(Zoom.CanAction);
}

TEST(HandTool, ScrollsByWindowPixelsWhileTheLeftButtonIsHeld)
{
    TConnectorObject C;
    THandObject Hand(C);
    C.ScrollX = 100;
    C.ScrollY = 50;
    Hand.MouseDown(mbLeft, ssLeft, 0, 0, 10, 10);
    Hand.MouseMove(ssLeft, 0, 0, 25, 4);
    // The scroll moves with the pointer's window distance from the press: 100 + (25 - 10) = 115
    // and 50 + (4 - 10) = 44. The image coordinates stay 0 and play no part.
    EXPECT_EQ(QPoint(C.ScrollX, C.ScrollY), QPoint(115, 44));
    EXPECT_EQ(C.Changes, quint64(chScroll));
    EXPECT_EQ(C.Cursor, crPointingHand);
    C.Changes = 0;
    // No release was sent; the missing ssLeft in the shift state alone ends the scrolling.
    Hand.MouseMove(0, 0, 0, 90, 90);
    EXPECT_EQ(QPoint(C.ScrollX, C.ScrollY), QPoint(115, 44));
    EXPECT_EQ(C.Changes, 0u);
}

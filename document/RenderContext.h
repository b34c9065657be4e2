#pragma once
// TRenderContext: what one drawing of a document's frames needs to know of the drawing around
// it. The edit windows draw with the program's state (ProgramRenderContext); the sheet layout,
// the previews, the printer and the developer's tools each build their own and change no
// program-wide state for it. The context goes down the draw calls of the form, the frame, its
// objects and its region geometry.
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Region.h"

#include <QRect>

#include <functional>
#include <optional>

class TBitmapSmart;
class TDc;

// How a picture object reaches the printer while a frame is printed: in bands, by the driver.
using TPrintBitmapBands =
    std::function<void(TDc &dc, const QRect &destination, const QRect &source, TBitmapSmart &picture)>;

struct TRenderContext {
    bool SecondSide = false;    // the side drawn: the frame's second side, mirrored
    double Scale = 1.0;         // the design scale of the edit view (1 for every output)
    bool Placing = false;       // placing mode (sheet, previews, printing); editing otherwise
    bool EditView = false;      // the edit window's view of one frame (region handles, text boxes)
    bool ShowContour = false;   // the placing tool bar's contour switch
    // Whole frames drawn for output (sheet pictures, previews, printing): pictures go to the
    // printer through PrintBands when that is set.
    bool Rendering = false;
    // The part of the frame to draw again; empty draws all of it.
    TUpdateRect Update;
    // The frame clip region: set by the drawing's owner, narrowed to the inside of the frame's
    // closed contours while they are drawn.
    std::optional<TRegion> FrameClip;
    // The picture drawn into, when it is one: 32-bit pictures blend over it.
    TBitmapSmart *Background = nullptr;
    // Set by the printer driver while it prints.
    TPrintBitmapBands PrintBands;

    // The sheet as placing mode shows it and printing prints it: the contour switch off, no
    // edit view, the first side.
    static TRenderContext PlacingView();
    // A whole frame drawn in placing mode onto the given picture, one side, clipped to
    // width x height.
    static TRenderContext Output(bool secondSide, TBitmapSmart *background, int width, int height);
};

// The program's drawing state, for the edit windows and the main window's view: placing mode,
// the shown side, the design scale, the edit view, the contour switch and the update rectangle.
TRenderContext ProgramRenderContext();

#pragma once
// Putting a document's screen image together: the background under the picture, the layers
// bottom to top, and the painting tool's stroke buffer over the current layer while a stroke is
// being painted; the quick repaint of one stroke rectangle from a kept copy of the composite;
// and the navigator's overview.
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/ViewGeometry.h"

#include <QRect>

class TBackGround;

// What the screen image is made of. Borrowed pointers; StrokeBuffer may be null.
struct TViewScene {
    const TLayerList *Layers = nullptr;
    int CurrentLayer = -1;
    TBackGround *Background = nullptr;
    const LBitmap *StrokeBuffer = nullptr;
    QRect StrokeRect;            // the document part the stroke buffer covers
    bool StrokeInUse = false;    // a stroke is being painted: show the buffer
    int LayerOpacity = 100;      // the current layer's opacity in percent
    TColor32 ButtonFace = 0xFFF0F0F0u; // around the picture
};

// Renders the whole screen image at the view's scales into Target, which must have the client
// size. The view's ScreenRect must already hold the placement.
void RenderViewImage(TBitmap32 &Target, const TViewRec &View, const TViewScene &Scene);

// Repaints the image rectangle R (image pixels) of Target from Composite, the screen image kept
// when the stroke began, with the stroke buffer over it at full weight. Only the client
// rectangle the stroke part covers is touched; returns it (empty when nothing was drawn).
QRect RenderStrokeRect(TBitmap32 &Target, const TBitmap32 &Composite, const TViewRec &View, const TViewScene &Scene,
                       const QRect &R);

// Renders the overview into the navigator's bitmap and returns where the picture lies in it;
// NavigatorView takes the overview's scales. The layers' view is NavigatorView.
TNavigatorPlacement RenderNavigatorImage(TBitmap32 &Target, TViewRec &NavigatorView, const TViewScene &Scene);
// The part of the picture the window shows, in overview pixels: the client corners (0, 0) and
// (ClientW, ClientH) mapped to the picture and into the overview (right and bottom outside).
QRect NavigatorViewFrame(const TViewRec &View, const TViewRec &NavigatorView, int ClientW, int ClientH);
// Frames that part in opaque red, once on it and once one pixel further out.
void DrawNavigatorFrame(TBitmap32 &Target, const QRect &Frame);

/*
 * Composes the screen image and the navigator's overview from the same scene. Both full renders
 * clear the surroundings, paint the background, then run DrawLayers, which slips the stroke in
 * right after the current layer so that the layers above still cover it. RenderStrokeRect avoids
 * that work by restoring pixels from a kept composite and blending only the stroke.
 * NavigatorViewFrame reads the scales that RenderNavigatorImage stores in the navigator's view, so
 * the overview has to be rendered first.
 */
#include "imageeditor/core/ViewRendering.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"

#include <cstring>

namespace {

// Clears what lies around the picture; the background covers the picture itself.
void ClearAroundPicture(TBitmap32 &Target, const QRect &Picture, TColor32 Face)
{
    const QRect Bounds = Target.BoundsRect();
    const QRect P = Picture & Bounds;
    // A picture wholly outside the target leaves nothing to spare, so the whole bitmap is cleared.
    if (P.isEmpty()) {
        Target.Clear(Face);
        return;
    }
    // The top and bottom strips take the full width and the side strips only the picture's rows,
    // so no pixel is filled twice. A picture touching the top edge gives a strip ending at row -1,
    // which is an empty rectangle.
    Target.FillRect(QRect(QPoint(0, 0), QPoint(Bounds.right(), P.top() - 1)), Face);
    Target.FillRect(QRect(QPoint(0, P.bottom() + 1), Bounds.bottomRight()), Face);
    Target.FillRect(QRect(QPoint(0, P.top()), QPoint(P.left() - 1, P.bottom())), Face);
    Target.FillRect(QRect(QPoint(P.right() + 1, P.top()), QPoint(Bounds.right(), P.bottom())), Face);
}

bool HasStroke(const TViewScene &Scene)
{
    return Scene.StrokeInUse && Scene.StrokeBuffer && Scene.StrokeBuffer->IsAllocated();
}

void DrawLayers(TBitmap32 &Target, const TViewRec &View, const TViewScene &Scene, bool Exact, TBlendPixel StrokeBlend,
                int StrokeWeight)
{
    if (!Scene.Layers)
        return;
    for (int I = 0; I < int(Scene.Layers->size()); ++I) {
        TDrawObject &Layer = *(*Scene.Layers)[size_t(I)];
        // Only layers of kind 0 have their exact drawing asked for; other kinds are drawn the same
        // way in both renders.
        if (Exact && Layer.Kind == 0)
            Layer.DrawToViewExact(Target, View);
        else
            Layer.DrawToView(Target, View);
        // With CurrentLayer at -1 no layer matches and the stroke is not drawn.
        if (I != Scene.CurrentLayer || !HasStroke(Scene))
            continue;
        const QRect R = Scene.StrokeRect & View.ImageRect;
        if (R.isEmpty())
            continue;
        // The source rectangle is relative to the buffer's corner: with StrokeRect starting at
        // (40, 30) and R at (45, 30), reading starts at (5, 0).
        StretchBlendToBitmap32(Target, StrokePreviewRect(R, View), *Scene.StrokeBuffer, StrokeBlend,
                               TColor32(StrokeWeight), R.translated(-Scene.StrokeRect.topLeft()));
    }
}

// A 1-pixel frame along the inside of a rectangle whose right and bottom lie outside it.
void FrameRect(TBitmap32 &Target, const QRect &R, TColor32 Color)
{
    const int L = R.left(), T = R.top(), Rt = R.right(), B = R.bottom();
    Target.FillRect(QRect(QPoint(L, T), QPoint(Rt - 1, T)), Color);
    Target.FillRect(QRect(QPoint(L, B - 1), QPoint(Rt - 1, B - 1)), Color);
    Target.FillRect(QRect(QPoint(L, T), QPoint(L, B - 1)), Color);
    Target.FillRect(QRect(QPoint(Rt - 1, T), QPoint(Rt - 1, B - 1)), Color);
}

} // namespace

void RenderViewImage(TBitmap32 &Target, const TViewRec &View, const TViewScene &Scene)
{
    if (Target.Empty())
        return;
    ClearAroundPicture(Target, View.ScreenRect, Scene.ButtonFace);
    if (Scene.Background)
        Scene.Background->PaintTo(Target, View.ScreenRect);
    DrawLayers(Target, View, Scene, false, BlendLayerPixel, StrokePreviewWeight(Scene.LayerOpacity));
}

QRect RenderStrokeRect(TBitmap32 &Target, const TBitmap32 &Composite, const TViewRec &View, const TViewScene &Scene,
                       const QRect &R0)
{
    // Rows are copied at equal offsets below, so both bitmaps must have the same size; otherwise
    // nothing is drawn and the result is empty.
    if (!HasStroke(Scene) || Target.Width() != Composite.Width() || Target.Height() != Composite.Height())
        return QRect();
    const QRect R = R0 & View.ImageRect;
    if (R.isEmpty())
        return QRect();
    const QRect Dest = PartialStrokePreviewRect(R, View);
    const QRect Shown = Dest & Target.BoundsRect();
    if (Shown.isEmpty())
        return QRect();
    // Only the covered part changes: outside it the screen image already is the kept composite
    // with the stroke drawn so far, which lies inside the stroke's growing dirty rectangle.
    const size_t RowBytes = size_t(Shown.width()) * sizeof(TColor32);
    // The composite goes back first, because blending onto the previous repaint would lay the
    // stroke over itself and make it denser each time.
    for (int Y = Shown.top(); Y <= Shown.bottom(); ++Y)
        std::memcpy(Target.ScanLine(Y) + Shown.left(), Composite.ScanLine(Y) + Shown.left(), RowBytes);
    StretchBlendToBitmap32(Target, Dest, *Scene.StrokeBuffer, BlendLayerPixel, TColor32(PartialStrokePreviewWeight), R);
    return Shown;
}

TNavigatorPlacement RenderNavigatorImage(TBitmap32 &Target, TViewRec &NavigatorView, const TViewScene &Scene)
{
    Target.Clear(Scene.ButtonFace);
    const int W = NavigatorView.ImageRect.width();
    const int H = NavigatorView.ImageRect.height();
    const TNavigatorPlacement N = PlaceNavigator(Target.Width(), Target.Height(), W, H);
    // A very long picture can round to nothing: 1000 x 1 in 100 x 100 gets a shown height of 0.
    // The scales of NavigatorView then keep their old values.
    if (W <= 0 || H <= 0 || N.ShownW <= 0 || N.ShownH <= 0)
        return N;
    if (Scene.Background)
        Scene.Background->PaintTo(Target, N.PictureRect());
    // The scales come from the rounded size, not from the fitting factor, so that the layers match
    // the rectangle the background was painted into. The inverse depends on them and is updated
    // afterwards.
    NavigatorView.ScaleX = float(double(N.ShownW) / W);
    NavigatorView.ScaleY = float(double(N.ShownH) / H);
    UpdateViewInverse(NavigatorView);
    NavigatorView.ScreenRect = N.PictureRect();
    DrawLayers(Target, NavigatorView, Scene, true, BlendOverPixel, 255);
    return N;
}

QRect NavigatorViewFrame(const TViewRec &View, const TViewRec &NavigatorView, int ClientW, int ClientH)
{
    QPoint TopLeft, BottomRight;
    ImageToView(ViewPointToImage(QPoint(0, 0), View), NavigatorView, TopLeft);
    ImageToView(ViewPointToImage(QPoint(ClientW, ClientH), View), NavigatorView, BottomRight);
    return QRect(TopLeft, BottomRight);
}

void DrawNavigatorFrame(TBitmap32 &Target, const QRect &Frame)
{
    // For a frame from 10 to 20 the first call paints columns 10 and 19 and the second 9 and 20,
    // which makes a line two pixels thick.
    FrameRect(Target, Frame, 0xFFFF0000u);
    FrameRect(Target, Frame.adjusted(-1, -1, 1, 1), 0xFFFF0000u);
}

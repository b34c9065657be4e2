// Drawing a whole frame for output (the sheet's pictures, previews, printing) and drawing the
// selected objects into one picture, each with the render context it is given.
#include "document/frame/WorkFrame.h"

#include "document/RenderContext.h"
#include "document/objects/QvImageObject.h"
#include "foundation/pictures/BitmapSmart.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"

#include <QScopeGuard>

#include <optional>

namespace {

// Device pixels around a turned cell that its drawing may still reach: the print's clip runs a
// few design pixels past the cell, and outlines reach a pixel beyond their region.
int TurnMargin(double zoom) { return RoundInt(4 * zoom) + 2; }

}   // namespace

void TWorkFrame::RenderToDC(TDc &dc, TRenderContext &context, int angle, int, int, int width, int height)
{
    if (angle < 0)
        return;
    const TBezierShapes::TDrawingScope drawing(*Shapes, context);
    const int32_t frameWidth = Shapes->FrameWidth;
    if (Zoom > 0)
        Shapes->FrameWidth = RoundInt(frameWidth / Zoom);
    if (angle > 0 && !context.SecondSide)
        angle = 360 - angle;
    const int turn = angle % 360;
    const std::optional<TRegion> clip = context.FrameClip;
    const int offsetX = Shapes->DrawOffsetX, offsetY = Shapes->DrawOffsetY;
    TBitmapSmart *const background = context.Background;
    bool turned = false;
    const auto restore = qScopeGuard([&] {
        if (turned)
            dc.EndTurn();
        context.FrameClip = clip;
        context.Background = background;
        Shapes->DrawOffsetX = offsetX;
        Shapes->DrawOffsetY = offsetY;
        Shapes->FrameWidth = frameWidth;
    });
    if (turn > 0) {
        // The unturned frame is drawn onto a view of the cell that the device context turns into
        // place, as the sheet turns the unturned frame's picture: the cell's rectangle is where
        // the caller's offset puts the turned frame.
        const double zoom = Shapes->Zoom;
        const bool across = turn % 180 != 0;
        const int unturnedWidth = across ? height : width;
        const int second = context.SecondSide ? Shapes->FrameWidth : 0;
        const int originX = offsetX + Shapes->ScrollOriginX, originY = offsetY + Shapes->ScrollOriginY;
        const int margin = TurnMargin(zoom);
        const QRect cell(originX + (second ? RoundInt((second - width) * zoom) : 0), originY, RoundInt(width * zoom),
                         RoundInt(height * zoom));
        const QRect area = cell.adjusted(-margin, -margin, margin, margin);
        if (!dc.BeginTurn(turn / 90, area))
            return;
        turned = true;
        const QTransform toView = TDc::QuarterTurn(turn / 90, area).inverted();
        Shapes->DrawOffsetX = margin - Shapes->ScrollOriginX - (second ? RoundInt((second - unturnedWidth) * zoom) : 0);
        Shapes->DrawOffsetY = margin - Shapes->ScrollOriginY;
        if (clip)
            context.FrameClip = clip->Transformed(toView);
        // The render background is a picture of the device's pixels, which the view is not.
        context.Background = nullptr;
    }
    dc.SetBkMode(bmTransparent);
    DrawContour(dc, context, -1);
    TRenderContext objects = context;
    objects.Rendering = true;
    for (int i = 0; i < GetRegionCount(); ++i)
        DrawObject(dc, objects, i, 0);
    if (!(context.Placing && !context.ShowContour))
        Shapes->DrawOutlines(dc, context, 0, false, false, false);
}

void TWorkFrame::DrawMergedObjects(TBitmapSmart &merged, const TRenderContext &view, const std::vector<int> &list,
                                   double left, double top, int frameWidth)
{
    const double zoom = Zoom, shapesZoom = Shapes->Zoom;
    const int scrollX = Shapes->ScrollOriginX, scrollY = Shapes->ScrollOriginY;
    const int offsetX = Shapes->DrawOffsetX, offsetY = Shapes->DrawOffsetY;
    std::unique_ptr<LBitmapDc> lead;
    const auto restore = qScopeGuard([&] {
        lead.reset();
        Zoom = zoom;
        Shapes->Zoom = shapesZoom;
        Shapes->ScrollOriginX = scrollX;
        Shapes->ScrollOriginY = scrollY;
        Shapes->DrawOffsetX = offsetX;
        Shapes->DrawOffsetY = offsetY;
    });
    TRenderContext context = view;
    context.SecondSide = false;
    context.Rendering = false;
    context.Background = &merged;
    context.FrameClip = TRegion::FromRect(0, 0, merged.GetWidth(), merged.GetHeight());
    Zoom = 1.0;
    Shapes->Zoom = 1.0;
    Shapes->DrawOffsetX = Shapes->DrawOffsetY = 0;
    Shapes->ScrollOriginX = -RoundInt(left);
    Shapes->ScrollOriginY = -RoundInt(top);
    lead = merged.CreateDC();
    TDc &dc = lead->Dc();
    dc.SetBkMode(bmTransparent);
    for (const int i : list) {
        if (IsSecondSideKind(GetObjectKind(i))) {
            Shapes->ShiftShape(frameWidth - Shapes->FrameWidth, 0, i);
            Object(i)->SecondSide = 0;
            Shapes->ToggleSide(i);
        }
        DrawObject(dc, context, i, 0);
    }
}

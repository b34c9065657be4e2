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
    const auto restore = qScopeGuard([&] {
        context.FrameClip = clip;
        if (turn > 0) {
            SetRotation(0, width, height);
            Shapes->RestoreFromBackup();
            RotateImages(360 - turn);
        }
        Shapes->FrameWidth = frameWidth;
    });
    if (turn > 0) {
        SetRotation(turn, width, height);
        Shapes->RotateAll(Shapes->RotationCentreX, Shapes->RotationCentreY, Shapes->StartAngle);
        RotateImages(turn);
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

// Drawing a frame: its objects, its region outlines and its closed contours, each with the
// render context it is given.
#include "document/frame/QvCustomFrame.h"

#include "document/RenderContext.h"
#include "platform/gdi/Dc.h"

#include <exception>

// Draws the object of one region; an index for which Object gives null draws nothing.
void TQvCustomFrame::DrawObject(TDc &dc, const TRenderContext &context, int index, int objectOption)
{
    if (TQvObject *object = Object(index)) {
        // The scope object lasts to the end of this block, so it covers the whole of the object's
        // Draw call.
        const TBezierShapes::TDrawingScope drawing(*Shapes, context);
        object->Draw(dc, context, index, Rotation, objectOption);
    }
}

void TQvCustomFrame::Draw(TDc &dc, TRenderContext &context, bool skipObjects, int editState, int objectOption,
                          int outlineOption)
{
    try {
        // Objects are drawn only when editState is -1; the outline pass below runs in either case.
        if (!skipObjects && editState == -1) {
            dc.SetBkMode(bmTransparent);
            // An empty update rectangle means the whole frame, so the region test is skipped.
            const bool all = context.Update.IsEmpty();
            for (int i = 0; i < GetRegionCount(); ++i)
                if (all || Shapes->TouchesUpdateRect(i, context.Update))
                    DrawObject(dc, context, i, objectOption);
        }
        // The outline pass is bracketed: each object is told its region index before it and told
        // again once it is over.
        for (int i = 0; i < int(Objects.size()); ++i)
            Objects[size_t(i)]->MarkOutlinePass(i, true);
        // skipObjects travels on as the dragging argument, and outlineOption is reduced to whether
        // objects are taken into account.
        DrawOutlines(dc, context, objectOption, false, outlineOption != 0, skipObjects);
        for (int i = 0; i < int(Objects.size()); ++i)
            Objects[size_t(i)]->MarkOutlinePass(i, false);
    } catch (const std::exception &) {
        // A drawing that fails simply ends; the frame stays as it is.
    }
}

void TQvCustomFrame::DrawOutlines(TDc &dc, const TRenderContext &context, int mode, bool marksOnly, bool withObjects,
                                  bool dragging)
{
    Shapes->DrawOutlines(dc, context, mode, marksOnly, withObjects, dragging);
}

bool TQvCustomFrame::DrawContour(TDc &dc, TRenderContext &context, int32_t colour)
{
    return Shapes->FillOutsideContours(dc, context, colour);
}

// Works on the current region and returns 0 when that has no object.
int TQvCustomFrame::PanSelectedImage(TDc &target, const TRenderContext &context, int dx, int dy)
{
    TQvObject *object = Object(Shapes->CurrentShape);
    return object ? int(object->PanImage(target, context, dx, dy)) : 0;
}

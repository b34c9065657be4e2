/*
 * Builds the starting states of a drawing. PlacingView and Output begin with the struct's defaults
 * and read no program state, so what they draw cannot depend on the edit window, while
 * ProgramRenderContext copies the globals as they stand at the call.
 */
#include "document/RenderContext.h"

TRenderContext TRenderContext::PlacingView()
{
    TRenderContext context;
    context.Placing = true;
    return context;
}

TRenderContext TRenderContext::Output(bool secondSide, TBitmapSmart *background, int width, int height)
{
    TRenderContext context = PlacingView();
    context.SecondSide = secondSide;
    context.Background = background;
    context.FrameClip = TRegion::FromRect(0, 0, width, height);
    return context;
}

TRenderContext ProgramRenderContext()
{
    const TTessaroGlobals &g = TessaroGlobals();
    TRenderContext context;
    context.SecondSide = g.SecondSideShown != 0;
    context.Scale = g.DesignScale;
    context.Placing = g.PlacingMode != 0;
    context.EditView = g.Param.EditView != 0;
    context.ShowContour = g.Param.ShowContour != 0;
    context.Update = g.UpdateRect;
    return context;
}

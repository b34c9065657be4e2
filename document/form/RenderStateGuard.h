#pragma once
// The program-wide drawing state that rendering a frame for the sheet, a preview or printing
// changes: edit view, shown side, update rectangle, frame clip region, render background. The
// guard puts it back when it ends, also after an error.
#include "document/RegionGlobals.h"
#include "foundation/TessaroGlobal.h"

#include <optional>

class TRenderStateGuard {
public:
    TRenderStateGuard()
        : FEditView(TessaroGlobals().Param.EditView), FSide(TessaroGlobals().SecondSideShown),
          FUpdate(TessaroGlobals().UpdateRect), FClip(RegionGlobals().ClipRegion),
          FBackground(TessaroGlobals().RenderBackground)
    {
    }
    ~TRenderStateGuard()
    {
        TTessaroGlobals &g = TessaroGlobals();
        g.Param.EditView = FEditView;
        g.SecondSideShown = FSide;
        g.UpdateRect = FUpdate;
        RegionGlobals().ClipRegion = FClip;
        g.RenderBackground = FBackground;
    }
    TRenderStateGuard(const TRenderStateGuard &) = delete;
    TRenderStateGuard &operator=(const TRenderStateGuard &) = delete;

private:
    uint8_t FEditView, FSide;
    TUpdateRect FUpdate;
    std::optional<TRegion> FClip;
    TBitmapSmart *FBackground;
};

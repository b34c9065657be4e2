/*
 * Copies the program-wide frame size into a placement, leaving its other fields alone.
 */
#include "document/form/PlacementSheet.h"

#include "foundation/state/TessaroGlobal.h"

void TPlacementRecorder::TakeFrameSize(TSheetPlacement &p)
{
    p.Width = TessaroGlobals().Param.FrameWidth;
    p.Height = TessaroGlobals().Param.FrameHeight;
}

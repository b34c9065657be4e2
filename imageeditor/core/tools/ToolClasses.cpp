/*
 * Ties eleven tool classes to text names in the action registry through RegisterActionClass. It
 * keeps no state of its own, so a further tool needs its header included here and one more line in
 * the function.
 */
#include "imageeditor/core/tools/ToolClasses.h"

#include "imageeditor/core/tools/CropObject.h"
#include "imageeditor/core/tools/FreeTransformObject.h"
#include "imageeditor/core/tools/GeometricalObjects.h"
#include "imageeditor/core/tools/GooObject.h"
#include "imageeditor/core/tools/LineObject.h"
#include "imageeditor/core/tools/MagicFillObject.h"
#include "imageeditor/core/tools/MagicGridObject.h"
#include "imageeditor/core/tools/MoverObject.h"
#include "imageeditor/core/tools/ZoomAndHand.h"

void RegisterToolClasses()
{
    // The compiler does not check the literal against the class. For the zoom and hand tools it
    // equals what ClassName() returns, so a rename has to change both.
    RegisterActionClass<TZoomObject>(QStringLiteral("TZoomObject"));
    RegisterActionClass<THandObject>(QStringLiteral("THandObject"));
    RegisterActionClass<TMoverObject>(QStringLiteral("TMoverObject"));
    RegisterActionClass<TMagicFillObject>(QStringLiteral("TMagicFillObject"));
    RegisterActionClass<TGeometricalParentObject>(QStringLiteral("TGeometricalParentObject"));
    RegisterActionClass<TGooObject>(QStringLiteral("TGooObject"));
    RegisterActionClass<TLineObject>(QStringLiteral("TLineObject"));
    RegisterActionClass<TPipetteObject>(QStringLiteral("TPipetteObject"));
    RegisterActionClass<TCropObject>(QStringLiteral("TCropObject"));
    RegisterActionClass<TFreeTransformObject>(QStringLiteral("TFreeTransformObject"));
    RegisterActionClass<TMagicGridObject>(QStringLiteral("TMagicGridObject"));
}

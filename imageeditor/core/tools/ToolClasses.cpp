#include "imageeditor/core/tools/ToolClasses.h"

#include "imageeditor/core/tools/LineObject.h"
#include "imageeditor/core/tools/ZoomAndHand.h"

void RegisterToolClasses()
{
    RegisterActionClass<TZoomObject>(QStringLiteral("TZoomObject"));
    RegisterActionClass<THandObject>(QStringLiteral("THandObject"));
    RegisterActionClass<TLineObject>(QStringLiteral("TLineObject"));
    RegisterActionClass<TPipetteObject>(QStringLiteral("TPipetteObject"));
}

// Feeds arbitrary bytes as a script step of the painting tool: the parameters and the stroke's
// points are read back and the stroke is replayed onto a small document, with and without a
// selection, so every stored size, shape, type and point list is painted once.
#include "fuzz/common/FuzzInputFile.h"
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/IniFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = WriteFuzzInputFile(data, size, QStringLiteral("step.ini"));
    if (path.isEmpty())
        return 0;
    CoreGlobals().TempFolder = FuzzScratchFolder().path() + u'/';
    const TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    if (sections.isEmpty())
        return 0;
    QStringList lines;
    ini.ReadSectionValues(sections.first(), lines);

    constexpr int W = 48, H = 40;
    TConnectorObject c;
    TLayerList layers;
    auto layer = std::make_unique<TBitmapObject>();
    CreateBitmap32(layer->LeadBitmap, 30, 30, 0xFF8020E0u);
    layer->Rect = QRect(10, 5, 30, 30);
    TBitmapObject *bitmapLayer = layer.get();
    layers.push_back(std::move(layer));
    LBitmap stroke;
    CreateBitmap32(stroke, W, H, clEmpty32);
    TSelectionObject selection(c);
    selection.ResizeMask(W, H);
    c.Layers = &layers;
    c.LayerIndex = 0;
    c.LayerID = bitmapLayer->ID;
    c.LayerRect = bitmapLayer->Rect;
    c.LayerBitmap = &bitmapLayer->LeadBitmap;
    c.LayerOpacity = 80;
    c.StrokeBuffer = &stroke;
    c.ForeColor = 0xFFE01010u;
    c.View.ScaleX = c.View.ScaleY = 1;
    UpdateViewInverse(c.View);
    c.View.ImageRect = QRect(0, 0, W, H);
    c.View.ScreenRect = QRect(0, 0, W, H);
    c.Selection = &selection;

    TBrushParentObject tool(c);
    try {
        tool.LoadFromStrings(lines);
    } catch (const EConvertError &) {
        return 0;
    }
    tool.SetDiameter(std::min(tool.Diameter, 64)); // keeps one run short
    tool.Execute();
    FillBitmapValue(stroke, clEmpty32);
    selection.SetRegion(TRegion::FromRect(3, 4, 30, 25));
    c.LayerRect = bitmapLayer->Rect;
    tool.Execute();
    (void)tool.GetCaption();
    return 0;
}

#pragma once
// A text layer as pixels: a new bitmap layer of the text layer's full rectangle whose alpha is
// the text's own coverage (text and outline opaque, the shadow at 200, the rest transparent).
// Rasterize, merge and flatten, the layer save and the layered save take it.
#include <memory>

class TBitmapObject;
class TTextDrawObject;

// Null when the rectangle is beyond what the imaging layer's bitmaps can hold or memory runs
// out. The new layer has the defaults of a bitmap layer; callers set name and visibility.
std::unique_ptr<TBitmapObject> TextToBitmap(const TTextDrawObject &TextLayer);

// Alpha of the shadow in a rendered text layer.
constexpr int TextShadowAlpha = 200;

#pragma once
// The text layer. Its text, layout and drawing belong to the text-layer unit; here it is the
// second kind of layer, so that layer lists, kinds and the pixel-needing commands can tell it
// from a bitmap layer.
#include "imageeditor/core/DrawObject.h"

class TTextDrawObject : public TDrawObject {
public:
    TTextDrawObject() { Kind = 1; }
};

#pragma once
// The commands of the Layer and Edit menus that change the layer list or move pixels between a
// layer, the selection and the clipboard: change the current layer, new, delete, paste, copy,
// duplicate, cut, layer via cut and via copy, rasterize, the four arrange and the four view
// commands. Each registers its class, so its menu entry enables itself.
//
// Also the selection helpers that every command which drops the selection shares: the
// selection kept in a region file of the temporary folder, and put back from it on undo.
#include "imageeditor/core/ActionObject.h"

#include <QString>

class TBitmapObject;

// Whether the document has a selection that is not empty.
bool HasSelection(const TConnectorObject &Context);
// Writes the selection's region to a fresh region file of the temporary folder; the file's name,
// or an empty name without a selection or when it could not be written.
QString SaveSelectionToTempFile(TConnectorObject &Context);
// Puts the selection back from a region file when the file exists; nothing otherwise.
void ReloadSelectionFrom(TConnectorObject &Context, const QString &FileName);
// Inserts Layer at Index (clamped to the list) and makes it the current layer.
TDrawObject *InsertLayerAt(TConnectorObject &Context, std::unique_ptr<TDrawObject> Layer, int Index);
// A new bitmap layer that takes over the pixels of the context's layer bitmap, named as a new
// layer above the current one. UndoLayerID takes its identifier when it has none yet, so that
// a step run again gives its layer the first one.
std::unique_ptr<TBitmapObject> LayerOfConnectorBitmap(TConnectorObject &Context, int &UndoLayerID);
// A text layer drawn into a new bitmap layer at the text layer's place; null when the text
// layer cannot be rendered.
std::unique_ptr<TBitmapObject> RenderTextLayer(const TDrawObject &TextLayer);

void RegisterLayerCommandClasses();

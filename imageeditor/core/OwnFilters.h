#pragma once
// The filter commands whose pixels come from routines of the editor itself: the slab tiles, the
// frame mask from the TransformBound list and the maximum filter. They follow the protocol of
// TBaseLeadFilters (LeadFilters.h); the selection confines them like the other members.
#include "imageeditor/core/LeadFilters.h"

#include <QString>

void RegisterOwnFilterActionClasses();

// The folder and file of the frame list, below the library's folder.
QString TransformBoundListFile();
// Reads the frame list again (the Transform Bound dialog does this whenever it is created);
// the number of lines skipped because they could not be read.
int ReloadTransformBoundList();
// Makes Mask the frame mask of the picture file for a layer of Width x Height: loaded as
// 32 bits, resized, inverted for Reverse. Returns 1 on success.
int MakeFrameMask(LBitmap &Mask, const QString &FileName, int Width, int Height, bool Reverse);

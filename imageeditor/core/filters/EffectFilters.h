#pragma once
// The filters that add to the picture: noise, the border effect, the underlay texture, the
// slab tiles and the frame mask from the TransformBound list. The slab, the frame mask and
// the border are confined by the selection like the other filters.
#include "imageeditor/core/filters/FilterRows.h"
#include "platform/imaging/LBitmap.h"

#include <QString>
#include <cstdint>
#include <span>

std::span<const TFilterRow> EffectFilterRows();

// The border record the border dialog fills and the border command reads, 17 fields of 32 bits.
struct TBorderRec {
    int nLeftThickness = 0, nTopThickness = 0, nRightThickness = 0, nBottomThickness = 0;
    int nLocation = 0, nStyle = 0, nEffectStyle = 0, nReserved = 0, nGradientStyle = 0;
    uint32_t crGradientStart = 0, crGradientEnd = 0;
    int nCurveIntesity = 0, bSoftCurve = 0;
    uint32_t bShadow = 0;
    int nShadowSize = 0, nShadowDirection = 0, bBumpyShadow = 0;
};

// The folder and file of the frame list, below the library's folder.
QString TransformBoundListFile();
// Reads the frame list again (the Transform Bound dialog does this whenever it is created);
// the number of lines skipped because they could not be read.
int ReloadTransformBoundList();
// Makes Mask the frame mask of the picture file for a layer of Width x Height: loaded as
// 32 bits, resized, inverted for Reverse. Returns 1 on success.
int MakeFrameMask(LBitmap &Mask, const QString &FileName, int Width, int Height, bool Reverse);

#pragma once
// Oil paint: each pixel takes the mean colour of the most frequent brightness in the
// size x size square around it (1 .. 255). Works in place on a 24- or 32-bit bitmap inside the
// region set on it (FilterFrame.h); pixels beyond the picture's edge repeat the edge pixel and
// alpha stays. docs/filters.md holds its rules.
#include "platform/imaging/LBitmap.h"

int LOilifyBitmap(LBitmap &bitmap, int size);

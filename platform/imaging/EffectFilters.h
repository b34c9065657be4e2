#pragma once
// The image editor's own tile and mask effects, and the texture and border effects: slab
// tiles, alpha from a mask's brightness, underlay and border.
#include "platform/imaging/LBitmap.h"

#include <cstdint>

// The offsets a slab tile may be shifted by: size + 3 horizontal or 2 x size + 1 vertical
// entries, each value twice, from -(size div 2) upwards in steps of 2.
int LSlabOffset(int size, int index);
inline int LSlabHorizontalCount(int sizeX) { return sizeX + 3; }
inline int LSlabVerticalCount(int sizeY) { return 2 * sizeY + 1; }

// Fills target with fill (0xAARRGGBB; 24-bit bitmaps take the colour) and lays the
// sizeX x sizeY tiles of source down on it again, each shifted by offsets chosen at random
// from the two tables; the same seed gives the same tiles. Source and target have the same
// size and depth. Tile sizes below 1 are refused. The last column and row of the target never
// receive tile pixels.
int LSlabBitmap(LBitmap &target, const LBitmap &source, int sizeX, int sizeY, uint32_t fill, uint32_t seed);

// Every pixel's alpha := (61 x red + 174 x green + 21 x blue) / 256 of the mask's pixel at the
// same place; colours stay. Both are 32-bit and of one size.
int LAlphaFromMask(LBitmap &bitmap, const LBitmap &mask);

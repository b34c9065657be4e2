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

// Underlay: the picture looks printed on the texture. Each colour channel is scaled by
// (128 + texture brightness) / 255, the texture tiled from the top left corner (flag 0) or
// stretched over the picture (flag 1). An empty texture leaves the picture as it is. Works in
// the region set on the bitmap; alpha stays.
int LUnderlayBitmap(LBitmap &bitmap, const LBitmap &texture, int flag);

// A border effect inside the picture's edges.
struct LBorderSettings {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;   // thickness of each side in pixels (0 .. 1000)
    int Style = 0;            // 0 the picture shows through, 1 filled with Start, 2 Start to End
    int Effect = 0;           // 0 curved in, 1 curved out, 2 raised
    int GradientStyle = 0;    // 0 inside out, 1 centre out, 2 corner out
    uint32_t Start = 0, End = 0;   // Windows colours (red in the low byte)
    int CurveIntensity = 0;   // -1000 .. 1000: strength of the light and shade
    bool Shadow = false;
    int ShadowSize = 0;       // pixels of shadow inside the border
    int ShadowDirection = 0;  // 0 left, 1 right, 2 all round (others: none)
};
// Light falls from the top left: a raised border is light on its top and left sides and dark
// on the others; curved in shades as a groove (dark at the outer edge, lit inside), curved out
// as a bulge. Works in the region set on the bitmap; alpha stays.
int LAddBorder(LBitmap &bitmap, const LBorderSettings &settings);

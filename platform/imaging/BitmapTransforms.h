#pragma once
// Geometric and fill operations on a bitmap, all in place unless a destination is named.
#include "platform/imaging/LBitmap.h"

// Flags of LSizeBitmap: plain (nearest pixel) or resampled (bilinear). The bicubic request is
// served by the bilinear resampler.
enum LSizeFlags : int { LSizeNormal = 0, LSizeFavorBlack = 1, LSizeResample = 2, LSizeBicubic = 4 };
// Flags of LRotateBitmap: grow the bitmap to hold the turned picture; resample for angles that
// are not quarter turns (nearest pixel otherwise).
enum LRotateFlags : int { LRotateResize = 1, LRotateResample = 2 };

// Resizes to width x height. Pictures below 16 bits per pixel are always sized by nearest pixel.
int LSizeBitmap(LBitmap &bitmap, int width, int height, int flags);
// Resamples source (bilinear) into destination's own size and depth; destination must be allocated.
int LResizeBitmap(const LBitmap &source, LBitmap &destination);
// Turns clockwise by angle hundredths of a degree (negative: anticlockwise). Quarter turns are
// exact; the other angles fill uncovered pixels with fill.
int LRotateBitmap(LBitmap &bitmap, int angle, int flags, TColorRef fill);
// Top row becomes the bottom row.
int LFlipBitmap(LBitmap &bitmap);
// Left column becomes the right column.
int LReverseBitmap(LBitmap &bitmap);
int LFillBitmap(LBitmap &bitmap, TColorRef colour);
// Every byte 0.
int LClearBitmap(LBitmap &bitmap);
// Copies width x height pixels of source at (sx, sy) to destination at (dx, dy), clipped to both.
// Every flag combination is taken as a plain copy; other depths are converted pixel by pixel.
int LCombineBitmap(LBitmap &destination, int dx, int dy, int width, int height,
                   const LBitmap &source, int sx, int sy, int flags);

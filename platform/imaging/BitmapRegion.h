#pragma once
// Regions attached to a bitmap. While a bitmap has a region, the editor's processing of it is
// confined to the region's pixels: LProcessInRegion runs any in-place operation and puts back
// every pixel outside the region afterwards, so no filter needs to know about regions.
//
// Regions are in the bitmap's own pixel coordinates and are always clipped to its bounds. The
// attachment is kept beside the bitmap, keyed by the bitmap object and its pixel buffer: it ends
// with LFreeBitmapRgn, and it no longer applies once the bitmap gets another buffer or size.
// Freed pixel blocks are handed out again (large ones deliberately), so the region also ends
// when the bitmap is freed, initialised again, moved or destroyed (the release hook of
// LBitmap.h), and a new bitmap built in the same place with the same block starts without one.
#include "platform/gdi/Region.h"
#include "platform/imaging/LBitmap.h"

#include <functional>
#include <vector>
#include <optional>

// How a new area combines with the region already on the bitmap.
enum LRegionMode : int {
    LRgnAnd = 0,           // keep what is in both
    LRgnSet = 1,           // replace
    LRgnAndNotBitmap = 2,  // the new area minus the old region
    LRgnAndNotRgn = 3,     // the old region minus the new area
    LRgnOr = 4,
    LRgnXor = 5,
    LRgnSetNot = 6,        // replace by the complement of the new area within the bitmap
};

// Combines Region (null: an empty area) with the bitmap's region.
int LSetBitmapRgnHandle(LBitmap &bitmap, const TRegion *region, int mode);
// The non-zero pixels of a 1- or 8-bit mask of any size, combined with the bitmap's region.
int LSetBitmapRgnFromMask(LBitmap &bitmap, const LBitmap &mask, int mode);
// The area connected (4-neighbours) to the seed whose pixels differ from the seed's in no
// channel (alpha included) by more than tolerance, combined with the bitmap's region.
int LSetBitmapRgnMagicWand(LBitmap &bitmap, int x, int y, int tolerance, int mode);
// The same area grown on source, a bitmap of the same size (the current layer where the
// region's bitmap would hold a copy of it).
int LSetBitmapRgnMagicWand(LBitmap &bitmap, const LBitmap &source, int x, int y, int tolerance, int mode);
// A run of pixels Left..Right (inclusive) of row Y.
struct LRun {
    int Y, Left, Right;
};
// That area as runs, each pixel in one run, in the order the growth took them; returns the
// pixel count. The work follows the area's rows, not the whole bitmap.
qint64 LGrowSimilarRuns(const LBitmap &bitmap, int x, int y, int tolerance, std::vector<LRun> &runs);
// The region of runs (as from LGrowSimilarRuns; any order, touching runs allowed).
QRegion LRegionOfRuns(std::vector<LRun> runs);
// That area itself: filled gets one byte per pixel (row by row, width by height), 1 inside;
// returns its pixel count (0, and filled empty, for a seed outside the bitmap).
qint64 LGrowSimilarArea(const LBitmap &bitmap, int x, int y, int tolerance, std::vector<uchar> &filled);
bool LBitmapHasRgn(const LBitmap &bitmap);
// A copy of the bitmap's region; empty optional when it has none or the region is empty.
std::optional<TRegion> LGetBitmapRgnHandle(const LBitmap &bitmap);
void LFreeBitmapRgn(LBitmap &bitmap);

// Fills the region's pixels (a 32-bit bitmap takes colour as 0xAARRGGBB; an 8-bit one its low
// byte as index); all pixels when the bitmap has no region.
int LFillBitmapRgn(LBitmap &bitmap, quint32 value);
// Runs operation on the bitmap; when it has a region and the operation keeps the size, the
// pixels outside the region are restored. Returns the operation's result.
int LProcessInRegion(LBitmap &bitmap, const std::function<int(LBitmap &)> &operation);

#pragma once
// Neighbourhood filters of the image editor: convolution kernels, morphology, median, mosaic,
// despeckle and anti-aliasing, and the oil paint of OilPaintFilter.h. Every one works in place
// on a 24- or 32-bit bitmap inside the region set on it (FilterFrame.h), answers LSuccess or a
// negative reason, and is described with its rules for alpha, edges and rounding in
// docs/filters.md. In short: pixels beyond the picture's edge repeat the edge pixel (morphology
// ignores them instead); results are rounded to the nearest value and clamped to 0..255.
#include "platform/imaging/LBitmap.h"
#include "platform/imaging/OilPaintFilter.h"

#include <vector>

// A square convolution kernel: result = sum(weight x pixel) / Divisor + Bias. Size is 3, 5 or 7
// and Matrix holds Size x Size weights, row by row. A divisor of 0 counts as 1.
struct LSpatialKernel {
    int Divisor = 1;
    int Bias = 0;
    int Size = 3;
    std::vector<int> Matrix;
};

// The predefined kernels: compass gradients (light from the named side) and Laplace filters.
enum LPredefinedFilter : int {
    LFilterGradientN = 8,
    LFilterGradientNE = 9,
    LFilterGradientE = 10,
    LFilterGradientSE = 11,
    LFilterGradientS = 12,
    LFilterGradientSW = 13,
    LFilterGradientW = 14,
    LFilterGradientNW = 15,
    LFilterLaplace1 = 16,
    LFilterLaplace2 = 17,
    LFilterLaplace3 = 18,
    LFilterLaplaceDiagonal = 19,
    LFilterLaplaceHorizontal = 20,
    LFilterLaplaceVertical = 21,
};
// The kernel of a predefined filter; false for an unknown number.
bool LPredefinedKernel(int filter, LSpatialKernel &kernel);

int LSpatialFilterBitmap(LBitmap &bitmap, const LSpatialKernel &kernel);
int LSpatialFilterBitmap(LBitmap &bitmap, int predefinedFilter);

// Binary morphology styles: 0..3 erosion (per-channel minimum), 4..7 dilation (maximum), each
// over the 3 x 3 square, the horizontal line of three, the vertical line of three, or the two
// diagonals through the pixel.
enum LBinaryFilterStyle : int {
    LErosionOmni = 0, LErosionHorizontal = 1, LErosionVertical = 2, LErosionDiagonal = 3,
    LDilationOmni = 4, LDilationHorizontal = 5, LDilationVertical = 6, LDilationDiagonal = 7,
};
int LBinaryFilterBitmap(LBitmap &bitmap, int style);
// Per-channel minimum and maximum over a square of size x size pixels (1 .. 255).
int LMinFilterBitmap(LBitmap &bitmap, int size);
int LMaxFilterBitmap(LBitmap &bitmap, int size);
// Per-channel median over a square of size x size pixels (2 .. 255; even sizes take the next
// odd size).
int LMedianFilterBitmap(LBitmap &bitmap, int size);
// Median of the 3 x 3 neighbourhood: removes single-pixel specks.
int LDespeckleBitmap(LBitmap &bitmap);
// Tiles of size x size pixels (1 .. 4096), on a grid from the picture's top left corner, each
// filled with its average colour.
int LMosaicBitmap(LBitmap &bitmap, int size);
// Mean over a square of size x size pixels (1 .. 4095).
int LAverageFilterBitmap(LBitmap &bitmap, int size);
// The widest strip of columns a mean of 64 or more filters at once (wider areas go strip by
// strip), sized so that the strip's running sums stay in the cache the processor reports.
int LRunningBoxStripWidth(int channels, int size);
// Strength -1000 .. 1000: positive sharpens, negative softens towards the 3 x 3 mean.
int LSharpenBitmap(LBitmap &bitmap, int strength);
// Relief lit from a compass direction (0 north, clockwise to 7 north-west); depth 0 .. 1000
// scales the height differences around mid-grey.
int LEmbossBitmap(LBitmap &bitmap, int direction, int depth);
// Smooths edges: where a pixel differs from the mean of its neighbourhood by more than
// tolerance in some channel it takes that mean. Size 3 .. 11 (odd; an even size takes the
// next odd one); the neighbourhood is the square (filter 0), the cross (1), both diagonals (2),
// the falling diagonal (3), the horizontal line (4) or the vertical line (5).
int LAntiAliasBitmap(LBitmap &bitmap, int tolerance, int size, int filter);

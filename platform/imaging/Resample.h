#pragma once
// Resampling of 32-bit bitmaps to a new size, for the image editor's Image Size: nearest pixel,
// bilinear (triangle kernel) or bicubic (Keys' cubic, a = -0.5), filtered on premultiplied alpha
// so that transparent pixels lend no colour to their neighbours' edges. When a side shrinks, the
// kernel widens by the reduction factor, so every source pixel takes part and none is skipped.
#include "platform/imaging/LBitmap.h"

#include <span>

enum LResampleKind : int { LResampleNearest = 0, LResampleBilinear = 1, LResampleBicubic = 2 };

// A source and the bitmap it is resampled into.
struct LResampleJob {
    const LBitmap *Source;
    LBitmap *Destination;
};

// Resamples source into destination's own size; both 32 bits per pixel, destination allocated.
int LResampleBitmapInto(const LBitmap &source, LBitmap &destination, int kind);
// Resamples each job's source into its destination's own size, the bitmaps of a document's
// layers at once: their rows share one run over the row pool. Nothing is resampled when a job
// is not as LResampleBitmapInto asks.
int LResampleBitmapsInto(std::span<const LResampleJob> jobs, int kind);
// Replaces bitmap by its resampled copy of width x height (sizes within the picture bounds).
int LResampleBitmap(LBitmap &bitmap, int width, int height, int kind);

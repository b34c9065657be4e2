#pragma once
// The frame every pixel filter of the imaging layer runs in. A filter describes what it needs
// (a copy of the pixels it reads, rows of neighbours above and below, whether alpha stays) and
// fills row bands; LApplyFilter does the rest the same way for all of them:
//   - it accepts 24- and 32-bit bitmaps and refuses every other depth;
//   - it confines the work to the region set on the bitmap (its bounding rectangle is filtered,
//     the pixels outside the region are put back from the copy afterwards);
//   - it splits the rows into bands on the imaging layer's thread pool, the calling thread
//     working too;
//   - it reports progress through the status callback, on the calling thread only, and stops
//     when the callback asks to; a stopped filter leaves the bitmap as it was (unless the caller
//     puts it back itself, LCallerRestoresAfterStop) and answers LErrorUserAbort.
// At most one copy of the filtered area is made, so a filter needs no more memory than one
// more layer.
#include "platform/imaging/LBitmap.h"

#include <QRect>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// A view of pixels in the bitmap's own coordinates: Rect is the part the memory holds.
struct LPixelView {
    uchar *Data = nullptr;   // the pixel at Rect.topLeft()
    size_t Stride = 0;
    QRect Rect;
    int Channels = 0;        // 3 or 4 bytes per pixel

    uchar *At(int x, int y) const { return Data + size_t(y - Rect.top()) * Stride + size_t(x - Rect.left()) * size_t(Channels); }
    bool IsNull() const { return Data == nullptr; }
};

// What one run of a filter sees.
struct LFilterContext {
    LPixelView Target;   // the whole bitmap
    LPixelView Source;   // the copy (null when the filter needs none): Work grown by the margin
    QRect Work;          // rectangle to filter: the region's bounds, or the whole bitmap
    int Channels = 0;
};

class LPixelFilter {
public:
    virtual ~LPixelFilter();
    // Whether the filter reads neighbours, so it works from a copy instead of its own output.
    virtual bool ReadsNeighbours() const { return true; }
    // Rows and columns of neighbours beyond the filtered area that the filter reads.
    virtual int Margin() const { return 0; }
    // True when the filter may change alpha, which the frame then puts back (for filters that
    // work on four channels at once but keep alpha by their rule).
    virtual bool RestoresAlpha() const { return false; }
    // Band heights are multiples of this (tiles that must not be split).
    virtual int BandAlign() const { return 1; }
    // True when Run reads nothing of Context.Source but the band and the margin around it:
    // where no copy is needed for anything else, each band then gets a copy of just that.
    virtual bool ReadsBandOnly() const { return false; }
    // True when RunWhole, given no Context.Source, filters the whole picture in place by itself
    // (a filter that streams through the rows and keeps what it still has to read): where no
    // copy is needed for a region or a stop, the frame then makes none.
    virtual bool FiltersInPlace() const { return false; }
    // A first look at the whole area before the bands (histograms, tables); false refuses.
    virtual bool Prepare(const LFilterContext &Context) { (void)Context; return true; }
    // Filters rows y0 .. y1 - 1 of Context.Work into Context.Target; runs on several threads.
    virtual void Run(const LFilterContext &Context, int y0, int y1) = 0;
    // Filters whose work does not split by rows (lines across the picture) run here instead,
    // spreading pieces with LRunPieces; the default splits rows and calls Run. False when the
    // status callback stopped it or its working memory was refused.
    virtual bool RunWhole(const LFilterContext &Context);
};

int LApplyFilter(LBitmap &bitmap, LPixelFilter &filter);

// While one lives on the calling thread, a stopped filter may leave its area partly filtered:
// for a caller that puts the picture back itself after a stop (a dialog's preview, run from the
// backup the dialog holds). It spares the filters the copy of the area that putting back needs,
// so a status callback alone no longer makes them copy.
class LCallerRestoresAfterStop {
public:
    LCallerRestoresAfterStop();
    ~LCallerRestoresAfterStop();
    LCallerRestoresAfterStop(const LCallerRestoresAfterStop &) = delete;
    LCallerRestoresAfterStop &operator=(const LCallerRestoresAfterStop &) = delete;
    static bool Active();
};

// Runs work(piece) for piece 0 .. pieces - 1 on the row pool and the calling thread; after each
// piece done on the calling thread it reports the share done to the status callback. Returns
// false when the callback asked to stop (the pieces not yet started are skipped).
bool LRunPieces(int pieces, size_t bytesOfWork, const std::function<void(int piece)> &work);

// For a filter that works in place in bands: the lines around each boundary between bands as
// they were, because the band on either side writes what the other still reads. Keep copies
// them (on all threads) before any band starts: lines start(k) - reach .. start(k) + reach - 1
// of the work area, for the bands k = 1 .. bands - 1.
class LBoundaryLines {
public:
    // False when the memory for them was refused.
    bool Keep(const LPixelView &picture, const QRect &work, int reach, int bands, const std::function<int(int band)> &start);
    // Line y (from the work area's left column) as it was, near the boundary above band k.
    uchar *Line(int k, int y) const { return FLines[size_t(k)].get() + size_t(y - FFrom[size_t(k)]) * FStride; }

private:
    size_t FStride = 0;
    std::vector<int> FFrom;
    std::vector<std::unique_ptr<uchar[]>> FLines;
};

// Switches off the thread pool of the image-processing library: parallel work is ours.
void LUseOwnThreadsOnly();

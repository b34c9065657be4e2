#include "platform/imaging/FilterFrame.h"

#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/StatusCallback.h"

#include <opencv2/core.hpp>

#include <QRegion>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

LPixelFilter::~LPixelFilter() = default;

namespace {
thread_local int CallerRestores = 0;
// Set by LRunPieces when the status callback asked it to stop: tells a stop from a failure.
thread_local bool StopAsked = false;
} // namespace

LCallerRestoresAfterStop::LCallerRestoresAfterStop() { ++CallerRestores; }
LCallerRestoresAfterStop::~LCallerRestoresAfterStop() { --CallerRestores; }
bool LCallerRestoresAfterStop::Active() { return CallerRestores > 0; }

bool LBoundaryLines::Keep(const LPixelView &picture, const QRect &work, int reach, int bands, const std::function<int(int band)> &start)
{
    FStride = size_t(work.width()) * size_t(picture.Channels);
    FFrom.resize(size_t(bands));
    FLines.resize(size_t(bands));
    for (int K = 1; K < bands; ++K) {
        FFrom[size_t(K)] = std::max(work.top(), start(K) - reach);
        const int To = std::min(work.bottom() + 1, start(K) + reach);
        FLines[size_t(K)].reset(new (std::nothrow) uchar[size_t(To - FFrom[size_t(K)]) * FStride]);
        if (!FLines[size_t(K)])
            return false;
    }
    LParallelRows(bands - 1, FStride * size_t(2 * reach) * size_t(bands), [&](int k0, int k1) {
        for (int K = k0 + 1; K <= k1; ++K)
            for (int Y = FFrom[size_t(K)]; Y < std::min(work.bottom() + 1, start(K) + reach); ++Y)
                std::memcpy(Line(K, Y), picture.At(work.left(), Y), FStride);
    });
    return true;
}

void LUseOwnThreadsOnly()
{
    static const bool Done = [] {
        cv::setNumThreads(0);
        return true;
    }();
    (void)Done;
}

bool LRunPieces(int pieces, size_t bytesOfWork, const std::function<void(int piece)> &work)
{
    if (pieces <= 0)
        return true;
    const unsigned Hardware = std::max(1u, std::thread::hardware_concurrency());
    const int Threads = int(std::min<size_t>({size_t(Hardware), size_t(pieces), bytesOfWork / (1 << 20) + 1}));
    std::atomic<int> Next{0};
    std::atomic<int> Done{0};
    std::atomic<bool> Stop{false};
    auto Drain = [&](bool caller) {
        for (int K = Next++; K < pieces && !Stop.load(std::memory_order_relaxed); K = Next++) {
            work(K);
            const int Finished = ++Done;
            // Only the calling thread talks to the callback: it may touch windows.
            if (caller && Finished < pieces && LReportStatus(int(int64_t(Finished) * 100 / pieces)) != 1)
                Stop = true;
        }
    };
    if (Threads > 1) {
        auto Helper = [&Drain] { Drain(false); };
        LPoolHelpers Helpers(Threads - 1, Helper);
        Drain(true);
        Helpers.Finish();
    } else {
        Drain(true);
    }
    if (Stop) {
        StopAsked = true;
        return false;
    }
    LReportStatus(100);
    return true;
}

namespace {
// Each band reads its margin again above and below: bands are kept at least eight margins high
// (but one per core at least), so a large window does not make the reading dominate.
int BandCount(const LPixelFilter &Filter, const QRect &W)
{
    const int Align = std::max(1, Filter.BandAlign());
    const int Units = (W.height() + Align - 1) / Align;
    const unsigned Hardware = std::max(1u, std::thread::hardware_concurrency());
    int Pieces = std::min(Units, int(Hardware) * 8);
    if (const int M = Filter.ReadsNeighbours() ? Filter.Margin() : 0; M > 0)
        Pieces = std::min(Pieces, std::max(int(Hardware), W.height() / (8 * M)));
    return std::max(1, Pieces);
}
} // namespace

bool LPixelFilter::RunWhole(const LFilterContext &Context)
{
    const QRect &W = Context.Work;
    const int Align = std::max(1, BandAlign());
    const int Units = (W.height() + Align - 1) / Align;
    const int Pieces = BandCount(*this, W);
    const size_t Bytes = size_t(W.width()) * size_t(W.height()) * size_t(Context.Channels);
    return LRunPieces(Pieces, Bytes, [&](int Piece) {
        const int U0 = int(int64_t(Units) * Piece / Pieces);
        const int U1 = int(int64_t(Units) * (Piece + 1) / Pieces);
        const int Y0 = W.top() + U0 * Align;
        const int Y1 = std::min(W.top() + U1 * Align, W.bottom() + 1);
        if (Y0 < Y1)
            Run(Context, Y0, Y1);
    });
}

namespace {

void CopyPixels(const LPixelView &To, const LPixelView &From, const QRect &R)
{
    const size_t Bytes = size_t(R.width()) * size_t(To.Channels);
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        std::memcpy(To.At(R.left(), Y), From.At(R.left(), Y), Bytes);
}

void CopyAlpha(const LPixelView &To, const LPixelView &From, const QRect &R)
{
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        uchar *T = To.At(R.left(), Y) + 3;
        const uchar *F = From.At(R.left(), Y) + 3;
        for (int X = 0; X < R.width(); ++X)
            T[X * 4] = F[X * 4];
    }
}

// The bands of a whole picture, each filtered from a copy of its own rows and margin: the rows
// a band shares with its neighbours' margins are saved before any band starts, so a band that
// is done early cannot change what the next one reads. Each thread then copies only what it
// filters next, while it is in the cache.
int RunBandCopies(LBitmap &bitmap, LPixelFilter &filter, const LFilterContext &Context)
{
    const int H = bitmap.Height, M = std::max(0, filter.Margin());
    const size_t Stride = size_t(bitmap.Width) * size_t(Context.Channels);
    const int Pieces = BandCount(filter, Context.Work);
    auto Start = [&](int K) { return int(int64_t(H) * K / Pieces); };
    // Rows yb - M .. yb + M - 1 around every inner boundary yb, as they were.
    std::vector<std::vector<uchar>> Saved(static_cast<size_t>(Pieces));
    for (int K = 1; K < Pieces; ++K) {
        const int From = std::max(0, Start(K) - M), To = std::min(H, Start(K) + M);
        Saved[size_t(K)].resize(size_t(To - From) * Stride);
        for (int Y = From; Y < To; ++Y)
            std::memcpy(Saved[size_t(K)].data() + size_t(Y - From) * Stride, bitmap.Row(Y), Stride);
    }
    auto SavedRow = [&](int K, int Y) { return Saved[size_t(K)].data() + size_t(Y - std::max(0, Start(K) - M)) * Stride; };
    std::atomic<bool> Failed{false};
    const bool Finished = LRunPieces(Pieces, Stride * size_t(H), [&](int K) {
        const int Y0 = Start(K), Y1 = Start(K + 1);
        if (Y0 >= Y1)
            return;
        const int From = std::max(0, Y0 - M), To = std::min(H, Y1 + M);
        std::unique_ptr<uchar[]> Rows(new (std::nothrow) uchar[size_t(To - From) * Stride]);
        if (!Rows) {
            Failed = true;
            return;
        }
        for (int Y = From; Y < To; ++Y) {
            const uchar *Row = Y < Y0 ? SavedRow(K, Y) : Y >= Y1 ? SavedRow(K + 1, Y) : bitmap.Row(Y);
            std::memcpy(Rows.get() + size_t(Y - From) * Stride, Row, Stride);
        }
        LFilterContext Band = Context;
        Band.Source = LPixelView{Rows.get(), Stride, QRect(0, From, bitmap.Width, To - From), Context.Channels};
        filter.Run(Band, Y0, Y1);
        if (filter.RestoresAlpha() && Context.Channels == 4)
            CopyAlpha(Context.Target, Band.Source, QRect(0, Y0, bitmap.Width, Y1 - Y0));
    });
    if (Failed)
        return LErrorNoMemory;
    return Finished ? LSuccess : LErrorUserAbort;
}

// RunWhole answers false both when the status callback stopped it and when its working memory
// was refused; only the first is a stop.
int RunWholeFilter(LPixelFilter &filter, const LFilterContext &Context)
{
    StopAsked = false;
    if (filter.RunWhole(Context))
        return LSuccess;
    return StopAsked ? LErrorUserAbort : LErrorNoMemory;
}

} // namespace

int LApplyFilter(LBitmap &bitmap, LPixelFilter &filter)
{
    if (!bitmap.IsAllocated() || bitmap.Width <= 0 || bitmap.Height <= 0)
        return LErrorNoBitmap;
    if (bitmap.BitsPerPixel != 24 && bitmap.BitsPerPixel != 32)
        return LErrorUnsupported;
    LUseOwnThreadsOnly();
    const QRect Whole(0, 0, bitmap.Width, bitmap.Height);
    const int Channels = bitmap.BitsPerPixel / 8;
    std::optional<QRegion> Region;
    if (LBitmapHasRgn(bitmap)) {
        const auto Attached = LGetBitmapRgnHandle(bitmap);
        if (!Attached)
            return LSuccess;   // an empty region: nothing to filter
        Region = Attached->ToQRegion().intersected(Whole);
        if (Region->isEmpty())
            return LSuccess;
    }
    LFilterContext Context;
    Context.Channels = Channels;
    // A stop puts the area back from the copy, unless the caller does that itself.
    const bool Stoppable = LGetStatusCallBack() != nullptr && !LCallerRestoresAfterStop::Active();
    if (filter.FiltersInPlace() && !Region && !Stoppable && !filter.RestoresAlpha()) {
        Context.Target = LPixelView{bitmap.Bits(), size_t(bitmap.BytesPerLine), Whole, Channels};
        Context.Work = Whole;
        if (!filter.Prepare(Context))
            return LErrorInvalidArgument;
        return RunWholeFilter(filter, Context);
    }
    if (filter.ReadsNeighbours() && filter.ReadsBandOnly() && !Region && !Stoppable) {
        Context.Target = LPixelView{bitmap.Bits(), size_t(bitmap.BytesPerLine), Whole, Channels};
        Context.Work = Whole;
        return RunBandCopies(bitmap, filter, Context);
    }
    Context.Target = LPixelView{bitmap.Bits(), size_t(bitmap.BytesPerLine), Whole, Channels};
    Context.Work = Region ? Region->boundingRect() : Whole;

    // One copy serves as the source of neighbourhood filters, as the pixels put back outside
    // the region, as the alpha that is kept, and as the picture restored after a stop.
    const bool NeedCopy = filter.ReadsNeighbours() || Region || filter.RestoresAlpha() || Stoppable;
    // The copy is a bitmap of its own, so a large one comes from the blocks the bitmaps keep (the
    // last ones freed given out again): a filter run again on a picture of
    // the same size, as a dialog's preview does, finds its copy's memory ready instead of having
    // the system map and clear it afresh.
    LBitmap Copy;
    if (NeedCopy) {
        const int M = filter.ReadsNeighbours() ? std::max(0, filter.Margin()) : 0;
        const QRect Copied = Context.Work.adjusted(-M, -M, M, M) & Whole;
        if (LCreateBitmap(Copy, Copied.width(), Copied.height(), bitmap.BitsPerPixel, false) != LSuccess)
            return LErrorNoMemory;
        const size_t Stride = size_t(Copy.BytesPerLine);
        Context.Source = LPixelView{Copy.Bits(), Stride, Copied, Channels};
        const LPixelView &S = Context.Source;
        LParallelRows(Copied.height(), Stride * size_t(Copied.height()), [&](int Y0, int Y1) {
            CopyPixels(S, Context.Target, QRect(Copied.left(), Copied.top() + Y0, Copied.width(), Y1 - Y0));
        });
    }
    if (!filter.Prepare(Context))
        return LErrorInvalidArgument;
    if (const int Code = RunWholeFilter(filter, Context); Code != LSuccess) {
        if (Copy.IsAllocated())
            CopyPixels(Context.Target, Context.Source, Context.Work);
        return Code;
    }
    if (filter.RestoresAlpha() && Channels == 4)
        CopyAlpha(Context.Target, Context.Source, Context.Work);
    if (Region)
        for (const QRect &R : QRegion(Context.Work).subtracted(*Region))
            CopyPixels(Context.Target, Context.Source, R);
    return LSuccess;
}

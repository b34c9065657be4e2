#include "platform/imaging/FilterFrame.h"

#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/StatusCallback.h"

#include <opencv2/core.hpp>

#include <QRegion>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <latch>
#include <memory>
#include <new>
#include <thread>

LPixelFilter::~LPixelFilter() = default;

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
        std::latch Finished(Threads - 1);
        for (int I = 1; I < Threads; ++I)
            LRowThreads().start([&Drain, &Finished] {
                Drain(false);
                Finished.count_down();
            });
        Drain(true);
        Finished.wait();
    } else {
        Drain(true);
    }
    if (Stop)
        return false;
    LReportStatus(100);
    return true;
}

bool LPixelFilter::RunWhole(const LFilterContext &Context)
{
    const QRect &W = Context.Work;
    const int Align = std::max(1, BandAlign());
    const int Units = (W.height() + Align - 1) / Align;
    const unsigned Hardware = std::max(1u, std::thread::hardware_concurrency());
    // Each band reads its margin again above and below: bands are kept at least eight margins
    // high (but one per core at least), so a large window does not make the reading dominate.
    int Pieces = std::min(Units, int(Hardware) * 8);
    if (const int M = ReadsNeighbours() ? Margin() : 0; M > 0)
        Pieces = std::min(Pieces, std::max(int(Hardware), W.height() / (8 * M)));
    Pieces = std::max(1, Pieces);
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
    Context.Target = LPixelView{bitmap.Bits(), size_t(bitmap.BytesPerLine), Whole, Channels};
    Context.Work = Region ? Region->boundingRect() : Whole;

    // One copy serves as the source of neighbourhood filters, as the pixels put back outside
    // the region, as the alpha that is kept, and as the picture restored after a stop.
    const bool Stoppable = LGetStatusCallBack() != nullptr;
    const bool NeedCopy = filter.ReadsNeighbours() || Region || filter.RestoresAlpha() || Stoppable;
    std::unique_ptr<uchar[]> Copy;
    if (NeedCopy) {
        const int M = filter.ReadsNeighbours() ? std::max(0, filter.Margin()) : 0;
        const QRect Copied = Context.Work.adjusted(-M, -M, M, M) & Whole;
        const size_t Stride = size_t(Copied.width()) * size_t(Channels);
        Copy.reset(new (std::nothrow) uchar[Stride * size_t(Copied.height())]);
        if (!Copy)
            return LErrorNoMemory;
        Context.Source = LPixelView{Copy.get(), Stride, Copied, Channels};
        const LPixelView &S = Context.Source;
        LParallelRows(Copied.height(), Stride * size_t(Copied.height()), [&](int Y0, int Y1) {
            CopyPixels(S, Context.Target, QRect(Copied.left(), Copied.top() + Y0, Copied.width(), Y1 - Y0));
        });
    }
    if (!filter.Prepare(Context))
        return LErrorInvalidArgument;
    if (!filter.RunWhole(Context)) {
        if (Copy)
            CopyPixels(Context.Target, Context.Source, Context.Work);
        return LErrorUserAbort;
    }
    if (filter.RestoresAlpha() && Channels == 4)
        CopyAlpha(Context.Target, Context.Source, Context.Work);
    if (Region)
        for (const QRect &R : QRegion(Context.Work).subtracted(*Region))
            CopyPixels(Context.Target, Context.Source, R);
    return LSuccess;
}

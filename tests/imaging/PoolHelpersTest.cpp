// Work spread over the row pool ends even when the pool runs none of its helpers (every thread
// busy, or no thread can be created, as under a memory limit): the calling thread takes the
// work of every helper that did not start, and a helper the pool starts later does nothing.
#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/LBitmap.h"
#include "platform/imaging/ParallelRows.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <numeric>
#include <vector>

namespace {

// Holds every thread of the row pool until it goes.
class TBusyPool {
public:
    TBusyPool()
    {
        const int Threads = LRowThreads().maxThreadCount();
        for (int I = 0; I < Threads; ++I)
            LRowThreads().start([this] {
                ++FHeld;
                FHeld.notify_all();
                FRelease.wait(false);
            });
        for (int Held = FHeld.load(); Held < Threads; Held = FHeld.load())
            FHeld.wait(Held);
    }
    ~TBusyPool() { Release(); }
    void Release()
    {
        FRelease = true;
        FRelease.notify_all();
        LRowThreads().waitForDone();
    }

private:
    std::atomic<int> FHeld{0};
    std::atomic<bool> FRelease{false};
};

// Runs the call on a thread of its own; false when it has not ended within a few seconds
// (the pool is then let go, so that the call can end and the test with it).
template <typename F> bool EndsInTime(TBusyPool &Busy, F &&Call)
{
    auto Done = std::async(std::launch::async, std::forward<F>(Call));
    if (Done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    Busy.Release();
    return false;
}

TEST(PoolHelpers, WorkEndsOnTheCallingThreadWhenThePoolRunsNoHelper)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the work never leaves the calling thread";
    QImage Picture(1200, 900, QImage::Format_RGB888);
    for (int Y = 0; Y < Picture.height(); ++Y)
        std::fill_n(Picture.scanLine(Y), Picture.bytesPerLine(), uchar(Y));
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Picture.save(&Buffer, "PNG"));

    std::vector<int> Rows(4000, 0);
    std::vector<int> Spans(4000, 0);
    std::vector<int> Pieces(64, 0);
    LBitmap Decoded;
    int Loaded = 0;
    {
        TBusyPool Busy;
        EXPECT_TRUE(EndsInTime(Busy, [&] {
            LParallelRows(int(Rows.size()), size_t(64) << 20, [&](int From, int To) {
                for (int R = From; R < To; ++R)
                    ++Rows[size_t(R)];
            });
        }));
        EXPECT_TRUE(EndsInTime(Busy, [&] {
            LParallelSpans(int(Spans.size()), size_t(64) << 20, 3, [&](int From, int To) {
                for (int R = From; R < To; ++R)
                    ++Spans[size_t(R)];
            });
        }));
        EXPECT_TRUE(EndsInTime(Busy, [&] { LRunPieces(int(Pieces.size()), size_t(64) << 20, [&](int P) { ++Pieces[size_t(P)]; }); }));
        EXPECT_TRUE(EndsInTime(Busy, [&] {
            Loaded = LLoadBitmapMemory(reinterpret_cast<const uchar *>(Png.constData()), size_t(Png.size()), Decoded, 24);
        }));
    }
    // Every row and piece once: the helpers the pool ran at last did nothing.
    EXPECT_EQ(std::count(Rows.begin(), Rows.end(), 1), qsizetype(Rows.size()));
    EXPECT_EQ(std::count(Spans.begin(), Spans.end(), 1), qsizetype(Spans.size()));
    EXPECT_EQ(std::count(Pieces.begin(), Pieces.end(), 1), qsizetype(Pieces.size()));
    ASSERT_EQ(Loaded, LSuccess);
    ASSERT_EQ(Decoded.Height, 900);
    EXPECT_EQ(Decoded.Row(700)[5], uchar(700 % 256));
}

// Spans taken a few rows at a time and halved between threads give every row exactly once, in
// takes of at most the grain, however unevenly the rows cost and the threads start.
TEST(PoolHelpers, SpansGiveEveryRowOnceInTakesOfAtMostTheGrain)
{
    for (const int Rows : {1, 2, 7, 61, 20000})
        for (const int Grain : {1, 4, 33}) {
            std::vector<std::atomic<int>> Seen(static_cast<size_t>(Rows));
            std::atomic<int> Oversized{0};
            LParallelSpans(Rows, size_t(64) << 20, Grain, [&](int From, int To) {
                if (To - From > Grain || From >= To)
                    ++Oversized;
                for (int R = From; R < To; ++R) {
                    ++Seen[size_t(R)];
                    if (R % 97 == 0)   // uneven rows, so that spans are taken over
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            });
            for (int R = 0; R < Rows; ++R)
                ASSERT_EQ(Seen[size_t(R)].load(), 1) << Rows << " rows, grain " << Grain << ", row " << R;
            if (std::thread::hardware_concurrency() > 1) {   // on one thread, the rows are one take
                EXPECT_EQ(Oversized.load(), 0);
            }
        }
}

} // namespace

#pragma once
// Splits a row range into pieces processed on several threads of one long-lived pool (so a call
// costs no thread start). The caller works too, and every thread takes the next piece when it
// is done, so a thread that starts late or runs slowly holds nobody up. Small jobs stay on the
// caller's thread, where handing work over would cost more than it gains. Work must not call
// LParallelRows itself. Work whose pieces take long (decoders) asks for more pieces per thread,
// so that a thread the system stalls while it holds one delays the end by less.
#include "platform/imaging/RowThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

// Helpers handed to the row pool that the calling thread can take back. The pool may never run
// a helper (a thread that cannot be created, as under a memory limit, or every thread busy):
// Finish takes back every helper that has not started, so it never runs the task, and waits
// only for those that did. The task and what it uses must outlive Finish; the destructor
// finishes when the caller did not.
class LPoolHelpers {
public:
    template <typename F>
    LPoolHelpers(int count, F &task) : FCount(std::max(0, count)), FShared(std::make_shared<TShared>())
    {
        FShared->Open.store(FCount);
        LRowThreads().start(FCount, [shared = FShared, &task] {
            if (!shared->Claim())
                return;
            task();
            shared->Finished.fetch_add(1);
            shared->Finished.notify_all();
        });
    }
    ~LPoolHelpers() { Finish(); }
    LPoolHelpers(const LPoolHelpers &) = delete;
    LPoolHelpers &operator=(const LPoolHelpers &) = delete;

    // The number of helpers taken back (that never ran the task); once they are back, every
    // helper that started has ended.
    int Finish()
    {
        if (FFinished)
            return FTakenBack;
        FFinished = true;
        FTakenBack = FShared->Open.exchange(0);
        const int started = FCount - FTakenBack;
        for (int done = FShared->Finished.load(); done < started; done = FShared->Finished.load())
            FShared->Finished.wait(done);
        return FTakenBack;
    }

private:
    struct TShared {
        std::atomic<int> Open{0};       // helpers that may still start
        std::atomic<int> Finished{0};   // helpers that started and ended
        bool Claim()
        {
            for (int open = Open.load(); open > 0;)
                if (Open.compare_exchange_weak(open, open - 1))
                    return true;
            return false;
        }
    };
    int FCount;
    std::shared_ptr<TShared> FShared;   // shared with helpers the pool runs after Finish
    bool FFinished = false;
    int FTakenBack = 0;
};

// The threads worth spreading rows over: one for each megabyte of work, at most one a processor.
inline int LRowThreadsFor(int rows, size_t bytesOfWork)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    return int(std::min<size_t>({size_t(hardware), size_t(std::max(rows, 1)), bytesOfWork / (1 << 20) + 1}));
}

template <typename F>
void LParallelRows(int rows, size_t bytesOfWork, F &&work, int piecesPerThread = 4)
{
    const int threads = LRowThreadsFor(rows, bytesOfWork);
    if (threads <= 1) {
        work(0, rows);
        return;
    }
    const int pieces = std::min(rows, threads * std::max(1, piecesPerThread));
    std::atomic<int> next{0};
    auto drain = [&] {
        for (int k = next++; k < pieces; k = next++)
            work(int(int64_t(rows) * k / pieces), int(int64_t(rows) * (k + 1) / pieces));
    };
    LPoolHelpers helpers(threads - 1, drain);
    drain();
    helpers.Finish();
}

// Gives each thread a span of the rows, which it takes a few rows (grain) at a time and in order,
// so work that carries something from row to row (a ring of filtered rows) carries it across its
// calls. A thread whose span is done takes the back half of the largest span left: a thread that
// starts late, or that the system stalls, holds up no more than the few rows it has taken, and
// the threads start once however long the rows run. work(first, end) gets every row once (all
// of them in one call when they stay on the calling thread).
template <typename F>
void LParallelSpans(int rows, size_t bytesOfWork, int grain, F &&work)
{
    const int threads = LRowThreadsFor(rows, bytesOfWork);
    if (threads <= 1) {
        if (rows > 0)
            work(0, rows);
        return;
    }
    grain = std::max(1, grain);
    // A span's first and end row in one word, so that its owner taking rows from the front and
    // another thread taking its back half never both get a row.
    auto pack = [](int first, int end) { return uint64_t(uint32_t(first)) << 32 | uint32_t(end); };
    auto first = [](uint64_t span) { return int(span >> 32); };
    auto end = [](uint64_t span) { return int(uint32_t(span)); };
    struct alignas(64) TSpan {
        std::atomic<uint64_t> Rows;
    };
    const std::unique_ptr<TSpan[]> spans(new TSpan[size_t(threads)]);
    for (int k = 0; k < threads; ++k)
        spans[size_t(k)].Rows.store(pack(int(int64_t(rows) * k / threads), int(int64_t(rows) * (k + 1) / threads)));
    auto run = [&](int self) {
        std::atomic<uint64_t> &own = spans[size_t(self)].Rows;
        for (;;) {
            uint64_t span = own.load();
            if (const int b = first(span), e = end(span); b < e) {
                const int taken = b + std::min(grain, e - b);
                if (own.compare_exchange_weak(span, pack(taken, e)))
                    work(b, taken);
                continue;
            }
            int largest = -1;
            uint64_t seen = 0;
            for (int k = 0; k < threads; ++k)
                if (const uint64_t s = spans[size_t(k)].Rows.load(); end(s) - first(s) > (largest < 0 ? 0 : end(seen) - first(seen)))
                    largest = k, seen = s;
            if (largest < 0)
                return;
            const int half = end(seen) - (end(seen) - first(seen) + 1) / 2;
            if (spans[size_t(largest)].Rows.compare_exchange_strong(seen, pack(first(seen), half)))
                own.store(pack(half, end(seen)));
        }
    };
    std::atomic<int> helperIndex{1};
    auto helper = [&] { run(helperIndex++); };
    LPoolHelpers helpers(threads - 1, helper);
    run(0);
    helpers.Finish();
}

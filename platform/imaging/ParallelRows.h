#pragma once
// Splits a row range into pieces processed on several threads of one long-lived pool (so a call
// costs no thread start). The caller works too, and every thread takes the next piece when it
// is done, so a thread that starts late or runs slowly holds nobody up. Small jobs stay on the
// caller's thread, where handing work over would cost more than it gains. Work must not call
// LParallelRows itself. Work whose pieces take long (decoders) asks for more pieces per thread,
// so that a thread the system stalls while it holds one delays the end by less.
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

QThreadPool &LRowThreads();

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
        for (int i = 0; i < FCount; ++i)
            LRowThreads().start([shared = FShared, &task] {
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

template <typename F>
void LParallelRows(int rows, size_t bytesOfWork, F &&work, int piecesPerThread = 4)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int threads = int(std::min<size_t>({size_t(hardware), size_t(std::max(rows, 1)), bytesOfWork / (1 << 20) + 1}));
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

#pragma once
// Splits a row range into pieces processed on several threads of one long-lived pool (so a call
// costs no thread start). The caller works too, and every thread takes the next piece when it
// is done, so a thread that starts late or runs slowly holds nobody up. Small jobs stay on the
// caller's thread, where handing work over would cost more than it gains. Work must not call
// LParallelRows itself.
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <latch>
#include <thread>

QThreadPool &LRowThreads();

template <typename F>
void LParallelRows(int rows, size_t bytesOfWork, F &&work)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int threads = int(std::min<size_t>({size_t(hardware), size_t(std::max(rows, 1)), bytesOfWork / (1 << 20) + 1}));
    if (threads <= 1) {
        work(0, rows);
        return;
    }
    const int pieces = std::min(rows, threads * 4);
    std::atomic<int> next{0};
    auto drain = [&] {
        for (int k = next++; k < pieces; k = next++)
            work(int(int64_t(rows) * k / pieces), int(int64_t(rows) * (k + 1) / pieces));
    };
    std::latch done(threads - 1);
    for (int i = 1; i < threads; ++i)
        LRowThreads().start([&drain, &done] {
            drain();
            done.count_down();
        });
    drain();
    done.wait();
}

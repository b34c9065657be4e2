#pragma once
// Splits a row range into bands processed on several threads of one long-lived pool (so a call
// costs no thread start). Small jobs stay on the caller's thread, where handing work over would
// cost more than it gains. Work must not call LParallelRows itself.
#include <QThreadPool>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <latch>
#include <thread>

QThreadPool &LRowThreads();

template <typename F>
void LParallelRows(int rows, size_t bytesOfWork, F &&work)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int bands = int(std::min<size_t>({size_t(hardware), size_t(std::max(rows, 1)), bytesOfWork / (1 << 20) + 1}));
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    std::latch done(bands - 1);
    for (int i = 1; i < bands; ++i)
        LRowThreads().start([&work, &done, i, bands, rows] {
            work(int(int64_t(rows) * i / bands), int(int64_t(rows) * (i + 1) / bands));
            done.count_down();
        });
    work(0, int(int64_t(rows) / bands));
    done.wait();
}

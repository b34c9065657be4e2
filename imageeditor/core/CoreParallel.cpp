/*
 * Splits a row range into bands, gives all but the first to worker threads and runs the first on
 * the calling thread; the workers join when the function ends, so it returns only after the whole
 * range is done.
 */
#include "imageeditor/core/CoreParallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {
constexpr qint64 MinPixelsPerThread = 256 * 1024;
}

void ParallelForRows(int First, int Last, qint64 Pixels, const std::function<void(int, int)> &Fn)
{
    if (Last < First)
        return;
    const int Rows = Last - First + 1;
    const int Cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int Threads = int(std::min<qint64>({qint64(Cores), qint64(Rows), std::max<qint64>(1, Pixels / MinPixelsPerThread)}));
    if (Threads <= 1) {
        Fn(First, Last);
        return;
    }
    std::vector<std::jthread> Workers;
    Workers.reserve(size_t(Threads - 1));
    // Rounded up, so there are never more bands than Threads: 10 rows on 4 threads give 3, 3, 3
    // and 1.
    const int Band = (Rows + Threads - 1) / Threads;
    for (int Start = First + Band; Start <= Last; Start += Band) {
        const int End = std::min(Last, Start + Band - 1);
        Workers.emplace_back([&Fn, Start, End] { Fn(Start, End); });
    }
    Fn(First, std::min(Last, First + Band - 1));
}

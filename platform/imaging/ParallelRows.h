#pragma once
// Splits a row range into bands processed on several threads. Small jobs stay on the caller's
// thread, where starting threads would cost more than it gains.
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

template <typename F>
void LParallelRows(int rows, size_t bytesOfWork, F &&work)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int bands = int(std::min<size_t>({size_t(hardware), size_t(std::max(rows, 1)), bytesOfWork / (1 << 20) + 1}));
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(bands - 1));
    for (int i = 1; i < bands; ++i)
        threads.emplace_back([&work, i, bands, rows] { work(int(int64_t(rows) * i / bands), int(int64_t(rows) * (i + 1) / bands)); });
    work(0, int(int64_t(rows) / bands));
    for (auto &t : threads)
        t.join();
}

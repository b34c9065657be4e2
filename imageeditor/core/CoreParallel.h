#pragma once
// Splitting pixel work by rows over all cores. Small jobs run on the calling thread, so
// brush-sized redraws pay nothing for threads.
#include <QtGlobal>
#include <functional>

// Runs Fn(FirstRow, LastRow) over bands that together cover First..Last (inclusive), in
// parallel when Pixels (the job's total pixel count) is large enough to be worth it.
void ParallelForRows(int First, int Last, qint64 Pixels, const std::function<void(int, int)> &Fn);

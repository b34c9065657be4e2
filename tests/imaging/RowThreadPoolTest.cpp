// The row threads run every copy of a task handed over exactly once, also when several threads
// hand work over at the same time, and waitForDone returns only after the last has ended.
#include "platform/imaging/RowThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(RowThreadPool, EveryCopyHandedOverRunsOnceBeforeWaitForDoneReturns)
{
    LRowThreadPool Pool(4);
    ASSERT_EQ(Pool.maxThreadCount(), 4);
    std::atomic<int> Runs{0};
    std::vector<std::thread> Givers;
    for (int G = 0; G < 3; ++G)
        Givers.emplace_back([&] {
            for (int Round = 0; Round < 200; ++Round)
                Pool.start(Round % 7, [&] {
                    if (Runs.load() % 50 == 0)   // some tasks slow, so that the queue fills
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    ++Runs;
                });
        });
    for (std::thread &Giver : Givers)
        Giver.join();
    Pool.waitForDone();
    int Expected = 0;
    for (int Round = 0; Round < 200; ++Round)
        Expected += Round % 7;
    EXPECT_EQ(Runs.load(), 3 * Expected);
}

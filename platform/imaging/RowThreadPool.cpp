#include "platform/imaging/RowThreadPool.h"

#include <algorithm>
#include <exception>

LRowThreadPool::LRowThreadPool(int threads) : FWanted(std::max(1, threads)) {}

LRowThreadPool::~LRowThreadPool()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FHandedOver.fetch_add(1);
    FHandedOver.notify_all();
    for (std::thread &thread : FThreads)
        thread.join();
}

void LRowThreadPool::StartThreads()
{
    for (int i = 0; i < FWanted; ++i) {
        try {
            FThreads.emplace_back([this] { Serve(); });
        } catch (const std::exception &) {
            break;   // no more threads (or memory for one) to be had; the callers do the rest
        }
    }
}

int LRowThreadPool::maxThreadCount()
{
    std::call_once(FStarted, [this] { StartThreads(); });
    return int(FThreads.size());
}

void LRowThreadPool::start(int copies, const std::function<void()> &task)
{
    if (copies <= 0 || maxThreadCount() == 0)
        return;
    {
        std::lock_guard lock(FLock);
        FTasks.insert(FTasks.end(), size_t(copies), task);
    }
    FHandedOver.fetch_add(1, std::memory_order_release);
    FHandedOver.notify_all();
}

void LRowThreadPool::waitForDone()
{
    std::unique_lock lock(FLock);
    FIdle.wait(lock, [this] { return FTasks.empty() && FRunning == 0; });
}

void LRowThreadPool::Serve()
{
    for (;;) {
        // Read before looking for a task: a hand-over after the look changes it, so the wait
        // below returns at once instead of sleeping past that task.
        const unsigned seen = FHandedOver.load(std::memory_order_acquire);
        std::function<void()> task;
        {
            std::lock_guard lock(FLock);
            if (FStopping)
                return;
            if (!FTasks.empty()) {
                task = std::move(FTasks.front());
                FTasks.pop_front();
                ++FRunning;
            }
        }
        if (!task) {
            FHandedOver.wait(seen, std::memory_order_acquire);
            continue;
        }
        task();
        task = nullptr;   // what the task holds goes before it counts as ended
        std::lock_guard lock(FLock);
        if (--FRunning == 0 && FTasks.empty())
            FIdle.notify_all();
    }
}

LRowThreadPool &LRowThreads()
{
    // Lives as long as the process: its threads may still be asleep in it at exit.
    static LRowThreadPool *pool = new LRowThreadPool(int(std::max(1u, std::thread::hardware_concurrency())));
    return *pool;
}

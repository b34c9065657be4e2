#pragma once
// The long-lived threads the pixel work spreads its rows over. A call hands the same task to
// several threads at once and wakes every sleeping thread with one notification, so the threads
// start together: waking them one by one, each after the last (as a general task pool does),
// cost the later threads a couple of milliseconds under load, a large part of a 10 ms call.
// Threads sleep when there is nothing to do (after the short spin of the standard wait).
#include <condition_variable>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class LRowThreadPool {
public:
    explicit LRowThreadPool(int threads);
    ~LRowThreadPool();
    LRowThreadPool(const LRowThreadPool &) = delete;
    LRowThreadPool &operator=(const LRowThreadPool &) = delete;

    // The threads that run tasks. The threads are made on first use; fewer than asked when the
    // system cannot make more (as under a memory limit), and then a task handed over may never
    // run: callers must be able to take its work back.
    int maxThreadCount();
    // Queues `copies` copies of the task; each copy runs once, on whichever thread takes it.
    void start(int copies, const std::function<void()> &task);
    void start(std::function<void()> task) { start(1, task); }
    // Waits until every task handed over has ended.
    void waitForDone();

private:
    void StartThreads();
    void Serve();

    const int FWanted;
    std::once_flag FStarted;
    std::vector<std::thread> FThreads;
    std::mutex FLock;
    std::deque<std::function<void()>> FTasks;   // guarded by FLock
    int FRunning = 0;                           // guarded by FLock
    bool FStopping = false;                     // guarded by FLock
    std::condition_variable FIdle;
    std::atomic<unsigned> FHandedOver{0};   // bumped at each hand-over; the sleepers wait on it
};

// The process's row threads, one a processor.
LRowThreadPool &LRowThreads();

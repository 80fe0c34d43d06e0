// The worker pool behind the server's work items.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "model/server/WorkerPool.h"

namespace {

using MMO::Network::Context::WorkerPool;
using namespace std::chrono_literals;

// A flag one item raises and another waits for, with a time-out.
struct Flag {
    std::mutex m;
    std::condition_variable cv;
    bool raised = false;
    void Raise() {
        {
            std::lock_guard lock(m);
            raised = true;
        }
        cv.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds ms) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, ms, [this] { return raised; });
    }
};

// A burst of items, as one poll queues them, while a worker still watches
// the queue after its last item: every item must reach a worker of its own
// when the pool has enough of them, even though the watcher makes Queue skip
// its wake-ups. Each item waits for all of them to have started.
TEST(WorkerPool, ABurstQueuedWhileAWorkerWatchesRunsInParallel) {
    constexpr int kThreads = 4;
    for (int round = 0; round < 30; ++round) {
        WorkerPool pool(kThreads);
        std::this_thread::sleep_for(5ms);  // every worker asleep
        Flag warmedUp;
        ASSERT_TRUE(pool.Queue([&] { warmedUp.Raise(); }));
        ASSERT_TRUE(warmedUp.WaitFor(2000ms));
        std::mutex m;
        std::condition_variable cv;
        int started = 0;
        std::atomic<int> sawAll{0};
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_TRUE(pool.Queue([&] {
                std::unique_lock lock(m);
                ++started;
                cv.notify_all();
                if (cv.wait_for(lock, 1000ms, [&] { return started == kThreads; })) ++sawAll;
            }));
        }
        pool.Shutdown();
        ASSERT_EQ(sawAll.load(), kThreads) << "round " << round;
    }
}

TEST(WorkerPool, ShutdownRunsWhatIsQueuedAndRefusesMore) {
    WorkerPool pool(2);
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.Queue([&] { ++ran; }));
    pool.Shutdown();
    EXPECT_EQ(ran.load(), 100);
    EXPECT_FALSE(pool.Queue([&] { ++ran; }));
    pool.Shutdown();  // again: nothing happens
    EXPECT_EQ(ran.load(), 100);
}

TEST(WorkerPool, AFailingItemDoesNotEndItsWorker) {
    WorkerPool pool(1);
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.Queue([] { throw std::runtime_error("item failed"); }));
    ASSERT_TRUE(pool.Queue([&] { ++ran; }));
    pool.Shutdown();
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace

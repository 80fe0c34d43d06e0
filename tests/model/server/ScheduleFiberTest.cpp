/*
 * Checks the timing, failure handling and disposal of ScheduleFiber on real threads. Each job
 * notes when and on which thread it ran; the test thread polls that record until enough runs are
 * in, disposes the fiber and then compares neighbouring entries. The record is shared between both
 * threads and therefore locked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "model/net/NetCore.h"
#include "model/server/ScheduleFiber.h"
#include "tests/model/operations/TestOperations.h"

using MMO::Network::Fibers::ScheduleFiber;
using Clock = std::chrono::steady_clock;

namespace {

struct Runs {
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    std::vector<std::thread::id> threads;
    void Add() {
        // One lock covers both lists, so entry i of each belongs to the same run.
        std::lock_guard lock(mutex);
        times.push_back(Clock::now());
        threads.push_back(std::this_thread::get_id());
    }
    size_t Count() {
        std::lock_guard lock(mutex);
        return times.size();
    }
};

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last look after the deadline, in case the condition came true during the final sleep.
    return cond();
}

long Ms(Clock::duration d) {
    // The cast cuts off fractions, so 299.9 ms counts as 299 and fails a bound of 300: rounding
    // never helps a run that came early.
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

// Real clock with lower bounds only: a slow machine makes runs late, never early.
TEST(ScheduleFiber, StartDelayThenIntervalsAfterEachRun) {
    Runs runs;
    constexpr int kJobMs = 20;
    ScheduleFiber fiber(
        [&] {
            runs.Add();
            std::this_thread::sleep_for(std::chrono::milliseconds(kJobMs));
        },
        300, 100);
    // Taken before Start, so the measured delay can come out too long but not too short.
    const auto start = Clock::now();
    fiber.Start();
    ASSERT_TRUE(WaitFor([&] { return runs.Count() >= 3; }));
    fiber.Dispose();
    // Locked after Dispose, not before: a job waiting for this mutex in Add could not finish while
    // the test held it.
    std::lock_guard lock(runs.mutex);
    EXPECT_GE(Ms(runs.times[0] - start), 300);
    // The run is noted before the job sleeps, so an interval counted from the job's end gives at
    // least 100 + 20 = 120 ms. One counted from its start could give 100 and fail.
    EXPECT_GE(Ms(runs.times[1] - runs.times[0]), 100 + kJobMs);
    EXPECT_GE(Ms(runs.times[2] - runs.times[1]), 100 + kJobMs);
    EXPECT_EQ(runs.threads[0], runs.threads[2]);
}

TEST(ScheduleFiber, FailingJobIsLoggedAndRestartsOnANewThreadAfterTheStartDelay) {
    auto logger = std::make_shared<RcTest::CapturingLogger>();
    MMO::Network::NetConfig config;
    config.m_logger = logger;
    MMO::Network::NetCore::InitLibriry(config);
    Runs runs;
    ScheduleFiber fiber(
        [&] {
            runs.Add();
            // Add comes first, so the first run sees 1 and throws while later ones pass. Add has
            // released the mutex by then; Count would otherwise lock it twice.
            if (runs.Count() == 1) throw std::runtime_error("job failed");
        },
        200, 50);
    fiber.Start();
    ASSERT_TRUE(WaitFor([&] { return runs.Count() >= 3; }));
    fiber.Dispose();
    MMO::Network::NetCore::InitLibriry({});
    std::lock_guard lock(runs.mutex);
    // The run after the failure waits out the start delay of 200 again, not the interval of 50,
    // which returns from the next run on.
    EXPECT_GE(Ms(runs.times[1] - runs.times[0]), 200);
    EXPECT_GE(Ms(runs.times[2] - runs.times[1]), 50);
    EXPECT_NE(runs.threads[0], runs.threads[1]);
    EXPECT_EQ(runs.threads[1], runs.threads[2]);
    EXPECT_TRUE(logger->Contains("error", "job failed"));
    EXPECT_TRUE(logger->Contains("error", "at std::runtime_error"));
}

TEST(ScheduleFiber, DisposeInterruptsTheWaitAndNothingRunsAfter) {
    Runs runs;
    auto fiber = std::make_unique<ScheduleFiber>([&] { runs.Add(); }, 60000, 60000);
    fiber->Start();
    const auto before = Clock::now();
    fiber->Dispose();
    // Disposal does not sit out the minute-long wait.
    EXPECT_LT(Ms(Clock::now() - before), 30000);
    fiber->Start();  // no effect once disposed
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Also rules out that being woken by Dispose is taken for the delay having passed.
    EXPECT_EQ(runs.Count(), 0u);

    // A busy fiber: after Dispose returns, the count never moves again.
    Runs busy;
    ScheduleFiber fast([&] { busy.Add(); }, 0, 1);
    fast.Start();
    ASSERT_TRUE(WaitFor([&] { return busy.Count() >= 5; }));
    fast.Dispose();
    const auto count = busy.Count();
    // At an interval of 1 ms this leaves time for dozens of runs, so a fiber still alive would
    // show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(busy.Count(), count);
}

TEST(ScheduleFiber, DisposeFromInsideTheJob) {
    Runs runs;
    ScheduleFiber* self = nullptr;
    ScheduleFiber fiber(
        [&] {
            runs.Add();
            // This runs on the fiber's own thread, so a Dispose that waited here for that thread
            // to end would wait for itself.
            self->Dispose();
        },
        0, 1);
    // Must precede Start. The job holds a reference to self, so it sees this value, and an earlier
    // start could find it still null.
    self = &fiber;
    fiber.Start();
    ASSERT_TRUE(WaitFor([&] { return runs.Count() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(runs.Count(), 1u);
}

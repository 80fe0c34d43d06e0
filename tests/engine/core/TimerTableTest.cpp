#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

struct RateCase {
    float period;
    float frame;
    int calls;  // in one second of game time
};

// The pumps' rhythm: 0.25 s four times a second, 0.03 s 33 times, at any
// frame rate (a period shorter than the frame catches up within the frame).
TEST(TimerTable, RepeatingCallsKeepTheirRateAtAnyFrameRate) {
    const RateCase cases[] = {
        {0.25f, 1.0f / 60, 4},  {0.25f, 1.0f / 30, 4},  {0.25f, 0.1f, 4},  {0.25f, 0.3f, 3},
        {0.03f, 1.0f / 60, 33}, {0.03f, 1.0f / 30, 33}, {0.03f, 0.1f, 33}, {0.03f, 0.2f, 33},
    };
    for (const auto& c : cases) {
        RcTest::TestContext t;
        int calls = 0, maxPerFrame = 0, thisFrame = 0;
        t.ctx.Timers().InvokeRepeating(t.owner, "pump", c.period, c.period, [&] {
            ++calls;
            ++thisFrame;
        });
        const int frames = int(1.0f / c.frame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            thisFrame = 0;
            t.ctx.Loop().Step(c.frame);
            maxPerFrame = std::max(maxPerFrame, thisFrame);
        }
        EXPECT_EQ(calls, c.calls) << c.period << " at " << c.frame;
        EXPECT_LE(maxPerFrame, int(c.frame / c.period) + 1) << c.period << " at " << c.frame;
    }
}

TEST(TimerTable, DelayedCallRunsOnceWhenDue) {
    RcTest::TestContext t;
    std::vector<int64_t> frames;
    t.ctx.Timers().Invoke(t.owner, "RestartScene", 3.0f,
                          [&] { frames.push_back(t.ctx.Clock().FrameCount()); });
    EXPECT_TRUE(t.ctx.Timers().IsInvoking(t.owner, "RestartScene"));
    t.ctx.Loop().RunFrames(20, 0.25f);
    EXPECT_EQ(frames, std::vector<int64_t>{12});  // game time 3.0
    EXPECT_FALSE(t.ctx.Timers().IsInvoking(t.owner, "RestartScene"));
}

TEST(TimerTable, BadDelaysCountAsZero) {
    for (float d : {-5.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) {
        RcTest::TestContext t;
        int calls = 0;
        t.ctx.Timers().Invoke(t.owner, "x", d, [&] { ++calls; });
        t.ctx.Loop().Step(0.0f);  // a zero-length frame still runs due calls
        EXPECT_EQ(calls, 1) << d;
    }
}

TEST(TimerTable, CancelByNameAndByOwner) {
    RcTest::TestContext t;
    OwnerToken other(t.ctx);
    int a = 0, b = 0, c = 0;
    t.ctx.Timers().InvokeRepeating(t.owner, "A", 0.1f, 0.1f, [&] { ++a; });
    t.ctx.Timers().InvokeRepeating(t.owner, "A", 0.2f, 0.1f, [&] { ++a; });  // same key twice
    t.ctx.Timers().InvokeRepeating(t.owner, "B", 0.1f, 0.1f, [&] { ++b; });
    t.ctx.Timers().InvokeRepeating(other, "A", 0.1f, 0.1f, [&] { ++c; });
    t.ctx.Timers().CancelInvoke(t.owner, "A");
    EXPECT_FALSE(t.ctx.Timers().IsInvoking(t.owner, "A"));
    EXPECT_TRUE(t.ctx.Timers().IsInvoking(t.owner, "B"));
    EXPECT_TRUE(t.ctx.Timers().IsInvoking(other, "A"));
    t.ctx.Loop().RunFrames(10, 0.1f);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(c, 10);
    t.ctx.Timers().CancelInvoke(t.owner);
    EXPECT_FALSE(t.ctx.Timers().IsInvoking(t.owner));
    EXPECT_EQ(t.ctx.Timers().Count(), 1u);
}

TEST(TimerTable, CallsEndWithTheirOwner) {
    RcTest::TestContext t;
    int calls = 0;
    auto owner = std::make_unique<OwnerToken>(t.ctx);
    t.ctx.Timers().InvokeRepeating(*owner, "tick", 0.0f, 0.1f, [&] { ++calls; });
    t.ctx.Loop().RunFrames(3, 0.1f);  // due at 0, 0.1, 0.2, 0.3
    owner.reset();
    t.ctx.Loop().RunFrames(3, 0.1f);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(t.ctx.Timers().Count(), 0u);
}

TEST(TimerTable, AThrowingCallIsLoggedAndKeepsRepeating) {
    RcTest::TestContext t;
    int good = 0, bad = 0;
    t.ctx.Timers().InvokeRepeating(t.owner, "NetUpdate", 0.1f, 0.1f, [&] {
        ++bad;
        throw std::runtime_error("pump failed");
    });
    t.ctx.Timers().InvokeRepeating(t.owner, "RcNetUpdate", 0.1f, 0.1f, [&] { ++good; });
    t.ctx.Loop().RunFrames(3, 0.1f);
    EXPECT_EQ(bad, 3);
    EXPECT_EQ(good, 3);
    ASSERT_EQ(t.log.Count(ELogType::Exception), 3u);
    EXPECT_EQ(t.log.Lines()[0].message, "pump failed");
    EXPECT_NE(t.log.Lines()[0].stack.find("'NetUpdate'"), std::string::npos);
}

// Mutation during the pass: a call scheduled inside runs in a later pass even
// when due at once; one cancelled by an earlier call is skipped; a repeating
// call cancelling itself stops.
TEST(TimerTable, TableChangesDuringThePass) {
    RcTest::TestContext t;
    std::string out;
    t.ctx.Timers().InvokeRepeating(t.owner, "first", 0.1f, 0.1f, [&] {
        out += "F";
        t.ctx.Timers().CancelInvoke(t.owner, "victim");
        if (t.ctx.Clock().FrameCount() == 1)
            t.ctx.Timers().Invoke(t.owner, "added", 0.0f, [&] { out += "A"; });
        if (t.ctx.Clock().FrameCount() == 3) t.ctx.Timers().CancelInvoke(t.owner, "first");
    });
    t.ctx.Timers().Invoke(t.owner, "victim", 0.0f, [&] { out += "V"; });
    t.ctx.Loop().RunFrames(5, 0.1f);
    EXPECT_EQ(out, "FFAF");
    EXPECT_EQ(t.ctx.Timers().Count(), 0u);
}

TEST(TimerTable, NonPositivePeriodRepeatsOncePerFrame) {
    RcTest::TestContext t;
    int calls = 0;
    t.ctx.Timers().InvokeRepeating(t.owner, "each", 0.0f, 0.0f, [&] { ++calls; });
    t.ctx.Timers().InvokeRepeating(t.owner, "nan", 0.0f, std::numeric_limits<float>::quiet_NaN(),
                                   [&] { ++calls; });
    t.ctx.Loop().RunFrames(5, 0.1f);
    t.ctx.Loop().RunFrames(2, 0.0f);
    EXPECT_EQ(calls, 14);
}

TEST(TimerTable, CatchUpIsCappedPerFrame) {
    RcTest::TestContext t;
    t.ctx.Clock().SetMaximumDeltaTime(1.0f);
    int calls = 0;
    t.ctx.Timers().InvokeRepeating(t.owner, "fast", 0.0f, 0.0001f, [&] { ++calls; });
    t.ctx.Loop().Step(1.0f);  // 10,001 periods due
    EXPECT_EQ(calls, TimerTable::kMaxCallsPerFrame);
    calls = 0;
    t.ctx.Loop().Step(0.00105f);  // the rhythm restarts from the capped frame
    EXPECT_EQ(calls, 10);
}

// Calls due in the same frame run in the order they were scheduled, whether
// they were due in the last frame too or come out of a long wait.
TEST(TimerTable, CallsDueTogetherRunInSchedulingOrder) {
    RcTest::TestContext t;
    auto& timers = t.ctx.Timers();
    std::string out;
    timers.Invoke(t.owner, "late", 1.0f, [&] { out += '1'; });
    timers.InvokeRepeating(t.owner, "each", 0.25f, 0.25f, [&] {
        out += '2';
        if (t.ctx.Clock().FrameCount() == 1) timers.Invoke(t.owner, "added", 0.75f, [&] { out += '5'; });
    });
    timers.Invoke(t.owner, "mid", 0.5f, [&] { out += '3'; });
    timers.InvokeRepeating(t.owner, "half", 0.5f, 0.5f, [&] { out += '4'; });
    std::vector<std::string> frames;
    for (int f = 0; f < 6; ++f) {
        t.ctx.Loop().Step(0.25f);
        frames.push_back(std::exchange(out, {}));
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"2", "234", "2", "1245", "2", "24"}));
    EXPECT_EQ(timers.Count(), 2u);
}

// A cancelled call lets go of its function at once (at the end of the pass
// when cancelled from a call), also one far from due.
TEST(TimerTable, CancellingReleasesTheFunction) {
    RcTest::TestContext t;
    auto& timers = t.ctx.Timers();
    auto held = std::make_shared<int>(0);
    timers.Invoke(t.owner, "far", 100.0f, [held] {});
    t.ctx.Loop().Step(0.25f);  // asleep until its time
    timers.InvokeRepeating(t.owner, "self", 0.0f, 0.25f, [&, held] {
        timers.CancelInvoke(t.owner, "self");
        EXPECT_GT(held.use_count(), 1);  // the running call keeps its function
    });
    EXPECT_EQ(held.use_count(), 3);
    timers.CancelInvoke(t.owner, "far");
    EXPECT_EQ(held.use_count(), 2);
    t.ctx.Loop().Step(0.25f);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(timers.Count(), 0u);
}

// Many calls scheduled and cancelled between frames: the survivors still
// run at their time and the count stays right.
TEST(TimerTable, ManyCancelledCallsLeaveTheOthersOnTime) {
    RcTest::TestContext t;
    auto& timers = t.ctx.Timers();
    OwnerToken churn(t.ctx);
    std::vector<int64_t> ran;
    for (int i = 0; i < 1000; ++i) {
        timers.Invoke(churn, "x", 0.5f + 0.001f * float(i), [&] { ran.push_back(-1); });
        if (i % 100 == 0)
            timers.Invoke(t.owner, "keep", 0.5f, [&] { ran.push_back(t.ctx.Clock().FrameCount()); });
        if (i % 10 == 9) timers.CancelInvoke(churn);
        if (i == 500) t.ctx.Loop().Step(0.25f);
    }
    EXPECT_EQ(timers.Count(), 10u);
    t.ctx.Loop().RunFrames(4, 0.25f);
    // Due at 0.5 (scheduled at 0) and 0.75 (scheduled in frame 1).
    EXPECT_EQ(ran, (std::vector<int64_t>{2, 2, 2, 2, 2, 2, 3, 3, 3, 3}));
}

// Each owner's calls and routines are its own: stopping one owner leaves the
// others' alone, and a call scheduled inside the pass is found and
// cancelled by its owner and name before it ever runs.
TEST(TimerTable, OwnersStopOnlyTheirOwn) {
    RcTest::TestContext t;
    auto& timers = t.ctx.Timers();
    OwnerToken a(t.ctx), b(t.ctx);
    int runsA = 0, runsB = 0, routineB = 0, added = 0;
    for (int i = 0; i < 5; ++i) {
        timers.InvokeRepeating(a, i % 2 ? "odd" : "even", 0.1f, 0.1f, [&] { ++runsA; });
        timers.InvokeRepeating(b, "tick", 0.1f, 0.1f, [&] {
            ++runsB;
            if (runsB == 1) timers.Invoke(b, "later", 0.0f, [&] { ++added; });
            if (runsB == 2) {
                EXPECT_TRUE(timers.IsInvoking(b, "later"));
                timers.CancelInvoke(b, "later");
            }
        });
    }
    t.ctx.Routines().Start(b, [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await NextFrame{};
        }
    }(routineB));
    timers.CancelInvoke(a, "odd");
    EXPECT_TRUE(timers.IsInvoking(a, "even"));
    EXPECT_FALSE(timers.IsInvoking(a, "odd"));
    t.ctx.Loop().RunFrames(1, 0.1f);
    EXPECT_EQ(runsA, 3);
    a.StopAll();
    EXPECT_FALSE(timers.IsInvoking(a));
    EXPECT_TRUE(timers.IsInvoking(b, "tick"));
    t.ctx.Loop().RunFrames(2, 0.1f);
    EXPECT_EQ(runsA, 3);
    EXPECT_EQ(runsB, 15);
    EXPECT_EQ(added, 0);  // cancelled in the pass after it was scheduled
    EXPECT_EQ(routineB, 4);
    EXPECT_EQ(timers.Count(), 5u);
}

}  // namespace

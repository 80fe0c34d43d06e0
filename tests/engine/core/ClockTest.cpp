/*
 * Checks game time and wall time through a test context whose frame deltas are fed in by hand. A
 * raw delta is clamped on its way into the loop; the clamped value advances game time and fills an
 * accumulator, which is paid out in fixed steps. A pause halts game time while real time runs on.
 * The wall clock tests set UTC and the local offset themselves, except for the last one, which
 * reads the system clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

struct DeltaCase {
    const char* name;
    float raw;
    float delta;  // clamped delta the frame sees
};

TEST(GameClock, FrameDeltaIsClampedAndNeverNegative) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const DeltaCase cases[] = {
        {"normal", 0.25f, 0.25f},
        {"zero", 0.0f, 0.0f},
        {"negative", -1.0f, 0.0f},
        {"nan", nan, 0.0f},
        {"stall of a minute", 60.0f, GameClock::kDefaultMaximumDeltaTime},
        {"infinite", std::numeric_limits<float>::infinity(), GameClock::kDefaultMaximumDeltaTime},
    };
    for (const auto& c : cases) {
        // A new context per case, because Time and FrameCount add up over frames and are compared
        // with the values of a single one.
        RcTest::TestContext t;
        t.ctx.Loop().Step(c.raw);
        EXPECT_FLOAT_EQ(t.ctx.Clock().DeltaTime(), c.delta) << c.name;
        EXPECT_FLOAT_EQ(t.ctx.Clock().Time(), c.delta) << c.name;
        // A frame whose delta was cut to zero still counts as a frame.
        EXPECT_EQ(t.ctx.Clock().FrameCount(), 1) << c.name;
    }
}

TEST(GameClock, AStallRunsABoundedNumberOfFixedSteps) {
    RcTest::TestContext t;
    int steps = 0;
    auto hook = t.ctx.Loop().AddPhaseHook(EFramePhase::FixedUpdate, [&] { ++steps; });
    t.ctx.Loop().Step(3600.0f);
    // 1/3 s of game time at 0.02 s per step: 16 steps, 0.0133 s left over.
    EXPECT_EQ(steps, 16);
    // The remainder stays in the accumulator for the next frame. Only the time above the frame
    // clamp is lost for good.
    EXPECT_NEAR(t.ctx.Clock().FixedAccumulator(), 1.0 / 3.0 - 16 * 0.02, 1e-6);
}

struct FixedCase {
    float fixed;
    float frame;
    int frames;
    int steps;
};

TEST(GameClock, FixedStepsFollowTheAccumulator) {
    // Steps are total time over step length: 50 * 0.01 / 0.02 is 25, and 4 * 0.25 / 0.1 is 10. The
    // totals fall exactly on a step, so one lost to rounding would show as a count that is one
    // short.
    const FixedCase cases[] = {
        {0.02f, 0.02f, 50, 50},  // one per frame
        {0.02f, 0.01f, 50, 25},  // every second frame
        {0.02f, 0.05f, 20, 50},  // 2 or 3 per frame
        {0.1f, 0.25f, 4, 10},
    };
    for (const auto& c : cases) {
        RcTest::TestContext t;
        t.ctx.Clock().SetFixedDeltaTime(c.fixed);
        int steps = 0;
        float seenDelta = 0;
        auto hook = t.ctx.Loop().AddPhaseHook(EFramePhase::FixedUpdate, [&] {
            ++steps;
            // During FixedUpdate, DeltaTime reads the fixed step and not the delta of the frame
            // around it.
            seenDelta = t.ctx.Clock().DeltaTime();
        });
        t.ctx.Loop().RunFrames(c.frames, c.frame);
        EXPECT_EQ(steps, c.steps) << c.fixed << " / " << c.frame;
        EXPECT_FLOAT_EQ(seenDelta, c.fixed);
    }
}

TEST(GameClock, SettingsAreClampedToTheirLimits) {
    RcTest::TestContext t;
    GameClock& c = t.ctx.Clock();
    c.SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(c.FixedDeltaTime(), GameClock::kMinStep);
    c.SetFixedDeltaTime(50.0f);
    EXPECT_FLOAT_EQ(c.FixedDeltaTime(), GameClock::kMaxStep);
    // NaN must not get into the clock, where comparisons with it would be false. The setting still
    // reads kMaxStep, as after the call before.
    c.SetFixedDeltaTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(c.FixedDeltaTime(), GameClock::kMaxStep);
    c.SetMaximumDeltaTime(-3.0f);
    EXPECT_FLOAT_EQ(c.MaximumDeltaTime(), GameClock::kMinStep);
}

TEST(GameClock, PauseStopsGameTimeButNotRealTime) {
    RcTest::TestContext t;
    std::vector<bool> seen;
    auto sub = t.ctx.Loop().onApplicationPause.AddListener([&](bool p) { seen.push_back(p); });
    t.ctx.Loop().RunFrames(4, 0.25f);
    t.ctx.Loop().NotifyPause(true);
    t.ctx.Loop().NotifyPause(true);  // no change: no second notification
    // These 40 s reach real time only, and without the frame clamp: 1 s from before plus 40 makes
    // 41. Game time and the frame count stand still.
    t.ctx.Loop().RunFrames(40, 1.0f);
    EXPECT_FLOAT_EQ(t.ctx.Clock().Time(), 1.0f);
    EXPECT_EQ(t.ctx.Clock().FrameCount(), 4);
    EXPECT_FLOAT_EQ(t.ctx.Clock().RealTimeSinceStartup(), 41.0f);
    t.ctx.Loop().NotifyPause(false);
    t.ctx.Loop().Step(0.25f);
    // Game time goes on from 1.0, so the paused stretch is not caught up.
    EXPECT_FLOAT_EQ(t.ctx.Clock().Time(), 1.25f);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(WallClock, LocalTimeAndOffsetInMinutes) {
    RcTest::TestContext t;
    // A tick is 100 ns, so a second has 10,000,000.
    const int64_t noon = Oradun::Vorb::DateTime::FromDate(2026, 3, 1).ticks + 12 * 3600 * 10'000'000LL;
    t.wall->SetUtc(noon);
    struct Case {
        int32_t seconds;
        int32_t minutes;
    };
    // Truncated toward zero: -5.5 minutes reads -5.
    for (const Case c : {Case{3 * 3600, 180}, Case{-330, -5}, Case{19800, 330}, Case{100 * 3600, 18 * 60}}) {
        t.wall->SetLocalOffsetSeconds(c.seconds);
        // 19800 s is five and a half hours, or 330 minutes. The 100 hours are cut to the limit of
        // 18 hours, or 1080 minutes.
        EXPECT_EQ(t.ctx.Wall().LocalOffsetMinutes(), c.minutes) << c.seconds;
        // Compared with the clock's own offset, since c.seconds is not what it holds in the
        // 100-hour case. Local time uses whole seconds: at -330 it shifts by the full 330 s
        // although the minutes read -5.
        EXPECT_EQ(t.ctx.Wall().LocalNow().ticks - noon,
                  int64_t(t.ctx.Wall().LocalOffsetSeconds()) * 10'000'000LL);
        EXPECT_EQ(t.ctx.Wall().LocalNow().kind, Oradun::Vorb::DateTime::Kind::Local);
    }
    EXPECT_EQ(t.ctx.Wall().UtcNow().kind, Oradun::Vorb::DateTime::Kind::Utc);
    t.wall->AdvanceSeconds(1.5);
    EXPECT_EQ(t.ctx.Wall().UtcNow().ticks, noon + 15'000'000LL);
}

TEST(WallClock, SystemClockIsAfter2020) {
    SystemWallClock w;
    EXPECT_GT(w.UtcNow().ticks, Oradun::Vorb::DateTime::FromDate(2020, 1, 1).ticks);
    // The offset depends on the machine's time zone, so only its 18-hour limit can be checked.
    EXPECT_LE(std::abs(w.LocalOffsetSeconds()), 18 * 3600);
}

}  // namespace

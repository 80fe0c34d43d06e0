/*
 * Drives the frame loop by hand and checks the order of its phases, its hooks and its way of
 * quitting. Step runs one frame; RunFrames, RunFor and RunUntilQuit repeat it and return the
 * number of frames run. Hooks stay registered while their Subscription lives, so the tests keep
 * the returned values in locals. Timers, routines, clock and log belong to the same context and
 * are checked through it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

// Resumes twice a frame, once after Update and once at the end of the frame, and never finishes by
// itself. The coroutine keeps references, so out and ctx must outlive every resumption.
Routine Mark(std::vector<std::string>& out, EngineContext& ctx) {
    for (;;) {
        co_await NextFrame{};
        out.push_back("routine");
        co_await WaitForEndOfFrame{};
        out.push_back("end-of-frame routine");
        (void)ctx;
    }
}

TEST(FrameLoop, PhasesRunInTheirOrder) {
    RcTest::TestContext t;
    std::vector<std::string> out;
    std::vector<Subscription> subs;
    // Registered in exactly the reverse of the running order, so the result can't come from
    // registration order.
    for (auto phase :
         {EFramePhase::EndOfFrame, EFramePhase::Render, EFramePhase::LateUpdate, EFramePhase::Animation,
          EFramePhase::Update, EFramePhase::LoaderCompletions, EFramePhase::FixedUpdate, EFramePhase::Input})
        subs.push_back(t.ctx.Loop().AddPhaseHook(
            phase, [&out, &t] { out.push_back(std::string(EnumName(t.ctx.Loop().CurrentPhase()))); }));
    // Zero delay and zero interval make the timer due in the very first frame, and once in it.
    t.ctx.Timers().InvokeRepeating(t.owner, "tick", 0.0f, 0.0f, [&] { out.push_back("timer"); });
    t.ctx.Routines().Start(t.owner, Mark(out, t.ctx));
    t.ctx.Loop().Step(0.02f);
    // Timers fire between LoaderCompletions and the Update hooks. The routine resumes after those
    // hooks but before Animation, and its end-of-frame part runs after Render but before the
    // EndOfFrame hooks.
    const std::vector<std::string> expected = {
        "Input",      "FixedUpdate", "LoaderCompletions",    "timer",     "Update", "routine", "Animation",
        "LateUpdate", "Render",      "end-of-frame routine", "EndOfFrame"};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(t.ctx.Loop().CurrentPhase(), EFramePhase::None);
}

TEST(FrameLoop, HooksRunByOrderThenRegistration) {
    RcTest::TestContext t;
    std::string out;
    // a and c share order 5 and fall back on registration; b has -1 and goes first, which gives
    // "bac".
    auto a = t.ctx.Loop().AddPhaseHook(
        EFramePhase::Update, [&] { out += "a"; }, 5);
    auto b = t.ctx.Loop().AddPhaseHook(
        EFramePhase::Update, [&] { out += "b"; }, -1);
    auto c = t.ctx.Loop().AddPhaseHook(
        EFramePhase::Update, [&] { out += "c"; }, 5);
    t.ctx.Loop().Step(0.1f);
    EXPECT_EQ(out, "bac");
    // None is no phase to run in, so the hook is refused with an inactive subscription.
    EXPECT_FALSE(t.ctx.Loop().AddPhaseHook(EFramePhase::None, [] {}).Active());
}

// Mutation during a pass: added first runs next pass, removed is skipped.
TEST(FrameLoop, HookListChangesDuringAPass) {
    RcTest::TestContext t;
    std::string out;
    Subscription late, victim;
    auto first = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
        out += "1";
        // The check keeps the second pass from replacing the hook, so L is added once and runs in
        // that pass.
        if (!late.Active()) late = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] { out += "L"; });
        victim.Reset();
    });
    victim = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] { out += "V"; });
    t.ctx.Loop().Step(0.1f);
    EXPECT_EQ(out, "1");
    t.ctx.Loop().Step(0.1f);
    EXPECT_EQ(out, "11L");
}

TEST(FrameLoop, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    RcTest::TestContext t;
    int after = 0;
    auto bad = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [] { throw std::runtime_error("hook broke"); });
    auto good = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] { ++after; });
    auto late = t.ctx.Loop().AddPhaseHook(EFramePhase::LateUpdate, [&] { ++after; });
    // A throwing hook stays registered: two frames log it twice, while good and late run twice
    // each, making 4.
    t.ctx.Loop().RunFrames(2, 0.1f);
    EXPECT_EQ(after, 4);
    ASSERT_EQ(t.log.Count(ELogType::Exception), 2u);
    EXPECT_EQ(t.log.Lines()[0].message, "hook broke");
    EXPECT_NE(t.log.Lines()[0].stack.find("Update hook"), std::string::npos);
}

TEST(FrameLoop, HeadlessRuns) {
    RcTest::TestContext t;
    EXPECT_EQ(t.ctx.Loop().RunFrames(7, 0.1f), 7);
    // As a double, 0.1f is slightly above 0.1, so 1.5 / 0.1f falls just under 15 and truncating it
    // would give 14.
    EXPECT_EQ(t.ctx.Loop().RunFor(1.5, 0.1f), 15);  // no frame lost to 0.1f rounding
    EXPECT_EQ(t.ctx.Loop().RunFor(-1.0, 0.1f), 0);
    // A zero step would never use up the duration, so no frame is run.
    EXPECT_EQ(t.ctx.Loop().RunFor(1.0, 0.0f), 0);
    // 7 + 15 frames; the two refused runs add none.
    EXPECT_EQ(t.ctx.Clock().FrameCount(), 22);
    EXPECT_NEAR(t.ctx.Clock().Time(), 2.2f, 1e-5f);

    int quits = 0;
    auto sub = t.ctx.Loop().onApplicationQuit.AddListener([&] { ++quits; });
    auto hook = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
        // The count is already raised when Update runs. Starting from 22, the hook sees 23 to 30,
        // which makes 8 frames, the quitting one included.
        if (t.ctx.Clock().FrameCount() == 30) t.ctx.Loop().Quit();
    });
    EXPECT_EQ(t.ctx.Loop().RunUntilQuit(0.1f), 8);
    EXPECT_EQ(quits, 1);
    t.ctx.Loop().Quit();
    EXPECT_EQ(quits, 1);  // once only
    // A loop that has quit runs no further frame.
    EXPECT_EQ(t.ctx.Loop().RunUntilQuit(0.1f), 0);

    RcTest::TestContext u;
    EXPECT_EQ(u.ctx.Loop().RunUntilQuit(0.1f, 12), 12);  // bounded without a quit
}

TEST(FrameLoop, QuitOutsideAFrameNotifiesAtOnce) {
    RcTest::TestContext t;
    std::vector<std::string> out;
    auto q = t.ctx.Loop().onApplicationQuit.AddListener([&] { out.push_back("quit"); });
    auto f =
        t.ctx.Loop().onApplicationFocus.AddListener([&](bool on) { out.push_back(on ? "focus" : "blur"); });
    t.ctx.Loop().NotifyFocus(true);  // already focused: nothing
    t.ctx.Loop().NotifyFocus(false);
    EXPECT_FALSE(t.ctx.Loop().HasFocus());
    t.ctx.Loop().Quit();
    EXPECT_EQ(out, (std::vector<std::string>{"blur", "quit"}));
}

TEST(FrameLoop, AFrameInsideAFrameIsRefused) {
    RcTest::TestContext t;
    int updates = 0;
    auto hook = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
        ++updates;
        // The inner Step has to return without running hooks, or this hook would call itself
        // without end.
        t.ctx.Loop().Step(0.1f);
    });
    t.ctx.Loop().Step(0.1f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(t.ctx.Clock().FrameCount(), 1);
    EXPECT_TRUE(t.log.Contains("A frame was started inside a frame"));
}

// Two clients in one process: each frame sees its own context as current,
// and nothing of one leaks into the other.
TEST(FrameLoop, TwoContextsStayApart) {
    RcTest::TestContext a(1), b(2);
    EngineContext* seenA = nullptr;
    EngineContext* seenB = nullptr;
    auto ha = a.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] { seenA = EngineContext::TryCurrent(); });
    auto hb = b.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] { seenB = EngineContext::TryCurrent(); });
    a.ctx.Loop().RunFrames(3, 0.1f);
    b.ctx.Loop().RunFrames(1, 0.5f);
    EXPECT_EQ(seenA, &a.ctx);
    EXPECT_EQ(seenB, &b.ctx);
    // Running frames must leave no context current behind them, or code outside a frame would pick
    // up the last one used.
    EXPECT_EQ(EngineContext::TryCurrent(), nullptr);
    EXPECT_EQ(a.ctx.Clock().FrameCount(), 3);
    // The 0.5 step is cut to 1/3 of a second, while a's 0.1 steps are counted apart.
    EXPECT_FLOAT_EQ(b.ctx.Clock().Time(), 1.0f / 3.0f);  // its own clamp
    {
        CurrentContextScope scope(b.ctx);
        EXPECT_EQ(&EngineContext::Current(), &b.ctx);
    }
    EXPECT_EQ(EngineContext::TryCurrent(), nullptr);
}

}  // namespace

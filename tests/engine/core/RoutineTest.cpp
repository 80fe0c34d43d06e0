#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

struct Seen {
    int64_t frame = -1;
    EFramePhase phase = EFramePhase::None;
};

enum class W { Next, Seconds15, SecondsNeg, SecondsNaN, SecondsZero, EndOfFrame, UntilFlag };

Routine WaitThenRecord(EngineContext& ctx, W w, const bool& flag, Seen& seen) {
    switch (w) {
        case W::Next:
            co_await NextFrame{};
            break;
        case W::Seconds15:
            co_await WaitForSeconds{1.5f};
            break;
        case W::SecondsNeg:
            co_await WaitForSeconds{-2.0f};
            break;
        case W::SecondsNaN:
            co_await WaitForSeconds{std::numeric_limits<float>::quiet_NaN()};
            break;
        case W::SecondsZero:
            co_await WaitForSeconds{0.0f};
            break;
        case W::EndOfFrame:
            co_await WaitForEndOfFrame{};
            break;
        case W::UntilFlag:
            co_await WaitUntil{[&flag] { return flag; }};
            break;
    }
    seen = {ctx.Clock().FrameCount(), ctx.Loop().CurrentPhase()};
}

struct WaitCase {
    const char* name;
    int64_t startFrame;  // 0: before the first frame; n: in the Update hook of frame n
    W wait;
    int64_t frame;
    EFramePhase phase;
};

// Frames of 0.25 s; an Update hook sets the flag in frame 5.
TEST(Routines, WaitsResumeInTheirPhaseAndFrame) {
    const WaitCase cases[] = {
        {"next frame", 0, W::Next, 1, EFramePhase::Routines},
        {"next frame from update", 2, W::Next, 3, EFramePhase::Routines},
        {"1.5 s", 0, W::Seconds15, 6, EFramePhase::Routines},
        {"1.5 s from update", 2, W::Seconds15, 8, EFramePhase::Routines},
        {"negative wait", 0, W::SecondsNeg, 1, EFramePhase::Routines},
        {"NaN wait", 0, W::SecondsNaN, 1, EFramePhase::Routines},
        {"zero wait from update", 3, W::SecondsZero, 4, EFramePhase::Routines},
        {"end of frame", 0, W::EndOfFrame, 1, EFramePhase::EndOfFrame},
        {"end of frame from update", 2, W::EndOfFrame, 2, EFramePhase::EndOfFrame},
        {"until", 0, W::UntilFlag, 5, EFramePhase::Routines},
        {"until already true", 6, W::UntilFlag, 7, EFramePhase::Routines},
    };
    for (const auto& c : cases) {
        RcTest::TestContext t;
        bool flag = false;
        Seen seen;
        auto hook = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
            if (t.ctx.Clock().FrameCount() == 5) flag = true;
            if (t.ctx.Clock().FrameCount() == c.startFrame)
                t.ctx.Routines().Start(t.owner, WaitThenRecord(t.ctx, c.wait, flag, seen));
        });
        if (c.startFrame == 0) t.ctx.Routines().Start(t.owner, WaitThenRecord(t.ctx, c.wait, flag, seen));
        t.ctx.Loop().RunFrames(12, 0.25f);
        EXPECT_EQ(seen.frame, c.frame) << c.name;
        EXPECT_EQ(seen.phase, c.phase) << c.name;
        EXPECT_EQ(t.ctx.Routines().Count(), 0u) << c.name;
    }
}

Routine Counter(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame{};
    }
}

TEST(Routines, StartRunsToTheFirstWait) {
    RcTest::TestContext t;
    int n = 0;
    auto h = t.ctx.Routines().Start(t.owner, Counter(n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(t.ctx.Routines().IsRunning(h));
    t.ctx.Loop().RunFrames(3, 0.1f);
    EXPECT_EQ(n, 4);
    t.ctx.Routines().Stop(h);
    EXPECT_FALSE(t.ctx.Routines().IsRunning(h));
    t.ctx.Loop().RunFrames(3, 0.1f);
    EXPECT_EQ(n, 4);
}

struct Tracer {
    int* destroyed;
    ~Tracer() { ++*destroyed; }
};

Routine Holding(int& destroyed, int& n) {
    Tracer tr{&destroyed};
    for (;;) {
        ++n;
        co_await WaitForSeconds{0.5f};
    }
}

TEST(Routines, StoppingAnOwnerStopsItsRoutinesAndTimers) {
    RcTest::TestContext t;
    auto owner = std::make_unique<OwnerToken>(t.ctx);
    int destroyed = 0, a = 0, b = 0, other = 0, timer = 0;
    t.ctx.Routines().Start(*owner, Holding(destroyed, a));
    t.ctx.Routines().Start(*owner, Holding(destroyed, b));
    t.ctx.Routines().Start(t.owner, Counter(other));
    t.ctx.Timers().InvokeRepeating(*owner, "tick", 0.1f, 0.1f, [&] { ++timer; });
    t.ctx.Loop().RunFrames(5, 0.1f);
    owner->StopAll();
    EXPECT_EQ(destroyed, 2);  // frames freed at once, locals destroyed
    EXPECT_EQ(t.ctx.Routines().Count(), 1u);
    EXPECT_FALSE(t.ctx.Timers().IsInvoking(*owner));
    // The token stays usable after StopAll, and its death stops the rest.
    t.ctx.Routines().Start(*owner, Holding(destroyed, a));
    owner.reset();
    EXPECT_EQ(destroyed, 3);
    t.ctx.Loop().RunFrames(5, 0.1f);
    EXPECT_EQ(timer, 5);
    EXPECT_EQ(other, 11);
}

Routine Thrower(int& before) {
    ++before;
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
}

TEST(Routines, AnExceptionEndsOnlyThatRoutine) {
    RcTest::TestContext t;
    int before = 0, other = 0;
    auto bad = t.ctx.Routines().Start(t.owner, Thrower(before), "CountryLookup");
    t.ctx.Routines().Start(t.owner, Counter(other));
    t.ctx.Loop().RunFrames(3, 0.1f);
    EXPECT_FALSE(t.ctx.Routines().IsRunning(bad));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(other, 4);
    ASSERT_EQ(t.log.Count(ELogType::Exception), 1u);
    EXPECT_EQ(t.log.Lines()[0].message, "routine broke");
    EXPECT_NE(t.log.Lines()[0].stack.find("'CountryLookup'"), std::string::npos);
}

Routine ThrowAtOnce() {
    throw std::logic_error("no first wait");
    co_return;
}

TEST(Routines, AThrowingConditionOrStartIsLogged) {
    RcTest::TestContext t;
    auto h = t.ctx.Routines().Start(t.owner, ThrowAtOnce());
    EXPECT_FALSE(t.ctx.Routines().IsRunning(h));
    bool flag = false;
    Seen seen;
    t.ctx.Routines().Start(t.owner, [](EngineContext& ctx, Seen& s) -> Routine {
        co_await WaitUntil{[]() -> bool { throw std::runtime_error("bad condition"); }};
        s.frame = ctx.Clock().FrameCount();
    }(t.ctx, seen));
    (void)flag;
    t.ctx.Loop().RunFrames(2, 0.1f);
    EXPECT_EQ(seen.frame, -1);
    EXPECT_EQ(t.ctx.Routines().Count(), 0u);
    EXPECT_EQ(t.log.Count(ELogType::Exception), 2u);
    EXPECT_TRUE(t.log.Contains("bad condition"));
}

Routine Child(std::string& out, float wait) {
    out += "c";
    co_await WaitForSeconds{wait};
    out += "C";
}

Routine Parent(EngineContext& ctx, const OwnerToken& owner, std::string& out) {
    out += "p";
    co_await Child(out, 0.25f);  // started under the parent's owner
    out += "1";
    RoutineHandle h = ctx.Routines().Start(owner, Child(out, 0.5f));
    co_await h;
    out += "2";
    co_await h;  // already ended: no wait
    out += "3";
}

TEST(Routines, WaitForAnotherRoutine) {
    RcTest::TestContext t;
    std::string out;
    auto h = t.ctx.Routines().Start(t.owner, Parent(t.ctx, t.owner, out));
    EXPECT_EQ(out, "pc");
    // The child ends earlier in the same pass, so the parent goes on at once.
    t.ctx.Loop().RunFrames(1, 0.25f);
    EXPECT_EQ(out, "pcC1c");
    t.ctx.Loop().RunFrames(1, 0.25f);
    EXPECT_EQ(out, "pcC1c");
    t.ctx.Loop().RunFrames(1, 0.25f);
    EXPECT_EQ(out, "pcC1cC23");
    EXPECT_FALSE(t.ctx.Routines().IsRunning(h));
}

Routine AwaitingHolder(int& destroyed, int& n) {
    co_await Holding(destroyed, n);
}

// A child started by co_await belongs to its parent's owner, also in a slot
// another owner's routine had before.
TEST(Routines, AChildBelongsToItsParentsOwner) {
    RcTest::TestContext t;
    OwnerToken first(t.ctx), second(t.ctx);
    int destroyed = 0, n = 0;
    std::string out;
    t.ctx.Routines().Start(first, Child(out, 0.0f));
    t.ctx.Loop().RunFrames(1, 0.1f);
    EXPECT_EQ(out, "cC");
    ASSERT_EQ(t.ctx.Routines().Count(), 0u);
    t.ctx.Routines().Start(second, AwaitingHolder(destroyed, n));
    EXPECT_EQ(t.ctx.Routines().Count(), 2u);
    first.StopAll();
    EXPECT_EQ(t.ctx.Routines().Count(), 2u);
    second.StopAll();
    EXPECT_EQ(t.ctx.Routines().Count(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(Routines, WaitingOnAStoppedRoutineEnds) {
    RcTest::TestContext t;
    std::string out;
    int n = 0;
    auto target = t.ctx.Routines().Start(t.owner, Counter(n));
    t.ctx.Routines().Start(t.owner, [](RoutineHandle h, std::string& o) -> Routine {
        co_await h;
        o += "done";
    }(target, out));
    t.ctx.Loop().RunFrames(2, 0.1f);
    EXPECT_EQ(out, "");
    t.ctx.Routines().Stop(target);
    t.ctx.Loop().RunFrames(1, 0.1f);
    EXPECT_EQ(out, "done");
}

// Mutation during the routine pass: a routine stopped by an earlier one is
// not resumed; a routine started inside the pass runs to its first wait at
// once and is resumed from the next frame on; a routine stopping itself ends
// at its next wait.
Routine Stopper(EngineContext& ctx, const OwnerToken& owner, RoutineHandle& victim, std::string& out,
                int& n) {
    co_await NextFrame{};
    out += "S";
    ctx.Routines().Stop(victim);
    ctx.Routines().Start(owner, Counter(n));
    ctx.Routines().Stop(ctx.Routines().Current());
    out += "s";  // still runs: the stop lands at the wait
    co_await NextFrame{};
    out += "never";
}

TEST(Routines, RoutineListChangesDuringThePass) {
    RcTest::TestContext t;
    std::string out;
    int victimRuns = 0, started = 0;
    RoutineHandle victim;
    t.ctx.Routines().Start(t.owner, Stopper(t.ctx, t.owner, victim, out, started));
    victim = t.ctx.Routines().Start(t.owner, Counter(victimRuns));
    t.ctx.Loop().RunFrames(1, 0.1f);
    EXPECT_EQ(out, "Ss");
    EXPECT_EQ(victimRuns, 1);
    EXPECT_EQ(started, 1);
    t.ctx.Loop().RunFrames(2, 0.1f);
    EXPECT_EQ(out, "Ss");
    EXPECT_EQ(started, 3);
    EXPECT_EQ(t.ctx.Routines().Count(), 1u);
}

TEST(Routines, ContextEndDestroysWaitingRoutines) {
    int destroyed = 0, n = 0;
    {
        RcTest::TestContext t;
        t.ctx.Routines().Start(t.owner, Holding(destroyed, n));
        OwnerToken survivor(t.ctx);
        t.ctx.Routines().Start(survivor, Holding(destroyed, n));
        t.ctx.Loop().RunFrames(2, 0.1f);
    }
    EXPECT_EQ(destroyed, 2);
}

}  // namespace

namespace {

// Each routine appends its letter when the routine pass resumes it.
Routine Letter(std::string& out, char c) {
    for (;;) {
        out += c;
        co_await NextFrame{};
    }
}

Routine Every15(std::string& out) {
    for (;;) {
        co_await WaitForSeconds{0.15f};
        out += 'B';
    }
}

Routine Starter(EngineContext& ctx, const OwnerToken& owner, std::string& out) {
    for (;;) {
        out += 'C';
        if (ctx.Clock().FrameCount() == 2) ctx.Routines().Start(owner, Letter(out, 'D'));
        co_await NextFrame{};
    }
}

Routine ViaEndOfFrame(std::string& out) {
    for (;;) {
        co_await WaitForEndOfFrame{};
        co_await NextFrame{};
        out += 'E';
    }
}

Routine StopsAt(EngineContext& ctx, RoutineHandle& victim, std::string& out) {
    for (;;) {
        out += 'S';
        if (ctx.Clock().FrameCount() == 4) ctx.Routines().Stop(victim);
        co_await NextFrame{};
    }
}

// The pass walks the waits in the order they were parked: a routine that
// waits again in the pass keeps its place among the others (also while a
// longer wait is not yet over), one it starts goes before it (it parked
// first), one back from the end of the frame or started outside the pass
// goes last, and a stopped one leaves its place to the rest.
TEST(Routines, ThePassKeepsTheOrderOfParking) {
    RcTest::TestContext t;
    std::string out;
    RoutineHandle victim;
    auto& r = t.ctx.Routines();
    r.Start(t.owner, Letter(out, 'A'));
    r.Start(t.owner, Every15(out));
    r.Start(t.owner, Starter(t.ctx, t.owner, out));
    r.Start(t.owner, ViaEndOfFrame(out));
    r.Start(t.owner, StopsAt(t.ctx, victim, out));
    victim = r.Start(t.owner, Letter(out, 'V'));
    auto hook = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
        if (t.ctx.Clock().FrameCount() == 3) r.Start(t.owner, Letter(out, 'F'));
    });
    out.clear();
    std::vector<std::string> frames;
    for (int f = 0; f < 6; ++f) {
        t.ctx.Loop().Step(0.1f);
        frames.push_back(std::exchange(out, {}));
    }
    const std::vector<std::string> expected = {
        "ACSV",     // B's 0.15 s are not over; E comes back from the end of frame 1
        "ABCDSVE",  // C starts D, which runs at once
        "FADCSVE",  // D parked before C; F started in this frame's Update runs at once
        "ABDCSFE",  // F joins the next pass; E, parked again at the end of each
                    // frame, after it; S stops V before its turn
        "ADCSFE",
        "ABDCSFE",
    };
    EXPECT_EQ(frames, expected);
}

}  // namespace

namespace {

Routine StopsItsStarter(EngineContext& ctx, RoutineHandle starter, std::vector<RoutineHandle>& seen) {
    seen.push_back(ctx.Routines().Current());
    ctx.Routines().Stop(starter);  // running (it started us): ends at its next wait
    co_await NextFrame{};
    seen.push_back(ctx.Routines().Current());
}

Routine StartsOne(EngineContext& ctx, const OwnerToken& owner, std::vector<RoutineHandle>& seen,
                  std::string& out) {
    co_await NextFrame{};
    seen.push_back(ctx.Routines().Current());
    ctx.Routines().Start(owner, StopsItsStarter(ctx, ctx.Routines().Current(), seen));
    seen.push_back(ctx.Routines().Current());
    out += "goes on";
    co_await NextFrame{};
    out += "never";
}

// Current() names the routine whose body runs, also one started inside
// another, and nothing while a wait condition is checked; a routine stopped
// by the one it started ends at its next wait.
TEST(Routines, CurrentAndStopsFromAStartedRoutine) {
    RcTest::TestContext t;
    std::vector<RoutineHandle> seen;
    std::string out;
    RoutineHandle inCondition{7, 7};
    const RoutineHandle starter = t.ctx.Routines().Start(t.owner, StartsOne(t.ctx, t.owner, seen, out));
    t.ctx.Routines().Start(t.owner, [](EngineContext& ctx, RoutineHandle& in) -> Routine {
        co_await WaitUntil{[&] {
            in = ctx.Routines().Current();
            return true;
        }};
    }(t.ctx, inCondition));
    t.ctx.Loop().RunFrames(3, 0.1f);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], starter);
    EXPECT_TRUE(seen[1].Valid());
    EXPECT_NE(seen[1], starter);
    EXPECT_EQ(seen[2], starter);
    EXPECT_EQ(seen[3], seen[1]);
    EXPECT_FALSE(inCondition.Valid());
    EXPECT_EQ(out, "goes on");
    EXPECT_FALSE(t.ctx.Routines().IsRunning(starter));
    EXPECT_FALSE(t.ctx.Routines().Current().Valid());
}

// A frame too large for the cache and many short routines, started and
// stopped in turns, run as any other.
Routine Big(int& sum) {
    char buffer[4096];
    for (size_t i = 0; i < sizeof buffer; ++i) buffer[i] = char(i);
    co_await NextFrame{};
    sum += buffer[100] + buffer[4000];
}

TEST(Routines, FramesOfAnySizeComeAndGo) {
    RcTest::TestContext t;
    int sum = 0, n = 0;
    t.ctx.Routines().Start(t.owner, Big(sum));
    for (int round = 0; round < 50; ++round) {
        std::vector<RoutineHandle> hs;
        for (int i = 0; i < 40; ++i) hs.push_back(t.ctx.Routines().Start(t.owner, Counter(n)));
        t.ctx.Loop().Step(0.1f);
        for (auto h : hs) t.ctx.Routines().Stop(h);
    }
    EXPECT_EQ(sum, 100 + char(4000 % 256));
    EXPECT_EQ(n, 50 * 40 * 2);
    EXPECT_EQ(t.ctx.Routines().Count(), 0u);
}

}  // namespace

// Frame-loop overhead: one frame with 10,000 live routines (each resumed
// once per frame) and 10,000 repeating timed calls (each due once per frame),
// against a plain loop calling the same 20,000 functions. Prints the ratio
// of the medians; the goal is under 1.5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/MedianReporter.h"
#include "engine/core/EngineContext.h"

using namespace Oradun::Engine;

namespace {

constexpr int kRoutines = 10'000;
constexpr int kTimers = 10'000;
constexpr float kFrame = 1.0f / 60;

// Work of one call in both runs, so neither side is optimised away.
struct Work {
    uint64_t count = 0;
    void Do() { ++count; }
};

Routine EveryFrame(Work& w) {
    for (;;) {
        w.Do();
        co_await NextFrame{};
    }
}

void BM_PlainLoop(benchmark::State& state) {
    Work w;
    std::vector<std::function<void()>> fns;
    fns.reserve(kRoutines + kTimers);
    for (int i = 0; i < kRoutines + kTimers; ++i) fns.emplace_back([&w] { w.Do(); });
    for (auto _ : state) {
        for (auto& f : fns) f();
        benchmark::ClobberMemory();
    }
    if (w.count != uint64_t(state.iterations()) * (kRoutines + kTimers))
        state.SkipWithError("wrong call count");
}

// One frame with routines routines and timers timed calls.
void RunFrames(benchmark::State& state, int routines, int timers) {
    EngineContext::Options o;
    o.time = std::make_shared<ManualTimeSource>();
    EngineContext ctx(o);
    OwnerToken owner(ctx);
    Work w;
    for (int i = 0; i < routines; ++i) ctx.Routines().Start(owner, EveryFrame(w));
    for (int i = 0; i < timers; ++i)
        ctx.Timers().InvokeRepeating(owner, "tick", kFrame, kFrame, [&w] { w.Do(); });
    w.count = 0;
    for (auto _ : state) {
        ctx.Loop().Step(kFrame);
        benchmark::ClobberMemory();
    }
    if (w.count != uint64_t(state.iterations()) * uint64_t(routines + timers))
        state.SkipWithError("wrong call count");
}

void BM_EngineFrame(benchmark::State& state) {
    RunFrames(state, kRoutines, kTimers);
}
// The two halves on their own, to see where the time goes.
void BM_RoutinesOnly(benchmark::State& state) {
    RunFrames(state, int(state.range(0)), 0);
}
void BM_TimersOnly(benchmark::State& state) {
    RunFrames(state, 0, kTimers);
}

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutinesOnly)->Arg(100)->Arg(1000)->Arg(kRoutines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimersOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RcBench::InitializeWithRepetitions(argc, argv, "9");
    RcBench::MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double plain = rep.median["BM_PlainLoop"], engine = rep.median["BM_EngineFrame"];
    if (plain > 0 && engine > 0)
        std::printf(
            "frame with %d routines + %d timers vs plain loop of %d calls (median): %.3f us vs %.3f us, "
            "ratio %.2f (goal < 1.5)\n",
            kRoutines, kTimers, kRoutines + kTimers, engine, plain, engine / plain);
    benchmark::Shutdown();
    return 0;
}

// Frame-loop overhead: one frame with 10,000 live routines (each resumed
// once per frame) and 10,000 repeating timed calls (each due once per frame),
// against a plain loop calling the same 20,000 functions. Prints the ratio
// of the medians of interleaved repetitions, with their ranges; the goal is
// at most 1.5.
//
//   bench_engine_loop                  Google Benchmark run, then the summary
//   bench_engine_loop --loop CASE N    N frames (or plain rounds) of one case
//                                      after its set-up, for instruction counts:
//                                      bench/engine_loop/callgrind.sh runs each
//                                      case under valgrind --tool=callgrind
// CASE: plain, frame, routines, timers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/RowSummary.h"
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

// The peer: the same calls through a plain vector of std::function.
struct Plain {
    Work w;
    std::vector<std::function<void()>> fns;
    explicit Plain(int calls) {
        fns.reserve(size_t(calls));
        for (int i = 0; i < calls; ++i) fns.emplace_back([this] { w.Do(); });
    }
    void Round() {
        for (auto& f : fns) f();
    }
};

// A virtual-time context with routines routines and timers timed calls,
// each run once per frame.
struct Frames {
    std::unique_ptr<EngineContext> ctx;
    std::unique_ptr<OwnerToken> owner;
    Work w;
    Frames(int routines, int timers) {
        EngineContext::Options o;
        o.time = std::make_shared<ManualTimeSource>();
        ctx = std::make_unique<EngineContext>(o);
        owner = std::make_unique<OwnerToken>(*ctx);
        for (int i = 0; i < routines; ++i) ctx->Routines().Start(*owner, EveryFrame(w));
        for (int i = 0; i < timers; ++i)
            ctx->Timers().InvokeRepeating(*owner, "tick", kFrame, kFrame, [this] { w.Do(); });
        w.count = 0;
    }
    ~Frames() {
        owner.reset();
        ctx.reset();
    }
    void Round() { ctx->Loop().Step(kFrame); }
};

void BM_PlainLoop(benchmark::State& state) {
    Plain p(kRoutines + kTimers);
    for (auto _ : state) {
        p.Round();
        benchmark::ClobberMemory();
    }
    if (p.w.count != uint64_t(state.iterations()) * (kRoutines + kTimers))
        state.SkipWithError("wrong call count");
}

void RunFrames(benchmark::State& state, int routines, int timers) {
    Frames f(routines, timers);
    for (auto _ : state) {
        f.Round();
        benchmark::ClobberMemory();
    }
    if (f.w.count != uint64_t(state.iterations()) * uint64_t(routines + timers))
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
// The plain loop at the size of one half.
void BM_PlainHalf(benchmark::State& state) {
    Plain p(kTimers);
    for (auto _ : state) {
        p.Round();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainHalf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutinesOnly)->Arg(100)->Arg(1000)->Arg(kRoutines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimersOnly)->Unit(benchmark::kMicrosecond);

// Fixed-count mode: set-up, then n rounds; callgrind counts the difference
// between two values of n.
template <class T>
int Rounds(T& t, long n) {
    for (long i = 0; i < n; ++i) t.Round();
    return 0;
}

int Loop(const char* which, long n) {
    if (std::strcmp(which, "plain") == 0) {
        Plain p(kRoutines + kTimers);
        return Rounds(p, n);
    }
    if (std::strcmp(which, "frame") == 0) {
        Frames f(kRoutines, kTimers);
        return Rounds(f, n);
    }
    if (std::strcmp(which, "routines") == 0) {
        Frames f(kRoutines, 0);
        return Rounds(f, n);
    }
    if (std::strcmp(which, "timers") == 0) {
        Frames f(0, kTimers);
        return Rounds(f, n);
    }
    std::fprintf(stderr, "unknown case %s\n", which);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--loop") == 0) return Loop(argv[2], std::atol(argv[3]));
    return RcBench::RunWithTimes(
        argc, argv, "medians of interleaved repetitions (range):", [](const RcBench::RowSummary& rep) {
            rep.Print("plain loop of 20000 calls", "BM_PlainLoop");
            rep.Print("frame with 10000 routines + 10000 timed calls", "BM_EngineFrame");
            rep.Print("plain loop of 10000 calls", "BM_PlainHalf");
            rep.Print("10000 routines alone", "BM_RoutinesOnly/10000");
            rep.Print("10000 timed calls alone", "BM_TimersOnly");
            rep.PrintRatio("frame vs plain loop of as many calls", "BM_EngineFrame", "BM_PlainLoop",
                           " (goal <= 1.5)");
            rep.PrintRatio("routines vs plain calls", "BM_RoutinesOnly/10000", "BM_PlainHalf");
            rep.PrintRatio("timed calls vs plain calls", "BM_TimersOnly", "BM_PlainHalf");
        });
}

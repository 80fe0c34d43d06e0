// Scene costs: one frame with 10,000 objects carrying one updating component
// each, against a plain vector of the same 10,000 callbacks (goal: under
// 2x), instantiating plus destroying a 20-object template, and loading a
// new scene over 10,000 and 20,000 root objects, and destroying 10,000 and
// 20,000 children of one parent one by one (both should grow linearly). Rows run as interleaved repetitions;
// the summary prints their medians with ranges.
//
//   bench_scene                     Google Benchmark run, then the summary
//   bench_scene --loop CASE N       N root objects made, and with CASE destroy
//                                   also destroyed by a scene load, for
//                                   valgrind --tool=callgrind
//                                   (bench/scene/callgrind.sh)
// CASE: make, destroy, make-owners, destroy-owners.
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
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"

using namespace Oradun::Engine;

namespace {

constexpr int kObjects = 10'000;
// 60 frames per second: a fixed step (0.02 s) in about every second frame.
constexpr float kFrame = 1.0f / 60;

// Work of one call on both sides, so neither is optimised away.
struct Work {
    uint64_t count = 0;
    void Do() { ++count; }
};

class Spinner : public Component {
public:
    explicit Spinner(Work* w = nullptr, uint8_t passes = kPassUpdate) : Component(0, passes), m_work(w) {}
    Work* m_work;

protected:
    void Update() override { m_work->Do(); }
};

void BM_PlainCallbacks(benchmark::State& state) {
    Work w;
    std::vector<std::function<void()>> fns;
    fns.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) fns.emplace_back([&w] { w.Do(); });
    for (auto _ : state) {
        for (auto& f : fns) f();
        benchmark::ClobberMemory();
    }
    if (w.count != uint64_t(state.iterations()) * kObjects) state.SkipWithError("wrong call count");
}

EngineContext::Options Virtual() {
    EngineContext::Options o;
    o.time = std::make_shared<ManualTimeSource>();
    return o;
}

// One whole frame of the loop (every phase) with the scene's objects.
void SceneFrames(benchmark::State& state, uint8_t passes) {
    EngineContext ctx(Virtual());
    Scene& scene = ctx.Module<Scene>();
    Work w;
    for (int i = 0; i < kObjects; ++i) scene.CreateObject("o").AddComponent<Spinner>(&w, passes);
    ctx.Loop().Step(kFrame);  // the Start pass
    w.count = 0;
    for (auto _ : state) {
        ctx.Loop().Step(kFrame);
        benchmark::ClobberMemory();
    }
    if (w.count != uint64_t(state.iterations()) * kObjects) state.SkipWithError("wrong call count");
}

// Components that join only the update pass.
void BM_SceneFrame(benchmark::State& state) {
    SceneFrames(state, kPassUpdate);
}

// The default mask: the late and fixed passes also walk every component.
void BM_SceneFrameAllPasses(benchmark::State& state) {
    SceneFrames(state, kPassAll);
}

// The loop and the scene's hooks with no object: the fixed part of a frame.
void BM_EmptyFrame(benchmark::State& state) {
    EngineContext ctx(Virtual());
    ctx.Module<Scene>();
    for (auto _ : state) {
        ctx.Loop().Step(kFrame);
        benchmark::ClobberMemory();
    }
}

std::string TwentyObjects() {
    // A root with 4 children of 4 grandchildren each: 1 + 4 + 16 = 21 - 1
    // grandchild, 20 objects, each with one component.
    std::string json = R"({"name":"Robot","components":[{"type":"Spinner"}],"children":[)";
    int objects = 1;
    for (int c = 0; c < 4; ++c) {
        json +=
            std::string(c ? "," : "") + R"({"name":"part","components":[{"type":"Spinner"}],"children":[)";
        ++objects;
        for (int g = 0; g < 4 && objects < 20; ++g, ++objects)
            json += std::string(g ? "," : "") +
                    R"({"name":"bolt","position":[1,0,0],"components":[{"type":"Spinner","enabled":false}]})";
        json += "]}";
    }
    return json + "]}";
}

void BM_InstantiateDestroy20(benchmark::State& state) {
    EngineContext ctx(Virtual());
    Scene& scene = ctx.Module<Scene>();
    scene.Types().Register<Spinner>("Spinner");
    const ObjectTemplate tmpl = ObjectTemplate::Parse(TwentyObjects(), scene.Types());
    if (tmpl.ObjectCount() != 20) state.SkipWithError("template is not 20 objects");
    InstantiateParams at;
    at.position = Vector3{1, 2, 3};
    for (auto _ : state) {
        SceneObject* o = Instantiate(scene, tmpl, at);
        scene.Destroy(*o);
        scene.FreeDestroyed();
    }
    state.counters["per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A robot-like root object: a component in the update pass, and (with
// owners) a routine and a timed call under the object's owner token.
Routine Idle() {
    for (;;) co_await WaitForSeconds{60.0f};
}

void Populate(Scene& scene, Work& w, int objects, bool owners) {
    for (int i = 0; i < objects; ++i) {
        SceneObject& o = scene.CreateObject("o");
        o.AddComponent<Spinner>(&w);
        if (owners) {
            scene.Context().Routines().Start(o.Owner(), Idle());
            scene.Context().Timers().Invoke(o.Owner(), "t", 60.0f, [] {});
        }
    }
}

// Loading an empty scene over objects root objects: every one destroyed
// (OnDisable, OnDestroy, its routines and calls stopped) and freed at the
// end of the frame.
void DestroyScene(benchmark::State& state, bool owners) {
    const int objects = int(state.range(0));
    Work w;
    for (auto _ : state) {
        state.PauseTiming();
        auto ctx = std::make_unique<EngineContext>(Virtual());
        Scene& scene = ctx->Module<Scene>();
        scene.AddScene("Empty", nullptr);
        Populate(scene, w, objects, owners);
        state.ResumeTiming();
        scene.LoadScene(0);
        ctx->Loop().Step(kFrame);
        state.PauseTiming();
        if (scene.HeldObjectCount() != 0) state.SkipWithError("objects left");
        ctx.reset();
        state.ResumeTiming();
    }
}

void BM_DestroyScene(benchmark::State& state) {
    DestroyScene(state, false);
}
void BM_DestroySceneWithOwners(benchmark::State& state) {
    DestroyScene(state, true);
}

// Destroying the children of one parent one by one, first to last, and
// freeing them at the end of the frame.
void BM_DestroyChildren(benchmark::State& state) {
    const int children = int(state.range(0));
    Work w;
    for (auto _ : state) {
        state.PauseTiming();
        auto ctx = std::make_unique<EngineContext>(Virtual());
        Scene& scene = ctx->Module<Scene>();
        SceneObject& parent = scene.CreateObject("parent");
        std::vector<SceneObject*> made;
        made.reserve(size_t(children));
        for (int i = 0; i < children; ++i) {
            SceneObject& o = scene.CreateObject("child");
            o.AddComponent<Spinner>(&w);
            o.GetTransform().SetParent(&parent.GetTransform(), false);
            made.push_back(&o);
        }
        state.ResumeTiming();
        for (SceneObject* o : made) scene.Destroy(*o);
        ctx->Loop().Step(kFrame);
        state.PauseTiming();
        if (parent.GetTransform().ChildCount() != 0 || scene.HeldObjectCount() != 1)
            state.SkipWithError("children left");
        ctx.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlainCallbacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrameAllPasses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantiateDestroy20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DestroyScene)->Arg(kObjects)->Arg(2 * kObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroySceneWithOwners)->Arg(kObjects)->Arg(2 * kObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyChildren)->Arg(kObjects)->Arg(2 * kObjects)->Unit(benchmark::kMillisecond);

// Fixed-count mode: the difference between destroy and make is the cost of
// destroying N objects.
int Loop(const char* which, int objects) {
    const std::string c = which;
    const bool owners = c.ends_with("-owners"), destroy = c.starts_with("destroy");
    if (!destroy && !c.starts_with("make")) {
        std::fprintf(stderr, "unknown case %s\n", which);
        return 2;
    }
    Work w;
    auto ctx = std::make_unique<EngineContext>(Virtual());
    Scene& scene = ctx->Module<Scene>();
    scene.AddScene("Empty", nullptr);
    Populate(scene, w, objects, owners);
    if (destroy) {
        scene.LoadScene(0);
        ctx->Loop().Step(kFrame);
    }
    // The context's own teardown is left out of the count: the process ends.
    (void)ctx.release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--loop") == 0) return Loop(argv[2], std::atoi(argv[3]));
    return RcBench::RunWithTimes(
        argc, argv, "medians of interleaved repetitions (range):", [](const RcBench::RowSummary& rep) {
            rep.Print("10000 plain callbacks", "BM_PlainCallbacks");
            rep.Print("frame with 10000 updating components", "BM_SceneFrame");
            rep.Print("the same with every component in all three passes", "BM_SceneFrameAllPasses");
            rep.Print("a frame with no object", "BM_EmptyFrame");
            rep.Print("instantiate + destroy of a 20-object template", "BM_InstantiateDestroy20");
            if (const double r = rep.Ratio("BM_SceneFrame", "BM_PlainCallbacks"); r > 0)
                std::printf("frame vs plain callbacks: ratio %.2f (goal < 2); all passes %.2f\n", r,
                            rep.Ratio("BM_SceneFrameAllPasses", "BM_PlainCallbacks"));
            if (const auto s = rep.Of("BM_InstantiateDestroy20"); s.runs)
                std::printf("instantiate + destroy of a 20-object template: %.0f per second\n",
                            1e9 / s.median);
            const std::string k = std::to_string(kObjects), k2 = std::to_string(2 * kObjects);
            for (const char* row : {"BM_DestroyScene", "BM_DestroySceneWithOwners", "BM_DestroyChildren"}) {
                const std::string a = std::string(row) + "/" + k, b = std::string(row) + "/" + k2;
                rep.Print(a.c_str(), a);
                rep.Print(b.c_str(), b);
                if (const double r = rep.Ratio(b, a); r > 0)
                    std::printf("%s: twice the objects take %.2f times as long (linear: 2)\n", row, r);
            }
        });
}

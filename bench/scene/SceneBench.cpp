// Scene costs: one frame with 10,000 objects carrying one updating component
// each, against a plain vector of the same 10,000 callbacks (goal: under
// 2x), and instantiating plus destroying a 20-object template.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/MedianReporter.h"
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

BENCHMARK(BM_PlainCallbacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrameAllPasses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantiateDestroy20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RcBench::InitializeWithRepetitions(argc, argv, "9");
    RcBench::MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double plain = rep.median["BM_PlainCallbacks"];
    const double frame = rep.median["BM_SceneFrame"], all = rep.median["BM_SceneFrameAllPasses"];
    const double inst = rep.median["BM_InstantiateDestroy20"], empty = rep.median["BM_EmptyFrame"];
    if (plain > 0 && frame > 0)
        std::printf(
            "frame with %d updating components vs %d plain callbacks (median): %.3f us vs %.3f us, "
            "ratio %.2f (goal < 2)\n",
            kObjects, kObjects, frame, plain, frame / plain);
    if (plain > 0 && all > 0)
        std::printf("the same with every component in all three passes: %.3f us, ratio %.2f\n", all,
                    all / plain);
    if (empty > 0) std::printf("a frame with no object: %.3f us\n", empty);
    if (inst > 0)
        std::printf("instantiate + destroy of a 20-object template: %.3f us, %.0f per second\n", inst,
                    1e6 / inst);
    benchmark::Shutdown();
    return 0;
}

// Pool take + release against instantiate + destroy of the same template,
// and a 20-object template through the asynchronous path, one per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/assets/ObjectInPool.h"
#include "app/assets/ObjectsPool.h"
#include "bench/RowSummary.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace {

// Each benchmark builds its own World, so no objects or pools carry over between them. The scene
// and store references bind to modules of ctx, which is why ctx is declared first; it is also
// destroyed last, after the templates.
struct World {
    World() {
        // Comes before any Parse: the Spark template names this component type, and Parse is
        // handed the same type table.
        Battle::ObjectInPool::Register(scene.Types());
        std::string children;
        // Builds c0 to c18 as a JSON list; the empty separator at i = 0 avoids a leading comma.
        // With the root that makes 20 objects.
        for (int i = 0; i < 19; ++i)
            children += std::string(i ? "," : "") + R"({"name": "c)" + std::to_string(i) + "\"}";
        spark = std::make_shared<const ObjectTemplate>(ObjectTemplate::Parse(
            R"({"name": "Spark", "components": [{"type": "ObjectInPool"}], "children": [{"name": "Glow"}]})",
            scene.Types()));
        big = std::make_shared<const ObjectTemplate>(
            ObjectTemplate::Parse(R"({"name": "Big", "children": [)" + children + "]}", scene.Types()));
        // Only Big is stored by name, because InstantiateAsync looks it up by this key; spark is
        // passed around as a pointer.
        store.AddTemplate("Big", big);
    }
    EngineContext ctx;
    Scene& scene = ctx.Module<Scene>();
    AssetStore& store = ctx.Module<AssetStore>();
    std::shared_ptr<const ObjectTemplate> spark, big;
};

// Frees destroyed objects now and then, as frames would. [Iterations]
constexpr int kFrameEvery = 1000;

void BM_PoolTakeRelease(benchmark::State& state) {
    World w;
    auto pool = std::make_shared<Battle::ObjectsPool>(w.scene, w.store);
    int n = 0;
    for (auto _ : state) {
        Battle::ObjectInPool* p = pool->Instantiate(w.spark);
        p->SetNoUse(0);
        // Steps after iterations 1000, 2000 and so on, inside the timing, so each iteration
        // carries a thousandth of a frame.
        if (++n % kFrameEvery == 0) w.ctx.Loop().Step(0.02f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolTakeRelease);

void BM_InstantiateDestroy(benchmark::State& state) {
    World w;
    int n = 0;
    for (auto _ : state) {
        SceneObject* obj = Instantiate(w.scene, *w.spark);
        w.scene.Destroy(*obj);
        // Same cadence as in the pool benchmark, so the loop's share weighs equally on both sides
        // of the ratio.
        if (++n % kFrameEvery == 0) w.ctx.Loop().Step(0.02f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateDestroy);

void BM_Async20ObjectTemplatePerFrame(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        InstantiateRequest req = w.store.InstantiateAsync({"Big"});
        w.ctx.Loop().Step(0.02f);
        // Read after exactly one Step, so the row covers request, frame and result; DoNotOptimize
        // keeps the read from being dropped.
        benchmark::DoNotOptimize(req.Result());
        req.Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Async20ObjectTemplatePerFrame);

// Console output plus the medians, for the ratio printed at the end.
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RcBench::RowSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& m = reporter.medianReal;
    // A benchmark filter can leave out either row, and then no ratio is printed. Medians of 300
    // and 100 would print 3.00x, meaning the pool is three times faster.
    if (m.contains("BM_PoolTakeRelease") && m.contains("BM_InstantiateDestroy"))
        std::printf("instantiate+destroy / pool take+release: %.2fx\n",
                    m.at("BM_InstantiateDestroy") / m.at("BM_PoolTakeRelease"));
    benchmark::Shutdown();
    return 0;
}

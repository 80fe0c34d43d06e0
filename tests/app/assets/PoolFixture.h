#pragma once
// One context with the pooled component and the stand-in views registered
// and templates given by JSON text, for the pool, catalogue and loader tests.
#include <memory>
#include <string>

#include "app/assets/ObjectInPool.h"
#include "app/assets/ObjectsPool.h"
#include "engine/assets/AssetStore.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/assets/LoadedViews.h"
#include "tests/support/engine/TestContext.h"

namespace RcTest {

struct PoolWorld {
    explicit PoolWorld(bool standInController = true) {
        Battle::ObjectInPool::Register(scene.Types());
        RegisterLoadedViews(scene.Types(), standInController);
    }
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> Template(const std::string& json) {
        auto tmpl = std::make_shared<const Oradun::Engine::ObjectTemplate>(
            Oradun::Engine::ObjectTemplate::Parse(json, scene.Types()));
        store.AddTemplate(tmpl->Name(), tmpl);
        return tmpl;
    }
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> Pooled(const std::string& name,
                                                                 float autoRelease = 0) {
        return Template(R"({"name": ")" + name +
                        R"(", "components": [{"type": "ObjectInPool", "fields": {"m_fAvtoDeleteTime": )" +
                        std::to_string(autoRelease) + "}}]}");
    }
    // Each request of one asset name waits that many polls before completing.
    void Delay(std::string name, int frames) {
        store.SetInstantiator([name = std::move(name), frames](const Oradun::Engine::InstantiateState& s) {
            return s.asset.name == name && s.framesWaited < frames
                       ? Oradun::Engine::EInstantiateStep::Wait
                       : Oradun::Engine::EInstantiateStep::Complete;
        });
    }
    // Steps of 1/8 s are exact in binary, so "more than 2 s" is decided exactly.
    void RunFor(double seconds) { t.ctx.Loop().RunFor(seconds, 0.125f); }

    TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    Oradun::Engine::AssetStore& store = t.ctx.Module<Oradun::Engine::AssetStore>();
};

}  // namespace RcTest

#pragma once
// A scene with the weapon types registered, a content folder whose weapon
// table names a view template per weapon id, the asset catalogue and the
// loader; mounts load their views through the real loader.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/Factory.h"
#include "app/assets/ObjectInPool.h"
#include "battle/weapons/RegisterWeapons.h"
#include "battle/weapons/WeaponSlot.h"
#include "battle/weapons/WeaponView.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/FrameLoop.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/services/TempFolder.h"

namespace RcBattleWeaponsTest {

struct WeaponWorld {
    // views: weapon id to the view template's JSON (its name is set here).
    // extraTypes registers the test's own types first.
    explicit WeaponWorld(const std::map<int, std::string>& views = {},
                         const std::function<void(Oradun::Engine::ComponentRegistry&)>& extraTypes = {}) {
        auto& types = scene.Types();
        if (extraTypes) extraTypes(types);
        LevelObjects::RegisterWeaponViews(types);
        Oradun::Engine::RegisterEffectsComponents(types);
        Oradun::Engine::RegisterAnimationComponents(types);
        Oradun::Engine::Render::RegisterRenderComponents(types);
        Battle::ObjectInPool::Register(types);
        store.SetContentRoot(content.Path());
        std::filesystem::create_directories(content.Path() / "Export");
        std::string rows;
        int next = 0;
        for (const auto& [id, json] : views) {
            for (; next <= id; ++next)
                rows += std::string(next ? "," : "") + R"({"id": )" + std::to_string(next) +
                        R"(, "view": "View)" + std::to_string(next) + R"("})";
            Template(R"({"name": "View)" + std::to_string(id) + R"(", )" + json + "}");
        }
        std::ofstream(content.Path() / "Export" / "Weapons.json") << R"({"db": [)" << rows << "]}";
        t.ctx.Module<Battle::Factory>();
    }
    ~WeaponWorld() {
        for (Oradun::Engine::Transform* root : std::vector<Oradun::Engine::Transform*>(scene.Roots()))
            scene.Destroy(root->Object());
        Step();
    }
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> Template(const std::string& json) {
        auto tmpl = std::make_shared<const Oradun::Engine::ObjectTemplate>(
            Oradun::Engine::ObjectTemplate::Parse(json, scene.Types()));
        store.AddTemplate(tmpl->Name(), tmpl);
        return tmpl;
    }
    // A mount at the origin with the view of weaponId loaded.
    LevelObjects::WeaponSlot& Mount(int weaponId, bool isRight = false) {
        auto& mount = scene.CreateObject("Mount").AddComponent<LevelObjects::WeaponSlot>();
        mount.m_isRight = isRight;
        mount.Attach(weaponId);
        for (int i = 0; i < 4 && !mount.WeaponView(); ++i) Step();
        return mount;
    }
    // Frames of 1/8 s, exact in binary.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) t.ctx.Loop().Step(0.125f);
    }
    float Now() { return t.ctx.Clock().Time(); }

    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    Oradun::Engine::AssetStore& store = t.ctx.Module<Oradun::Engine::AssetStore>();
    Tests::TempFolder content;
};

}  // namespace RcBattleWeaponsTest

// A headless client's registry knows the battle's component types from the
// start, and its catalogue makes the generated robots with the real view.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/assets/Factory.h"
#include "app/game/Game.h"
#include "battle/movement/RoboAnimationEffects.h"
#include "battle/views/TankView.h"
#include "battle/weapons/GsInventory.h"
#include "battle/weapons/WeaponView.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "engine/assets/AssetStore.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "roboclient/shell/BattleComponents.h"
#include "tests/roboclient/shell/ShellFixture.h"
#include "tests/support/game/GameTestSupport.h"

namespace {

TEST(BattleComponentsTest, AHeadlessClientRegistersTheBattleTypesAtStartUp) {
    // The test itself neither calls Boot nor runs the loop: the types must be there as soon as the
    // fixture is made.
    Tests::ShellFixture t;
    const auto& types = t.client->Scene().Types();
    // EXPECT and not ASSERT, so that one run names every missing type. The lookup goes by string,
    // so a type registered under a changed name fails here under its old one.
    for (const char* name : {"TankView",
                             "ItemView",
                             "Weapon",
                             "HatView",
                             "InteractorJump",
                             "ShieldInteractorView",
                             "Player",
                             "RoboAnimationEffects",
                             "FinalPos",
                             "DestructibleEnv",
                             "LightingArea",
                             "EnamyRadarHideZone",
                             "AlignToDir",
                             "AnimatorComponent",
                             "BoxCollider",
                             "Rigidbody",
                             "ParticleSystemComponent",
                             "ConstRotation",
                             "AutoRemove",
                             "LateUpdateParticles",
                             "OpenUrlBtn",
                             "DefineSelector",
                             "MeshRenderer",
                             "ParticleSystemRenderer",
                             "Camera",
                             "WeaponSlot",
                             "WeaponView",
                             "WeaponViewEffect",
                             "SoundLooper"})
        EXPECT_NE(types.Find(name), nullptr) << name;
}

TEST(BattleComponentsTest, TheCatalogueMakesEachGeneratedRobotWithTheRealTankView) {
    Tests::ShellFixture t;
    auto& engine = t.client->Engine();
    auto& store = engine.Module<Oradun::Engine::AssetStore>();
    // The content root has to be set before the load, which looks for the generated catalogue
    // under it. The load changes what the factory answers, so the factory is asked only
    // afterwards.
    store.SetContentRoot(RC_CONTENT_DIR);
    ASSERT_TRUE(LoadGeneratedCatalogue(engine));
    auto& factory = engine.Module<Battle::Factory>();
    for (int id : {1, 2, 3}) {
        const auto ref = factory.GetVehicleResourceRef(id);
        // Each step is asserted before the next uses its result: id to resource name, name to
        // template, template to scene object. For id 2 the name is Generated/Robots/2.
        ASSERT_TRUE(ref) << id;
        EXPECT_EQ(ref->name, "Generated/Robots/" + std::to_string(id));
        const auto tmpl = store.LoadTemplate(ref->name);
        ASSERT_NE(tmpl, nullptr) << id;
        Oradun::Engine::SceneObject* robot = Oradun::Engine::Instantiate(t.client->Scene(), *tmpl);
        ASSERT_NE(robot, nullptr) << id;
        // Asked by C++ type, not by name: another class registered as "TankView" would give null
        // here.
        EXPECT_NE(robot->GetComponent<LevelObjects::TankView>(), nullptr) << id;
        EXPECT_NE(robot->GetComponent<LevelObjects::RoboAnimationEffects>(), nullptr) << id;
    }
    // The generated weapon views are the product's, with their muzzle.
    for (int id : {1, 2}) {
        const auto tmpl = store.LoadTemplate("Generated/Weapons/" + std::to_string(id) + "View");
        ASSERT_NE(tmpl, nullptr) << id;
        Oradun::Engine::SceneObject* view = Oradun::Engine::Instantiate(t.client->Scene(), *tmpl);
        ASSERT_NE(view, nullptr) << id;
        auto* weaponView = view->GetComponent<LevelObjects::WeaponView>();
        ASSERT_NE(weaponView, nullptr) << id;
        // The muzzle is found through the view's own accessor, so this fails when the template's
        // spawn point is tied to another object.
        EXPECT_EQ(weaponView->BulletSpawnPoint()->Object().Name(), "Muzzle") << id;
    }
    EXPECT_NE(factory.InstanceBullet(1, Oradun::Engine::Vector3(0, 1, 0)), nullptr);
    // The weapon asset table is the generated one, not the loader tests' stand-ins.
    for (int id : {1, 6}) {
        ASSERT_TRUE(factory.GetWeaponControllerResourceRef(id)) << id;
        EXPECT_EQ(factory.GetWeaponControllerResourceRef(id)->name,
                  "Generated/Weapons/" + std::to_string(id) + "Controller");
        EXPECT_EQ(factory.GetWeaponViewResourceRef(id)->name,
                  "Generated/Weapons/" + std::to_string(id) + "View");
    }
    // Looks back over the whole test: a load or an instance may come out non-null and still have
    // logged an error.
    EXPECT_EQ(t.log->Count(Oradun::Engine::ELogType::Error), 0u);
}

// From start-up on, every avatar of a headless client's battles gets the
// battle inventory.
TEST(BattleComponentsTest, TheGameSingletonMakesBattleInventories) {
    Tests::ShellFixture t;
    auto& engine = t.client->Engine();
    t.Boot();
    t.Loop().RunFor(0.5, 0.1f);
    // FindModule can give null, so the singleton's presence is asserted before Core::Game::Of
    // relies on it.
    ASSERT_NE(engine.FindModule<Core::Game>(), nullptr);
    // The order of declaration matters: game is given the listener's address and avatar is given
    // game. Destruction runs in reverse, so neither outlives what it was given.
    RcGameTest::RecordingListener listener;
    MMO::Client::Vantor::GameConnectionSettings settings;
    settings.ServerAddress = "127.0.0.1";
    MMO::Client::Vantor::NetGame game(engine, &listener, settings);
    MMO::Client::Vantor::MyItem avatar(1, MMO::Client::Vantor::Item::EItemType::Avatar, game);
    // The cast looks at the real type behind the returned pointer; any inventory that is not a
    // GsInventory gives null.
    EXPECT_NE(
        std::dynamic_pointer_cast<LevelObjects::GsInventory>(Core::Game::Of(engine).CreateInventory(avatar)),
        nullptr);
}

// Without the generated catalogue the stand-ins' catalogue stays, and says so.
TEST(BattleComponentsTest, AMissingGeneratedCatalogueLeavesTheLiveOneAndLogs) {
    Tests::ShellFixture t;
    auto& engine = t.client->Engine();
    // The braces below close the stream, which flushes the file before anything reads it. The
    // folder holds this one catalogue and none of the generated files.
    Tests::TempFolder content;
    { std::ofstream(content.Path() / "ObjectsFactory.json") << R"({"m_vehicles": ["", "Robots/Own"]})"; }
    engine.Module<Oradun::Engine::AssetStore>().SetContentRoot(content.Path());
    EXPECT_FALSE(LoadGeneratedCatalogue(engine));
    // The id is the index into m_vehicles: entry 0 is empty, entry 1 is Robots/Own. A failed load
    // that had cleared the factory first would lose it.
    EXPECT_EQ(engine.Module<Battle::Factory>().GetVehicleResourceRef(1)->name, "Robots/Own");
    // Exactly one error: the failure is reported, and not repeated by the lookup above.
    EXPECT_EQ(t.log->Count(Oradun::Engine::ELogType::Error), 1u);
}

}  // namespace

// The module views: the shield's flash cache and bubble, the repair and
// speed modules following their interactor instance, the jump module
// following the fly mode frame by frame, the homing launcher opening with
// its lock, the launcher cover, and the triple cannon's barrel turn.
#include <gtest/gtest.h>

#include "battle/views/ItemView.h"
#include "battle/weapons/ModuleViews.h"
#include "client/game/BaseWeapon.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "database/StaticDb.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"
#include "tests/battle/weapons/WeaponWorld.h"
#include "tests/support/game/GameTestSupport.h"

using namespace RcBattleWeaponsTest;
using namespace LevelObjects;
using Oradun::Engine::Component;
using Oradun::Engine::Vector3;

namespace {

// Takes the place of the bubble's hit detection: it keeps the listener the shield view passes to
// Init, and the test calls that listener directly to deliver hits.
class TestAbsorber : public Component, public IHitAbsorber {
public:
    TestAbsorber() : Component(0, Oradun::Engine::kPassNone) {}
    void Init(IHitAbsorbListener* l) override { listener = l; }
    IHitAbsorbListener* listener = nullptr;
};

// An empty component registered under the rotor's type name; the tests only read whether the view
// has enabled it.
class TestRotor : public Component {
public:
    TestRotor() : Component(0, Oradun::Engine::kPassNone) {}
};

// Lets a test set the lock state by hand; the launcher view reads both values through the
// interface on its updates.
class TestTargeting : public Component, public ITargetingProgress {
public:
    TestTargeting() : Component(0, Oradun::Engine::kPassNone) {}
    bool IsFinding() const override { return finding; }
    float GetProgress() const override { return progress; }
    bool finding = false;
    float progress = 0.0f;
};

// Only the fly flag carries state. The power is a fixed -1 and setting it is ignored, so a view
// can react to nothing but the mode.
class TestMovement : public IMovementController {
public:
    bool FlyMode() const override { return fly; }
    void SetFlyMode(bool on) override { fly = on; }
    float FlyPower() const override { return -1.0f; }
    void SetFlyPower(float) override {}
    bool fly = false;
};

class TestRobotView : public ItemView {
public:
    // This is how a module mounted on the robot reaches the flight flag that the test flips.
    IMovementController* MovementCtrl() override { return &movement; }
    TestMovement movement;
};

// One graph serves all the views, so it declares the parameters of each of them. It has a single
// state and no transitions: a parameter keeps the value last written, and the tests read
// parameters rather than states.
constexpr const char* kGraph = R"({
  "parameters": [{"name": "IsOpen", "type": "Bool", "default": false},
                 {"name": "Open_b", "type": "Bool", "default": false},
                 {"name": "State", "type": "Int", "default": 0}],
  "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle", "states": [{"name": "Idle"}]}]})";

// Builds the inside of a template object, without its braces or name. Module("MLRSView", "", "")
// gives "components": [{"type": "MLRSView", "fields": {}}, {"type": "AnimatorComponent"}],
// "children": []. The fields name child objects, which therefore have to appear in the children
// text.
std::string Module(const std::string& type, const std::string& fields, const std::string& children) {
    return R"("components": [{"type": ")" + type + R"(", "fields": {)" + fields +
           R"(}}, {"type": "AnimatorComponent"}], "children": [)" + children + "]";
}

// A weapon world with one module view for weapon 0, plus what such views listen to: an item with
// its interactor events, a weapon on that item, a robot with a flight flag and a sound source that
// records. Events are raised on the item directly, so no connection is opened here.
struct ModuleWorld : WeaponWorld {
    explicit ModuleWorld(const std::string& view)
        : WeaponWorld({{0, view}}, [](Oradun::Engine::ComponentRegistry& types) {
              types.Register<TestAbsorber>("TestAbsorber");
              types.Register<TestRotor>(kRotorTypeName);
              types.Register<TestTargeting>("TestTargeting");
          }) {
        // The shield view names this template as its hit effect, so it has to exist before
        // Loaded() mounts the view.
        Template(R"({"name": "Flash"})");
        auto made = std::make_unique<Oradun::Engine::RecordingAudioBackend>();
        // The audio system takes ownership in the next line, so the plain pointer is fetched first
        // and is good only as long as that system lives.
        backend = made.get();
        audio = std::make_unique<Oradun::Engine::AudioSystem>(std::move(made));
        source = std::make_unique<Oradun::Engine::AudioSource>(*audio);
        source->SetClip(Oradun::Engine::AudioClip::Create("click", 4410, 1, 44100));
        MMO::Client::Vantor::GameConnectionSettings settings;
        settings.ServerAddress = "127.0.0.1";
        game = std::make_unique<MMO::Client::Vantor::NetGame>(t.ctx, &listener, settings);
        owner = std::make_shared<MMO::Client::Vantor::MyItem>(1, MMO::Client::Vantor::Item::EItemType::Avatar,
                                                              *game);
        auto info = std::make_shared<MMO::Common::Inventory::ItemEquipmentSlotInfo>();
        // Uses the first row of the weapon table, so that the model finds a real record without
        // the test fixing an id.
        info->m_weaponId = int32_t(MMO::DbProxy::StaticDb::Instance().weapon->EntryAt(0).first);
        info->m_params = MMO::Common::Inventory::ItemEquipmentWeaponParams{-1, 0};
        weapon = std::make_shared<MMO::Client::Vantor::Weapon::BaseWeapon>(info, *owner);
        robot = &scene.CreateObject("Robot").AddComponent<TestRobotView>();
    }
    ~ModuleWorld() {
        // The scene belongs to the base class and would outlive the members here. Destroying the
        // robot first, with the mount below it, and stepping once lets the views go while the
        // sound source, weapon and item they point to still exist.
        scene.Destroy(robot->Object());
        Step();
    }
    // The view on a mount of the robot, its animator on the graph above.
    template <class T>
    T& Loaded() {
        mount = &Mount(0);
        // Hanging the mount under the robot puts the module below the view that answers for
        // flight, and makes the destructor's single Destroy reach it as well.
        mount->GetTransform().SetParent(&robot->GetTransform(), false);
        T* view = dynamic_cast<T*>(mount->WeaponView());
        EXPECT_NE(view, nullptr);
        // The template's animator comes without a graph, so it is set here, before a test reads a
        // parameter.
        view->m_animator->SetController(Oradun::Engine::AnimatorControllerReader::Read(kGraph));
        return *view;
    }
    // Counts every play since the world was made, so tests compare running totals and not the
    // sounds of one step.
    size_t Sounds() const { return backend->EventsOf(Oradun::Engine::AudioEventKind::Play).size(); }
    bool Bool(WeaponView& v, int32_t port) { return v.Anim()->GetBool(port); }

    // The order of these members matters: each is declared after what it refers to (source after
    // audio, game after listener, owner after game, weapon after owner) and so is destroyed before
    // it.
    Oradun::Engine::RecordingAudioBackend* backend = nullptr;
    std::unique_ptr<Oradun::Engine::AudioSystem> audio;
    std::unique_ptr<Oradun::Engine::AudioSource> source;
    RcGameTest::RecordingListener listener;
    std::unique_ptr<MMO::Client::Vantor::NetGame> game;
    std::shared_ptr<MMO::Client::Vantor::MyItem> owner;
    std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> weapon;
    TestRobotView* robot = nullptr;
    WeaponSlot* mount = nullptr;
};

int ActiveFlashes(const EnergyShieldView& v) {
    int n = 0;
    // A cache entry may be null, which counts as zero; otherwise the condition adds one for an
    // active flash.
    for (auto* f : v.m_hitCash) n += f && f->Object().ActiveSelf();
    return n;
}

TEST(EnergyShieldViewTest, EightFlashesShowAtOnceTheNinthHitShowsNoneAndTheyComeBackAfterHalfASecond) {
    ModuleWorld w(Module("EnergyShieldView", R"("m_shieldEffect": "Bubble", "m_hitEffectViewPref": "Flash")",
                         R"({"name": "Bubble", "components": [{"type": "TestAbsorber"}]})"));
    auto& v = w.Loaded<EnergyShieldView>();
    ASSERT_NE(v.m_shieldEffect, nullptr);
    auto* absorber = v.m_shieldEffect->Object().GetComponent<TestAbsorber>();
    // The view registers itself as the listener while loading, without InitFromController being
    // called.
    EXPECT_EQ(absorber->listener, &v);
    for (auto* f : v.m_hitCash) {
        ASSERT_NE(f, nullptr);
        // Flashes are made ahead of time, switched off and kept under the bubble, so a hit only
        // has to place and enable one.
        EXPECT_EQ(f->Parent(), v.m_shieldEffect);
        EXPECT_FALSE(f->Object().ActiveSelf());
    }
    // One hit for each place in the cache, all in the same moment, so none has had time to come
    // back.
    for (int i = 0; i < 8; ++i) absorber->listener->OnHitRay({1, 0, 0}, {1, 0, 0});
    EXPECT_EQ(ActiveFlashes(v), 8);
    absorber->listener->OnHitExplosion({0, 0, 1}, {0, 0, 1});
    EXPECT_EQ(ActiveFlashes(v), 8) << "the ninth shows nothing";
    // The flash looks along the hit direction and is then turned by one degree about its own up
    // axis. The tolerance below is a hundredth of a degree, so leaving that turn out would fail.
    const auto expected =
        Oradun::Engine::Quaternion::LookRotation({1, 0, 0}) * Oradun::Engine::Quaternion::Euler(0, 1, 0);
    EXPECT_LT(Oradun::Engine::Quaternion::Angle(v.m_hitCash[0]->Rotation(), expected), 1e-2f);
    EXPECT_EQ(v.m_hitCash[0]->LocalPosition(), Vector3()) << "at the bubble's centre";
    // A step is 0.125 s: three make 0.375 s, still inside the half second, and the fourth reaches
    // 0.5 s exactly.
    w.Step(3);
    EXPECT_EQ(ActiveFlashes(v), 8);
    w.Step(1);
    EXPECT_EQ(ActiveFlashes(v), 0) << "0.5 s on";
    absorber->listener->OnHitRay({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(ActiveFlashes(v), 1) << "reused";
}

TEST(EnergyShieldViewTest, TheBubbleGrowsOverHalfASecondAndShrinksBack) {
    ModuleWorld w(Module("EnergyShieldView", R"("m_shieldEffect": "Bubble")", R"({"name": "Bubble"})"));
    auto& v = w.Loaded<EnergyShieldView>();
    v.OnStartInteractor();
    w.Step(2);
    // Two steps are 0.25 s, half of the growing time, so the scale is halfway from 1 to 60: 1 + 59
    // * 0.5 = 30.5.
    EXPECT_FLOAT_EQ(v.m_shieldEffect->LocalScale().x, 1.0f + 59.0f * 0.5f);
    // Five steps in all are 0.625 s, past the end, so the scale has to stop at 60 and not
    // overshoot.
    w.Step(3);
    EXPECT_FLOAT_EQ(v.m_shieldEffect->LocalScale().y, 60.0f);
    v.OnEndInteractor();
    w.Step(5);
    EXPECT_FLOAT_EQ(v.m_shieldEffect->LocalScale().z, 1.0f);
    // Only the scale is animated; the bubble stays centred on its module.
    EXPECT_EQ(v.m_shieldEffect->LocalPosition(), Vector3());
}

// A second repair effect takes the module over; only its removal or its
// messages (0 closes, 1 opens) move the module then.
TEST(HealModuleViewTest, TheLastRepairEffectOwnsTheModuleAndItsMessagesCloseAndOpenIt) {
    ModuleWorld w(Module("HealModuleView", R"("m_paricles": "Glow")",
                         R"({"name": "Glow", "components": [{"type": "ParticleSystemComponent"}]})"));
    auto& v = w.Loaded<HealModuleView>();
    v.m_startSound = w.source.get();
    // The weapon is the view's only way to its owner, whose interactor events it follows from here
    // on.
    v.InitFromController(w.weapon, nullptr);
    auto& glow = v.m_paricles.at(0)->System();
    EXPECT_FALSE(glow.emission.enabled) << "closed at start";
    auto& item = *w.owner;
    auto open = [&] { return w.Bool(v, HealModuleView::s_portIsOpen); };
    // The arguments after the item are the interactor's id and the id of this instance. The view
    // filters by the first and remembers the second, because removals and messages carry only the
    // instance.
    item.AddInteractor.Invoke(item, 3, 4);
    EXPECT_FALSE(open()) << "another interactor";
    item.AddInteractor.Invoke(item, HealModuleView::kInteractorId, 5);
    EXPECT_TRUE(open());
    EXPECT_TRUE(glow.emission.enabled);
    item.AddInteractor.Invoke(item, HealModuleView::kInteractorId, 6);
    // Instance 6 has replaced 5 while the module stayed open, so whatever arrives for 5 from now
    // on is ignored.
    EXPECT_EQ(v.m_lastInteractorInstId, 6);
    item.RemoveInteractor.Invoke(item, 5);
    EXPECT_TRUE(open()) << "the first effect no longer closes it";
    item.Message2Interactor.Invoke(item, 5, 0);
    EXPECT_TRUE(open());
    item.Message2Interactor.Invoke(item, 6, 0);
    EXPECT_FALSE(open());
    EXPECT_FALSE(glow.emission.enabled);
    item.Message2Interactor.Invoke(item, 6, 1);
    EXPECT_TRUE(open());
    // The openings and closings above have played sounds already, so only the difference made by
    // the removal is checked.
    const size_t sounds = w.Sounds();
    item.RemoveInteractor.Invoke(item, 6);
    EXPECT_FALSE(open());
    // With -1 no instance is being followed and the next repair effect starts afresh.
    EXPECT_EQ(v.m_lastInteractorInstId, -1);
    EXPECT_EQ(w.Sounds(), sounds + 1) << "the sound plays on closing too";
    // The item outlives the view here. The view has to drop its listeners when destroyed, or the
    // event below would call into an object that is gone.
    w.scene.Destroy(v.Object());
    w.Step();
    item.AddInteractor.Invoke(item, HealModuleView::kInteractorId, 7);  // no listener left
}

TEST(MoveModuleViewTest, TheSpeedEffectRunsTheRotorsAndParticlesAndSoundsOnlyWhenItStarts) {
    ModuleWorld w(Module("MoveModuleView", R"("m_paricles": "Trail", "m_rotors": "Fan")",
                         R"({"name": "Trail", "components": [{"type": "ParticleSystemComponent"}]},
                            {"name": "Fan", "components": [{"type": "ConstRotation"}]})"));
    auto& v = w.Loaded<MoveModuleView>();
    v.m_startSound = w.source.get();
    v.InitFromController(w.weapon, nullptr);
    ASSERT_EQ(v.m_rotors.size(), 1u);
    // The template leaves the rotor enabled, so the view itself has to switch it off when it is
    // set up.
    EXPECT_FALSE(v.m_rotors[0]->Enabled());
    auto& item = *w.owner;
    // Both modules hear the same item's events, so each has to react to its own interactor id
    // alone.
    item.AddInteractor.Invoke(item, HealModuleView::kInteractorId, 2);
    EXPECT_FALSE(v.m_rotors[0]->Enabled()) << "a repair effect";
    item.AddInteractor.Invoke(item, MoveModuleView::kInteractorId, 3);
    EXPECT_TRUE(v.m_rotors[0]->Enabled());
    EXPECT_TRUE(v.m_paricles.at(0)->System().emission.enabled);
    EXPECT_EQ(w.Sounds(), 1u);
    // The same message would close the repair module; this one follows only the adding and
    // removing of its effect.
    item.Message2Interactor.Invoke(item, 3, 0);
    EXPECT_TRUE(v.m_rotors[0]->Enabled()) << "no messages";
    item.RemoveInteractor.Invoke(item, 3);
    EXPECT_FALSE(v.m_rotors[0]->Enabled());
    // Still one sound after the stop, unlike the repair module, which also plays when closing.
    EXPECT_EQ(w.Sounds(), 1u);
}

TEST(JumpModuleViewTest, FlightStartsAndStopsTheEnginesAJumpWithinOneFrameChangesNothing) {
    ModuleWorld w(
        Module("JumpModuleView",
               R"("m_leftEngine": "L", "m_rightEngine": "R", "m_smokeParicles": "Smoke", "m_rotors": "Fan")",
               R"({"name": "L", "components": [{"type": "ParticleSystemComponent"}]},
                            {"name": "R", "components": [{"type": "ParticleSystemComponent"}]},
                            {"name": "Smoke", "components": [{"type": "ParticleSystemComponent"}]},
                            {"name": "Fan", "components": [{"type": "ConstRotation"}]})"));
    auto& v = w.Loaded<JumpModuleView>();
    v.m_startSound = w.source.get();
    auto& fly = w.robot->movement.fly;
    // The view samples the flight flag in the mount's update and the world then moves on by one
    // step, so a change of the flag is noticed at the next frame and not when it is set.
    auto frame = [&] {
        w.mount->OnUpdate();
        w.Step();
    };
    auto engines = [&] { return v.m_leftEngine.at(0)->System().emission.enabled; };
    frame();
    EXPECT_FALSE(engines());
    EXPECT_FALSE(v.m_smokeParicles.at(0)->Object().ActiveSelf());
    // On and off again between two frames: the next update sees the same value as the last one, so
    // neither engines nor sound start.
    fly = true;
    fly = false;
    frame();
    EXPECT_FALSE(engines());
    EXPECT_EQ(w.Sounds(), 0u);
    fly = true;
    // Two frames in flight but one sound below: the view acts on the change of the flag, not on
    // its value in every frame.
    frame();
    frame();
    EXPECT_TRUE(engines());
    EXPECT_TRUE(v.m_rightEngine.at(0)->System().emission.enabled);
    EXPECT_TRUE(v.m_smokeParicles.at(0)->Object().ActiveSelf());
    EXPECT_TRUE(v.m_rotors.at(0)->Enabled());
    EXPECT_EQ(w.Sounds(), 1u);
    fly = false;
    frame();
    EXPECT_FALSE(engines());
    EXPECT_FALSE(v.m_rotors.at(0)->Enabled());
    // Landing stops everything silently, so the count stays at the one sound of the take-off.
    EXPECT_EQ(w.Sounds(), 1u);
}

// The launcher opens once its lock passes the threshold (one sound) and
// closes (one sound) when the module searches again or the weapon reloads.
TEST(PatriotViewTest, TheLauncherOpensOnceWithTheLockAndClosesOnceOnSearchOrReload) {
    // The launcher opens at a lock progress between the two values tried below: 0.4 stays under
    // the threshold of 0.5 and 0.6 passes it.
    ModuleWorld w(Module("PatriotView", R"("m_targetProgressToOpen": 0.5)", ""));
    auto& v = w.Loaded<PatriotView>();
    v.m_stateChangeSound = w.source.get();
    v.InitFromController(w.weapon, nullptr);
    // Added after InitFromController, so the view cannot have found it during set-up and has to
    // look for it later, on the objects around its mount.
    auto& targeting =
        w.scene.CreateObject("Controller", &w.mount->GetTransform()).AddComponent<TestTargeting>();
    auto open = [&] { return w.Bool(v, PatriotView::s_portIsOpen); };
    targeting.progress = 0.4f;
    for (int i = 0; i < 3; ++i) v.OnUpdate();
    EXPECT_FALSE(open());
    targeting.progress = 0.6f;
    // Repeated updates with the same lock must not play the sound again; only a change of state
    // does.
    for (int i = 0; i < 3; ++i) v.OnUpdate();
    EXPECT_TRUE(open());
    EXPECT_EQ(w.Sounds(), 1u);
    // The progress is still 0.6, so searching wins over a lock that would otherwise keep the
    // launcher open.
    targeting.finding = true;
    for (int i = 0; i < 3; ++i) v.OnUpdate();
    EXPECT_FALSE(open());
    EXPECT_EQ(w.Sounds(), 2u);
    targeting.finding = false;
    v.OnUpdate();
    EXPECT_TRUE(open());
    // The lock is still good here too. A reloading weapon closes the launcher by itself, which the
    // view learns from the weapon's state on its next update.
    w.weapon->ChangeState(MMO::Common::Events::EWeaponState::RELOAD, 0, 10);
    for (int i = 0; i < 3; ++i) v.OnUpdate();
    EXPECT_FALSE(open());
    // Four changes, four sounds: opened by the lock, closed by the search, opened again, closed by
    // the reload.
    EXPECT_EQ(w.Sounds(), 4u);
}

TEST(MLRSViewTest, TheCoverOpensInTheShootDelayAndClosesOnlyOnAReloadThatStarts) {
    ModuleWorld w(Module("MLRSView", "", ""));
    auto& v = w.Loaded<MLRSView>();
    v.OnShootDelay(0.1f);
    EXPECT_TRUE(w.Bool(v, MLRSView::s_portIsOpen));
    // A reload call with false must leave the cover as it is; only true, for one that starts,
    // closes it.
    w.mount->OnReload(false);
    EXPECT_TRUE(w.Bool(v, MLRSView::s_portIsOpen));
    w.mount->OnReload(true);
    EXPECT_FALSE(w.Bool(v, MLRSView::s_portIsOpen));
    // The graph's default is 0, so this shows that the cover's reload handling does not write the
    // general state parameter.
    EXPECT_EQ(v.Anim()->GetInteger(WeaponView::s_portState), 0) << "the state is left";
}

TEST(TrippleCannonViewTest, EachLaunchTurnsTheBarrelsByAThirdOverTheRotateTime) {
    ModuleWorld w(Module("TrippleCannonView", R"("m_barrels": "Barrels", "m_rotateTime": 0.25)",
                         R"({"name": "Barrels"})"));
    auto& v = w.Loaded<TrippleCannonView>();
    ASSERT_NE(v.m_barrels, nullptr);
    // Read afresh at each check, since the turn moves the barrels on every step.
    auto z = [&] { return v.m_barrels->LocalEulerAngles().z; };
    w.mount->OnCastBullet();
    // One step of 0.125 s is half of the 0.25 s rotate time, so half of the 120 degrees is done.
    w.Step();
    EXPECT_NEAR(z(), 60.0f, 1e-2f);
    // Now 0.375 s have passed, more than the rotate time, and the turn has to stop at 120 degrees
    // exactly.
    w.Step(2);
    EXPECT_NEAR(z(), 120.0f, 1e-2f);
    w.Step(2);
    EXPECT_NEAR(z(), 120.0f, 1e-2f) << "ended";
    w.mount->OnCastBullet();
    w.Step(3);
    // The second launch starts from where the first one ended, 120 + 120 = 240; a turn that always
    // began at zero would stop at 120 again.
    EXPECT_NEAR(z(), 240.0f, 1e-2f);
}

}  // namespace

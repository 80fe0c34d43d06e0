// The item views over a battle fed through the real game-server connection:
// the robot visual's loading and reloading on equipment changes, the
// weapon controllers per slot, binding and release through the game
// singleton, death and the end of the game on a view, the ground weapon.
#include <gtest/gtest.h>

#include "battle/views/ItemView.h"
#include "engine/animation/Animator.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "tests/support/battle/ViewWorld.h"

using namespace RcBattleViewsTest;
using MMO::Client::Vantor::Item;
using MMO::Common::Events::EItemType;
using Oradun::Engine::ELogType;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;
namespace Ev = MMO::Common::Events;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Until the robot has loaded the view has no visual, its centre is its own
// place and the speed multiplier 1; once loaded the inventory gets the
// visual before the view hears of it, and the centre is the effect bone.
TEST(ItemViewLoading, TheVisualArrivesAfterTheLoadAndTheInventoryHearsFirst) {
    ViewWorld v;
    ASSERT_GE(v.loadout.slots.size(), 3u);
    v.w.OwnAvatar({1, 0, 2});
    auto own = v.Avatar(10);
    ASSERT_TRUE(own);
    TestAvatarView* view = v.ViewOf(*own);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->BoundItem(), own);
    EXPECT_EQ(view->attaches, 1);

    own->InitEquip(v.Equipment());
    ASSERT_TRUE(view->m_view);
    EXPECT_EQ(view->View(), nullptr);
    EXPECT_EQ(view->GetCenter(), Vector3(1, 0, 2));
    EXPECT_EQ(view->AnimController().GetSpeedMult(), 1.0f);
    EXPECT_TRUE(view->changed.empty());

    v.Frame();
    TankView* visual = view->View();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->VehicleId, v.loadout.vehicle);
    EXPECT_EQ(visual->GetTransform().Parent(), &view->GetTransform());
    EXPECT_EQ(view->changed, std::vector<TankView*>{visual});
    TestBattleInventory* inventory = v.InventoryOf(*own);
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->visuals, std::vector<TankView*>{visual});
    EXPECT_EQ(inventory->viewChangesSeen, std::vector<int>{0});
    // The robot sits at the view's place and heading: the centre is the bone there.
    ExpectNear(view->GetCenter(), view->GetTransform().TransformPoint(Vector3(0, 1.5f, 0.25f)));
    ExpectNear(view->GetCenter(), Vector3(1.25f, 1.5f, 2));
    EXPECT_EQ(view->AnimController().GetSpeedMult(), 0.5f);  // the graph's default
    // The slot-less loader mounts no weapon views itself.
    for (int32_t id : v.loadout.slots)
        EXPECT_EQ(static_cast<RcTest::WeaponSlot*>(visual->GetWeaponSlot(id))->Attached(), nullptr);

    // Mounts by id and by the slot type of their database row.
    const auto& rows = MMO::DbProxy::StaticDb::Instance().vehicle_slots;
    const auto type = MMO::DbProxy::StaticData::EWeaponSlotType(
        (*rows->Find(v.loadout.slots[0]))->weapon_slot_type_id->Value());
    auto* byType = visual->GetWeaponSlotByType(type);
    ASSERT_NE(byType, nullptr);
    EXPECT_EQ(MMO::DbProxy::StaticData::EWeaponSlotType(
                  (*rows->Find(byType->SlotId()))->weapon_slot_type_id->Value()),
              type);
    EXPECT_EQ(visual->GetWeaponSlot(v.loadout.slots[1])->SlotId(), v.loadout.slots[1]);
    EXPECT_TRUE(visual->IsVisible());
    visual->m_bodyRenderer->Object().SetActive(false);
    EXPECT_FALSE(visual->IsVisible());
    visual->m_bodyRenderer->Object().SetActive(true);

    // One entry per slot in slot order; the empty third slot has none.
    const auto controllers = view->WeaponControllers();
    ASSERT_EQ(controllers.size(), v.loadout.slots.size());
    EXPECT_EQ(controllers[0], inventory->ControllerOf(v.loadout.slots[0]));
    EXPECT_NE(controllers[0], nullptr);
    EXPECT_NE(controllers[1], nullptr);
    EXPECT_EQ(controllers[2], nullptr);
    EXPECT_EQ(v.w.t.log.Count(ELogType::Error), 0u);
}

// A new equipment (a weapon swapped in a mount, a robot skin) drops the
// visual at once and loads another; the inventory sees the new content.
TEST(ItemViewEquipment, ASwappedWeaponOrASkinReloadsTheVisual) {
    struct Case {
        const char* what;
        bool swapWeapon;
        int32_t skin;
    } cases[] = {{"weapon swapped", true, -1}, {"skin", false, 7}};
    for (const Case& c : cases) {
        ViewWorld v;
        auto own = v.ArmedOwn();
        TestAvatarView* view = v.ViewOf(*own);
        TankView* first = view->View();
        ASSERT_NE(first, nullptr) << c.what;
        const auto firstObject = first->Object().Handle();
        const auto firstHandle = view->m_view;

        own->InitEquip(v.Equipment(c.swapWeapon ? v.loadout.weaponA : -1, c.skin));
        EXPECT_TRUE(firstHandle->IsUnloaded) << c.what;
        EXPECT_EQ(view->View(), nullptr) << c.what;
        EXPECT_EQ(v.w.scene.Find(firstObject), nullptr) << c.what;
        v.Frame();
        TankView* second = view->View();
        ASSERT_NE(second, nullptr) << c.what;
        EXPECT_NE(second->Object().Handle(), firstObject) << c.what;
        EXPECT_EQ(view->changed.size(), 2u) << c.what;
        EXPECT_EQ(view->changed.back(), second) << c.what;
        // The inventory of the new storage is handed the new visual.
        TestBattleInventory* inventory = v.InventoryOf(*own);
        ASSERT_NE(inventory, nullptr) << c.what;
        EXPECT_EQ(inventory->visuals, std::vector<TankView*>{second}) << c.what;
        const int32_t expected = c.swapWeapon ? v.loadout.weaponA : v.loadout.weaponB;
        EXPECT_EQ(inventory->weaponsSeen[v.loadout.slots[1]], expected) << c.what;
        EXPECT_EQ(own->Storage()->Vehicle()->m_skinId, c.skin) << c.what;
        EXPECT_EQ(v.w.t.log.Count(ELogType::Error), 0u) << c.what;
    }
}

// A load replaced before it arrives never reaches the view.
TEST(ItemViewEquipment, AReplacedLoadNeverCompletes) {
    ViewWorld v;
    v.w.OwnAvatar();
    auto own = v.Avatar(10);
    TestAvatarView* view = v.ViewOf(*own);
    own->InitEquip(v.Equipment());
    own->InitEquip(v.Equipment(v.loadout.weaponA));
    v.Frame();
    v.Frame();
    ASSERT_NE(view->View(), nullptr);
    EXPECT_EQ(view->changed.size(), 1u);
    int robots = 0;
    for (auto* child : view->GetTransform().Children())
        if (child->Object().GetComponent<TankView>()) ++robots;
    EXPECT_EQ(robots, 1);
}

// Binding another item unbinds the first: its interactor events no longer
// reach the view. The game singleton unbinds on removal and destroys the
// object after the view's delay. A view destroyed while bound tells its
// inventory; a robot still loading then never arrives.
TEST(ItemViewAttach, RebindingAndReleaseThroughTheGame) {
    ViewWorld v;
    v.w.Avatar(20);
    v.w.Avatar(21);
    auto first = v.Avatar(20);
    auto second = v.Avatar(21);
    TestAvatarView* view = v.ViewOf(*first);
    ASSERT_NE(view, nullptr);
    int attached = 0, detached = 0;
    auto a = view->onAttachItem.AddListener([&] { ++attached; });
    auto d = view->onDetachItem.AddListener([&] { ++detached; });

    view->AttachTo(second);
    EXPECT_EQ(view->BoundItem(), second);
    EXPECT_EQ(view->detaches, 1);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(attached, 1);
    first->AddInteractor.Invoke(*first, kSpeed, 1);
    EXPECT_EQ(view->GetTransform().ChildCount(), 0);
    second->AddInteractor.Invoke(*second, kSpeed, 2);
    EXPECT_EQ(view->GetTransform().ChildCount(), 1);  // no visual: under the view itself
    view->AttachTo(first);

    // Released by the game: unbound now, destroyed after its 2 s.
    first->InitEquip(v.Equipment());
    const auto handle = view->Object().Handle();
    auto robotLoad = view->m_view;
    v.w.Push(Ev::ItemDestroyed(20, 0));
    EXPECT_EQ(view->BoundItem(), nullptr);
    EXPECT_EQ(detached, 3);
    v.w.RunFor(1.75);
    ASSERT_NE(v.w.scene.Find(handle), nullptr);
    // Loaded meanwhile (unbound views keep their visual) ...
    EXPECT_NE(view->View(), nullptr);
    v.w.RunFor(0.5);
    EXPECT_EQ(v.w.scene.Find(handle), nullptr);
    // Unbound before it went: no inventory of its own was left to tell.
    EXPECT_EQ(v.InventoryOf(*first)->destroys, 0);

    // ... and a view destroyed while its robot loads never hears of it.
    v.w.Avatar(22);
    auto third = v.Avatar(22);
    TestAvatarView* loading = v.ViewOf(*third);
    third->InitEquip(v.Equipment());
    auto pending = loading->m_view;
    v.w.scene.Destroy(loading->Object());
    v.Frame();
    v.Frame();
    EXPECT_EQ(v.InventoryOf(*third)->destroys, 1);  // destroyed while bound
    EXPECT_TRUE(pending->IsUnloaded);
    EXPECT_FALSE(pending->IsValid);
    EXPECT_EQ(v.w.t.ctx.Module<ResourceManagment::AsyncResourceLoader>().LoadingCount(), 0u);
    EXPECT_EQ(v.w.t.log.Count(ELogType::Error), 0u);
}

// Death: the effect under the effect bone, upright whatever the robot's
// heading; the state machine keeps its values when dying and goes back to
// its defaults when alive again. The parts and mounts hide and show.
TEST(ItemViewDeath, DeathEffectStateMachineAndHiddenBody) {
    ViewWorld v;
    auto own = v.ArmedOwn();
    TestAvatarView* view = v.ViewOf(*own);
    TankView* visual = view->View();
    ASSERT_NE(visual, nullptr);
    ASSERT_NE(visual->m_animator, nullptr);
    Oradun::Engine::Animator* machine = visual->m_animator->GetAnimator();
    ASSERT_NE(machine, nullptr);

    visual->OnDeath();
    EXPECT_TRUE(visual->IsInDeath);
    SceneObject* effect = visual->DeathEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetTransform().Parent(), visual->m_effectBone);
    ExpectNear(effect->GetTransform().Position(), visual->m_effectBone->Position());
    // The avatar faces 90 degrees; the effect does not.
    ExpectNear(effect->GetTransform().EulerAngles(), Vector3());

    Scripts::Core::AnimController& anim = view->AnimController();
    anim.SetFly(true);
    anim.SetDead(true);
    EXPECT_TRUE(machine->GetBool("Death"));
    EXPECT_TRUE(machine->GetBool("Fly_b"));  // no reset when dying
    EXPECT_EQ(machine->GetLayerWeight(1), 0.0f);
    anim.SetDead(false);
    EXPECT_FALSE(machine->GetBool("Death"));
    EXPECT_FALSE(machine->GetBool("Fly_b"));  // back to the default
    EXPECT_EQ(machine->GetLayerWeight(1), 1.0f);

    // Speed and roll wait while the state machine's object is inactive.
    visual->m_animator->Object().SetActive(false);
    anim.UpdateSpeed(3.0f, 0, 0);
    anim.SetGrounded(false);  // not one of those two
    visual->m_animator->Object().SetActive(true);
    EXPECT_EQ(machine->GetFloat("Speed_f"), 0.0f);
    EXPECT_FALSE(machine->GetBool("Grounded_b"));
    anim.UpdateSpeed(3.0f, 0, 0);
    EXPECT_EQ(machine->GetFloat("Speed_f"), 3.0f);

    visual->HideBody(true);
    SceneObject& body = visual->m_body->Object();
    EXPECT_EQ(body.Layer(), TankView::kHiddenLayer);
    EXPECT_FALSE(ResourceManagment::ViewObject(*visual->GetWeaponSlot(v.loadout.slots[0])).ActiveSelf());
    visual->HideBody(false);
    EXPECT_EQ(body.Layer(), TankView::kShownLayer);
    EXPECT_TRUE(ResourceManagment::ViewObject(*visual->GetWeaponSlot(v.loadout.slots[0])).ActiveSelf());
    visual->EnableHitBoxes(false);
    EXPECT_FALSE(visual->m_hitBoxes.at(0)->Object().ActiveSelf());
    // Only direct children with a particle system switch.
    SceneObject& sparks = v.w.scene.CreateObject("Sparks", &visual->GetTransform());
    sparks.AddComponent<Oradun::Engine::ParticleSystemComponent>();
    visual->EnableParticles(false);
    EXPECT_FALSE(sparks.ActiveSelf());
    EXPECT_TRUE(body.ActiveSelf());
    visual->EnableParticles(true);
    EXPECT_TRUE(sparks.ActiveSelf());
    visual->SetHitBoxesLayer(18);
    EXPECT_EQ(visual->m_hitBoxes.at(0)->Object().Layer(), 18);
    EXPECT_EQ(visual->GetWeaponSlot(-5), nullptr);
}

// The end of the game reaches a robot view's override through the client
// core's base, which the game singleton and the scenery hold; the plain
// view stays bound and keeps its visual.
TEST(ItemViewEndGame, TheEndReachesTheViewThroughTheCoreBase) {
    ViewWorld v;
    auto own = v.ArmedOwn();
    TestAvatarView* view = v.ViewOf(*own);
    MMO::Client::Vantor::Items::ItemView& core = *view;
    core.OnEndGame();
    EXPECT_EQ(view->endGames, 1);
    LevelObjects::ItemView& plain = *view;
    plain.LevelObjects::ItemView::OnEndGame();
    EXPECT_EQ(view->BoundItem(), own);
    EXPECT_NE(view->View(), nullptr);
    EXPECT_EQ(core.DestroyDelay(), 0.0f);
}

// A ground weapon shows its row and, while the local player stands in its
// trigger, is in the player's list; its removal takes it out and dims it.
TEST(GroundWeapon, RecordPickupListAndRemoval) {
    ViewWorld v;
    v.w.OwnAvatar();
    auto own = v.Avatar(10);
    TestAvatarView* player = v.ViewOf(*own);
    SceneObject& rulesObject = v.w.scene.CreateObject("Rules");
    auto& rules = rulesObject.AddComponent<RcTest::StandInRules>();
    v.Frame();
    rules.OnCreatePlayer(*player);

    Ev::ItemReplicationSnapshot gun;
    gun.m_weaponId = RcGameAppTest::FirstWeaponId();
    v.w.Push(Ev::ItemSubscribed(60, 2, {0, 0, 7}, 90.0f, 0, 0, gun, nullptr));
    auto weapon = v.w.Find(EItemType::Weapon, 60);
    ASSERT_TRUE(weapon);
    auto* pickup = v.w.ObjectOf(*weapon)->GetComponent<LevelObjects::Weapon>();
    ASSERT_NE(pickup, nullptr);
    ASSERT_TRUE(pickup->Record());
    EXPECT_EQ(pickup->Record()->id->Value(), RcGameAppTest::FirstWeaponId());
    ASSERT_NE(pickup->m_pivot, nullptr);
    ASSERT_NE(pickup->m_effect, nullptr);

    // The player's collider enters; another object's does not count.
    auto& body = player->Object().AddComponent<Oradun::Physics::SphereCollider>();
    auto& other = v.w.scene.CreateObject("Crate").AddComponent<Oradun::Physics::SphereCollider>();
    Oradun::Physics::IPhysicsEvents& events = *pickup;
    events.OnTriggerEnter(&other);
    events.OnTriggerEnter(&body);
    events.OnTriggerEnter(&body);
    EXPECT_EQ(player->ActivePickUpBonuses, std::vector<LevelObjects::Weapon*>{pickup});
    events.OnTriggerExit(&body);
    EXPECT_TRUE(player->ActivePickUpBonuses.empty());
    events.OnTriggerEnter(&body);

    // Removed while the player stands in it: dimmed when unbound, then gone.
    bool dimmed = false;
    auto sub = pickup->onDetachItem.AddListener([&] { dimmed = !pickup->m_effect->Object().ActiveSelf(); });
    v.w.Push(Ev::ItemDestroyed(60, 2));
    EXPECT_TRUE(dimmed);
    EXPECT_TRUE(player->ActivePickUpBonuses.empty());
    EXPECT_EQ(v.w.t.log.Count(ELogType::Error), 0u);
}

}  // namespace

namespace {

// A state graph that is missing or refused is logged; the robot comes up
// without one and the animation adapter then does nothing.
TEST(ItemViewLoading, AMissingOrBrokenStateGraphIsLoggedAndIgnored) {
    struct Case {
        const char* graph;
        const char* text;  // null: no file
        const char* logged;
    } cases[] = {
        {"NoGraph", nullptr, "TankView: no state graph NoGraph"},
        {"BadGraph", R"({"parameters": [{"name": "x", "type": "Nope"}]})", "TankView: state graph refused"}};
    for (const Case& c : cases) {
        ViewWorld v;
        if (c.text) std::ofstream(v.content.Path() / (std::string(c.graph) + ".json")) << c.text;
        v.w.Template(
            R"({"name": "Bare", "components": [{"type": "TankView", "fields": {"m_animatorController": ")" +
            std::string(c.graph) +
            R"("}}], "children": [{"name": "Rig", "components": [{"type": "AnimatorComponent"}]}]})");
        SceneObject* robot = Oradun::Engine::Instantiate(v.w.scene, *v.w.store.LoadTemplate("Bare"));
        ASSERT_NE(robot, nullptr) << c.graph;
        auto* visual = robot->GetComponent<TankView>();
        ASSERT_NE(visual, nullptr) << c.graph;
        ASSERT_NE(visual->m_animator, nullptr) << c.graph;
        EXPECT_EQ(visual->m_animator->GetAnimator(), nullptr) << c.graph;
        EXPECT_TRUE(v.w.t.log.Contains(c.logged)) << c.graph;
        EXPECT_EQ(visual->m_effectBone, nullptr) << c.graph;
        EXPECT_TRUE(visual->m_weaponSlots.empty()) << c.graph;
        // Nothing to place the effect under: only the flag.
        visual->OnDeath();
        EXPECT_TRUE(visual->IsInDeath) << c.graph;
        EXPECT_EQ(visual->DeathEffect(), nullptr) << c.graph;
        EXPECT_FALSE(visual->IsVisible()) << c.graph;
    }
}

}  // namespace

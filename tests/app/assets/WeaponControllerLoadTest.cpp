// Weapon controllers: loaded under their weapon slot and bound to their
// weapon, slot and robot view; failed and endless loads never call back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/Factory.h"
#include "client/game/BaseWeapon.h"
#include "client/game/MyItem.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"
#include "tests/app/assets/PoolFixture.h"
#include "tests/support/assets/LoadedViews.h"
#include "tests/support/game/GameTestSupport.h"

using namespace Oradun::Engine;
using namespace ResourceManagment;
using namespace ResourceManagment::ResourceImpl;
using MMO::Client::Vantor::Weapon::BaseWeapon;

namespace {

// Built-in weapon 1 fires bullet 1: speed 400 m/s for 1 s.
constexpr int kWeaponId = 1;
// Speed times lifetime of the bullet: 400 m/s * 1 s = 400 m.
constexpr float kTraceDist = 400.0f;

// Members are destroyed in reverse order, so the owner goes before the game it refers to, and the
// game before its listener and the context. The robot is only a reference to an object created in
// the scene of w, which is why w has to come first.
struct ControllerLoadTest : ::testing::Test {
    ControllerLoadTest() {
        w.store.SetContentRoot(RC_CONTENT_DIR);
        w.t.ctx.Module<Battle::Factory>();
        MMO::Client::Vantor::GameConnectionSettings settings;
        settings.ServerAddress = "127.0.0.1";
        game = std::make_unique<MMO::Client::Vantor::NetGame>(w.t.ctx, &listener, settings);
        owner = std::make_shared<MMO::Client::Vantor::MyItem>(1, MMO::Client::Vantor::Item::EItemType::Avatar,
                                                              *game);
        // The robot carries the item view and a child object carries the weapon slot, so a
        // controller loaded under the slot is also below the robot.
        robot.AddComponent<RcTest::ItemView>();
        SceneObject& mount = w.scene.CreateObject("mount");
        mount.GetTransform().SetParent(&robot.GetTransform(), false);
        slot = &mount.AddComponent<RcTest::WeaponSlot>();
        slot->m_slotId = 2;
    }
    // The weapon is built on the fixture's owner, which exists only after the constructor has run.
    // The id is not checked here, so a test can make a weapon that the asset table has no entry
    // for.
    std::shared_ptr<BaseWeapon> Weapon(int weaponId) {
        auto info = std::make_shared<MMO::Common::Inventory::ItemEquipmentSlotInfo>();
        info->m_weaponId = weaponId;
        info->m_params = MMO::Common::Inventory::ItemEquipmentWeaponParams{-1, 0};
        return std::make_shared<BaseWeapon>(info, *owner);
    }
    AsyncResourceLoader& loader() { return w.t.ctx.Module<AsyncResourceLoader>(); }
    RcTest::ItemView* itemView() { return robot.GetComponent<RcTest::ItemView>(); }

    RcTest::PoolWorld w;
    RcGameTest::RecordingListener listener;
    std::unique_ptr<MMO::Client::Vantor::NetGame> game;
    std::shared_ptr<MMO::Client::Vantor::MyItem> owner;
    SceneObject& robot = w.scene.CreateObject("robot");
    RcTest::WeaponSlot* slot = nullptr;
};

TEST_F(ControllerLoadTest, TheLoadCompletesUnderTheSlotWithTheControllerBound) {
    auto weapon = Weapon(kWeaponId);
    int created = 0;
    auto h = loader().InstanceWeaponController([&](ResourceHandle<IWeaponController>&) { ++created; }, weapon,
                                               *slot, itemView(), 2);
    IWeaponController* heard = nullptr;
    // Registered while the load is still pending, so the call must come later, with the same
    // controller the handle returns.
    h->AwaitCall([&](IWeaponController* c) { heard = c; });
    // No frame has run yet, so the handle exists but has nothing to give.
    EXPECT_EQ(h->WeaponController(), nullptr);
    w.t.ctx.Loop().Step(0.02f);

    ASSERT_TRUE(h->IsValid);
    RcTest::WeaponController* c = RcTest::As<RcTest::WeaponController>(h->WeaponController());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(heard, c);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(c->Object().Name(), "RifleController");
    // The controller hangs directly under the slot's object at local position zero, so it sits
    // exactly where the slot is.
    EXPECT_EQ(&c->Object().GetTransform().Parent()->Object(), &slot->Object());
    EXPECT_EQ(c->Object().GetTransform().LocalPosition(), Vector3());
    EXPECT_EQ(c->m_baseWeapon, weapon);
    EXPECT_EQ(c->Slot, slot);
    EXPECT_EQ(c->SlotId, 2);
    EXPECT_EQ(c->Owner, itemView());
    EXPECT_TRUE(c->IsEnable);
    EXPECT_FLOAT_EQ(c->m_traceDist, kTraceDist);
    // Instance ids start at 0 for the fixture's new game; the second load below gets 1, even
    // though it is for the same weapon and slot.
    EXPECT_EQ(c->InstanceId, 0);
    EXPECT_TRUE(w.t.log.Contains("WeaponControllerPostLoadProcessor: start:1"));
    EXPECT_TRUE(w.t.log.Contains("WeaponControllerPostLoadProcessor: success:1"));

    // Every load is a new controller with the client's next instance id.
    auto again = loader().InstanceWeaponController(nullptr, weapon, *slot, itemView(), 2);
    w.t.ctx.Loop().Step(0.02f);
    ASSERT_NE(again->WeaponController(), nullptr);
    EXPECT_NE(again->WeaponController(), static_cast<IWeaponController*>(c));
    EXPECT_EQ(RcTest::As<RcTest::WeaponController>(again->WeaponController())->InstanceId, 1);
    EXPECT_EQ(loader().LoadingCount(), 0u);
}

TEST_F(ControllerLoadTest, AFailedOrEndlessInstantiationNeverCallsBackUntilUnloaded) {
    const struct {
        const char* name;
        EInstantiateStep step;
        // Requests left in the store after the frames: a failed one is dropped, so 0, while one
        // that keeps waiting stays, so 1. The loader holds on to its own entry in both cases.
        size_t pending;
    } cases[] = {{"fails", EInstantiateStep::Fail, 0}, {"never completes", EInstantiateStep::Wait, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the instantiator of the previous case, so the same fixture serves both.
        w.store.SetInstantiator([&c](const InstantiateState&) { return c.step; });
        bool called = false;
        auto h = loader().InstanceWeaponController([&](ResourceHandle<IWeaponController>&) { called = true; },
                                                   Weapon(kWeaponId), *slot, itemView(), 2);
        h->onLoad.Add([&](IWeaponController*) { called = true; });
        w.t.ctx.Loop().RunFrames(5, 0.02f);
        EXPECT_FALSE(called);
        EXPECT_FALSE(h->IsValid);
        EXPECT_EQ(loader().LoadingCount(), 1u);  // checked each frame until its owner unloads it
        EXPECT_EQ(w.store.PendingCount(), c.pending);
        // Neither case may leave a half-made controller under the slot.
        EXPECT_EQ(slot->Object().GetTransform().Children().size(), 0u);
        // Unloading is what ends both loads: after the next step the loader's entry is gone, and
        // so is the request that was still waiting.
        h->Unload();
        w.t.ctx.Loop().Step(0.02f);
        EXPECT_EQ(loader().LoadingCount(), 0u);
        EXPECT_EQ(w.store.PendingCount(), 0u);
        // Checked again because the unload itself must not trigger a callback either.
        EXPECT_FALSE(called);
    }
}

TEST_F(ControllerLoadTest, AWeaponTheTableLacksIsLoggedAndInstantiatesNothing) {
    // Weapon 5 is a database row the weapon asset table has no entry for.
    const struct {
        std::shared_ptr<BaseWeapon> weapon;
        // A null weapon is accepted and reported with id -1, so it takes the same path as an
        // unknown id.
        const char* error;
    } cases[] = {{Weapon(5), "Invalid weapon ID! - 5"}, {nullptr, "Invalid weapon ID! - -1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto h = loader().InstanceWeaponController(nullptr, c.weapon, *slot, itemView(), 2);
        EXPECT_TRUE(w.t.log.Contains(c.error));
        // Read before a frame has run, which shows that the request was never made rather than
        // made and dropped later.
        EXPECT_EQ(w.store.PendingCount(), 0u);
        w.t.ctx.Loop().RunFrames(2, 0.02f);
        // The caller still gets a handle, one that does not become valid, and can unload it like a
        // normal one.
        EXPECT_FALSE(h->IsValid);
        h->Unload();
    }
}

}  // namespace

// The battle inventory over a battle fed through the real game-server
// connection: each filled slot loads its controller on the robot's mount
// once the robot has loaded; equipment changes keep, replace or drop it; a
// missing mount and an unload that throws are logged and the others go on.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "battle/weapons/GsInventory.h"
#include "engine/core/LogCapture.h"
#include "tests/support/battle/ViewWorld.h"

using namespace RcBattleViewsTest;
using LevelObjects::GsInventory;
using LevelObjects::GsInventorySlot;
using Oradun::Engine::ELogType;
namespace Inv = MMO::Common::Inventory;

namespace {

// Puts a real GsInventory under each avatar while the weapon controllers stay test components. The
// members are destroyed in reverse order, so the item and the inventories go before the battle
// world they refer to.
struct InventoryWorld {
    InventoryWorld()
        : v("0:1,1:1", [](Oradun::Engine::ComponentRegistry& types) {
              types.Register<RcTest::WeaponController>("WeaponController");
          }) {
        // Every weapon id of the database has a controller template.
        std::filesystem::create_directories(v.content.Path() / "Export");
        std::string rows;
        for (int32_t id = 0; id <= std::max(v.loadout.weaponA, v.loadout.weaponB); ++id) {
            // Joins the rows with a comma before every row but the first, as JSON allows no
            // trailing comma: ids 0 and 1 give {"id": 0, "controller": "Ctrl0"},{"id": 1,
            // "controller": "Ctrl1"}. The controller name has to match the template registered
            // just below.
            rows += std::string(id ? "," : "") + R"({"id": )" + std::to_string(id) +
                    R"(, "controller": "Ctrl)" + std::to_string(id) + R"("})";
            v.w.Template(R"({"name": "Ctrl)" + std::to_string(id) +
                         R"(", "components": [{"type": "WeaponController"}]})");
        }
        std::ofstream(v.content.Path() / "Export" / "Weapons.json") << R"({"db": [)" << rows << "]}";
        // Has to be set before Own() brings in the avatar, or that avatar would not get a
        // GsInventory. The lambda keeps this, so the world must stay at its address while the game
        // can call it.
        v.w.game.SetInventoryFactory([this](MMO::Client::Vantor::AvatarItem& owner) {
            auto inv = std::make_shared<GsInventory>(owner);
            inventories.push_back(inv);
            return inv;
        });
    }
    // Arms the local avatar, then runs one more frame so that the controller loads begun after the
    // robot's arrival can finish. The returned reference outlives the temporary pointer because
    // the inventories list shares ownership.
    GsInventory& Own() {
        own = v.ArmedOwn();
        v.Frame();
        return *std::dynamic_pointer_cast<GsInventory>(own->Inventory());
    }
    // Makes a new record on every call, so setting the same weapon twice still hands the slot a
    // different object; the rebinding test relies on that.
    std::shared_ptr<Inv::ItemEquipmentSlotInfo> Record(int32_t weapon) {
        auto info = std::make_shared<Inv::ItemEquipmentSlotInfo>();
        info->m_weaponId = weapon;
        info->m_params = Inv::ItemEquipmentWeaponParams{10, 20};
        info->m_upgrades = Inv::ItemEquipmentSlotUpgrades{};
        return info;
    }
    // Gives the slot's controller as the test's own type, whose counters and bound fields the
    // tests read.
    static RcTest::WeaponController* Ctrl(const GsInventorySlot& slot) {
        return RcTest::As<RcTest::WeaponController>(slot.Controller());
    }

    ViewWorld v;
    std::vector<std::shared_ptr<GsInventory>> inventories;
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> own;
};

TEST(GsInventoryTest, FilledSlotsLoadTheirControllersOnTheirMountsOnceTheRobotHasLoaded) {
    InventoryWorld s;
    GsInventory& inv = s.Own();
    const auto& slots = s.v.loadout.slots;
    auto first = inv.GetGsSlot(slots[0]);
    ASSERT_TRUE(first);
    RcTest::WeaponController* c = InventoryWorld::Ctrl(*first);
    ASSERT_NE(c, nullptr);
    TankView* robot = s.v.ViewOf(*s.own)->View();
    ASSERT_NE(robot, nullptr);
    // The parent must be the mount's own object, not just something on the robot, so that the
    // weapon follows that mount.
    EXPECT_EQ(c->Object().GetTransform().Parent(),
              &ResourceManagment::ViewObject(*robot->GetWeaponSlot(slots[0])).GetTransform());
    EXPECT_EQ(c->m_baseWeapon, first->Weapon());
    EXPECT_EQ(c->SlotId, slots[0]);
    EXPECT_EQ(c->Owner, s.v.ViewOf(*s.own));
    EXPECT_EQ(c->pickupEffects, 1);
    EXPECT_NE(inv.ControllerOf(slots[1]), nullptr);
    EXPECT_EQ(inv.ControllerOf(slots[2]), nullptr) << "empty slot";
    // An unknown slot id gives null, so callers have to check the result before using it.
    EXPECT_EQ(inv.GetGsSlot(-1), nullptr);
}

// The same weapon again keeps the controller and rebinds it; another id
// replaces it and raises the load event again; an empty value drops it at once.
TEST(GsInventoryTest, SetValueKeepsRebindsReplacesOrDropsTheController) {
    InventoryWorld s;
    GsInventory& inv = s.Own();
    auto slot = inv.GetGsSlot(s.v.loadout.slots[0]);
    RcTest::WeaponController* before = InventoryWorld::Ctrl(*slot);
    ASSERT_NE(before, nullptr);
    std::vector<ResourceManagment::IWeaponController*> loaded;
    // Subscribed after Own() has already loaded the first controller, so the list holds only loads
    // caused by the SetValue calls below.
    auto sub = slot->onSuccessLoadController.AddListener(
        [&](ResourceManagment::IWeaponController* c) { loaded.push_back(c); });

    slot->SetValue(s.Record(s.v.loadout.weaponA));
    EXPECT_EQ(InventoryWorld::Ctrl(*slot), before);
    EXPECT_EQ(before->refrashes, 1);
    EXPECT_EQ(before->m_baseWeapon, slot->Weapon()) << "the new model";
    EXPECT_EQ(before->pickupEffects, 1) << "no second pickup sound";
    // Loads finish in a frame, so an unwanted reload would only show up after one has run.
    s.v.Frame();
    EXPECT_TRUE(loaded.empty());

    // The handle is taken while the controller still exists. The pointer must not be followed once
    // the replacement has destroyed its object, but a handle can still be looked up in the scene.
    const auto beforeObject = before->Object().Handle();
    slot->SetValue(s.Record(s.v.loadout.weaponB));
    // The old controller is given up at once and the new one comes a frame later, so a slot with a
    // weapon can have no controller in between.
    EXPECT_EQ(slot->Controller(), nullptr) << "loading";
    s.v.Frame();
    RcTest::WeaponController* other = InventoryWorld::Ctrl(*slot);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(s.v.w.scene.IsAlive(beforeObject));
    EXPECT_EQ(other->m_baseWeapon->Id(), s.v.loadout.weaponB);
    EXPECT_EQ(loaded, std::vector<ResourceManagment::IWeaponController*>{other});

    const auto otherObject = other->Object().Handle();
    slot->SetValue(nullptr);
    EXPECT_EQ(slot->Controller(), nullptr);
    // Controller() was null during the load above as well, so it cannot tell an emptied slot from
    // a loading one; the cleared handle can.
    EXPECT_EQ(slot->m_controller, nullptr);
    s.v.Frame();
    EXPECT_FALSE(s.v.w.scene.IsAlive(otherObject));
}

TEST(GsInventoryTest, AMissingMountIsLoggedAndTheOtherSlotsStillLoad) {
    InventoryWorld s;
    GsInventory& inv = s.Own();
    TankView* robot = s.v.ViewOf(*s.own)->View();
    const int32_t gone = s.v.loadout.slots[1];
    // Takes the mount off the loaded robot while the slot keeps its weapon, so the next pass over
    // the slots finds a weapon with nowhere to go.
    std::erase_if(robot->m_weaponSlots,
                  [gone](const LevelObjects::VehicleSlot& m) { return m.m_id == gone; });
    // Runs the reaction to a changed visual again by hand, against the robot that now lacks a
    // mount.
    inv.OnChangeItemView();
    s.v.Frame();
    // Exactly one error: the slot that is empty anyway must not be reported along with the missing
    // mount.
    EXPECT_EQ(s.v.w.t.log.Count(ELogType::Error), 1u);
    EXPECT_TRUE(s.v.w.t.log.Contains("Cant find slot by ID:" + std::to_string(gone)));
    EXPECT_EQ(inv.ControllerOf(gone), nullptr);
    EXPECT_NE(inv.ControllerOf(s.v.loadout.slots[0]), nullptr);
}

TEST(GsInventoryTest, AnUnloadThatThrowsIsLoggedAndTheOthersStillUnload) {
    // A controller handle that holds nothing and fails on release, standing for a resource whose
    // unload throws.
    struct Refusing : ResourceManagment::ResourceImpl::ResourceWeaponController {
        Refusing() : ResourceWeaponController(nullptr) {}
        void Unload() override { throw std::runtime_error("unload refused"); }
    };
    InventoryWorld s;
    GsInventory& inv = s.Own();
    const auto& slots = s.v.loadout.slots;
    const auto second = inv.ControllerOf(slots[1]);
    ASSERT_NE(second, nullptr);
    const auto secondObject = ResourceManagment::ViewObject(*second).Handle();
    // The failing handle goes into the first slot and the second one is watched, so an exception
    // that ended a walk in slot order would leave the second weapon alive.
    inv.GetGsSlot(slots[0])->m_controller = std::make_shared<Refusing>();
    inv.OnDestroy();
    EXPECT_TRUE(s.v.w.t.log.Contains("unload refused"));
    // The slot lets go of its handle even when the unload threw, so nothing tries to release it a
    // second time.
    EXPECT_EQ(inv.GetGsSlot(slots[0])->m_controller, nullptr);
    EXPECT_EQ(inv.GetGsSlot(slots[1])->m_controller, nullptr);
    s.v.Frame();
    EXPECT_FALSE(s.v.w.scene.IsAlive(secondObject));
}

}  // namespace

// The weapon model: its gates on the engine clock, the server's states and
// answers, and upgraded copies of the shared rows.
#include <gtest/gtest.h>

#include "client/game/BaseWeapon.h"
#include "client/game/ForeignItem.h"
#include "client/game/MyItem.h"
#include "database/StaticDb.h"
#include "database/rules/WeaponUpgradesInfo.h"
#include "model/inventory/SItemInfo.h"
#include "tests/support/game/GameTestSupport.h"

using namespace MMO::Client::Vantor;
using MMO::Client::Vantor::Weapon::BaseWeapon;
using MMO::Common::Events::EWeaponState;
using RcGameTest::GameFixture;
namespace SD = MMO::DbProxy::StaticData;

namespace {

constexpr int32_t kTestWeaponId = 900001;  // a row of our own: cooldown 0.5 s, reload 2 s, clip 30
// The same row with a clip size of 0, which stands for a weapon without a limit on rounds.
constexpr int32_t kUnlimitedWeaponId = 900002;

// Borrows the id of a row already in the bullet table, so the test weapons refer to a bullet that
// exists. The table must have at least one row.
int32_t FirstBulletId() {
    return static_cast<int32_t>(MMO::DbProxy::StaticDb::Instance().bullet->EntryAt(0).first);
}

// Writes into the shared StaticDb instance, so the rows outlive the fixture. Each new fixture sets
// the same ids again with fresh, equal rows.
void AddTestWeapons() {
    auto& db = MMO::DbProxy::StaticDb::Instance();
    for (int32_t id : {kTestWeaponId, kUnlimitedWeaponId}) {
        auto w = std::make_shared<SD::weapon>();
        w->id = Zoz2Od::MakeInt(id);
        w->cooldown = Zoz2Od::MakeFloat(0.5f);
        w->reload_time = Zoz2Od::MakeFloat(2.0f);
        w->bullets_count = Zoz2Od::MakeInt(id == kTestWeaponId ? 30 : 0);
        w->bullets_per_attack = Zoz2Od::MakeInt(1);
        w->bullet_id = Zoz2Od::MakeInt(FirstBulletId());
        db.weapon->Set(id, w);
    }
}

// A clip of -1 asks for a full clip. The level may be negative, which marks an upgrade still
// running.
std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> Slot(int32_t weaponId, int32_t clip,
                                                                    int32_t reserve, int32_t level = 0) {
    auto info = std::make_shared<MMO::Common::Inventory::ItemEquipmentSlotInfo>();
    info->m_weaponId = weaponId;
    info->m_params = MMO::Common::Inventory::ItemEquipmentWeaponParams{clip, reserve};
    info->m_upgrades = MMO::Common::Inventory::ItemEquipmentSlotUpgrades{};
    info->m_upgrades->m_upgradeLevel = level;
    return info;
}

// The base fixture is built first, so the game exists when the owner is made from it, and the
// fixture's own reference to the owner is released before the base goes. The test rows are added
// here because a BaseWeapon looks its row up when it is constructed.
struct WeaponFixture : GameFixture {
    WeaponFixture() {
        AddTestWeapons();
        owner = std::make_shared<MyItem>(1, Item::EItemType::Avatar, *game);
    }
    // Runs frames of 0.1 s up to game time t.
    void At(double t) {
        while (this->t.ctx.Clock().TimeDouble() + 1e-6 < t) this->t.ctx.Loop().Step(0.1f);
    }
    // Fires with fixed arguments, so the result depends on the weapon's gates alone. It tells
    // whether the attempt was let through, not what the server answered.
    bool Attack(BaseWeapon& w) { return w.TryAttack({}, {0, 0, 1}, 1, false, std::nullopt, 1); }
    std::shared_ptr<MyItem> owner;
};

}  // namespace

TEST(BaseWeapon, FullClipAndCounts) {
    WeaponFixture f;
    // With a clip of -1 the count comes from the row's 30, and the reserve of 99 passed beside it
    // is not taken: the storage count is 0.
    BaseWeapon full(Slot(kTestWeaponId, -1, 99), *f.owner);
    EXPECT_EQ(full.CurrBulletsCount(), 30);
    EXPECT_EQ(full.StorageBulletsCount(), 0);
    BaseWeapon part(Slot(kTestWeaponId, 3, 12), *f.owner);
    EXPECT_EQ(part.CurrBulletsCount(), 3);
    EXPECT_EQ(part.StorageBulletsCount(), 12);
    EXPECT_EQ(part.Id(), kTestWeaponId);
    EXPECT_TRUE(part.IsCanAttack());  // a new weapon may attack at once
    // No row has the id -5, and the constructor throws instead of making a weapon without a
    // record.
    EXPECT_ANY_THROW(BaseWeapon(Slot(-5, -1, 0), *f.owner));
}

// Cooldown 0.5 s: 10.0 allowed, 10.4 refused, 10.5 allowed.
TEST(BaseWeapon, CooldownGateOnTheEngineClock) {
    WeaponFixture f;
    BaseWeapon w(Slot(kTestWeaponId, -1, 0), *f.owner);
    struct Case {
        double at;
        bool allowed;
    } cases[] = {{10.0, true}, {10.4, false}, {10.5, true}, {10.6, false}, {11.0, true}};
    // The clock only moves forward, so the cases must stay in rising order. They share one weapon,
    // which also shows that a refused attempt does not restart the cooldown: 10.5 is allowed
    // although 10.4 was just refused.
    for (const auto& c : cases) {
        f.At(c.at);
        SCOPED_TRACE(c.at);
        EXPECT_EQ(f.Attack(w), c.allowed);
    }
}

// Reload 2 s with WeaponReloadMult 0.75: refused until 1.5 s after it began.
TEST(BaseWeapon, ReloadGateUsesTheOwnersMultiplier) {
    WeaponFixture f;
    MMO::Common::PropertyTable change;
    // The property is in thousandths: 750 becomes 0.75, and 2 s times 0.75 gives the 1.5 s
    // expected below.
    change.Set("attack_cd", int32_t(750));
    f.owner->OnChangePropertiesFromSv(change, 1);
    BaseWeapon w(Slot(kTestWeaponId, 10, 20), *f.owner);
    EXPECT_FLOAT_EQ(w.ReloadTime(), 1.5f);
    f.At(5.0);
    std::vector<EWeaponState> previous;
    // The listener is handed the state being left, not the new one, so FIRE and then RELOAD are
    // heard as IDLE and then FIRE.
    auto sub = w.onChangeState.AddListener([&](EWeaponState s) { previous.push_back(s); });
    w.ChangeState(EWeaponState::FIRE, 10, 20);
    w.ChangeState(EWeaponState::RELOAD, 0, 30);
    EXPECT_EQ(previous, (std::vector<EWeaponState>{EWeaponState::IDLE, EWeaponState::FIRE}));
    EXPECT_EQ(w.CurrBulletsCount(), 0);
    EXPECT_EQ(w.StorageBulletsCount(), 30);
    // These five rounds matter for the next checks. With an empty clip the attack at 6.4 would be
    // refused for lack of rounds, and the one at 6.5 could not pass; with them, only the reload
    // time decides.
    w.ChangeState(EWeaponState::RELOAD, 5, 30);  // while reloading, rounds come in
    f.At(6.4);
    EXPECT_FALSE(f.Attack(w));
    // The reload began at 5.0, so 1.5 s later is 6.5.
    f.At(6.5);
    EXPECT_TRUE(f.Attack(w));
    EXPECT_GE(w.ReloadProgress(), 1.0f);
}

TEST(BaseWeapon, ClipGate) {
    WeaponFixture f;
    BaseWeapon empty(Slot(kTestWeaponId, 0, 30), *f.owner);
    // The 30 rounds in reserve do not help: the gate looks at the clip.
    EXPECT_FALSE(empty.IsCanAttack());
    EXPECT_FALSE(f.Attack(empty));
    // Both counts are 0 here as well, yet the attack passes, because a clip size of 0 turns the
    // clip gate off.
    BaseWeapon unlimited(Slot(kUnlimitedWeaponId, 0, 0), *f.owner);
    EXPECT_EQ(unlimited.MaxBulletsCount(), 0);
    EXPECT_TRUE(f.Attack(unlimited));
}

// The answer sets the counts only on success; a refusal leaves them.
TEST(BaseWeapon, AttackAnswers) {
    WeaponFixture f;
    BaseWeapon w(Slot(kTestWeaponId, 10, 20), *f.owner);
    int successes = 0;
    auto sub = w.onAttackSuccess.AddListener([&] { ++successes; });
    ASSERT_TRUE(w.TryAttack({}, {0, 0, 1}, 2, true, std::nullopt, 1));
    ASSERT_EQ(f.peer->sent.back().code, uint8_t(MMO::Common::Operations::EType::TryAttack));
    // presence, success false, 9, 20 (int16 one-byte forms)
    f.Answer({0x00, 0x00, 0x89, 0x94});
    EXPECT_EQ(successes, 0);
    // The refusal carried a clip of 9, but the model keeps its 10.
    EXPECT_EQ(w.CurrBulletsCount(), 10);
    // Gets past the 0.5 s cooldown that the first attempt started, or the second one would be
    // refused before a request is sent.
    f.At(1.0);
    ASSERT_TRUE(w.TryAttack({}, {0, 0, 1}, 2, true, std::nullopt, 1));
    f.Answer({0x00, 0x01, 0x89, 0x94});
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(w.CurrBulletsCount(), 9);
    EXPECT_EQ(w.StorageBulletsCount(), 20);
}

// The copies carry the upgrade; the shared rows stay as they were.
TEST(BaseWeapon, UpgradedCopiesLeaveTheSharedRowsUntouched) {
    WeaponFixture f;
    auto& db = MMO::DbProxy::StaticDb::Instance();
    const int32_t weaponId = 16;  // upgrade rows up to level 8
    // The pointers are kept so that the checks can tell a replaced row from an untouched one, and
    // the power is kept to catch a change made inside the same row.
    const auto sharedWeapon = db.weapon->At(weaponId);
    const auto sharedBullet = db.bullet->At(sharedWeapon->bullet_id->Value());
    // The power is optional in a row, so a missing one is compared as 0.
    const auto powerBefore = sharedBullet->power ? sharedBullet->power->Value() : 0.0f;
    BaseWeapon w(Slot(weaponId, -1, 0, 8), *f.owner);
    EXPECT_NE(w.Record(), sharedWeapon);
    EXPECT_NE(w.RecordBullet(), sharedBullet);
    EXPECT_EQ(db.weapon->At(weaponId), sharedWeapon);
    EXPECT_EQ(db.bullet->At(sharedWeapon->bullet_id->Value()), sharedBullet);
    EXPECT_EQ(sharedBullet->power ? sharedBullet->power->Value() : 0.0f, powerBefore);
    auto expectedWeapon = sharedWeapon;
    auto expectedBullet = sharedBullet;
    // Runs after the checks on the shared rows, so those speak for the BaseWeapon constructor
    // alone and not for this direct call. Its result then serves as the expected value for the
    // weapon's own copy.
    SD::WeaponUpgradesInfo::ApplyUpgrades(weaponId, 8, expectedWeapon, expectedBullet);
    ASSERT_TRUE(w.RecordBullet()->power && expectedBullet->power);
    EXPECT_EQ(w.RecordBullet()->power->Value(), expectedBullet->power->Value());
    // A running upgrade (stored -9) applies level 8 as well.
    BaseWeapon running(Slot(weaponId, -1, 0, -9), *f.owner);
    EXPECT_EQ(running.RecordBullet()->power->Value(), expectedBullet->power->Value());
}

// Equipment makes one weapon model per slot with a weapon; the server's
// weapon-state event reaches the model; unknown slots are skipped.
TEST(BaseWeapon, EquipmentAndServerStates) {
    WeaponFixture f;
    auto& db = MMO::DbProxy::StaticDb::Instance();
    ASSERT_GT(db.vehicle_slots->Count(), 0u);
    // Takes whichever vehicle the first slot row names and gathers all of its slots. At least two
    // are needed, one to arm and one to leave bare.
    const int32_t vehicle = db.vehicle_slots->EntryAt(0).second->vehicle_id->Value();
    std::vector<int32_t> slotIds;
    for (const auto& [id, row] : *db.vehicle_slots)
        if (row->vehicle_id && row->vehicle_id->Value() == vehicle) slotIds.push_back(int32_t(id));
    ASSERT_GE(slotIds.size(), 2u);

    MMO::Common::Inventory::ItemVehicleStorageInitData equip;
    equip.m_vehicle = std::make_shared<MMO::Common::Inventory::SItemInfo>();
    equip.m_vehicle->m_id = 1;
    equip.m_vehicle->m_vehicleId = vehicle;
    equip.m_slots.emplace();
    // Three cases go in: a real slot with a weapon, a real slot whose weapon id of 0 means none,
    // and a slot id that the vehicle does not have.
    equip.m_slots->Set(slotIds[0], Slot(kTestWeaponId, 10, 20));
    equip.m_slots->Set(slotIds[1], Slot(0, 0, 0));
    equip.m_slots->Set(999999, Slot(kTestWeaponId, 1, 1));

    auto avatar = std::make_shared<ForeignItem>(5, Item::EItemType::Avatar, Item::EAiType::None, *f.game, 5,
                                                std::nullopt);
    int inited = 0;
    // Listens before InitEquip, since the event is raised during that call and a later listener
    // would miss it.
    auto sub = avatar->onEquipInited.AddListener([&] { ++inited; });
    avatar->InitEquip(equip);
    EXPECT_EQ(inited, 1);
    auto inventory = avatar->Inventory();
    ASSERT_TRUE(inventory);
    auto armed = std::dynamic_pointer_cast<Items::InventorySlot>(inventory->GetSlot(slotIds[0]));
    auto bare = std::dynamic_pointer_cast<Items::InventorySlot>(inventory->GetSlot(slotIds[1]));
    ASSERT_TRUE(armed && bare);
    ASSERT_TRUE(armed->Weapon());
    EXPECT_EQ(&armed->Weapon()->Owner(), avatar.get());
    EXPECT_FALSE(bare->Weapon());
    EXPECT_EQ(inventory->GetSlot(999999), nullptr);

    // The events below name their item by id 5, so the avatar must be in the game before they are
    // pushed.
    f.game->AddItem(avatar);
    f.Push(MMO::Common::Events::ItemWeaponChangeState(5, slotIds[0], uint8_t(EWeaponState::RELOAD), 0, 30));
    EXPECT_EQ(armed->Weapon()->State(), EWeaponState::RELOAD);
    EXPECT_EQ(armed->Weapon()->StorageBulletsCount(), 30);
    // A slot change rebuilds the slot's model and is announced even for a
    // slot the inventory lacks.
    int changes = 0;
    auto sub2 = avatar->onChangeWeapon.AddListener([&](const auto&) { ++changes; });
    // The slot object fetched earlier stays in use: the change gives it a weapon, which is read
    // through the same pointer below.
    f.Push(MMO::Common::Events::ItemChangeWeaponInSlot(5, slotIds[1], Slot(kTestWeaponId, 3, 3)));
    // Neither the unknown slot nor the null slot info stops the announcement, so this event brings
    // the count to 2.
    f.Push(MMO::Common::Events::ItemChangeWeaponInSlot(5, 999999, nullptr));
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(bare->Weapon());
    EXPECT_EQ(bare->Weapon()->CurrBulletsCount(), 3);
    // Skipping the unknown slot is quiet, both at InitEquip and on the change event: no error
    // reaches the listener.
    EXPECT_TRUE(f.listener.errors.empty());
}

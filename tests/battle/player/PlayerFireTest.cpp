// The local player's fire over the weapons' battle: the own avatar carries
// a main (AUTO) and an upper (UP_MIDLE) weapon on mounts in front of it, an
// enemy robot stands 20 units ahead and an ally beside it; the reticle hit
// is set by hand and the player's fire runs once a frame before the
// controllers' own step.
#include <gtest/gtest.h>

#include <map>

#include "battle/camera/Joystick.h"
#include "battle/player/Player.h"
#include "battle/weapons/WeaponSlot.h"
#include "client/game/ItemsInventory.h"
#include "tests/support/battle/ControllerWorld.h"

using namespace RcWeaponsTest;
using LevelObjects::Player;
using LevelObjects::StickValue;

namespace {

// A robot with one main and one upper mount, our own rows.
constexpr int32_t kVehicle = 900300;
constexpr int32_t kMainSlot = 900301, kUpperSlot = 900302;
constexpr uint32_t kRobotMask = 1u << 18;

class FireInventory : public MMO::Client::Vantor::Items::Inventory, public LevelObjects::IBattleInventory {
public:
    explicit FireInventory(MMO::Client::Vantor::AvatarItem& owner) : Inventory(owner) {}
    void OnChangeItemView(LevelObjects::ItemView&) override {}
    void OnDestroy() override {}
    ResourceManagment::IWeaponController* ControllerOf(int32_t slotId) const override {
        auto it = controllers.find(slotId);
        return it == controllers.end() ? nullptr : it->second;
    }
    std::map<int32_t, ResourceManagment::IWeaponController*> controllers;
};

struct FireWorld {
    // mainComponents: the main controller template's components (JSON).
    explicit FireWorld(const std::string& mainComponents = ControllerWorld::Ray()) {
        auto& db = MMO::DbProxy::StaticDb::Instance();
        for (const auto& [id, type] : {std::pair{kMainSlot, SD::EWeaponSlotType::AUTO},
                                       std::pair{kUpperSlot, SD::EWeaponSlotType::UP_MIDLE}}) {
            auto row = std::make_shared<SD::vehicle_slots>();
            row->id = Zoz2Od::MakeInt(id);
            row->vehicle_id = Zoz2Od::MakeInt(kVehicle);
            row->weapon_slot_type_id = Zoz2Od::MakeInt(int32_t(type));
            db.vehicle_slots->Set(id, row);
        }
        c.w.game.SetInventoryFactory([this](MMO::Client::Vantor::AvatarItem& owner) {
            auto inv = std::make_shared<FireInventory>(owner);
            inventory = inv.get();
            return inv;
        });
        MMO::Common::Events::ItemVehicleStorageInitData equip;
        equip.m_vehicle = std::make_shared<MMO::Common::Inventory::SItemInfo>();
        equip.m_vehicle->m_id = 1;
        equip.m_vehicle->m_vehicleId = kVehicle;
        c.own->InitEquip(equip);
        c.w.Template(R"({"name": "Mine", "components": [{"type": "MinePlaceTargeting"}]})");
        main = Armed(kMainSlot, mainMount, mainComponents);
        upper = Armed(kUpperSlot, upperMount, ControllerWorld::Ray());
        ally = c.Robot(c.Avatar(21), {6, 0, 20});
        c.physics().SyncTransforms();

        player = &c.ownView->Object().AddComponent<Player>();
        player->AttachTo(c.own);
        player->m_weaponsRayMode = kRobotMask;
        fire = c.w.t.ctx.Loop().AddPhaseHook(
            Oradun::Engine::EFramePhase::Update,
            [this] {
                if (firing) player->UpdateFire(axis);
            },
            -100);
        c.Frame();
        c.w.peer().sent.clear();
    }
    WeaponController* Armed(int32_t slotId, LevelObjects::WeaponSlot*& mount, const std::string& components) {
        WeaponController* wc = c.Controller(kRay, components, c.ownView, slotId);
        mount = &wc->Object().GetTransform().Parent()->Object().AddComponent<LevelObjects::WeaponSlot>();
        wc->Slot = mount;
        inventory->controllers[slotId] = wc;
        return wc;
    }
    // The reticle on the robot at x (the enemy at 0, the ally at 6).
    void ReticleOn(float x) {
        player->m_currHitFromReticle =
            c.physics().World().Raycast({x, 1.0f, 0.0f}, {0, 0, 1}, 1000.0f, kRobotMask);
        ASSERT_TRUE(player->m_currHitFromReticle);
    }
    void HoldAttack(bool held) {
        Oradun::Engine::CurrentContextScope scope(c.w.t.ctx);
        LevelObjects::Joystick::SetValue("attack", held ? StickValue{1, 1, 1, 1} : StickValue{});
        axis = held ? 1.0f : 0.0f;
    }
    StickValue Attack() {
        Oradun::Engine::CurrentContextScope scope(c.w.t.ctx);
        return LevelObjects::Joystick::GetValue("attack");
    }
    // The codes the peer got, in order: FIRE state, IDLE state, attack.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const auto& s : c.w.peer().sent) {
            if (s.code == uint8_t(Op::EType::TryAttack)) out.push_back("attack");
            if (s.code == uint8_t(Op::EType::Cl2Sv_ChangeWeaponState)) {
                const auto r =
                    *MMO::Common::OperationData::From<Op::Cl2Sv_ChangeWeaponState::Request>(s.body, 0);
                out.push_back(r.m_state == uint8_t(EWeaponState::FIRE) ? "fire" : "idle");
            }
        }
        return out;
    }

    ControllerWorld c;
    FireInventory* inventory = nullptr;
    WeaponController *main = nullptr, *upper = nullptr;
    LevelObjects::WeaponSlot *mainMount = nullptr, *upperMount = nullptr;
    LevelObjects::ItemView* ally = nullptr;
    Player* player = nullptr;
    Oradun::Engine::Subscription fire;
    bool firing = true;
    float axis = 0.0f;
};

// The held attack button fires the main weapon (the server hears FIRE, then
// the attack); its release ends the fire. The upper weapon never fires by
// the button; both aim at the reticle point.
TEST(PlayerFire, HeldAttackFiresTheMainWeaponOnly) {
    FireWorld f;
    f.player->m_autoAttackEnable = false;
    f.ReticleOn(6.0f);  // an ally: no auto attack either way
    f.HoldAttack(true);
    f.c.Frame();
    EXPECT_TRUE(f.main->IsInFire());
    EXPECT_FALSE(f.upper->IsInFire()) << "upper weapons are not fired by the button";
    EXPECT_EQ(f.mainMount->m_lastTargetPosint, f.player->m_currHitFromReticle->point);
    EXPECT_EQ(f.upperMount->m_lastTargetPosint, f.player->m_currHitFromReticle->point);
    EXPECT_EQ(f.Attack(), (StickValue{1, 1, 1, 1})) << "kept with the auto attack off";
    f.c.Frame();
    const auto sent = f.Sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "fire");
    EXPECT_EQ(sent[1], "attack");
    for (const auto& s : f.c.States()) EXPECT_EQ(s.m_slotId, kMainSlot);

    f.HoldAttack(false);
    f.c.Frame();
    EXPECT_FALSE(f.main->IsInFire());
    EXPECT_EQ(f.Sent().back(), "idle");
}

// With the auto attack on, an enemy under the reticle fires the main weapon
// without the button (and clears "attack"); the barrel ray's point carries
// the enemy flag for both weapons, but the upper one stays out of fire. An
// ally under the reticle fires nothing, nor does an enemy with the option off.
TEST(PlayerFire, AutoAttackFiresOnAnEnemyUnderTheReticle) {
    struct Case {
        float reticleX;
        bool option;
        bool fires;
    };
    for (const Case& k : {Case{0.0f, true, true}, Case{6.0f, true, false}, Case{0.0f, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "reticle x " << k.reticleX << ", option " << k.option);
        FireWorld f;
        f.player->m_autoAttackEnable = k.option;
        f.ReticleOn(k.reticleX);
        EXPECT_EQ(f.player->EnemyUnderReticle(), k.reticleX == 0.0f);
        f.c.Frame();
        f.c.Frame();
        EXPECT_EQ(f.main->IsInFire(), k.fires);
        EXPECT_FALSE(f.upper->IsInFire());
        EXPECT_EQ(f.main->CheckAttack(), k.reticleX == 0.0f);
        EXPECT_EQ(f.upper->CheckAttack(), k.reticleX == 0.0f);
        EXPECT_NEAR(f.main->GetRayTargetPoint().z, 19.5f, 0.05f) << "the barrel ray's hit on the enemy";
        EXPECT_EQ(f.Sent().empty(), !k.fires);
        if (k.fires) EXPECT_EQ(f.Sent().front(), "fire");
    }
}

// An enemy that is not alive does not draw the auto attack; when the barrel
// ray hits nothing, the target keeps its last flag.
TEST(PlayerFire, DeadEnemyAndEmptyBarrelRay) {
    FireWorld f;
    f.ReticleOn(0.0f);
    f.c.Avatar(20)->State = MMO::Common::Events::EItemStates::Death;
    EXPECT_FALSE(f.player->EnemyUnderReticle());
    f.c.Frame();
    EXPECT_FALSE(f.main->IsInFire());
    f.c.Avatar(20)->State = MMO::Common::Events::EItemStates::Idle;
    f.c.Frame();
    EXPECT_TRUE(f.main->IsInFire());
    f.player->m_weaponsRayMode = 0;  // the barrel ray hits nothing now
    f.c.Frame();
    EXPECT_TRUE(f.main->CheckAttack());
    EXPECT_TRUE(f.main->IsInFire());
}

// A targeting module decides the auto attack: one that always wants it
// fires on an ally under the reticle; with the option off it does not.
TEST(PlayerFire, TheTargetingModuleDecidesTheAutoAttack) {
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option);
        FireWorld f(R"([{"type": "WeaponController", "fields": {"m_shootType": 0, "m_rayLayerMask": )" +
                    std::to_string(kShotMask) + R"(, "m_targetingPref": "Mine"}}])");
        ASSERT_NE(f.main->TargetingModule(), nullptr);
        f.player->m_autoAttackEnable = option;
        f.ReticleOn(6.0f);
        f.c.Frame();
        EXPECT_FALSE(f.main->CheckAttack());
        EXPECT_EQ(f.main->IsInFire(), option);
    }
}

// In aim, a main weapon that is not melee keeps the aim view; a melee one
// switches it off in the same frame.
TEST(PlayerFire, MeleeLeavesTheAim) {
    FireWorld f;
    f.player->m_autoAttackEnable = false;
    f.ReticleOn(6.0f);
    f.player->InAim = true;
    f.c.Frame();
    EXPECT_TRUE(f.player->InAim);
    f.main->m_weaponFilterType = LevelObjects::EWeaponFilterType::MELEE;
    f.c.Frame();
    EXPECT_FALSE(f.player->InAim);
}

}  // namespace

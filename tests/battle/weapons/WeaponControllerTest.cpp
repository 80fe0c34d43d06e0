// The weapon controller: fire gates of each shoot type, the ray weapon's
// hit list against the level's layers, shoot delays, the server's states,
// passive weapons, the launchers' points, and fire effects from the pool.
#include <gtest/gtest.h>

#include "app/assets/Factory.h"
#include "battle/weapons/WeaponViewEffect.h"
#include "tests/support/battle/ControllerWorld.h"

using namespace RcWeaponsTest;
using LevelObjects::MLRS;
using LevelObjects::Patriot;

namespace {

std::string Shot(int shootType, const std::string& extra = "") {
    return R"([{"type": "WeaponController", "fields": {"m_shootType": )" + std::to_string(shootType) +
           R"(, "m_rayLayerMask": )" + std::to_string(kShotMask) + extra + "}}]";
}

// Fire for `seconds` in frames of 1/8 s.
void FireFor(ControllerWorld& f, WeaponController& c, double seconds) {
    c.BeginFire();
    f.w.RunFor(seconds);
}

}  // namespace

// Clip, cooldown and reload hold back the attacks of every shoot type; the
// server hears FIRE at the begin and IDLE at the end of the fire.
TEST(WeaponController, FireGatesForEveryShootType) {
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        {  // cooldown 0.5 s: attacks at 0, 0.5 and 1.0 within 1.1 s of fire
            ControllerWorld f;
            auto* c = f.Controller(kRay, Shot(type));
            c->SetRayTargetPoint({0, 50, 1}, false);
            FireFor(f, *c, 1.125);
            EXPECT_EQ(f.Attacks().size(), 3u);
            c->EndFire(false);
            const auto states = f.States();
            ASSERT_EQ(states.size(), 2u);
            EXPECT_EQ(states[0].m_state, uint8_t(EWeaponState::FIRE));
            EXPECT_EQ(states[1].m_state, uint8_t(EWeaponState::IDLE));
            EXPECT_EQ(states[1].m_slotId, 1);
        }
        {  // an empty clip sends nothing
            ControllerWorld f;
            auto* c = f.Controller(kRay, Shot(type));
            f.weapons.back()->ChangeState(EWeaponState::IDLE, 0, 0);
            FireFor(f, *c, 1.0);
            EXPECT_TRUE(f.Attacks().empty());
        }
        {  // a reload ends the fire and blocks a new one until the server ends it
            ControllerWorld f;
            auto* c = f.Controller(kRay, Shot(type));
            c->SetRayTargetPoint({0, 50, 1}, false);
            FireFor(f, *c, 0.125);
            EXPECT_EQ(f.Attacks().size(), 1u);
            f.weapons.back()->ChangeState(EWeaponState::RELOAD, 0, 30);
            EXPECT_FALSE(c->IsInFire());
            FireFor(f, *c, 3.0);
            EXPECT_FALSE(c->IsInFire());
            EXPECT_EQ(f.Attacks().size(), 1u);
            f.weapons.back()->ChangeState(EWeaponState::IDLE, 30, 0);
            FireFor(f, *c, 0.125);
            EXPECT_EQ(f.Attacks().size(), 2u);
        }
    }
}

// A weapon that reloads per bullet may begin fire while reloading; its
// attacks wait for the reload time.
TEST(WeaponController, ReloadPerBulletFiresAfterTheReloadTime) {
    ControllerWorld f;
    auto* c = f.Controller(kPerBullet, Shot(0));
    c->SetRayTargetPoint({0, 50, 1}, false);
    f.weapons.back()->ChangeState(EWeaponState::RELOAD, 0, 30);
    f.weapons.back()->ChangeState(EWeaponState::RELOAD, 5, 25);  // the server refills one by one
    c->BeginFire();
    EXPECT_TRUE(c->IsInFire());
    f.w.RunFor(1.875);
    EXPECT_TRUE(f.Attacks().empty());
    f.w.RunFor(0.25);
    EXPECT_EQ(f.Attacks().size(), 1u);
}

struct HitCase {
    const char* name;
    Vector3 aim;
    int32_t id;  // -1: no hit list
    uint8_t chunk;
    size_t localHits;
};

// First hit per mask: hit boxes give their chunk, a wall, a shield, an ally
// and a dead enemy give no hit; the HUD hears every robot hit.
TEST(WeaponController, RayHitList) {
    const HitCase cases[] = {
        {"body", {0, 1.5f, 20}, 20, 2, 1},         {"tower", {0, 2.5f, 20}, 20, 1, 1},
        {"wall", {0, 1.5f, 20}, -1, 0, 0},         {"shield", {0, 1.5f, 20}, -1, 0, 0},
        {"ally", {6, 1.5f, 20}, -1, 0, 1},         {"dead", {0, 1.5f, 20}, -1, 0, 1},
        {"other layer", {-6, 1.5f, 20}, -1, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ControllerWorld f;
        TestListener listener;
        const std::string name = k.name;
        if (name == "wall") f.Box({0, 1.5f, 10}, {4, 4, 0.5f});
        if (name == "shield") {
            auto& shield = f.Box({0, 1.5f, 15}, {4, 4, 0.5f}, LevelObjects::WeaponLayers::kShield);
            shield.AddComponent<LevelObjects::HitAbsorb>().Init(&listener);
        }
        if (name == "ally") f.Robot(f.Avatar(21), {6, 0, 20});
        if (name == "dead") f.Avatar(20)->State = MMO::Common::Events::EItemStates::Death;
        if (name == "other layer") f.Box({-6, 1.5f, 20}, {1, 1, 1}, 5);
        f.physics().SyncTransforms();
        auto* c = f.Controller(kRay, Shot(0));
        if (name == "other layer") c->m_rayLayerMask |= 1u << 5;
        c->SetRayTargetPoint(k.aim, false);
        FireFor(f, *c, 0.125);
        const auto attacks = f.Attacks();
        ASSERT_EQ(attacks.size(), 1u);
        const auto& a = attacks[0];
        EXPECT_NEAR(a.m_fSpawnPosZ, 1.0f, 1e-4);
        if (k.id < 0) {
            EXPECT_FALSE(a.m_hits.has_value());
        } else {
            ASSERT_TRUE(a.m_hits.has_value());
            ASSERT_EQ(a.m_hits->size(), 1u);
            EXPECT_EQ((*a.m_hits)[0].m_itemId, k.id);
            EXPECT_EQ((*a.m_hits)[0].m_chunkId, k.chunk);
        }
        EXPECT_EQ(f.rules->localHits.size(), k.localHits);
        if (name == "wall") {
            EXPECT_NEAR(a.m_fSpawnDirZ, 9.75f, 1e-3);  // the ray's end is the wall
        }
        if (name == "shield") {
            EXPECT_EQ(listener.rays.size(), 1u);
        }
    }
}

// Five rays on one enemy: five entries, one HUD hit; five rays on nothing:
// one attack without a list whose end is the fifth ray's.
TEST(WeaponController, FiveRaysMakeOneAttack) {
    {
        ControllerWorld f;
        auto* c = f.Controller(kRay5, Shot(0));
        c->SetRayTargetPoint({0, 1.5f, 20}, false);
        FireFor(f, *c, 0.125);
        const auto attacks = f.Attacks();
        ASSERT_EQ(attacks.size(), 1u);
        ASSERT_TRUE(attacks[0].m_hits.has_value());
        EXPECT_EQ(attacks[0].m_hits->size(), 5u);
        EXPECT_EQ(f.rules->localHits.size(), 1u);
    }
    {
        ControllerWorld f;
        auto* c = f.Controller(kRay5, Shot(0));
        c->SetRayTargetPoint({0, 50, 1}, false);
        FireFor(f, *c, 0.125);
        const auto attacks = f.Attacks();
        ASSERT_EQ(attacks.size(), 1u);
        EXPECT_FALSE(attacks[0].m_hits.has_value());
        EXPECT_NEAR(attacks[0].m_fSpawnDirY, 101.5f, 1e-3);
        EXPECT_NEAR(attacks[0].m_fSpawnDirZ, 1.0f, 1e-3);
        EXPECT_EQ(attacks[0].m_spendingBullets, 1);
    }
}

// Anything on the segment one unit behind the muzzle blocks the ray: no hit,
// no HUD hit, and the attack still goes with the ray's full end.
TEST(WeaponController, BlockedBarrelStillSendsTheAttack) {
    ControllerWorld f;
    f.Box({0, 1.5f, 0.5f}, {0.2f, 0.2f, 0.2f});
    auto* c = f.Controller(kRay, Shot(0));
    c->SetRayTargetPoint({0, 1.5f, 20}, false);
    FireFor(f, *c, 0.125);
    const auto attacks = f.Attacks();
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_FALSE(attacks[0].m_hits.has_value());
    EXPECT_TRUE(f.rules->localHits.empty());
    EXPECT_NEAR(attacks[0].m_fSpawnDirZ, 101.0f, 1e-3);
}

// The rays of a robot that is not the local player's also hit the local
// player's hit boxes (layer 21); the local robot's rays do not.
TEST(WeaponController, RemoteRaysSeeTheLocalHitBoxes) {
    ControllerWorld f;
    auto* mine = f.Controller(kRay, Shot(0));
    auto* theirs = f.Controller(kRay, Shot(0), f.enemyView);
    EXPECT_EQ(theirs->m_rayLayerMask & (1u << 21), 1u << 21);
    EXPECT_EQ(mine->m_rayLayerMask & (1u << 21), 0u);
    // Clear of the enemy's own hit boxes, facing the local robot.
    theirs->GetTransform().SetPositionAndRotation({0, 1.0f, 10}, Quaternion::Euler(0, 180, 0));
    theirs->SetRayTargetPoint({0, 1.0f, 0}, false);
    int chunk = -1;
    Vector3 end;
    EXPECT_EQ(theirs->TraiceBullet(theirs->GetTransform(), chunk, end, false, false, false), 10);
    // The local robot aiming back at itself from the enemy's side sees nothing.
    mine->GetTransform().SetPosition({0, 1.0f, 10});
    mine->SetRayTargetPoint({0, 1.0f, 0}, false);
    EXPECT_EQ(mine->TraiceBullet(mine->GetTransform(), chunk, end, false, false, false), -1);
}

// EndFire 0.2 s into a 0.5 s delay keeps the fire; after the delay it ends.
TEST(WeaponController, ShootDelayHoldsTheFire) {
    ControllerWorld f;
    auto* c = f.Controller(kDelay, Shot(0));
    c->SetRayTargetPoint({0, 50, 1}, false);
    c->BeginFire();
    f.w.t.ctx.Loop().RunFor(0.2, 0.1f);
    c->EndFire(false);
    EXPECT_TRUE(c->IsInFire());
    EXPECT_TRUE(f.Attacks().empty());
    EXPECT_NEAR(c->ShootDelayProgress(), 0.4f, 1e-3);
    f.w.t.ctx.Loop().RunFor(0.4, 0.1f);
    EXPECT_EQ(f.Attacks().size(), 1u);
    c->EndFire(false);
    EXPECT_FALSE(c->IsInFire());
    // The server may end it at once.
    c->BeginFire();
    c->EndFire(true);
    EXPECT_FALSE(c->IsInFire());
}

// A remote weapon with a 1 s delay begins its attacks 0.9 s after the
// server's FIRE; a local one waits the full second.
TEST(WeaponController, RemoteShootDelayIsShorter) {
    ControllerWorld f;
    auto* remote = f.Controller(kDelay1, Shot(0), f.enemyView);
    auto* local = f.Controller(kDelay1, Shot(0));
    remote->SetRayTargetPoint({0, 1.5f, 0}, false);
    local->SetRayTargetPoint({0, 50, 1}, false);
    f.weapons[0]->ChangeState(EWeaponState::FIRE, 30, 0);
    local->BeginFire();
    EXPECT_TRUE(remote->IsInFire());
    f.w.t.ctx.Loop().RunFor(0.875, 1.0f / 16);
    EXPECT_EQ(remote->ShootCount(), 0);
    f.w.t.ctx.Loop().RunFor(0.0625, 1.0f / 16);
    EXPECT_EQ(remote->ShootCount(), 1);
    EXPECT_TRUE(f.Attacks().empty());  // remote weapons report nothing
    f.w.t.ctx.Loop().RunFor(0.125, 1.0f / 16);
    EXPECT_EQ(f.Attacks().size(), 1u);
    // The server's IDLE ends the remote fire.
    f.weapons[0]->ChangeState(EWeaponState::IDLE, 29, 0);
    EXPECT_FALSE(remote->IsInFire());
}

// PASSIVE never enters fire, from input, the controller's attack or the server.
TEST(WeaponController, PassiveNeverFires) {
    ControllerWorld f;
    auto* local = f.Controller(kPassive, Shot(0));
    auto* remote = f.Controller(kPassive, Shot(0), f.enemyView);
    local->BeginFire();
    local->Attack();
    f.weapons[1]->ChangeState(EWeaponState::FIRE, 30, 0);
    f.w.RunFor(1.0);
    EXPECT_FALSE(local->IsInFire());
    EXPECT_FALSE(remote->IsInFire());
    EXPECT_TRUE(f.Attacks().empty());
    EXPECT_TRUE(f.States().empty());
}

// The ray weapon's fire effect comes from the effects pool while firing and
// goes back 2 s after the end; the charge effect of a delay likewise.
TEST(WeaponController, FireEffectsComeFromThePool) {
    ControllerWorld f;
    auto& pool = f.w.factory.EffectsPool();
    auto* c =
        f.Controller(kDelay, Shot(0, R"(, "m_fireEffect": "Fire", "m_shootDelayEffectPref": "Charge")"));
    c->SetRayTargetPoint({0, 50, 1}, false);
    c->BeginFire();
    EXPECT_EQ(c->FireEffectObject(), nullptr);  // the delay shows the charge first
    f.Frame();
    ASSERT_NE(c->ShootDelayEffectObject(), nullptr);
    EXPECT_EQ(pool.ObjectsUsed(), 1);
    f.w.RunFor(0.5);
    SceneObject* effect = c->FireEffectObject();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->GetComponent<LevelObjects::WeaponViewEffect>(), nullptr);
    EXPECT_TRUE(effect->GetComponent<LevelObjects::WeaponViewEffect>()->InFire);
    EXPECT_EQ(effect->GetTransform().Parent(), &c->GetTransform());
    SceneObject* charge = c->ShootDelayEffectObject();
    c->EndFire(false);
    EXPECT_EQ(c->FireEffectObject(), nullptr);
    EXPECT_EQ(pool.ObjectsUsed(), 2);  // both fade out
    // A fire begun again while the charge fades makes no new one.
    f.w.RunFor(0.5);
    c->BeginFire();
    f.Frame();
    EXPECT_EQ(c->ShootDelayEffectObject(), charge);
    EXPECT_EQ(pool.Pool("Charge").size(), 1u);
    c->EndFire(true);
    f.w.RunFor(2.25);
    EXPECT_EQ(pool.ObjectsUsed(), 0);
    // A new fire takes the same pooled instances again.
    c->BeginFire();
    f.w.RunFor(0.75);
    EXPECT_EQ(c->FireEffectObject(), effect);
}

// MLRS: launch points in turn, held at the last, back to the first after a
// reload; Patriot: round and round.
TEST(WeaponController, LauncherPoints) {
    const std::string points =
        R"([{"name": "P0", "position": [-1, 0, 0]}, {"name": "P1", "position": [0, 0, 0]},
                                   {"name": "P2", "position": [1, 0, 0]}])";
    {
        ControllerWorld f;
        auto* c = static_cast<MLRS*>(f.Controller(
            kRay, R"([{"type": "MLRS", "fields": {"m_shootType": 1, "m_spawnPoints": "P0,P1,P2"}}])", nullptr,
            1, points));
        ASSERT_EQ(c->m_spawnPoints.size(), 3u);
        std::vector<std::string> used;
        for (int i = 0; i < 4; ++i) {
            used.push_back(c->BulletSpawnPoint()->Object().Name());
            f.Frame();
            c->OnCastBullet();
        }
        EXPECT_EQ(used, (std::vector<std::string>{"P0", "P1", "P2", "P2"}));
        EXPECT_TRUE(c->m_needLaunch);
        // The salvo goes on by itself.
        f.w.RunFor(1.0);
        EXPECT_FALSE(f.Attacks().empty());
        f.weapons.back()->ChangeState(EWeaponState::RELOAD, 0, 30);
        f.weapons.back()->ChangeState(EWeaponState::IDLE, 30, 0);
        EXPECT_EQ(c->m_currLaunchIndex, 0);
        EXPECT_FALSE(c->m_needLaunch);
        EXPECT_EQ(c->BulletSpawnPoint()->Object().Name(), "P0");
    }
    {
        ControllerWorld f;
        auto* c = static_cast<Patriot*>(f.Controller(
            kRay, R"([{"type": "Patriot", "fields": {"m_shootType": 2, "m_spawnPoints": "P0,P1,P2"}}])",
            nullptr, 1, points));
        std::vector<std::string> used;
        for (int i = 0; i < 5; ++i) {
            used.push_back(c->BulletSpawnPoint()->Object().Name());
            f.Frame();
            c->OnCastBullet();
        }
        EXPECT_EQ(used, (std::vector<std::string>{"P0", "P1", "P2", "P0", "P1"}));
    }
}

// A projectile weapon sends its muzzle and barrel direction; the launch
// effects come at most every 0.1 s.
TEST(WeaponController, ProjectileAttackCarriesOriginAndDirection) {
    ControllerWorld f;
    auto* c = f.Controller(kRay, Shot(1));
    c->OneShoot();
    const auto attacks = f.Attacks();
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_NEAR(attacks[0].m_fSpawnPosY, 1.5f, 1e-4);
    EXPECT_NEAR(attacks[0].m_fSpawnDirZ, 1.0f, 1e-4);
    EXPECT_FALSE(attacks[0].m_hits.has_value());
    EXPECT_EQ(c->ShootCount(), 1);
    // A refused attempt still counts for a projectile weapon.
    c->BeginFire();
    f.Frame();
    EXPECT_EQ(f.Attacks().size(), 1u);
    EXPECT_GE(c->ShootCount(), 1);
}

// Instance ids grow with every Init and RefrashInstance of one client.
TEST(WeaponController, InstanceIdsPerClient) {
    ControllerWorld f;
    auto* a = f.Controller(kRay, Shot(0));
    auto* b = f.Controller(kRay, Shot(0));
    EXPECT_EQ(b->InstanceId, a->InstanceId + 1);
    auto again = std::make_shared<BaseWeapon>(f.weapons[0]->ItemInfo(), *f.own);
    a->RefrashInstance(again, nullptr, nullptr);
    EXPECT_EQ(a->InstanceId, b->InstanceId + 1);
    EXPECT_EQ(a->BaseWeapon(), again);
    ControllerWorld other;
    EXPECT_EQ(other.Controller(kRay, Shot(0))->InstanceId, 0);
}

// A consumable fired from its HUD button is spent at the reception server
// when the clip holds no more than the count; without an account cache the
// client says so and still fires.
TEST(WeaponController, ConsumableWithoutAnAccountCacheStillFires) {
    ControllerWorld f;
    auto* c = f.Controller(kConsumable, Shot(1));
    f.weapons.back()->ItemInfo()->m_count = 40;
    const size_t warnings = f.w.t.log.Count(Oradun::Engine::ELogType::Warning);
    c->OneShoot();
    EXPECT_EQ(f.Attacks().size(), 1u);
    EXPECT_EQ(f.w.t.log.Count(Oradun::Engine::ELogType::Warning), warnings + 1);
    // A clip above the count spends nothing.
    f.weapons.back()->ItemInfo()->m_count = 1;
    f.w.RunFor(0.5);
    c->OneShoot();
    EXPECT_EQ(f.Attacks().size(), 2u);
    EXPECT_EQ(f.w.t.log.Count(Oradun::Engine::ELogType::Warning), warnings + 1);
}

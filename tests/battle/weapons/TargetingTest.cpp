// Targeting modules and scatter: each module's choice and lock, the sniper's
// delay on the equipped weapon, the recoil pattern, and the camera kick that
// only the local avatar's weapons give and that fades once a frame.
#include <gtest/gtest.h>

#include "tests/support/battle/ControllerWorld.h"

using namespace RcWeaponsTest;
using LevelObjects::ScatterController;
using LevelObjects::TargeringModule;
using EState = TargeringModule::EState;

namespace {

constexpr int32_t kHitBoxMask = 1 << 18;

std::string WithModule(int shootType, const std::string& module) {
    return R"([{"type": "WeaponController", "fields": {"m_shootType": )" + std::to_string(shootType) +
           R"(, "m_rayLayerMask": )" + std::to_string(kShotMask) + R"(, "m_targetingPref": ")" + module +
           R"("}}])";
}

void Modules(ControllerWorld& f) {
    const std::string mask = std::to_string(kHitBoxMask);
    f.w.Template(R"({"name": "Missile", "components": [{"type": "SelfTargetMissile", "fields": {
                   "m_targetingTime": 1, "m_distance": 50, "m_angle": 30, "m_minDist": 2, "m_layerMask": )" +
                 mask + "}}]}");
    f.w.Template(R"({"name": "UpTower", "components": [{"type": "UpTowerTargeting", "fields": {
                   "m_distance": 50, "m_angleH": 30, "m_angleV": 30, "m_minDist": 2, "m_layerMask": )" +
                 mask + "}}]}");
    f.w.Template(R"({"name": "Mine", "components": [{"type": "MinePlaceTargeting"}]})");
    f.w.Template(
        R"({"name": "Sniper", "components": [{"type": "SniperTargeting", "fields": {"m_delayTime": 2}}]})");
}

}  // namespace

// The lock takes m_targetingTime; fire may begin only while locked, and the
// attack names the target's body; a dead target sends the module searching.
TEST(Targeting, SelfTargetMissileLocksBeforeFire) {
    ControllerWorld f;
    Modules(f);
    auto* c = f.Controller(kRay, WithModule(2, "Missile"));
    auto* m = c->TargetingModule();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->State(), EState::FIND);
    f.w.RunFor(0.25);  // searches wait 0.3 s from the start
    EXPECT_EQ(m->State(), EState::TARGETING);
    EXPECT_EQ(m->GetTarget(), f.enemyView);
    EXPECT_FALSE(c->IsCanFire());
    c->BeginFire();
    EXPECT_FALSE(c->IsInFire());
    f.w.RunFor(0.875);
    EXPECT_EQ(m->State(), EState::TARGETING);
    f.w.RunFor(0.25);
    EXPECT_EQ(m->State(), EState::TARGET_LOCKED);
    EXPECT_TRUE(c->IsCanFire());
    c->BeginFire();
    f.Frame();
    const auto attacks = f.Attacks();
    ASSERT_EQ(attacks.size(), 1u);
    ASSERT_TRUE(attacks[0].m_hits.has_value());
    EXPECT_EQ((*attacks[0].m_hits)[0].m_itemId, 20);
    EXPECT_EQ((*attacks[0].m_hits)[0].m_chunkId, 2);
    f.Avatar(20)->State = MMO::Common::Events::EItemStates::Death;
    f.Frame();
    EXPECT_EQ(m->State(), EState::FIND);
    EXPECT_FALSE(c->IsCanFire());
}

// Two enemies at the same angle: the one the overlap query returns later.
TEST(Targeting, EqualAnglesTakeTheLaterCandidate) {
    for (const char* module : {"Missile", "UpTower"}) {
        SCOPED_TRACE(module);
        ControllerWorld f;
        Modules(f);
        f.w.Avatar(22);
        f.Team(22, 1);
        f.enemyView->GetTransform().SetPosition({-5, 0, 20});
        auto* later = f.Robot(f.Avatar(22), {5, 0, 20});
        f.Robot(f.Avatar(21), {0, 0, 25});  // an ally straight ahead is no candidate
        f.physics().SyncTransforms();
        auto* c = f.Controller(kRay, WithModule(1, module));
        auto* m = static_cast<LevelObjects::LockTargeting*>(c->TargetingModule());
        EXPECT_EQ(m->FindTarget(), later);
    }
}

// The up-tower module locks in the frame its search finds a target and
// sends the direction to it; without a lock the shot leaves along the barrel.
TEST(Targeting, UpTowerLocksAtOnceAndAims) {
    ControllerWorld f;
    Modules(f);
    auto* c = f.Controller(kRay, WithModule(1, "UpTower"));
    f.w.RunFor(0.25);
    EXPECT_EQ(c->TargetingModule()->State(), EState::TARGET_LOCKED);
    c->OneShoot();
    auto attacks = f.Attacks();
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_NEAR(attacks[0].m_fSpawnDirY, -1.5f, 1e-4);
    EXPECT_NEAR(attacks[0].m_fSpawnDirZ, 19.0f, 1e-4);
    EXPECT_FALSE(attacks[0].m_hits.has_value());
    f.enemyView->GetTransform().SetPosition({0, 0, 80});  // out of range
    f.physics().SyncTransforms();
    f.w.RunFor(0.5);
    EXPECT_EQ(c->TargetingModule()->State(), EState::FIND);
    c->OneShoot();
    attacks = f.Attacks();
    ASSERT_EQ(attacks.size(), 2u);
    EXPECT_NEAR(attacks[1].m_fSpawnDirZ, 1.0f, 1e-4);
}

// The mine module may always fire and moves the spawn to the robot's root;
// modules are made only for weapons this client owns.
TEST(Targeting, MinePlaceAndOwnership) {
    ControllerWorld f;
    Modules(f);
    auto* c = f.Controller(kRay, WithModule(1, "Mine"));
    auto* m = c->TargetingModule();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsCanBeginFire());
    EXPECT_TRUE(m->IsCanAutoAttack());
    EXPECT_FALSE(m->UseTarget());
    ASSERT_TRUE(m->GetBulletSpawnPoint().has_value());
    EXPECT_EQ(*m->GetBulletSpawnPoint(), f.ownView->GetTransform().Position());
    EXPECT_EQ(f.Controller(kRay, WithModule(1, "Mine"), f.enemyView)->TargetingModule(), nullptr);
}

// The sniper's delay runs only for the local avatar's weapon of the active
// slot: time on an enemy builds up in 0.1 s steps, a shot resets it.
TEST(Targeting, SniperDelayOnTheEquippedWeapon) {
    ControllerWorld f;
    Modules(f);
    f.OwnActiveSlot(1);
    auto* held = f.Controller(kRay, WithModule(0, "Sniper"), nullptr, 1);
    auto* other = f.Controller(kRay, WithModule(0, "Sniper"), nullptr, 2);
    EXPECT_TRUE(held->IsEquipped);
    EXPECT_FALSE(other->IsEquipped);
    held->SetRayTargetPoint({0, 1.5f, 20}, true);
    other->SetRayTargetPoint({0, 1.5f, 20}, true);
    f.w.RunFor(1.0);
    EXPECT_FALSE(held->TargetingModule()->IsCanAutoAttack());
    f.w.RunFor(1.5);
    EXPECT_TRUE(held->TargetingModule()->IsCanAutoAttack());
    EXPECT_GT(held->TargetingModule()->GetProgress(), 1.0f);
    EXPECT_FLOAT_EQ(other->TargetingModule()->GetProgress(), 0.0f);
    held->TargetingModule()->OnShoot();
    EXPECT_FALSE(held->TargetingModule()->IsCanAutoAttack());
    held->SetRayTargetPoint({0, 1.5f, 20}, false);  // off the enemy: back to 0
    f.w.RunFor(3.0);
    EXPECT_FLOAT_EQ(held->TargetingModule()->GetProgress(), 0.0f);
    // A turret this client drives is no avatar: never equipped.
    EXPECT_FALSE(
        f.Controller(kRay, WithModule(0, "Sniper"), f.Robot(f.Avatar(30), {10, 0, 0}), 1)->IsEquipped);
}

namespace {

const std::string kScatter =
    R"({"type": "ScatterController", "fields": {"m_points": "1:0,2:0,3:0,4:0,5:0", "m_pointsZ": 1,
        "m_pointsProgressReturnTime": 0.5, "m_cameraRecoil": 4}})";

std::string ScatterRay() {
    return "[" + kScatter +
           R"(, {"type": "WeaponController", "fields": {"m_shootType": 0, "m_rayLayerMask": )" +
           std::to_string(kShotMask) + "}}]";
}

LevelObjects::Camera3d& Camera(ControllerWorld& f) {
    auto& cam = f.w.scene.CreateObject("Camera3D").AddComponent<LevelObjects::Camera3d>();
    f.w.t.ctx.Module<LevelObjects::ActiveCameras>().Set(&cam);
    return cam;
}

}  // namespace

// Five points for eight shots: 0 to 4, then 4 three more times; with no
// random error the scatter is the point / m_pointsZ / 4. Not firing, the
// index steps back once per m_pointsProgressReturnTime.
TEST(Scatter, PatternWalkAndWayBack) {
    ControllerWorld f;
    auto* c = f.Controller(kRay, ScatterRay());
    ScatterController* s = c->m_scatter;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Owner, c);
    std::vector<float> xs;
    for (int i = 0; i < 8; ++i) xs.push_back(s->GetNextBulletScatter(true, false).x);
    EXPECT_EQ(xs, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.25f, 1.25f, 1.25f}));
    EXPECT_FLOAT_EQ(s->GetCurrPoint().x, 10.0f);
    EXPECT_FLOAT_EQ(c->GetCurrScatter(), 10.0f);
    EXPECT_EQ(s->m_currPointsProgress, 4);  // the reads clamp the stored index
    s->m_oldPointsDegrassTime = f.Now();
    f.w.RunFor(0.375);
    EXPECT_EQ(s->m_currPointsProgress, 4);
    f.w.RunFor(0.25);
    EXPECT_EQ(s->m_currPointsProgress, 3);
    f.w.RunFor(0.625);
    EXPECT_EQ(s->m_currPointsProgress, 2);
    f.w.RunFor(5.0);
    EXPECT_EQ(s->m_currPointsProgress, 0);
    EXPECT_TRUE(LevelObjects::ScatterController::ParsePoints("1:2,3:4").has_value());
    EXPECT_FALSE(LevelObjects::ScatterController::ParsePoints("1:2,x").has_value());
}

// A shot of the local avatar kicks the camera by the pattern point and the
// kick fades once a frame, the same with one and with three scatter weapons.
TEST(Scatter, RecoilDecaysOncePerFrame) {
    for (int weapons : {1, 3}) {
        SCOPED_TRACE(weapons);
        ControllerWorld f;
        auto& cam = Camera(f);
        auto* c = f.Controller(kRay, ScatterRay());
        for (int i = 1; i < weapons; ++i) f.Controller(kRay, ScatterRay(), nullptr, 1 + i);
        c->SetRayTargetPoint({0, 50, 1}, false);
        c->BeginFire();
        f.Frame();  // the shot sets (1, 0) and 4 x 0.25, the camera's late step fades it
        EXPECT_FLOAT_EQ(cam.Recoil.x, 0.75f);
        EXPECT_FLOAT_EQ(cam.RecoilZ, 0.0f);
        f.Frame();  // no shot in the cooldown
        EXPECT_FLOAT_EQ(cam.Recoil.x, 0.5625f);
    }
}

// A turret this client drives reports its attacks but leaves the camera alone.
TEST(Scatter, TurretShotsDoNotKickTheCamera) {
    ControllerWorld f;
    auto& cam = Camera(f);
    auto* c = f.Controller(kRay, ScatterRay(), f.Robot(f.Avatar(30), {10, 0, 0}));
    c->SetRayTargetPoint({10, 50, 1}, false);
    c->BeginFire();
    f.Frame();
    EXPECT_EQ(f.Attacks().size(), 1u);
    EXPECT_FLOAT_EQ(cam.Recoil.x, 0.0f);
    EXPECT_EQ(c->m_scatter->m_currPointsProgress, 1);
}

// The mount: its view loaded through the loader and mirrored on the right,
// the aim towards the last aim point within the yaw and pitch limits, the
// hide layers in their walk order, and forwarding without a view.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/weapons/WeaponSlot.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/battle/weapons/WeaponWorld.h"

using namespace RcBattleWeaponsTest;
using LevelObjects::WeaponSlot;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;

namespace {

// Most of these tests load this small view into a WeaponSlot through WeaponWorld; the others add a
// bare WeaponSlot to an object and never attach a view. Loading, turning and destruction show
// their results after w.Step(), so the tests act, step, and then read the transforms. Muzzle lies
// half a unit in front of the view's origin, and the aim angles expected further down depend on
// that distance.
constexpr const char* kView =
    R"("components": [{"type": "WeaponView", "fields": {"m_bulletSpawnPoint": "Muzzle"}}],
                                 "children": [{"name": "Muzzle", "position": [0, 0, 0.5]}])";

// Euler angles are read back as 0 to 360, so an upward pitch of -20 arrives as 340. This brings it
// back to -20, while values up to 180 stay as they are.
float Signed(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

TEST(WeaponSlotTest, TheMountHoldsTheLoadedViewMirroredOnTheRightAndUnloadsItWhenReplaced) {
    WeaponWorld w({{0, kView}, {1, kView}});
    WeaponSlot& left = w.Mount(0);
    ASSERT_NE(left.WeaponView(), nullptr);
    EXPECT_EQ(left.WeaponView()->GetTransform().Parent(), &left.GetTransform());
    EXPECT_EQ(left.WeaponView()->BulletSpawnPoint()->Object().Name(), "Muzzle");
    EXPECT_EQ(left.WeaponView()->GetTransform().LocalScale(), Vector3(1, 1, 1));
    // The second argument asks for a mount on the right side.
    WeaponSlot& right = w.Mount(0, true);
    ASSERT_NE(right.WeaponView(), nullptr);
    EXPECT_EQ(right.WeaponView()->GetTransform().LocalScale(), Vector3(-1, 1, 1));
    // The muzzle is flipped as well. The two factors of -1 cancel, so whatever hangs below it is
    // not mirrored.
    EXPECT_EQ(right.WeaponView()->BulletSpawnPoint()->LocalScale(), Vector3(-1, 1, 1));

    // A handle is kept instead of a pointer, because the object will be destroyed and the scene
    // can still be asked about its handle.
    const auto first = left.WeaponView()->Object().Handle();
    left.Attach(1);
    // Attach drops the old view at once, and the new one arrives during the next frame. Code that
    // runs in between has to cope with a null view.
    EXPECT_EQ(left.WeaponView(), nullptr) << "loading";
    w.Step();
    ASSERT_NE(left.WeaponView(), nullptr);
    EXPECT_FALSE(w.scene.IsAlive(first));
    const auto second = left.WeaponView()->Object().Handle();
    // The mount takes its view with it when it is destroyed.
    w.scene.Destroy(left.Object());
    w.Step();
    EXPECT_FALSE(w.scene.IsAlive(second));
}

TEST(WeaponSlotTest, WithoutAViewEveryForwardDoesNothing) {
    WeaponWorld w;
    // Attach is not called here, so the view stays null for the whole test.
    WeaponSlot& mount = w.scene.CreateObject("Mount").AddComponent<WeaponSlot>();
    mount.SetRayTargetPoint({0, 0, 5});
    mount.BeginFire();
    mount.OnShoot({0, 0, 5});
    mount.OnCastBullet();
    mount.OnUpdate();
    mount.OnIdle();
    mount.OnReload(true);
    mount.EndFire();
    w.Step();
    EXPECT_EQ(mount.WeaponView(), nullptr);
    // The calls must also be quiet: a missing view is a normal state and logs no error.
    EXPECT_EQ(w.t.log.Count(Oradun::Engine::ELogType::Error), 0u);
}

// The target is a world point, the speed is in degrees per second, and yaw and pitch are the
// expected local angles in degrees, with negative pitch pointing up.
struct Aim {
    Vector3 target;
    float speed;
    int frames;
    float yaw, pitch;
};

// Limits: yaw -60..60, pitch -20..30; frames of 1/8 s.
TEST(WeaponSlotTest, TheViewTurnsTowardsTheAimPointAtItsSpeedWithinItsLimitsAndNeverRolls) {
    // The angles are measured from the muzzle at z 0.5: for (5, 0, 5.5) that leaves 5 sideways and
    // 5 forward, which is 45 degrees. At speed 1000 a frame allows 125 degrees, so one is enough;
    // at speed 80 it allows 10.
    const Aim cases[] = {
        {{5, 0, 5.5f}, 1000, 1, 45, 0},    // reached at once
        {{5, 0, 5.5f}, 80, 1, 10, 0},      // 80 deg/s for 1/8 s
        {{0, 0, -10}, 1000, 4, 60, 0},     // straight behind: held at a yaw limit
        {{0, 10, 0.5f}, 1000, 2, 0, -20},  // straight up: held at the upper pitch limit
        {{0, -10, 0.5f}, 1000, 2, 0, 30},
    };
    for (const Aim& c : cases) {
        // A new world for each case, so that the view starts unturned.
        WeaponWorld w({{0, kView}});
        WeaponSlot& mount = w.Mount(0);
        mount.m_speedH = c.speed;
        mount.m_maxLeftAngle = -60;
        mount.m_maxRightAngle = 60;
        mount.m_mapUpAngle = -20;
        mount.m_mapDownAngle = 30;
        // Set once: the mount keeps the point and goes on turning towards it frame by frame.
        mount.SetRayTargetPoint(c.target);
        w.Step(c.frames);
        const Vector3 e = mount.WeaponView()->GetTransform().LocalEulerAngles();
        // A target straight behind is equally far round either way, so both limits are right and
        // only the size of the angle is compared.
        if (c.target.z < 0)
            EXPECT_NEAR(std::fabs(Signed(e.y)), 60.0f, 1e-2f) << "behind";
        else
            EXPECT_NEAR(Signed(e.y), c.yaw, 1e-2f) << c.target.x << "," << c.target.y << "," << c.target.z;
        EXPECT_NEAR(Signed(e.x), c.pitch, 1e-2f);
        EXPECT_NEAR(Signed(e.z), 0.0f, 1e-3f);
    }
}

TEST(WeaponSlotTest, AMountWithoutAnAimPointOrWithAViewThatTakesNoAimKeepsTheRotation) {
    WeaponWorld w({{0, kView}});
    WeaponSlot& mount = w.Mount(0);
    Oradun::Engine::Transform& view = mount.WeaponView()->GetTransform();
    // A turn of 10 degrees rather than none, so that a reset to the identity would be noticed too.
    const auto loaded = Oradun::Engine::Quaternion::Euler(0, 10, 0);
    view.SetLocalRotation(loaded);
    w.Step(3);
    EXPECT_EQ(view.LocalRotation(), loaded) << "never aimed";
    // The never-aimed check has to come first, since the mount has an aim point from here on.
    mount.WeaponView()->m_isAimUser = false;
    mount.SetRayTargetPoint({5, 0, 0});
    w.Step(3);
    EXPECT_EQ(view.LocalRotation(), loaded) << "the view takes no aim";
}

TEST(WeaponSlotTest, HidePutsEveryObjectBelowOnTheHiddenOrShownLayerChildrenFirst) {
    WeaponWorld w;
    WeaponSlot& mount = w.scene.CreateObject("Mount").AddComponent<WeaponSlot>();
    auto& a = w.scene.CreateObject("A", &mount.GetTransform());
    w.scene.CreateObject("A1", &a.GetTransform());
    w.scene.CreateObject("A2", &a.GetTransform());
    auto& b = w.scene.CreateObject("B", &mount.GetTransform());
    std::string order;
    // Siblings come in the order they were created, and the mount itself comes last.
    WeaponSlot::ForEachChildFirst(mount.GetTransform(), [&](SceneObject& o) { order += o.Name() + " "; });
    EXPECT_EQ(order, "A1 A2 A B Mount ");
    mount.Hide(true);
    // Child 1 of A is A2; the second loop takes child 0, A1, so both grandchildren are covered.
    for (SceneObject* o : {&mount.Object(), &a, &b, &a.GetTransform().GetChild(1)->Object()})
        EXPECT_EQ(o->Layer(), WeaponSlot::kHiddenLayer) << o->Name();
    mount.Hide(false);
    for (SceneObject* o : {&mount.Object(), &a, &b, &a.GetTransform().GetChild(0)->Object()})
        EXPECT_EQ(o->Layer(), WeaponSlot::kShownLayer) << o->Name();
    // The checks above would follow a changed constant, so the layer numbers themselves are pinned
    // here.
    EXPECT_EQ(WeaponSlot::kHiddenLayer, 9);
    EXPECT_EQ(WeaponSlot::kShownLayer, 30);
}

}  // namespace

// The weapon view's fire animations on the engine clock (the back-and-forth
// on absolute time, the hide that shows its element again however it ends,
// the spinning ones until stopped) and its animator parameters.
#include <gtest/gtest.h>

#include "battle/weapons/WeaponView.h"
#include "client/game/BaseWeapon.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/core/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/battle/weapons/WeaponWorld.h"

using namespace RcBattleWeaponsTest;
using LevelObjects::EWeaponAnimationType;
using LevelObjects::WeaponView;
using Oradun::Engine::Vector3;

namespace {

// Gives the inside of a template without its outer braces, since WeaponWorld puts the name in
// front and closes the object itself. The animation type is written as its number. Part is the
// element the view animates, and Blade is its first child, which the saw test needs.
std::string View(EWeaponAnimationType type, float power, float time) {
    return R"("components": [{"type": "WeaponView", "fields": {"m_animationElement": "Part", "m_animType": )" +
           std::to_string(int(type)) + R"(, "m_animationPower": )" + std::to_string(power) +
           R"(, "m_animationTime": )" + std::to_string(time) + R"(}}],
              "children": [{"name": "Part", "children": [{"name": "Blade"}]}])";
}

// Fired once at an odd time: every frame after the start's the element
// sits at PingPong of the absolute time; the animation ends after 2 x its
// time and leaves the element where it was.
TEST(WeaponViewTest, AMoveBackFiredOnceFollowsPingPongOfTheAbsoluteTimeForTwicePeriod) {
    WeaponWorld w({{0, View(EWeaponAnimationType::MOVE_BACK, 2.0f, 0.5f)}});
    auto& mount = w.Mount(0);
    WeaponView* view = mount.WeaponView();
    ASSERT_NE(view, nullptr);
    // Mount has already run frames while it waited for the view to load, which is why two more
    // steps end at 0.375 s and not at 0.25 s. Starting away from a multiple of the period is what
    // lets absolute and relative time give different positions.
    w.Step(2);  // 0.375 s: off the period
    const float start = w.Now();
    view->PlayFireAnimation();
    Oradun::Engine::Transform* part = view->m_animationElement;
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->LocalPosition(), Vector3()) << "the frame it starts in only waits";
    float last = 0.0f;
    int frames = 0;
    // The frames are 1/8 s, so the last pass begins 1.125 s after the start and ends at 1.25 s,
    // past the nominal 1 s of twice 0.5 s. That makes ten passes, from 0.375 s to 1.625 s.
    while (w.Now() - start <= 1.0f + 0.125f) {
        w.Step();
        ++frames;
        const float now = w.Now();
        // PingPong with length 0.5 stays between 0 and 0.5, so the clamp changes nothing here and
        // z swings between 0 and 1 for a power of 2.
        last = 2.0f * Oradun::Engine::Mathf::Clamp01(Oradun::Engine::Mathf::PingPong(now, 0.5f));
        EXPECT_NEAR(part->LocalPosition().z, last, 1e-5f) << now;
    }
    // At 1.625 s the absolute form folds to 0.375, so z is 0.75. Counted from the start, the 1.25
    // s would fold to 0.25 and give 0.5.
    EXPECT_NE(last, 2.0f * Oradun::Engine::Mathf::PingPong(w.Now() - start, 0.5f))
        << "absolute, not relative";
    // Three more frames reach 2.0 s, where a running animation would have put the element back at
    // 0, so an unchanged 0.75 shows that it ended.
    w.Step(3);
    EXPECT_NEAR(part->LocalPosition().z, last, 1e-5f) << "ended where it was";
    EXPECT_GE(frames, 8);
}

// The element hides for the animation time; a stop during the hide (the
// mount's end of fire) shows it again at once.
TEST(WeaponViewTest, AHideAnimationShowsItsElementAgainAfterItsTimeOrWhenItsRoutinesStop) {
    WeaponWorld w({{0, View(EWeaponAnimationType::HIDE, 0.0f, 0.5f)}});
    auto& mount = w.Mount(0);
    WeaponView* view = mount.WeaponView();
    ASSERT_NE(view, nullptr);
    auto& part = view->m_animationElement->Object();
    mount.OnCastBullet();
    w.Step();
    EXPECT_FALSE(part.ActiveSelf());
    // Four frames are exactly the 0.5 s of the hide. Together with the frame stepped above, this
    // leaves one frame of slack for the routine to resume.
    w.Step(4);
    EXPECT_TRUE(part.ActiveSelf()) << "after 0.5 s";

    mount.BeginFire();
    w.Step();
    ASSERT_FALSE(part.ActiveSelf());
    // No frame runs between this call and the check, so the element has to be shown again inside
    // EndFire and not by a later step of the routine.
    mount.EndFire();
    EXPECT_TRUE(part.ActiveSelf()) << "stopped during the hide";
    // Six frames are 0.75 s, longer than the hide, so a routine that survived the stop would have
    // had time to touch the element again.
    w.Step(6);
    EXPECT_TRUE(part.ActiveSelf());
}

TEST(WeaponViewTest, RotateAndSawTurnOnAbsoluteTimeUntilTheMountEndsFire) {
    for (auto type : {EWeaponAnimationType::ROTATE, EWeaponAnimationType::SAW}) {
        // For these two types the animation time acts as a speed in degrees per second, and the
        // power is left at 0.
        WeaponWorld w({{0, View(type, 0.0f, 40.0f)}});
        auto& mount = w.Mount(0);
        WeaponView* view = mount.WeaponView();
        // A saw turns the element's first child in the negative direction, while a rotate turns
        // the element itself in the positive one.
        Oradun::Engine::Transform* turned = type == EWeaponAnimationType::SAW
                                                ? view->m_animationElement->GetChild(0)
                                                : view->m_animationElement;
        const float sign = type == EWeaponAnimationType::SAW ? -1.0f : 1.0f;
        mount.BeginFire();
        w.Step(3);
        // The angle comes from the clock's absolute time, not from the time since BeginFire. At
        // 0.5 s, for example, it is 20 degrees for a rotate and -20 for a saw.
        const auto expected = Oradun::Engine::Quaternion::Euler(0, 0, sign * w.Now() * 40.0f);
        EXPECT_LT(Oradun::Engine::Quaternion::Angle(turned->LocalRotation(), expected), 1e-2f) << int(type);
        mount.EndFire();
        const auto stopped = turned->LocalRotation();
        w.Step(3);
        // Exact equality is right here, unlike the tolerance above, because nothing may write the
        // rotation once fire has ended.
        EXPECT_EQ(turned->LocalRotation(), stopped) << int(type);
        if (type == EWeaponAnimationType::ROTATE) {
            // Played directly on the view, without BeginFire, this is a single shot, and a rotate
            // must then leave the rotation as it was.
            view->PlayFireAnimation();
            w.Step(3);
            EXPECT_EQ(turned->LocalRotation(), stopped) << "a single rotate ends at once";
        }
    }
}

TEST(WeaponViewTest, TheAnimatorHearsFireIdleReloadAndTheLaunchTrigger) {
    WeaponWorld w({{0, R"("components": [{"type": "WeaponView"}, {"type": "AnimatorComponent"}])"}});
    auto& mount = w.Mount(0);
    WeaponView* view = mount.WeaponView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_animator, nullptr);
    // The template's animator has no controller of its own, so the test gives it one before
    // reading Anim(). Its one state has no transitions, so nothing in the controller reacts to the
    // parameters and they can be read back as the mount set them.
    view->m_animator->SetController(Oradun::Engine::AnimatorControllerReader::Read(R"({
      "parameters": [{"name": "State", "type": "Int", "default": 0},
                     {"name": "Cooldown", "type": "Float", "default": 0},
                     {"name": "CastBullet", "type": "Trigger"}],
      "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle", "states": [{"name": "Idle"}]}]})"));
    Oradun::Engine::Animator* a = view->Anim();
    ASSERT_NE(a, nullptr);
    mount.BeginFire();
    EXPECT_EQ(a->GetInteger(WeaponView::s_portState), 1);
    mount.OnIdle();
    EXPECT_EQ(a->GetInteger(WeaponView::s_portState), 0);
    mount.OnReload(false);
    EXPECT_EQ(a->GetInteger(WeaponView::s_portState), 2) << "whatever the value";
    mount.OnCastBullet();
    EXPECT_EQ(a->GetInteger(WeaponView::s_portState), 1);
    // Read before any frame runs, while the trigger is still set.
    EXPECT_TRUE(a->GetBool(WeaponView::s_portCastBullet));
    mount.EndFire();
    EXPECT_EQ(a->GetInteger(WeaponView::s_portState), 1) << "the end of fire leaves the state";
}

}  // namespace

// The interactor views made by id on a robot: where they go, the start
// effect's release after 3 s, each instance removing only itself, the
// jump's fly power on the stepped clock, the foot effects and the shield.
#include <gtest/gtest.h>

#include "app/assets/Factory.h"
#include "battle/views/InteractorViews.h"
#include "engine/animation/Animator.h"
#include "tests/support/battle/ViewWorld.h"

using namespace RcBattleViewsTest;
using LevelObjects::InteractorView;
using Oradun::Engine::ELogType;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Transform;

namespace {

std::vector<InteractorView*> Interactors(const Transform& under) {
    std::vector<InteractorView*> out;
    for (Transform* child : under.Children())
        if (auto* view = child->Object().GetComponent<InteractorView>()) out.push_back(view);
    return out;
}

// Each id gets its template's view under the effect bone, bound to the item
// with its ids; an id without a template gets none.
TEST(InteractorViews, MadeByIdUnderTheEffectBone) {
    ViewWorld v;
    auto own = v.ArmedOwn();
    TankView* visual = v.ViewOf(*own)->View();
    ASSERT_NE(visual, nullptr);
    struct Case {
        int id;
        const char* type;  // null: no view
    } cases[] = {{kJump, "InteractorJump"},
                 {kSpeed, "InteractorModuleMoveSpeed"},
                 {kShield, "ShieldInteractorView"},
                 {0, nullptr},
                 {4, nullptr},
                 {-1, nullptr}};
    int instance = 100;
    for (const Case& c : cases) {
        const size_t before = Interactors(*visual->m_effectBone).size();
        own->AddInteractor.Invoke(*own, c.id, ++instance);
        auto made = Interactors(*visual->m_effectBone);
        if (!c.type) {
            EXPECT_EQ(made.size(), before) << c.id;
            continue;
        }
        ASSERT_EQ(made.size(), before + 1) << c.id;
        InteractorView* view = made.back();
        EXPECT_EQ(view->InteractorId, c.id);
        EXPECT_EQ(view->InstanceId, instance);
        EXPECT_EQ(view->Owner, own);
        EXPECT_EQ(view->GetItemView(), v.ViewOf(*own));
        const bool right = (c.id == kJump && dynamic_cast<LevelObjects::InteractorJump*>(view)) ||
                           (c.id == kSpeed && dynamic_cast<LevelObjects::InteractorModuleMoveSpeed*>(view)) ||
                           (c.id == kShield && dynamic_cast<LevelObjects::ShieldInteractorView*>(view));
        EXPECT_TRUE(right) << c.type;
    }
    EXPECT_EQ(v.w.t.log.Count(ELogType::Error), 0u);
}

// The start effect comes from the effect pool when the view starts and goes
// back after 3 s of game time.
TEST(InteractorViews, TheStartEffectIsReleasedAfterThreeSeconds) {
    ViewWorld v;
    auto own = v.ArmedOwn();
    auto& pool = v.w.factory.EffectsPool();
    own->AddInteractor.Invoke(*own, kJump, 1);
    EXPECT_EQ(pool.ObjectsUsed(), 0);  // not started yet
    v.Frame();
    EXPECT_EQ(pool.ObjectsUsed(), 1);
    v.w.RunFor(2.75);  // 2.875 s after the start
    EXPECT_EQ(pool.ObjectsUsed(), 1);
    v.w.RunFor(0.25);
    EXPECT_EQ(pool.ObjectsUsed(), 0);
}

// Two instances of one interactor make two views; each removal destroys
// its own at once and leaves the other.
TEST(InteractorViews, EachInstanceRemovesOnlyItself) {
    ViewWorld v;
    auto own = v.ArmedOwn();
    Transform& bone = *v.ViewOf(*own)->View()->m_effectBone;
    own->AddInteractor.Invoke(*own, kSpeed, 7);
    own->AddInteractor.Invoke(*own, kSpeed, 8);
    auto made = Interactors(bone);
    ASSERT_EQ(made.size(), 2u);
    const auto seven = made[0]->Object().Handle(), eight = made[1]->Object().Handle();
    own->RemoveInteractor.Invoke(*own, 9);
    EXPECT_EQ(Interactors(bone).size(), 2u);
    own->RemoveInteractor.Invoke(*own, 8);
    EXPECT_EQ(v.w.scene.Find(eight), nullptr);
    ASSERT_NE(v.w.scene.Find(seven), nullptr);
    own->RemoveInteractor.Invoke(*own, 8);  // heard by nobody now
    own->RemoveInteractor.Invoke(*own, 7);
    EXPECT_EQ(v.w.scene.Find(seven), nullptr);
    EXPECT_EQ(v.w.t.log.Count(ELogType::Error), 0u);
}

// The jump flies the robot: every frame the power is the curve at the
// normalised time x the power x the frame's duration; the removal ends it.
TEST(InteractorViews, TheJumpsFlyCurveOnTheSteppedClock) {
    struct Case {
        const char* curve;
    } cases[] = {{"0:1,1:1"}, {"0:0,0.5:1,1:0.25"}};
    for (const Case& c : cases) {
        ViewWorld v(c.curve);
        auto own = v.ArmedOwn();
        TestAvatarView* view = v.ViewOf(*own);
        auto* machine = view->View()->m_animator->GetAnimator();
        own->AddInteractor.Invoke(*own, kJump, 3);
        EXPECT_TRUE(view->movement.fly) << c.curve;
        EXPECT_TRUE(machine->GetBool("Fly_b")) << c.curve;
        const size_t first = view->movement.powers.size();
        ASSERT_GE(first, 1u) << c.curve;  // the routine's first run is at once
        v.w.RunFor(2.0);
        auto* jump =
            dynamic_cast<LevelObjects::InteractorJump*>(Interactors(*view->View()->m_effectBone).at(0));
        ASSERT_NE(jump, nullptr);
        const auto& powers = view->movement.powers;
        ASSERT_EQ(powers.size(), first + 16) << c.curve;  // one per 1/8 s frame
        for (size_t k = first; k < powers.size(); ++k) {
            const float at = float(k - first + 1) * 0.125f / 5.0f;
            EXPECT_NEAR(powers[k], jump->m_flyCurve.Evaluate(at) * 14.0f * 0.125f, 1e-5f)
                << c.curve << " " << k;
        }
        if (std::string(c.curve) == "0:1,1:1") {
            EXPECT_FLOAT_EQ(powers.back(), 1.75f);
        }

        own->RemoveInteractor.Invoke(*own, 3);
        EXPECT_EQ(view->movement.power, -1.0f) << c.curve;
        EXPECT_FALSE(view->movement.fly) << c.curve;
        EXPECT_FALSE(machine->GetBool("Fly_b")) << c.curve;
        const size_t after = powers.size();
        v.w.RunFor(0.5);
        EXPECT_EQ(powers.size(), after) << c.curve;  // the routine ended with the view
    }
}

// Foot effects go on the foot bones there are (one of the two is missing)
// and all go with the view.
TEST(InteractorViews, MoveSpeedPutsEffectsOnTheFeetItHas) {
    ViewWorld v;
    auto own = v.ArmedOwn();
    TankView* visual = v.ViewOf(*own)->View();
    ASSERT_EQ(visual->m_footBones.size(), 2u);
    ASSERT_NE(visual->m_footBones[0], nullptr);
    EXPECT_EQ(visual->m_footBones[1], nullptr);
    own->AddInteractor.Invoke(*own, kSpeed, 5);
    auto* speed =
        dynamic_cast<LevelObjects::InteractorModuleMoveSpeed*>(Interactors(*visual->m_effectBone).at(0));
    ASSERT_NE(speed, nullptr);
    ASSERT_EQ(speed->m_effects.size(), 1u);
    SceneObject* fx = v.w.scene.Find(speed->m_effects[0]);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetTransform().Parent(), visual->m_footBones[0]);
    EXPECT_EQ(fx->GetTransform().LocalPosition(), Oradun::Engine::Vector3());
    const auto handle = speed->m_effects[0];
    own->RemoveInteractor.Invoke(*own, 5);
    EXPECT_EQ(v.w.scene.Find(handle), nullptr);
}

// The shield interactor starts the shield views beside the robot's loaded
// controllers and stops the same views when it goes.
TEST(InteractorViews, TheShieldStartsAndStopsTheShieldViews) {
    ViewWorld v;
    auto own = v.ArmedOwn();
    TankView* visual = v.ViewOf(*own)->View();
    auto& mount = ResourceManagment::ViewObject(*visual->GetWeaponSlot(v.loadout.slots[0]));
    auto& shield = v.w.scene.CreateObject("ShieldView", &mount.GetTransform()).AddComponent<TestShieldView>();
    // On the empty mount: no controller there, so not started.
    auto& idle =
        v.w.scene
            .CreateObject(
                "IdleShield",
                &ResourceManagment::ViewObject(*visual->GetWeaponSlot(v.loadout.slots[2])).GetTransform())
            .AddComponent<TestShieldView>();
    own->AddInteractor.Invoke(*own, kShield, 4);
    EXPECT_EQ(shield.starts, 1);
    EXPECT_EQ(idle.starts, 0);
    EXPECT_EQ(shield.ends, 0);
    own->RemoveInteractor.Invoke(*own, 4);
    EXPECT_EQ(shield.ends, 1);
    EXPECT_EQ(idle.ends, 0);
}

}  // namespace

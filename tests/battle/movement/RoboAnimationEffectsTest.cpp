#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/assets/Factory.h"
#include "battle/movement/RoboAnimationEffects.h"
#include "battle/movement/RoboIK.h"
#include "battle/views/RegisterViews.h"
#include "battle/weapons/WeaponController.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/assets/AssetStore.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/assets/LoadedViews.h"
#include "tests/support/engine/TestContext.h"

using namespace LevelObjects;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 32.0f;

// A generated robot walking on its generated state graph; every taking of
// a pooled effect is noted with where it was put.
struct Walker {
    Walker() {
        auto& types = scene.Types();
        Oradun::Engine::RegisterAnimationComponents(types);
        Oradun::Engine::RegisterEffectsComponents(types);
        Oradun::Physics::RegisterPhysicsComponents(types);
        Oradun::Engine::Render::RegisterRenderComponents(types);
        RegisterItemViews(types);
        // The product has no weapon mount of its own yet: the loader's stand-in.
        types.Register<RcTest::WeaponSlot>(
            "WeaponSlot", {Oradun::Engine::Field("m_slotId", &RcTest::WeaponSlot::m_slotId),
                           Oradun::Engine::Field("m_visual", &RcTest::WeaponSlot::m_visual),
                           Oradun::Engine::Field("m_isRight", &RcTest::WeaponSlot::m_isRight)});
        RoboAnimationEffects::Register(types);
        RegisterRobotRig(types);
        HitBox::Register(types);
        store.SetContentRoot(RC_CONTENT_DIR);
        const auto tmpl = store.LoadTemplate("Generated/Robots/1");
        if (!tmpl) {
            for (const auto& l : t.log.Lines()) ADD_FAILURE() << l.message;
            throw std::runtime_error("no robot template");
        }
        robot = Instantiate(scene, *tmpl);
        effects = robot->GetComponent<RoboAnimationEffects>();
        animator = robot->GetComponent<Oradun::Engine::AnimatorComponent>();
        animator->SetController(
            Oradun::Engine::AnimatorControllerReader::Read(*store.LoadText("Generated/Animators/Robot")));
        // The template's rig, which the effects found when they woke.
        ik = robot->GetComponent<RoboIK>();
        if (!ik || effects->m_IK != ik) throw std::runtime_error("no rig on the robot");
        robot->GetTransform().SetPosition({3.0f, 0.0f, 4.0f});
        watch = t.ctx.Loop().AddPhaseHook(Oradun::Engine::EFramePhase::EndOfFrame, [this] { Note(); });
    }
    void Note() {
        factory.EffectsPool().ForEachInstance([this](const std::string&, Battle::ObjectInPool* p) {
            if (!p->Used()) return;
            const auto key = std::make_pair(p, p->Acquisition());
            if (!taken.count(key)) {
                taken[key] = p->GetTransform().Position();
                order.push_back(p->GetTransform().Position());
            }
        });
    }
    void Speed(float s) { animator->GetAnimator()->SetFloat("Speed_f", s); }
    void Frames(int n) { t.ctx.Loop().RunFrames(n, kFrame); }
    static Transform* Below(Transform& root, const std::string& name) {
        for (Transform* c : root.Children()) {
            if (c->Object().Name() == name) return c;
            if (Transform* t = Below(*c, name)) return t;
        }
        return nullptr;
    }
    Vector3 Foot(const char* name) {
        Transform* t = Below(robot->GetTransform(), name);
        if (!t) ADD_FAILURE() << "no " << name;
        return t ? t->Position() : Vector3{};
    }

    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    Oradun::Engine::AssetStore& store = t.ctx.Module<Oradun::Engine::AssetStore>();
    Battle::Factory& factory = t.ctx.Module<Battle::Factory>();
    Oradun::Engine::SceneObject* robot = nullptr;
    RoboAnimationEffects* effects = nullptr;
    Oradun::Engine::AnimatorComponent* animator = nullptr;
    RoboIK* ik = nullptr;
    std::map<std::pair<Battle::ObjectInPool*, uint64_t>, Vector3> taken;
    std::vector<Vector3> order;
    Oradun::Engine::Subscription watch;
};

void ExpectAt(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The template carries the footfall phases and feet; three walk cycles on
// the stepped clock give three right and three left footfalls in turn, each
// a dust effect taken from the pool at that foot and back in it a second
// later; the rig hears the last foot.
TEST(RoboAnimationEffects, OneEffectPerFootAndCycleFromThePool) {
    Walker w;
    ASSERT_NE(w.effects, nullptr);
    EXPECT_FLOAT_EQ(w.effects->m_leg_L_time, 0.1f);
    EXPECT_FLOAT_EQ(w.effects->m_leg_R_time, 0.6f);
    ASSERT_NE(w.effects->m_legLandingEffectPref, nullptr);
    ASSERT_NE(w.effects->m_Leg_R, nullptr);
    ASSERT_NE(w.effects->m_Leg_L, nullptr);
    w.Frames(2);
    EXPECT_TRUE(w.taken.empty()) << "standing";

    w.Speed(1.0f);
    w.Frames(1);  // enters Walk: no time passes
    ASSERT_TRUE(w.animator->GetAnimator()->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    w.Frames(95);  // 95/32 s: past the third left footfall (2.6), before a fourth right (3.1)
    ASSERT_EQ(w.order.size(), 6u);
    const Vector3 right = w.Foot("LegR.Foot"), left = w.Foot("LegL.Foot");
    for (size_t i = 0; i < w.order.size(); ++i) ExpectAt(w.order[i], i % 2 == 0 ? right : left);
    EXPECT_TRUE(w.ik->m_leftLanding);
    EXPECT_FALSE(w.ik->m_rightLanding);
    EXPECT_LE(w.factory.EffectsPool().ObjectsUsed(), 2) << "each back after a second";
    size_t instances = 0;
    w.factory.EffectsPool().ForEachInstance([&](const std::string&, Battle::ObjectInPool*) { ++instances; });
    EXPECT_LE(instances, 3u) << "reused from the pool";

    w.Speed(0.0f);
    w.Frames(40);
    EXPECT_EQ(w.order.size(), 6u) << "no footfalls standing";
    EXPECT_EQ(w.factory.EffectsPool().ObjectsUsed(), 0);
}

// Entering a walk state starts the cycle's footfalls again; once the
// effects component is gone its proxies do nothing.
TEST(RoboAnimationEffects, ReenteringAndAGoneComponent) {
    Walker w;
    w.Frames(1);
    w.Speed(1.0f);
    w.Frames(1 + 12);  // 12/32 s into the cycle: the right footfall
    ASSERT_EQ(w.order.size(), 1u);
    w.Speed(0.0f);
    w.Frames(1);
    w.Speed(1.0f);
    w.Frames(1 + 12);
    EXPECT_EQ(w.order.size(), 2u) << "the flags were cleared on entering";
    w.scene.Destroy(*w.effects);
    w.Frames(64);
    EXPECT_EQ(w.order.size(), 2u);
    EXPECT_EQ(w.t.log.Count(Oradun::Engine::ELogType::Exception), 0u);
}

}  // namespace

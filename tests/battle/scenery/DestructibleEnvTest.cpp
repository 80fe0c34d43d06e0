/*
 * Checks when props of the scenery break or move, by running the real component in a small scene
 * with physics and an effects pool. Prop builds an object with a trigger box and one move mode,
 * and Robot builds something that can touch it. Each test lets the props start, changes their
 * surroundings or their pose, and runs the loop just short of a limit and then past it. Whether a
 * prop broke is read from its handle.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/assets/Factory.h"
#include "battle/scenery/DestructibleEnv.h"
#include "battle/scenery/SceneryComponents.h"
#include "engine/core/Quaternion.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderScene.h"
#include "tests/app/assets/PoolFixture.h"

using Battle::Scenery::DestructibleEnv;
using Battle::Scenery::MoveMode;
using namespace Oradun::Physics;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;

namespace {

struct PropWorld : RcTest::PoolWorld {
    PropWorld() {
        RegisterPhysicsComponents(scene.Types());
        Oradun::Engine::RegisterEffectsComponents(scene.Types());
        Oradun::Engine::Render::RegisterRenderComponents(scene.Types());
        Battle::Scenery::RegisterSceneryComponents(scene.Types());
        // The death effect is named by a path, so the store needs the content folder to find it.
        store.SetContentRoot(RC_CONTENT_DIR);
        factory = &t.ctx.Module<Battle::Factory>();
    }
    SceneObject& Prop(MoveMode mode, const std::string& effect, Vector3 at = {0, 0, 0}) {
        SceneObject& o = scene.CreateObject("Prop");
        o.GetTransform().SetPosition(at);
        // Switched off while the components are added and their fields filled in, so the prop
        // first becomes active with its mode, effect, speed and range already set.
        o.SetActive(false);
        auto& box = o.AddComponent<BoxCollider>();
        box.SetSize({2, 2, 2});
        box.SetIsTrigger(true);
        auto& env = o.AddComponent<DestructibleEnv>();
        env.m_eMoveMode = int32_t(mode);
        env.m_deathEffect = effect;
        env.m_fSpeed = 0.1f;
        env.m_fMoveDist = 1.0f;
        o.SetActive(true);
        return o;
    }
    SceneObject& Robot(const char* tag, Vector3 at) {
        SceneObject& o = scene.CreateObject("Robot");
        o.SetTag(tag);
        o.GetTransform().SetPosition(at);
        // Kinematic, so the robot stays where it was put and still counts as a body entering the
        // prop's trigger.
        o.AddComponent<Rigidbody>().SetIsKinematic(true);
        o.AddComponent<SphereCollider>();
        return o;
    }
    void Run(double seconds) { t.ctx.Loop().RunFor(seconds, 0.01f); }
    Battle::Factory* factory = nullptr;
};

TEST(DestructibleEnv, TrashTouchedByARobotBreaksAtOnceWithItsEffectAndLaterWithout) {
    PropWorld w;
    SceneObject& withEffect = w.Prop(MoveMode::TRASH, "Generated/Effects/Death");
    SceneObject& without = w.Prop(MoveMode::TRASH, "", {10, 0, 0});
    SceneObject& untouched = w.Prop(MoveMode::TRASH, "", {20, 0, 0});
    // Handles are taken while the objects live. Once a prop has broken its reference must not be
    // used, but its handle can still be asked about.
    const auto a = withEffect.Handle(), b = without.Handle(), c = untouched.Handle();
    w.Run(0.05);
    w.Robot("Player", {0, 0, 0});
    w.Robot("Player", {10, 0, 0});
    w.Robot("Untagged", {20, 0, 0});
    w.Run(0.1);
    EXPECT_FALSE(w.scene.IsAlive(a)) << "with an effect: at once";
    EXPECT_EQ(w.factory->EffectsPool().ObjectsUsed(), 1);
    EXPECT_TRUE(w.scene.IsAlive(b));
    // 9.8 s since the robots came, just short of the 10 s; the next 0.3 s pass the limit.
    w.Run(9.7);
    EXPECT_TRUE(w.scene.IsAlive(b)) << "without one: 10 s later";
    w.Run(0.3);
    EXPECT_FALSE(w.scene.IsAlive(b));
    EXPECT_TRUE(w.scene.IsAlive(c)) << "only a collider tagged Player breaks it";
}

TEST(DestructibleEnv, ATreeBreaksWhenItLeansMoreThan45Degrees) {
    PropWorld w;
    SceneObject& straight = w.Prop(MoveMode::TREE, "Generated/Effects/Death");
    SceneObject& leaning = w.Prop(MoveMode::TREE, "Generated/Effects/Death", {10, 0, 0});
    SceneObject& moved = w.Prop(MoveMode::TREE, "Generated/Effects/Death", {20, 0, 0});
    const auto a = straight.Handle(), b = leaning.Handle(), c = moved.Handle();
    w.Run(0.05);
    // 44.9 and 45.5 degrees lie on either side of the limit. The third tree stays upright and is
    // moved by 4.5, so it breaks for its distance alone.
    straight.GetTransform().SetRotation(Oradun::Engine::Quaternion::Euler(44.9f, 0, 0));
    leaning.GetTransform().SetRotation(Oradun::Engine::Quaternion::Euler(45.5f, 0, 0));
    moved.GetTransform().SetPosition({24.5f, 0, 0});
    w.Run(0.6);
    EXPECT_TRUE(w.scene.IsAlive(a));
    EXPECT_FALSE(w.scene.IsAlive(b));
    EXPECT_FALSE(w.scene.IsAlive(c)) << "moved more than 4 on x";
}

TEST(DestructibleEnv, AWaterTowerBreaksBelowItsHeight) {
    PropWorld w;
    SceneObject& at = w.Prop(MoveMode::WATER_TOWER, "Generated/Effects/Death", {0, 10, 0});
    SceneObject& below = w.Prop(MoveMode::WATER_TOWER, "Generated/Effects/Death", {10, 10, 0});
    const auto a = at.Handle(), b = below.Handle();
    // Both towers start at y = 10 and must survive for a while first; otherwise a tower that
    // breaks in any case would pass too.
    w.Run(0.3);
    EXPECT_TRUE(w.scene.IsAlive(a) && w.scene.IsAlive(b));
    at.GetTransform().SetPosition({0, DestructibleEnv::kWaterTowerHeight, 0});
    below.GetTransform().SetPosition({10, DestructibleEnv::kWaterTowerHeight - 0.01f, 0});
    w.Run(0.3);
    EXPECT_TRUE(w.scene.IsAlive(a)) << "exactly at the height stays";
    EXPECT_FALSE(w.scene.IsAlive(b));
}

TEST(DestructibleEnv, AWalkerOutOfItsRangeWaitsWholeSecondsThenTurnsBack) {
    PropWorld w;
    SceneObject& walker = w.Prop(MoveMode::RANDOM_WALK, "");
    auto& t = walker.GetTransform();
    // Walk until it is out of range, then watch the pause.
    double walked = 0;
    // Each axis is tested on its own against the range of 1, so the area is a square around the
    // start and not a circle.
    auto outside = [&] { return std::abs(t.Position().x) > 1.0f || std::abs(t.Position().z) > 1.0f; };
    // The direction is not known in advance, so the walk goes on in single steps until the prop is
    // out. The limit of 60 s ends the loop if it never leaves, and the check below then fails.
    while (!outside() && walked < 60) {
        w.Run(0.01);
        walked += 0.01;
    }
    ASSERT_TRUE(outside());
    // Lets the pause begin before the place is noted. With the next 1.8 s that makes 1.9 s, under
    // the shortest wait of 2; the last 3 s bring it to 4.9, past the longest wait of 4.
    w.Run(0.1);
    const Vector3 held = t.Position();
    w.Run(1.8);
    EXPECT_EQ(t.Position(), held) << "waits at least 2 s";
    w.Run(3.0);
    EXPECT_NE(t.Position(), held) << "walks again after at most 4 s";
}

}  // namespace

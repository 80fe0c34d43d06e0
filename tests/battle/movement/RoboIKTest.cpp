#include <gtest/gtest.h>

#include <string>

#include "battle/movement/RoboIK.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "battle/views/TankView.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/engine/TestContext.h"

using namespace LevelObjects;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector3;

namespace {

// A ramp (cell 2, 2: x 20..30, z 20..30) and stairs (cell 2, 1: z 10..20),
// both rising east from 0 to 2.
constexpr const char* kSlopes =
    "name Slopes\n"
    "row # # # # # #\n"
    "row # . r> = = #\n"
    "row # . s> = = #\n"
    "row # # # # # #\n";

std::string Graph(float weight) {
    const std::string w = std::to_string(weight);
    return R"({"parameters": [{"name": "IK_left_foot", "type": "Float", "default": )" + w +
           R"(}, {"name": "IK_right_foot", "type": "Float", "default": )" + w +
           R"(}], "layers": [{"name": "Base", "weight": 1, "defaultState": "Walk", "states": [{"name": "Walk"}]}]})";
}

// A robot model with two three-bone legs a metre either side of its centre,
// each reaching for a ground target under it.
struct Rig {
    Rig(Vector3 at, float weight = 1.0f) {
        Battle::LoadTileLevel(scene, Battle::ParseTileLevel(kSlopes, "test"));
        SceneObject& root = scene.CreateObject("Robo");
        root.GetTransform().SetPosition(at);
        tank = &root.AddComponent<TankView>();
        root.AddComponent<Oradun::Engine::AnimatorComponent>().SetController(
            Oradun::Engine::AnimatorControllerReader::Read(Graph(weight)));
        auto& tower = scene.CreateObject("Tower", &root.GetTransform());
        tank->m_towerIK = &tower.GetTransform();
        ik = &root.AddComponent<RoboIK>();
        ik->m_traceDist = 5.0f;
        ik->Init(tank);
        ik->m_leftFoot = &Leg(root, -1.0f, ik->m_leftGround, ik->m_leftGroundTracePoint, footL);
        ik->m_rightFoot = &Leg(root, 1.0f, ik->m_rightGround, ik->m_rightGroundTracePoint, footR);
        ik->SetEnabled(false);  // takes the ground targets' rest positions again
        ik->SetEnabled(true);
    }
    FastIKFabric& Leg(SceneObject& root, float side, Transform*& ground, Transform*& trace,
                      Transform*& foot) {
        auto& hip = scene.CreateObject("Hip", &root.GetTransform());
        hip.GetTransform().SetLocalPosition({side, 1.4f, 0.0f});
        auto& thigh = scene.CreateObject("Thigh", &hip.GetTransform());
        auto& shin = scene.CreateObject("Shin", &thigh.GetTransform());
        shin.GetTransform().SetLocalPosition({0.0f, -0.8f, 0.15f});
        auto& end = scene.CreateObject("Foot", &shin.GetTransform());
        end.GetTransform().SetLocalPosition({0.0f, -0.8f, -0.15f});
        foot = &end.GetTransform();
        auto& g = scene.CreateObject("Ground", &root.GetTransform());
        g.GetTransform().SetLocalPosition({side, 0.0f, 0.0f});
        ground = &g.GetTransform();
        auto& t = scene.CreateObject("Trace", &root.GetTransform());
        t.GetTransform().SetLocalPosition({side, 2.0f, 0.0f});
        trace = &t.GetTransform();
        auto& chain = end.AddComponent<FastIKFabric>();
        chain.Target = ground;
        return chain;
    }
    void Frames(int n) { t.ctx.Loop().RunFrames(n, 1.0f / 32.0f); }

    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    TankView* tank = nullptr;
    RoboIK* ik = nullptr;
    Transform *footL = nullptr, *footR = nullptr;
};

// On the ramp and on the stairs each foot stands on the ground under it,
// and the ground targets are back at rest after the frame.
TEST(RoboIK, FeetOnRampAndStairs) {
    struct Case {
        const char* what;
        Vector3 at;
        float left, right;  // ground heights under the feet
    };
    const Case cases[] = {
        {"ramp", {25.0f, 1.0f, 25.0f}, 0.8f, 1.2f},
        {"stairs", {25.0f, 1.0f, 15.0f}, 1.0f, 1.25f},
    };
    for (const auto& c : cases) {
        Rig r(c.at);
        r.Frames(3);
        EXPECT_NEAR(r.footL->Position().y, c.left, 0.02f) << c.what;
        EXPECT_NEAR(r.footR->Position().y, c.right, 0.02f) << c.what;
        EXPECT_NEAR(r.footL->Position().x, c.at.x - 1.0f, 0.02f) << c.what;
        EXPECT_NEAR(r.footR->Position().x, c.at.x + 1.0f, 0.02f) << c.what;
        EXPECT_EQ(r.ik->m_leftGround->LocalPosition(), (Vector3{-1.0f, 0.0f, 0.0f})) << c.what;
        ASSERT_TRUE(r.ik->m_oldHit_L) << c.what;
        EXPECT_NEAR(r.ik->m_oldHit_L->point.y, c.left, 1e-3f) << c.what;
    }
}

// With the walk curves at 0 no ray is cast and the legs keep their pose; a
// dead robot's rig does nothing, and the tower takes the movement's turn.
TEST(RoboIK, WeightsDeathAndTower) {
    Rig still({25.0f, 1.0f, 25.0f}, 0.0f);
    still.Frames(3);
    EXPECT_FALSE(still.ik->m_oldHit_L);
    EXPECT_NEAR(still.footL->Position().y, 1.0f + 1.4f - 1.6f, 1e-4f);

    Rig r({25.0f, 1.0f, 25.0f});
    r.ik->TowerRotation = Oradun::Engine::Quaternion::Euler(0.0f, 45.0f, 0.0f);
    r.tank->IsInDeath = true;
    r.Frames(2);
    EXPECT_NEAR(r.footL->Position().y, 1.0f + 1.4f - 1.6f, 1e-4f);
    EXPECT_NEAR(r.tank->m_towerIK->EulerAngles().y, 0.0f, 1e-3f);
    r.tank->IsInDeath = false;
    r.Frames(1);
    EXPECT_NEAR(r.tank->m_towerIK->EulerAngles().y, 45.0f, 1e-3f);
}

// A target out of reach straightens the chain towards it; a chain longer
// than the bone's ancestry fails at set-up.
TEST(FastIKFabric, OutOfReachAndTooLong) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Oradun::Engine::Scene>();
    auto& root = scene.CreateObject("Root");
    auto& a = scene.CreateObject("A", &root.GetTransform());
    auto& b = scene.CreateObject("B", &a.GetTransform());
    b.GetTransform().SetLocalPosition({0.0f, -1.0f, 0.0f});
    auto& c = scene.CreateObject("C", &b.GetTransform());
    c.GetTransform().SetLocalPosition({0.0f, -1.0f, 0.0f});
    auto& target = scene.CreateObject("Target");
    target.GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    auto& chain = c.AddComponent<FastIKFabric>();
    chain.Target = &target.GetTransform();
    chain.Init();
    EXPECT_FLOAT_EQ(chain.CompleteLength, 2.0f);
    chain.ResolveIK();
    // The turned root bone carries the others along: a straight chain.
    EXPECT_NEAR(b.GetTransform().Position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(b.GetTransform().Position().y, 0.0f, 1e-3f);
    EXPECT_NEAR(c.GetTransform().Position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(c.GetTransform().Position().y, 0.0f, 1e-3f);

    auto& shallow = scene.CreateObject("Shallow");
    auto& end = scene.CreateObject("End", &shallow.GetTransform());
    auto& tooLong = end.AddComponent<FastIKFabric>();
    tooLong.ChainLength = 3;
    EXPECT_THROW(
        {
            try {
                tooLong.Init();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "The chain value is longer than the ancestor chain!");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace

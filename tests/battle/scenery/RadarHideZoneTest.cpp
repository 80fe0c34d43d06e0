/*
 * Moves robots in and out of a box zone and checks that the view of a robot inside is told to hide
 * from the radar and, on leaving, to show again. Positions are set directly on the transforms, and
 * the overlap is noticed in the following loop step, so each move needs a Step before its effect
 * can be checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/scenery/EnamyRadarHideZone.h"
#include "client/game/ItemView.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/engine/TestContext.h"

using Battle::Scenery::EnamyRadarHideZone;
using namespace Oradun::Physics;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;

namespace {

class RadarView : public MMO::Client::Vantor::Items::ItemView, public Battle::Scenery::IRadarHideable {
public:
    RadarView() : ItemView(0, Oradun::Engine::kPassNone) {}
    void HideFromRadar(bool bHide) override { calls.push_back(bHide); }
    // Keeps each call in order, so the comparisons also fail on a repeated hide or show.
    std::vector<bool> calls;
};

TEST(EnamyRadarHideZone, ARobotInsideIsHiddenAndShownAgainWhenItLeaves) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Oradun::Engine::Scene>();
    SceneObject& zone = scene.CreateObject("Zone");
    auto& box = zone.AddComponent<BoxCollider>();
    box.SetSize({4, 4, 4});
    zone.AddComponent<EnamyRadarHideZone>();

    auto robot = [&](const char* name, bool withView) -> SceneObject& {
        SceneObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition({20, 0, 0});
        // Kinematic, so that gravity does not carry the robot away from where the test puts it.
        o.AddComponent<Rigidbody>().SetIsKinematic(true);
        o.AddComponent<SphereCollider>();
        if (withView) o.AddComponent<RadarView>();
        return o;
    };
    SceneObject& a = robot("A", true);
    // Has colliders but no view to tell; its visit is judged by the error count at the end.
    SceneObject& plain = robot("Plain", false);
    t.ctx.Loop().Step(0.02f);
    EXPECT_TRUE(box.isTrigger) << "made a trigger at start";

    a.GetTransform().SetPosition({0, 0, 0});
    plain.GetTransform().SetPosition({1, 0, 0});
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(a.GetComponent<RadarView>()->calls, std::vector<bool>{true});
    a.GetTransform().SetPosition({20, 0, 0});
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(a.GetComponent<RadarView>()->calls, (std::vector<bool>{true, false}));
    // Leaving by destruction: the exit has no collider, nobody to tell.
    scene.Destroy(plain);
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(t.log.Count(Oradun::Engine::ELogType::Error), 0u);
}

}  // namespace

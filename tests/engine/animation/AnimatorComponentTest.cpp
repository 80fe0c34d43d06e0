#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

constexpr const char* kGraph = R"({
  "parameters": [{"name": "Fire", "type": "Trigger"}],
  "clips": [{"name": "Idle", "length": 2.0, "loop": true}, {"name": "Shoot", "length": 0.5}],
  "layers": [{"name": "Base", "defaultState": "Idle",
    "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Shoot", "clip": "Shoot"}],
    "transitions": [
      {"from": "Idle", "to": "Shoot", "conditions": [{"parameter": "Fire", "mode": "If"}]},
      {"from": "Shoot", "to": "Idle", "exitTime": 1.0}]}]
})";

std::string State(const Animator& a) {
    const auto info = a.GetCurrentAnimatorStateInfo(0);
    return info.IsName("Idle") ? "Idle" : info.IsName("Shoot") ? "Shoot" : "?";
}

// Fires in its Update when asked and notes the state in LateUpdate, so the
// journal shows what the animation phase between them did.
class Gunner : public Component {
public:
    Gunner() : Component(0, kPassUpdate | kPassLateUpdate) {}
    bool fire = false;
    std::vector<std::string> seen;

protected:
    void Update() override {
        if (auto* c = Object().GetComponent<AnimatorComponent>(); c && fire)
            c->GetAnimator()->SetTrigger("Fire");
        fire = false;
    }
    void LateUpdate() override {
        if (auto* c = Object().GetComponent<AnimatorComponent>()) seen.push_back(State(*c->GetAnimator()));
    }
};

TEST(AnimatorComponent, AdvancesItsStateInTheAnimationPhaseOnTheVirtualClock) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    SceneObject& robot = scene.CreateObject("Robot");
    auto& comp = robot.AddComponent<AnimatorComponent>();
    comp.SetController(AnimatorControllerReader::Read(kGraph));
    auto& gunner = robot.AddComponent<Gunner>();
    Animator& a = *comp.GetAnimator();

    // The entering step does not advance time; then 0.25 s a frame of a 2 s clip.
    t.ctx.Loop().RunFrames(4, 0.25f);
    EXPECT_EQ(State(a), "Idle");
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.375f, 1e-5f);

    // Set in Update, taken by the animation phase of the same frame, seen in LateUpdate.
    gunner.seen.clear();
    gunner.fire = true;
    t.ctx.Loop().RunFrames(3, 0.25f);
    EXPECT_EQ(gunner.seen, (std::vector<std::string>{"Shoot", "Shoot", "Idle"}));
    EXPECT_FALSE(a.GetBool("Fire")) << "the trigger was consumed";

    // Disabled component, inactive object: no steps.
    const float before = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
    comp.SetEnabled(false);
    t.ctx.Loop().RunFrames(2, 0.25f);
    robot.SetActive(false);
    comp.SetEnabled(true);
    t.ctx.Loop().RunFrames(2, 0.25f);
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, before);
    robot.SetActive(true);
    t.ctx.Loop().RunFrames(1, 0.25f);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, before + 0.125f, 1e-5f);

    // A destroyed component is no longer stepped (its memory goes at the frame's end).
    scene.Destroy(comp);
    t.ctx.Loop().RunFrames(2, 0.25f);
    EXPECT_EQ(t.log.Count(ELogType::Exception), 0u);
}

}  // namespace

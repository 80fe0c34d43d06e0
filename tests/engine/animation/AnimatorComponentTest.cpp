#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// Runs a step function from the state's update (each step after entering).
struct OnUpdate : StateMachineBehaviour {
    std::function<void()> fn;
    explicit OnUpdate(std::function<void()> f) : fn(std::move(f)) {}
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { fn(); }
};

// A behaviour that destroys a later animator and enables a new one during
// the step: the destroyed one is not stepped again, the new one from the next
// frame on, and the others go on in order.
TEST(AnimatorComponent, AnimatorsMadeOrDestroyedDuringTheStep) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    auto graph = AnimatorControllerReader::Read(kGraph);
    std::vector<AnimatorComponent*> comps;
    for (int i = 0; i < 3; ++i) {
        comps.push_back(&scene.CreateObject("Robot").AddComponent<AnimatorComponent>());
        comps.back()->SetController(graph);
    }
    AnimatorComponent* late = nullptr;
    bool acted = false;
    comps[0]->GetAnimator()->AddBehaviour(
        0, "Idle", std::make_shared<OnUpdate>([&] {
            if (acted) return;
            acted = true;
            scene.Destroy(*comps[1]);
            late = &scene.CreateObject("Late").AddComponent<AnimatorComponent>();
            late->SetController(graph);
        }));
    int secondSteps = 0;
    comps[1]->GetAnimator()->AddBehaviour(0, "Idle", std::make_shared<OnUpdate>([&] { ++secondSteps; }));
    auto time = [](AnimatorComponent* c) {
        return c->GetAnimator()->GetCurrentAnimatorStateInfo(0).normalizedTime;
    };
    t.ctx.Loop().RunFrames(1, 0.25f);  // the entering step
    t.ctx.Loop().RunFrames(1, 0.25f);  // the step in which the behaviour acts
    ASSERT_TRUE(late);
    EXPECT_EQ(secondSteps, 0);                   // destroyed before its turn (and freed at the frame's end)
    EXPECT_NEAR(time(comps[2]), 0.125f, 1e-6f);  // 0.25 s of a 2 s clip
    EXPECT_EQ(time(late), 0.0f);
    t.ctx.Loop().RunFrames(2, 0.25f);  // entering, then one step
    EXPECT_NEAR(time(late), 0.125f, 1e-6f);
    EXPECT_NEAR(time(comps[0]), 0.375f, 1e-6f);
}

// A state behaviour reaches the animated object through the animator's
// owner; an animator of its own has none.
TEST(AnimatorComponent, BehavioursFindTheAnimatedObject) {
    struct Finder : StateMachineBehaviour {
        std::vector<std::string> entered, updated;
        static std::string Name(const Animator& a) { return a.Owner() ? a.Owner()->Object().Name() : "none"; }
        void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override { entered.push_back(Name(a)); }
        void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
            updated.push_back(Name(a));
        }
    };
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    auto& comp = scene.CreateObject("Robot").AddComponent<AnimatorComponent>();
    comp.SetController(AnimatorControllerReader::Read(kGraph));
    auto finder = std::make_shared<Finder>();
    ASSERT_TRUE(comp.GetAnimator()->AddBehaviour(0, "Idle", finder));
    t.ctx.Loop().RunFrames(2, 0.25f);
    EXPECT_EQ(finder->entered, (std::vector<std::string>{"Robot"}));
    EXPECT_EQ(finder->updated, (std::vector<std::string>{"Robot"}));

    Animator alone(AnimatorControllerReader::Read(kGraph));
    ASSERT_TRUE(alone.AddBehaviour(0, "Idle", finder));
    alone.Update(0.1f);
    EXPECT_EQ(finder->entered.back(), "none");
}

}  // namespace

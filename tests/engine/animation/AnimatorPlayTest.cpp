// Jumping a layer straight to a state by name: at time 0, with the exit and
// enter calls a transition makes, and refused for unknown names and layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"

using namespace Oradun::Engine;

namespace {

constexpr const char* kGraph = R"({
  "clips": [{"name": "Loop", "length": 1.0, "loop": true}],
  "layers": [{"name": "Base", "defaultState": "Hide",
    "states": [{"name": "Hide", "clip": "Loop"}, {"name": "Show", "clip": "Loop"}]}]
})";

struct Journal : StateMachineBehaviour {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { log->push_back("enter " + name); }
    void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { log->push_back("exit " + name); }
};

TEST(AnimatorPlay, JumpsToTheNamedStateAtTimeZero) {
    Animator a(AnimatorControllerReader::Read(kGraph));
    std::vector<std::string> log;
    for (const char* s : {"Hide", "Show"}) {
        auto j = std::make_shared<Journal>();
        j->log = &log;
        j->name = s;
        ASSERT_TRUE(a.AddBehaviour(0, s, j));
    }
    // Before the first step: the state changes and is entered at once; the
    // steps then run its time from 0.
    EXPECT_TRUE(a.Play("Show"));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Show"));
    EXPECT_EQ(log, std::vector<std::string>{"enter Show"});
    a.Update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>{"enter Show"});
    a.Update(0.3f);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-6f);

    log.clear();
    EXPECT_TRUE(a.Play("Hide"));
    EXPECT_EQ(log, (std::vector<std::string>{"exit Show", "enter Hide"}));
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    EXPECT_FALSE(a.Play("Nowhere"));
    EXPECT_FALSE(a.Play("Show", 1));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Hide"));
}

}  // namespace

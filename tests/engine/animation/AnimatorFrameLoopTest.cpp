// An animator on the frame loop's animation phase: a failing behaviour is
// logged by the running client's log and the graph goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

TEST(AnimatorFrameLoopTest, FailingBehaviourGoesToTheContextLog) {
    struct Thrower : StateMachineBehaviour {
        int updates = 0;
        void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override {
            ++updates;
            throw std::runtime_error("state update failed");
        }
    };
    RcTest::TestContext t;
    Animator a(
        AnimatorControllerReader::Read(R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})"));
    auto thrower = std::make_shared<Thrower>();
    ASSERT_TRUE(a.AddBehaviour(0, "Idle", thrower));
    auto hook =
        t.ctx.Loop().AddPhaseHook(EFramePhase::Animation, [&] { a.Update(t.ctx.Clock().DeltaTime()); });
    t.ctx.Loop().RunFrames(4, 0.25f);
    EXPECT_EQ(thrower->updates, 3);  // no update call in the entering frame
    EXPECT_EQ(t.log.Count(ELogType::Exception), 3u);
    EXPECT_TRUE(t.log.Contains("state update failed"));
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-6f);
}

}  // namespace

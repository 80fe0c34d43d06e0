// A particle system advanced by the frame loop's late phase on virtual time.
#include <gtest/gtest.h>

#include "engine/effects/ParticleSystem.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

TEST(ParticleFrameLoopTest, LifetimesRunOutOnTheVirtualClock) {
    RcTest::TestContext t;
    ParticleSystem ps;
    ps.emission.rateOverTime = 0.0f;
    ps.main.startLifetime = {1.0f, 1.0f};
    auto hook =
        t.ctx.Loop().AddPhaseHook(EFramePhase::LateUpdate, [&] { ps.Simulate(t.ctx.Clock().DeltaTime()); });
    ps.Emit(3);
    t.ctx.Loop().RunFrames(3, 0.25f);
    EXPECT_EQ(ps.particleCount(), 3);
    t.ctx.Loop().RunFrames(1, 0.25f);
    EXPECT_EQ(ps.particleCount(), 0);
}

}  // namespace

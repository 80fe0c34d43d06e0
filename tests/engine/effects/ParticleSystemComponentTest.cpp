#include <gtest/gtest.h>

#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

TEST(ParticleSystemComponent, ParticlesAgeInTheLatePassOnlyWhileEnabled) {
    RcTest::TestContext t;
    SceneObject& muzzle = t.ctx.Module<Scene>().CreateObject("Muzzle");
    auto& comp = muzzle.AddComponent<ParticleSystemComponent>();
    ParticleSystem& ps = comp.System();
    ps.main.startLifetime = {1.0f, 1.0f};
    ps.Emit(5);

    t.ctx.Loop().RunFrames(3, 0.25f);
    EXPECT_EQ(ps.particleCount(), 5);
    comp.SetEnabled(false);
    t.ctx.Loop().RunFrames(8, 0.25f);
    EXPECT_EQ(ps.particleCount(), 5) << "a disabled component does not simulate";
    comp.SetEnabled(true);
    t.ctx.Loop().RunFrames(2, 0.25f);
    EXPECT_EQ(ps.particleCount(), 0) << "the 1 s lifetime is used up by the enabled frames alone";
}

}  // namespace

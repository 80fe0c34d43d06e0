/*
 * Runs particle system components on scene objects through the frame loop, once added in code and
 * once built from a JSON template. The component passes the loop's frame time on to its
 * ParticleSystem, which the tests then read directly. Enabling the component or activating its
 * object decides when the system advances or starts again, and the object's transform decides
 * where new particles appear.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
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

    // 0.75 s of the 1 s lifetime pass here, so all five must still be alive.
    t.ctx.Loop().RunFrames(3, 0.25f);
    EXPECT_EQ(ps.particleCount(), 5);
    comp.SetEnabled(false);
    // These 2 s would outlast the lifetime if a disabled component still aged its particles.
    t.ctx.Loop().RunFrames(8, 0.25f);
    EXPECT_EQ(ps.particleCount(), 5) << "a disabled component does not simulate";
    comp.SetEnabled(true);
    // Brings the enabled time to 0.75 + 0.5 = 1.25 s, past the lifetime.
    t.ctx.Loop().RunFrames(2, 0.25f);
    EXPECT_EQ(ps.particleCount(), 0) << "the 1 s lifetime is used up by the enabled frames alone";
}

// An effect set up by its template: it plays each time it is enabled (a
// pooled effect taken again), its burst comes out at the object's place, and
// particles already out stay where they are when the object moves.
TEST(ParticleSystemComponent, ATemplatesEffectPlaysOnEnableWhereItsObjectIs) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    // Must come before Parse, which is given this type registry to look up the component named in
    // the JSON.
    RegisterEffectsComponents(scene.Types());
    const ObjectTemplate tmpl = ObjectTemplate::Parse(
        R"({"name": "Blast", "components": [{"type": "ParticleSystemComponent", "fields": {
            "playOnAwake": true, "duration": 1, "loop": false, "startLifetime": 0.5, "startSpeed": 0,
            "startSize": 0.7, "startColor": [1, 0.5, 0.25], "startAlpha": 0.8, "maxParticles": 12,
            "rateOverTime": 0, "burstCount": 20, "shapeRadius": 0.25}}]})",
        scene.Types(), "test");
    SceneObject* blast = Instantiate(scene, tmpl);
    ASSERT_NE(blast, nullptr);
    // Set before the first frame runs, because the burst comes out during that frame and takes the
    // position found then.
    blast->GetTransform().SetPosition({10, 2, 0});
    ParticleSystem& ps = blast->GetComponent<ParticleSystemComponent>()->System();
    EXPECT_FALSE(ps.main.loop);
    // The template's three-part startColor and its separate startAlpha end up in one Color.
    EXPECT_EQ(ps.main.startColor, (Color{1, 0.5f, 0.25f, 0.8f}));
    t.ctx.Loop().RunFrames(1, 0.1f);
    ASSERT_EQ(ps.particleCount(), 12) << "the burst, capped by maxParticles";
    std::vector<Particle> live(12);
    ps.GetParticles(live);
    for (const Particle& p : live) {
        // With a start speed of 0 the particles stay within shapeRadius of the object; the small
        // extra allows for float rounding.
        EXPECT_LE((p.position - Vector3{10, 2, 0}).Magnitude(), 0.25f + 1e-4f);
        EXPECT_EQ(p.startSize, 0.7f);
    }
    blast->GetTransform().SetPosition({-10, 0, 0});
    t.ctx.Loop().RunFrames(1, 0.1f);
    ps.GetParticles(live);
    EXPECT_GT(live[0].position.x, 9.0f) << "what was emitted stays in the world";
    // Takes the effect to about 1.2 s, past both its 1 s duration and the 0.5 s lifetime, so no
    // old particle is counted after the restart.
    t.ctx.Loop().RunFrames(10, 0.1f);
    EXPECT_TRUE(ps.isStopped()) << "a one-shot effect ends";
    // Taken again from its pool: it plays again, where it is now.
    blast->SetActive(false);
    // Switching the object off and on enables the component again, which is what starts
    // playOnAwake a second time.
    blast->SetActive(true);
    t.ctx.Loop().RunFrames(1, 0.1f);
    ASSERT_EQ(ps.particleCount(), 12);
    ps.GetParticles(live);
    EXPECT_LT(live[0].position.x, -9.0f);
}

}  // namespace

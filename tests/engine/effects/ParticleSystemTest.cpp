// Particle emission, bursts, lifetimes on a hand-stepped clock, and the
// get/set round trip of live particles.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/effects/ParticleSystem.h"

using namespace Oradun::Engine;

namespace {

// A system without rate emission and with long-lived particles, so that a
// test sees exactly what it emits.
ParticleSystem Quiet() {
    // Callers may change any field of the returned system before the first Play or Emit. Tests
    // about other lifetimes overwrite the one set here.
    ParticleSystem ps;
    ps.emission.rateOverTime = 0.0f;
    // Equal minimum and maximum fix every lifetime at 10 s. The longest run on these particles is
    // 6 s, so none expires and particleCount() equals the number emitted.
    ps.main.startLifetime = {10.0f, 10.0f};
    return ps;
}

TEST(ParticleSystemTest, BurstCountsStayWithinTheirRange) {
    struct Case {
        int min, max;
    } cases[] = {{3, 3}, {2, 5}, {0, 1}, {4, 2} /* max below min: min */};
    // Each range is checked for both ends and for every count between them. For {2, 5} the set
    // must hold 2, 3, 4 and 5.
    for (const auto& c : cases) {
        std::set<int> seen;
        // The seeds are fixed, so the run is repeatable. Each seed gets a new system, so that one
        // burst is all that is counted.
        for (uint32_t seed = 0; seed < 200; ++seed) {
            ParticleSystem ps = Quiet();
            ps.SetRandomSeed(seed);
            // The burst is due at time 0 and must fire within the first 0.1 s step.
            ps.emission.bursts = {{0.0f, c.min, c.max}};
            ps.Play();
            ps.Simulate(0.1f);
            seen.insert(ps.particleCount());
        }
        // For {4, 2} this gives hi = 4, so one distinct count is expected: 4 - 4 + 1 = 1.
        int hi = std::max(c.min, c.max);
        EXPECT_EQ(*seen.begin(), c.min) << c.min << ".." << c.max;
        EXPECT_EQ(*seen.rbegin(), hi) << c.min << ".." << c.max;
        EXPECT_EQ(seen.size(), size_t(hi - c.min + 1)) << "every count in range appears";
    }
}

TEST(ParticleSystemTest, LoopingBurstFiresOncePerCycle) {
    ParticleSystem ps = Quiet();
    ps.main.duration = 1.0f;
    ps.emission.bursts = {{0.5f, 2, 2}};
    ps.Play();
    // A burst due at 0.5 s in a 1 s cycle falls at 0.5, 1.5 and 2.5 s, giving 3 * 2 = 6 particles.
    // Steps of 0.25 s are exact in binary, so no rounding moves a burst across a step.
    for (int i = 0; i < 12; ++i) ps.Simulate(0.25f);  // 3 s
    EXPECT_EQ(ps.particleCount(), 6);
    // The bursts at 3.5, 4.5 and 5.5 s must all fire inside this single step, adding 6 more.
    ps.Simulate(3.0f);  // one step over three cycles
    EXPECT_EQ(ps.particleCount(), 12);
}

TEST(ParticleSystemTest, EmitCountsAreCappedByMaxParticles) {
    ParticleSystem ps = Quiet();
    ps.main.maxParticles = 10;
    ps.Emit(4);  // also while not playing
    EXPECT_EQ(ps.particleCount(), 4);
    EXPECT_FALSE(ps.isPlaying());
    // Four are alive and the cap is 10, so 6 of the 25 are added.
    ps.Emit(25);
    EXPECT_EQ(ps.particleCount(), 10);
    ps.Emit(-3);
    EXPECT_EQ(ps.particleCount(), 10);
    // A negative cap blocks new particles, but the ten already alive are not trimmed by the call
    // to Emit.
    ps.main.maxParticles = -1;
    ps.Emit(1);
    EXPECT_EQ(ps.particleCount(), 10);
}

TEST(ParticleSystemTest, RateEmissionCarriesFractions) {
    ParticleSystem ps = Quiet();
    ps.emission.rateOverTime = 10.0f;
    ps.Play();
    std::vector<int> counts;
    // Each step owes 10 * 0.25 = 2.5 particles. The running total 2.5, 5, 7.5, 10 shows as 2, 5,
    // 7, 10; dropping the fraction at every step would give 2, 4, 6, 8.
    for (int i = 0; i < 4; ++i) {
        ps.Simulate(0.25f);
        counts.push_back(ps.particleCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 5, 7, 10}));
    // The multiplier takes effect while the system plays, so the next step adds nothing.
    ps.emission.rateOverTimeMultiplier = 0.0f;
    ps.Simulate(0.25f);
    EXPECT_EQ(ps.particleCount(), 10);
}

TEST(ParticleSystemTest, LifetimesRunOutOnTheSteppedClock) {
    ParticleSystem ps = Quiet();
    ps.main.startLifetime = {1.0f, 1.0f};
    ps.main.startLifetimeMultiplier = 0.5f;  // 0.5 s
    ps.Emit(3);
    ps.Simulate(0.25f);
    EXPECT_EQ(ps.particleCount(), 3);
    Particle p;
    // The braces make a one-element view over p, so only the first live particle is copied out.
    ps.GetParticles({&p, 1});
    EXPECT_FLOAT_EQ(p.remainingLifetime, 0.25f);
    EXPECT_FLOAT_EQ(p.startLifetime, 0.5f);
    // The remaining time comes to exactly 0 here, and a particle at 0 already counts as dead.
    ps.Simulate(0.25f);
    EXPECT_EQ(ps.particleCount(), 0);
    ps.main.startLifetimeMultiplier = 0.0f;  // born dead: gone at the next step
    ps.Emit(2);
    // Even a step of zero length must remove particles that have no lifetime left.
    ps.Simulate(0.0f);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST(ParticleSystemTest, OneShotSystemPlaysUntilItsLastParticleDies) {
    ParticleSystem ps;
    ps.main.loop = false;
    ps.main.duration = 1.0f;
    ps.main.startLifetime = {1.0f, 1.0f};
    ps.emission.rateOverTime = 4.0f;
    ps.Play();
    // Four steps of 0.25 s at rate 4 make one particle each and bring the clock to the end of the
    // duration. Emission is over, but the system still counts as playing while particles live.
    for (int i = 0; i < 4; ++i) ps.Simulate(0.25f);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 4);
    // The last particles were born no later than 1 s and live for 1 s, so none is left at 2 s.
    for (int i = 0; i < 4; ++i) ps.Simulate(0.25f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.isStopped());
}

TEST(ParticleSystemTest, StopLeavesParticlesOrClearsThem) {
    ParticleSystem ps = Quiet();
    ps.emission.rateOverTime = 8.0f;
    ps.Play();
    ps.Play();  // no restart while playing
    ps.Simulate(0.5f);
    ASSERT_EQ(ps.particleCount(), 4);
    // A plain Stop leaves the system in between: it no longer plays, yet it is not stopped while
    // its four particles live.
    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_FALSE(ps.isStopped());
    ps.Simulate(0.5f);
    EXPECT_EQ(ps.particleCount(), 4);  // live on, no new ones
    ps.Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps.particleCount(), 0);
    ps.Emit(2);
    // The restart drops the two emitted particles and sets the system playing without a call to
    // Play.
    ps.Simulate(0.1f, /*restart=*/true);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);  // cleared, and 0.8 of a particle owed
}

TEST(ParticleSystemTest, MotionFromStartSpeedAndVelocityOverLifetime) {
    ParticleSystem ps = Quiet();
    ps.emitterPosition = {1.0f, 0.0f, 0.0f};
    ps.emitterForward = {0.0f, 0.0f, 1.0f};
    ps.main.startSpeed = {4.0f, 4.0f};
    ps.main.startSpeedMultiplier = 0.5f;
    ps.velocityOverLifetime.enabled = true;
    ps.velocityOverLifetime.y = 2.0f;
    ps.Emit(1);
    // Speed 4 * 0.5 = 2 along z moves the particle 1 in half a second, and the extra 2 along y
    // also moves it 1. With the emitter at x = 1 it ends at (1, 1, 1). The stored velocity holds
    // the start speed alone, without the velocity over lifetime.
    ps.Simulate(0.5f);
    Particle p;
    ASSERT_EQ(ps.GetParticles({&p, 1}), 1);
    EXPECT_EQ(p.velocity, (Vector3{0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(p.position, (Vector3{1.0f, 1.0f, 1.0f}));
}

// The sphere shape: starts inside the ball about the emitter, leaving
// outward from its centre (or along the emitter's forward without random
// directions), and spread over every side.
TEST(ParticleSystemTest, SphereShapeStartsInsideTheBallAndLeavesOutward) {
    for (bool random : {true, false}) {
        ParticleSystem ps = Quiet();
        ps.emitterPosition = {5.0f, 0.0f, 0.0f};
        ps.main.startSpeed = {2.0f, 2.0f};
        ps.shape.enabled = true;
        ps.shape.radius = 0.5f;
        ps.shape.randomDirection = random;
        // No Simulate follows, so the positions read back are the points of birth.
        ps.Emit(200);
        std::vector<Particle> live(200);
        ASSERT_EQ(ps.GetParticles(live), 200);
        std::set<int> octants;
        for (const Particle& p : live) {
            const Vector3 off = p.position - ps.emitterPosition;
            EXPECT_LE(off.Magnitude(), 0.5f + 1e-4f);
            EXPECT_NEAR(p.velocity.Magnitude(), 2.0f, 1e-4f);
            if (random) {
                // Outward: the velocity is the offset's direction.
                EXPECT_GT(Vector3::Dot(p.velocity, off), 0.0f);
                EXPECT_LT((p.velocity.Normalized() - off.Normalized()).Magnitude(), 1e-3f);
            } else {
                EXPECT_EQ(p.velocity, (Vector3{0.0f, 0.0f, 2.0f}));
            }
            // The three signs form a number from 0 to 7, one for each octant about the emitter.
            // All eight must turn up among the 200 particles, whichever way they leave.
            octants.insert((off.x > 0) + 2 * (off.y > 0) + 4 * (off.z > 0));
        }
        EXPECT_EQ(octants.size(), 8u);
    }
}

TEST(ParticleSystemTest, EmitWithParametersOverridesStartValues) {
    ParticleSystem ps = Quiet();
    EmitParams ep;
    ep.velocity = Vector3{0.0f, 300.0f, 0.0f};
    ep.startLifetime = 0.1f;
    // The given velocity and lifetime replace the system's own, so 0.1 s stands instead of 10 s.
    // The position is not given and comes out at the origin.
    ps.Emit(ep, 1);
    Particle p;
    ps.GetParticles({&p, 1});
    EXPECT_EQ(p.velocity.y, 300.0f);
    EXPECT_EQ(p.remainingLifetime, 0.1f);
    EXPECT_EQ(p.position, (Vector3{}));
}

TEST(ParticleSystemTest, GetAndSetParticlesRoundTrip) {
    ParticleSystem ps = Quiet();
    ps.Emit(12);
    std::vector<Particle> buf(10);  // a buffer smaller than the live count
    ASSERT_EQ(ps.GetParticles(buf), 10);
    for (auto& p : buf) {
        p.startColor = {0.0f, 0.0f, 0.0f, 0.0f};
        p.remainingLifetime = 0.0f;
        p.rotation3D = {0.0f, 90.0f, 0.0f};
        p.velocity = {1.0f, 2.0f, 3.0f};
    }
    buf[9].remainingLifetime = 5.0f;
    // The buffer replaces the whole live set, so the two particles that did not fit into it are
    // gone: 12 become 10.
    ps.SetParticles(buf);
    EXPECT_EQ(ps.particleCount(), 10);
    std::vector<Particle> back(10);
    ps.GetParticles(back);
    EXPECT_EQ(back[3].startColor, (Color{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(back[3].rotation3D.y, 90.0f);
    EXPECT_EQ(back[3].velocity, (Vector3{1.0f, 2.0f, 3.0f}));
    ps.Simulate(0.0f);  // the ones set to no lifetime die at the next step
    EXPECT_EQ(ps.particleCount(), 1);
}

TEST(ParticleSystemTest, HugeStepsAndRatesAreBounded) {
    ParticleSystem ps;
    ps.main.duration = 1e-6f;
    ps.emission.rateOverTime = 1e30f;
    ps.emission.bursts = {{0.0f, 0, 1 << 30}};
    ps.Play();
    // The step spans 1e9 / 1e-6 = 1e15 cycles, too many to walk one by one. The rate owes 1e30 *
    // 1e9 = 1e39 particles, beyond what a float or an int can hold. The count must still end at
    // the cap.
    ps.Simulate(1e9f);
    EXPECT_EQ(ps.particleCount(), ps.main.maxParticles);
}

}  // namespace

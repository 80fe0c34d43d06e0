// The particle behaviours on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/scenery/ParticleBehaviours.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Quaternion.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/engine/TestContext.h"

using Oradun::Engine::EmitParams;
using Oradun::Engine::Particle;
using Oradun::Engine::ParticleSystem;
using Oradun::Engine::ParticleSystemComponent;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Scene;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;
using Utils::Particles::AlignToDir;
using Utils::Particles::PlaySoundOnParticleDeath;
using Utils::Particles::Snapshot;

namespace {

// One object with a particle system on a virtual clock. Emission is off and the start speed is
// zero, so the living particles are just those a test adds through Emit, with the velocity and
// lifetime given there.
struct Effect {
    Effect() {
        o = &scene.CreateObject("Effect");
        ps = &o->AddComponent<ParticleSystemComponent>();
        System().emission.enabled = false;
        System().main.startSpeed = {0, 0};
        System().main.startLifetime = {10, 10};
    }
    ParticleSystem& System() { return ps->System(); }
    void Emit(Vector3 velocity, float lifetime = 10.0f, int count = 1) {
        EmitParams p;
        p.velocity = velocity;
        p.startLifetime = lifetime;
        System().Emit(p, count);
    }
    // The buffer is sized from the living count first, so GetParticles has a slot for each
    // particle. The tests index the result in the order they emitted.
    std::vector<Particle> Particles() {
        std::vector<Particle> out(static_cast<size_t>(System().particleCount()));
        System().GetParticles(out);
        return out;
    }
    RcTest::TestContext t;
    // Refers into t, so it has to stay declared below it: members are initialised in declaration
    // order, before the constructor's body uses scene.
    Scene& scene = t.ctx.Module<Scene>();
    SceneObject* o = nullptr;
    ParticleSystemComponent* ps = nullptr;
};

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// The expected angles: looking along dir, with addY then added to the y angle itself. The offset
// is a sum of angles, not a second rotation.
Vector3 Facing(Vector3 dir, float addY) {
    return Quaternion::LookRotation(dir).EulerAngles() + Vector3{0, addY, 0};
}

TEST(AlignToDir, TurnsEachParticleAlongItsOwnVelocityAndLeavesSlowOnes) {
    Effect e;
    auto& align = e.o->AddComponent<AlignToDir>();
    align.m_addYrotation = 30;
    e.Emit({1, 0, 0});
    e.Emit({0, 1, 1});
    e.Emit({0.05f, 0, 0.05f});  // squared length 0.005: unturned
    e.t.ctx.Loop().RunFor(0.02, 0.02f);
    auto ps = e.Particles();
    ASSERT_EQ(ps.size(), 3u);
    ExpectNear(ps[0].rotation3D, Facing({1, 0, 0}, 30), "along +x");
    ExpectNear(ps[1].rotation3D, Facing({0, 1, 1}, 30), "up and forward");
    ExpectNear(ps[2].rotation3D, Vector3{}, "too slow");
}

// With the velocity module on, the facing comes from its (0, 0, -2) and not from the particles'
// own +x. Index kMaxParticles - 1 is the last one turned; those beyond it stay unturned but must
// still be alive afterwards.
TEST(AlignToDir, VelocityOverLifetimeTurnsThemAllTheSameWayBeyondTheBufferToo) {
    Effect e;
    e.System().velocityOverLifetime = {true, 0, 0, -2};
    e.o->AddComponent<AlignToDir>();
    e.Emit({1, 0, 0}, 10, AlignToDir::kMaxParticles + 6);
    e.t.ctx.Loop().RunFor(0.02, 0.02f);
    auto ps = e.Particles();
    ASSERT_EQ(ps.size(), size_t(AlignToDir::kMaxParticles + 6)) << "none lost past the buffer";
    ExpectNear(ps.front().rotation3D, Facing({0, 0, -2}, 0), "first");
    ExpectNear(ps[AlignToDir::kMaxParticles - 1].rotation3D, Facing({0, 0, -2}, 0), "last turned");
    ExpectNear(ps.back().rotation3D, Vector3{}, "past the buffer: as it was");
}

TEST(PlaySoundOnParticleDeath, OneSoundPerFrameInWhichParticlesDiedFromEachSourceInTurn) {
    Effect e;
    Oradun::Engine::AudioSystem audio(std::make_unique<Oradun::Engine::RecordingAudioBackend>());
    // 441000 samples at 44100 Hz last 10 s, far longer than the 1 s this test runs, so a source
    // cannot fall silent because its clip ran out.
    auto clip = Oradun::Engine::AudioClip::Create("pop", 44100 * 10, 1, 44100);
    Oradun::Engine::AudioSource a(audio), b(audio);
    a.SetClip(clip);
    b.SetClip(clip);
    auto& sound = e.o->AddComponent<PlaySoundOnParticleDeath>();
    // The list order is the playing order: m_oldAudioSource holds the index of the source to use
    // next, 1 after a has played and 0 again after b.
    sound.m_audio = {&a, &b};
    e.Emit({}, 0.3f, 3);  // three die together
    e.Emit({}, 0.7f, 1);
    e.Emit({}, 5.0f, 1);
    // A particle dies in the system's step after its lifetime ran out and is
    // missed in the next frame.
    e.t.ctx.Loop().RunFor(0.3, 0.1f);
    EXPECT_FALSE(a.isPlaying());
    e.t.ctx.Loop().RunFor(0.25, 0.1f);
    EXPECT_TRUE(a.isPlaying()) << "three died: one sound";
    EXPECT_FALSE(b.isPlaying());
    EXPECT_EQ(sound.m_oldAudioSource, 1);
    // This reaches 1.0 s: the 0.7 s particle is gone as well, and only the one that lives 5 s is
    // left to count.
    e.t.ctx.Loop().RunFor(0.45, 0.1f);
    EXPECT_TRUE(b.isPlaying()) << "the next source";
    EXPECT_EQ(sound.m_oldAudioSource, 0);
    EXPECT_EQ(sound.m_oldParticlesCount, 1);
}

// Two deaths with an empty source list: the count must still fall to 0 without a source being
// picked.
TEST(PlaySoundOnParticleDeath, WithoutSourcesOnlyCounts) {
    Effect e;
    auto& sound = e.o->AddComponent<PlaySoundOnParticleDeath>();
    e.Emit({}, 0.1f, 2);
    e.t.ctx.Loop().RunFor(0.3, 0.1f);
    EXPECT_EQ(sound.m_oldParticlesCount, 0);
}

TEST(Snapshot, FreezesTheEffectAndRemovesItsObjectAfterItsLifetime) {
    Effect e;
    e.System().velocityOverLifetime.enabled = true;
    e.System().emission.enabled = true;
    e.System().emission.rateOverTime = 50;
    auto& snap = e.o->AddComponent<Snapshot>();
    snap.m_lifeTime = 2.0f;
    // Taken while the object lives, because the pointer e.o is of no use once the object is
    // removed; looking up a stale handle gives null.
    const auto handle = e.o->Handle();
    e.t.ctx.Loop().RunFor(0.1, 0.05f);
    EXPECT_FALSE(e.System().velocityOverLifetime.enabled);
    EXPECT_EQ(e.System().main.startLifetime.min, Snapshot::kFrozenLifetime);
    EXPECT_EQ(e.System().main.startLifetime.max, Snapshot::kFrozenLifetime);
    EXPECT_EQ(e.System().emission.rateOverTime, 0.0f);
    // Ends at 1.9 s, just short of the 2 s lifetime; the 0.2 s after it lead past it, to 2.1 s.
    e.t.ctx.Loop().RunFor(1.8, 0.05f);
    EXPECT_NE(e.scene.Find(handle), nullptr);
    e.t.ctx.Loop().RunFor(0.2, 0.05f);
    EXPECT_EQ(e.scene.Find(handle), nullptr);
}

}  // namespace

// The fire effect: beams and bullet particles fitted to the ray's length,
// shots through the emitters that have bursts, the beams' grow-in and
// fade-out on the engine clock, casings at the casing point, and the hit
// and ground effects from the catalogue's pool.
#include <gtest/gtest.h>

#include "app/sound/SoundLooper.h"
#include "battle/weapons/WeaponViewEffect.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/battle/weapons/WeaponWorld.h"

using namespace RcBattleWeaponsTest;
using LevelObjects::WeaponViewEffect;
using Oradun::Engine::ParticleSystemComponent;
using Oradun::Engine::Vector3;
using Oradun::Engine::Render::LineRendererComponent;

namespace {

// Holds the templates for the fire effect and builds one below an inactive holder. A test calls
// Effect() first, which also sets holder, then prepares emitters or sound if it needs to, and
// activates the holder. That order matters because enabling the effect already fires a shot. From
// there the tests call BeginFire, OnShoot, MaxDist and EndFire, step the clock in frames of 1/8 s,
// and read the particle systems, the beam and the pooled objects.
struct EffectWorld : WeaponWorld {
    EffectWorld() {
        // The fields pick children by name, with commas between several. Bolt sits at z 0.5, which
        // shortens its particles' lifetime, and BeamEnd is a child of the beam that is moved to
        // the beam's far end.
        Template(R"({"name": "Fx", "components": [{"type": "WeaponViewEffect", "fields": {
                      "m_particles": "Flash,Smoke", "m_bullets": "Bolt", "m_casing": "Shell", "m_lines": "Beam",
                      "m_groundExplosion": "Dust"}}],
                    "children": [{"name": "Flash", "components": [{"type": "ParticleSystemComponent"}]},
                                 {"name": "Smoke", "components": [{"type": "ParticleSystemComponent"}]},
                                 {"name": "Bolt", "position": [0, 0, 0.5],
                                  "components": [{"type": "ParticleSystemComponent"}]},
                                 {"name": "Shell", "components": [{"type": "ParticleSystemComponent"}]},
                                 {"name": "Beam", "components": [{"type": "LineRendererComponent"}],
                                  "children": [{"name": "BeamEnd"}]}]})");
        // Fx names Dust as its ground effect. HitBody and HitHead are not named there; a test puts
        // them into the Battle::Factory itself. All three carry ObjectInPool, through which the
        // test sees whether they are in use.
        Template(R"({"name": "Dust", "components": [{"type": "ObjectInPool"}]})");
        Template(R"({"name": "HitBody", "components": [{"type": "ObjectInPool"}]})");
        Template(R"({"name": "HitHead", "components": [{"type": "ObjectInPool"}]})");
    }
    // The effect made inactive, so that the test sets its emitters up first.
    WeaponViewEffect& Effect() {
        auto tmpl = store.LoadTemplate("Fx");
        holder = &scene.CreateObject("Holder");
        // Must happen before the instantiation, or the effect would be enabled and fire while its
        // emitters still have their defaults.
        holder->SetActive(false);
        Oradun::Engine::InstantiateParams params;
        params.parent = &holder->GetTransform();
        Oradun::Engine::SceneObject* made = Oradun::Engine::Instantiate(scene, *tmpl, params);
        return *made->GetComponent<WeaponViewEffect>();
    }
    // The name must be that of a child with a particle system, because the results of both lookups
    // are used directly.
    ParticleSystemComponent& Ps(WeaponViewEffect& e, const char* name) {
        return *e.GetTransform().Find(name)->Object().GetComponent<ParticleSystemComponent>();
    }
    LineRendererComponent& Beam(WeaponViewEffect& e) { return *e.m_lines.at(0); }
    Oradun::Engine::SceneObject* holder = nullptr;
};

TEST(WeaponViewEffectTest, MaxDistFitsTheBeamItsEndAndTheBulletLifetimeToTheDistance) {
    EffectWorld w;
    auto& e = w.Effect();
    w.holder->SetActive(true);
    ASSERT_EQ(e.m_bullets.size(), 1u);
    ASSERT_EQ(e.m_lines.size(), 1u);
    auto& bolt = w.Ps(e, "Bolt").System();
    // Equal ends make the range a constant speed of 10.
    bolt.main.startSpeed = {10.0f, 10.0f};
    e.MaxDist(12.0f);
    // Point 1 is the far end of the beam, in the beam's own space.
    EXPECT_EQ(w.Beam(e).Line().GetPosition(1), Vector3(0, 0, 12));
    EXPECT_EQ(w.Beam(e).GetTransform().Find("BeamEnd")->LocalPosition(), Vector3(0, 0, 12));
    // The particles should die as they reach the target: from the distance of 12 come off 1 and
    // Bolt's own offset of 0.5, and 10.5 at speed 10 gives 1.05 s.
    EXPECT_FLOAT_EQ(bolt.main.startLifetimeMultiplier, (12.0f - 1.0f - 0.5f) / 10.0f);
    // Without a start speed the velocity over lifetime paces it.
    bolt.main.startSpeed = {0.0f, 0.0f};
    // The components 4 and 3 combine to a speed of 5, so a distance of 400 gives 398.5 / 5 = 79.7
    // s.
    bolt.velocityOverLifetime.z = 3.0f;
    bolt.velocityOverLifetime.x = 4.0f;
    e.MaxDist(400.0f);
    EXPECT_FLOAT_EQ(bolt.main.startLifetimeMultiplier, (400.0f - 1.0f - 0.5f) / 5.0f);
    EXPECT_EQ(w.Beam(e).Line().GetPosition(1), Vector3(0, 0, 400));
}

// Only systems with bursts take part: a stopped one starts, a playing one
// emits the drawn count, or 1 when its burst's maximum is 1.
TEST(WeaponViewEffectTest, AShotStartsOrEmitsTheSystemsWithBurstsAndPlaysTheSoundOnce) {
    EffectWorld w;
    auto& e = w.Effect();
    auto& flash = w.Ps(e, "Flash").System();
    auto& smoke = w.Ps(e, "Smoke").System();
    auto& bolt = w.Ps(e, "Bolt").System();
    // Without looping or a steady rate, particles can come only from bursts and from the shot
    // itself, which keeps the counts below exact.
    for (auto* s : {&flash, &smoke, &bolt}) {
        s->main.loop = false;
        s->emission.rateOverTime = 0.0f;
    }
    // A burst at time 0 of 2 to 5 particles. Smoke gets no burst and has to stay silent
    // throughout.
    flash.emission.bursts = {{0.0f, 2, 5}};
    bolt.emission.bursts = {{0.0f, 1, 1}};
    Oradun::Engine::AudioSystem audio(std::make_unique<Oradun::Engine::RecordingAudioBackend>());
    Oradun::Engine::AudioSource source(audio);
    auto& looper = e.Object().AddComponent<Scripts::Sound::SoundLooper>();
    looper.m_loop = false;
    looper.m_source = &source;
    // One clip makes the random choice certain.
    looper.m_randomClips = {Oradun::Engine::AudioClip::Create("shot", 4410, 1, 44100)};
    e.m_sound = &looper;

    w.holder->SetActive(true);  // the effect's enable is its first shot
    EXPECT_TRUE(flash.isPlaying());
    EXPECT_TRUE(bolt.isPlaying());
    EXPECT_FALSE(smoke.isPlaying()) << "no bursts: never played";
    EXPECT_TRUE(source.isPlaying());
    // The counts are taken just before the second shot and compared as differences, so it does not
    // matter how many particles the first one left.
    const int flashBefore = flash.particleCount(), boltBefore = bolt.particleCount();
    e.OnShoot();
    EXPECT_GE(flash.particleCount() - flashBefore, 2);
    // The upper end of the draw is excluded: a burst of 2 to 5 emits 2, 3 or 4. Bolt's burst of 1
    // to 1 would leave such a draw empty, which is why a maximum of 1 counts as exactly one
    // particle.
    EXPECT_LT(flash.particleCount() - flashBefore, 5);
    EXPECT_EQ(bolt.particleCount() - boltBefore, 1);
    EXPECT_FALSE(smoke.isPlaying());

    EXPECT_FLOAT_EQ(e.EndFire(), 2.0f);
    EXPECT_FALSE(e.InFire);
    // EndFire stops the emission without clearing the system.
    EXPECT_FALSE(flash.isEmitting());
    EXPECT_GT(flash.particleCount(), 0) << "its particles live on";
}

TEST(WeaponViewEffectTest, TheBeamGrowsInWhenFireBeginsAndShrinksOrFadesOverItsEndTime) {
    // Both end modes run through the same steps in a world of their own; they differ only in what
    // the fade-out changes.
    for (bool fade : {false, true}) {
        EffectWorld w;
        auto& e = w.Effect();
        e.m_linesFadeAnim = fade;
        w.holder->SetActive(true);
        auto& line = w.Beam(e).Line();
        e.BeginFire();
        EXPECT_TRUE(e.InFire);
        // The width drops to zero inside the call, before a frame has passed.
        EXPECT_FLOAT_EQ(line.widthMultiplier, 0.0f);
        w.Step();
        // The grow-in lasts 0.2 s and heads for a width of 3: after 0.125 s it is 0.625 of the
        // way, at 1.875.
        EXPECT_FLOAT_EQ(line.widthMultiplier, 0.125f / 0.2f * 3.0f);
        e.MaxDist(7.0f);
        // The second frame brings the time to 0.25 s, past the 0.2 s, so this is the grow-in's
        // last. It overwrites the distance just set, and a caller has to set it again afterwards.
        w.Step();
        EXPECT_EQ(line.GetPosition(1), Vector3(0, 0, 0)) << "the grow-in's last frame resets the end";
        // Set by hand so that the fade-out starts from a round value.
        line.widthMultiplier = 1.0f;
        e.MaxDist(7.0f);
        w.Step();
        EXPECT_EQ(line.GetPosition(1), Vector3(0, 0, 7)) << "the grow-in has ended";

        e.EndFire();
        w.Step();  // the fade-out's first frame only waits
        EXPECT_FLOAT_EQ(line.widthMultiplier, 1.0f);
        // Now 0.125 s of the 0.2 s have gone, which leaves 0.375 of the alpha when fading or of
        // the width when shrinking. The other one stays at 1.
        w.Step();
        if (fade) {
            EXPECT_FLOAT_EQ(line.material().GetFloat("_Alpha"), 1.0f - 0.125f / 0.2f);
            EXPECT_FLOAT_EQ(line.widthMultiplier, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(line.widthMultiplier, 1.0f - 0.125f / 0.2f);
        }
        // This frame passes the 0.2 s and ends the fade-out. The alpha returns to 1, so the next
        // fire does not begin with an invisible beam; the length is zero in both modes, and the
        // width stays where its mode left it.
        w.Step();
        EXPECT_EQ(line.GetPosition(1), Vector3(0, 0, 0));
        EXPECT_FLOAT_EQ(line.material().GetFloat("_Alpha"), 1.0f);
        EXPECT_FLOAT_EQ(line.widthMultiplier, fade ? 1.0f : 0.0f) << fade;
    }
}

TEST(WeaponViewEffectTest, CasingsMoveToTheCasingPointAndKeepTheirParent) {
    EffectWorld w;
    auto& e = w.Effect();
    w.holder->SetActive(true);
    // The casing point lies outside the effect's own hierarchy, so a casing that took it as its
    // parent would show up in the last check.
    auto& point = w.scene.CreateObject("CasingPoint");
    point.GetTransform().SetPosition({1, 2, 3});
    e.m_casingSpawn = &point.GetTransform();
    auto& shell = w.Ps(e, "Shell");
    e.BeginFire();
    // BeginFire moves the emitter in the call itself, with no frame needed.
    EXPECT_EQ(shell.GetTransform().Position(), Vector3(1, 2, 3));
    EXPECT_EQ(shell.GetTransform().Parent(), &e.GetTransform());
}

// Body hits take the body effect, any other chunk (and 0) the head effect;
// both and the ground effect come from the pool and go back after 10 s.
TEST(WeaponViewEffectTest, HitAndGroundEffectsComeFromThePoolAtTheHitFacingItsNormal) {
    EffectWorld w;
    auto& e = w.Effect();
    w.holder->SetActive(true);
    auto& factory = w.t.ctx.Module<Battle::Factory>();
    Oradun::Physics::RaycastHit hit;
    hit.point = {4, 0, 1};
    hit.normal = {0, 1, 0};
    // With neither effect set, the result is null, so callers must be ready for it.
    EXPECT_EQ(e.CreateHitEffect(2, hit, {0, 0, 1}), nullptr) << "no catalogue effects";
    factory.m_hitEffectHead = w.store.LoadTemplate("HitHead");
    // Chunk 2 is the body, but while the body effect is missing the head effect takes its place.
    EXPECT_EQ(e.CreateHitEffect(2, hit, {0, 0, 1})->Name(), "HitHead") << "no body effect";
    factory.m_hitEffectBody = w.store.LoadTemplate("HitBody");
    for (int chunk : {0, 1, 3, 8})
        EXPECT_EQ(e.CreateHitEffect(chunk, hit, {0, 0, 1})->Name(), "HitHead") << chunk;
    Oradun::Engine::SceneObject* body = e.CreateHitEffect(2, hit, {0, 0, 1});
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Name(), "HitBody");
    EXPECT_EQ(body->GetTransform().Position(), hit.point);
    // The effect faces along the surface normal, not along the (0, 0, 1) passed as the third
    // argument. The small tolerance allows for rounding in the rotation.
    EXPECT_LT((body->GetTransform().Forward() - hit.normal).Magnitude(), 1e-4f);
    Oradun::Engine::SceneObject* dust = e.CreareGroundEffect(hit, {0, 0, 1});
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->Name(), "Dust");
    auto* pooled = dust->GetComponent<Battle::ObjectInPool>();
    ASSERT_NE(pooled, nullptr);
    EXPECT_TRUE(pooled->Used());
    // 79 frames are 9.875 s, just short of the 10 s. Two more make 10.125 s, which avoids a check
    // exactly on the limit.
    w.Step(79);
    EXPECT_TRUE(pooled->Used());
    w.Step(2);
    EXPECT_FALSE(pooled->Used()) << "back in the pool after 10 s";
}

}  // namespace

#pragma once
// Behaviours of particle effects: particles turned along their direction,
// a sound for each frame in which particles died, and a frozen snapshot of
// an effect that is removed after a while (docs/scenery.md).
#include <array>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/effects/Particle.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {
class AudioSource;
class ParticleSystemComponent;
}  // namespace Oradun::Engine

namespace Utils::Particles {

// Each frame turns up to 64 live particles: along the velocity over
// lifetime when that module is on, else each along its own velocity.
class AlignToDir : public Oradun::Engine::Component {
public:
    static constexpr int kMaxParticles = 64;
    // A direction shorter than this (squared) leaves the particle unturned.
    static constexpr float kMinSqrDirection = 0.01f;

    AlignToDir() : Component(0, Oradun::Engine::kPassUpdate) {}

    // Found on the object when not set.
    Oradun::Engine::ParticleSystemComponent* m_particlesSystem = nullptr;
    // [Units: degrees]
    float m_addYrotation = 0.0f;

    void Awake() override;
    void Update() override;

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    std::array<Oradun::Engine::Particle, kMaxParticles> m_particles{};
};

// Plays its audio sources in turn, one per frame in which the live
// particle count fell.
class PlaySoundOnParticleDeath : public Oradun::Engine::Component {
public:
    PlaySoundOnParticleDeath() : Component(0, Oradun::Engine::kPassUpdate) {}

    // Found on the object when not set.
    Oradun::Engine::ParticleSystemComponent* m_particles = nullptr;
    // The engine has no audio source component: whoever builds the effect
    // hands its sources in.
    std::vector<Oradun::Engine::AudioSource*> m_audio;
    int m_oldParticlesCount = 0;
    int m_oldAudioSource = 0;

    void Awake() override;
    void Update() override;

    static void Register(Oradun::Engine::ComponentRegistry& types);
};

// At start the effect stops moving, emitting and ageing (lifetime 100 s);
// m_lifeTime later its object is destroyed.
class Snapshot : public Oradun::Engine::Component {
public:
    // [Units: s]
    static constexpr float kFrozenLifetime = 100.0f;

    Snapshot() : Component(0, Oradun::Engine::kPassNone) {}

    // Found on the object when not set.
    Oradun::Engine::ParticleSystemComponent* m_particles = nullptr;
    // [Units: s]
    float m_lifeTime = 0.0f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    Oradun::Engine::Routine DestroyLater();
    Oradun::Engine::RoutineHandle m_destroy;
};

}  // namespace Utils::Particles

/*
 * Runs three components on a particle system that Awake looks up unless one was set beforehand.
 * The aligning one copies live particles out, turns them and writes them back each frame; the
 * sound one compares this frame's live count with the last; the snapshot one freezes the system in
 * Start and leaves removal to a timed routine. Without a particle system the first two do nothing,
 * while the snapshot still destroys its own object.
 */
#include "battle/scenery/ParticleBehaviours.h"

#include <span>

#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Quaternion.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Utils::Particles {

using Oradun::Engine::ParticleSystemComponent;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Routine;
using Oradun::Engine::Vector3;
using Oradun::Engine::WaitForSeconds;

namespace {

// Sets the particle's 3D rotation to face dir; a too short dir leaves it.
void Face(Oradun::Engine::Particle& p, const Vector3& dir, float addY) {
    if (dir.SqrMagnitude() < AlignToDir::kMinSqrDirection) return;
    // The extra yaw is added to the finished Euler angles: with addY 90, a yaw of 30 becomes 120.
    p.rotation3D = Quaternion::LookRotation(dir).EulerAngles() + Vector3{0.0f, addY, 0.0f};
}

}  // namespace

void AlignToDir::Awake() {
    if (!m_particlesSystem) m_particlesSystem = Object().GetComponent<ParticleSystemComponent>();
}

void AlignToDir::Update() {
    if (!m_particlesSystem) return;
    auto& system = m_particlesSystem->System();
    const int n = system.GetParticles(m_particles);
    const auto& vol = system.velocityOverLifetime;
    for (int i = 0; i < n; ++i) {
        auto& p = m_particles[static_cast<size_t>(i)];
        Face(p, vol.enabled ? Vector3{vol.x, vol.y, vol.z} : p.velocity, m_addYrotation);
    }
    // Particles past the buffer stay as they were.
    if (system.particleCount() > n) {
        // With 100 live particles n is 64, so the full list is read again, its first 64 entries
        // take the turned copies and all 100 go back. This counts on both reads giving the same
        // order.
        std::vector<Oradun::Engine::Particle> all(static_cast<size_t>(system.particleCount()));
        system.GetParticles(all);
        std::copy_n(m_particles.begin(), n, all.begin());
        system.SetParticles(all);
    } else {
        system.SetParticles(std::span(m_particles.data(), static_cast<size_t>(n)));
    }
}

void AlignToDir::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<AlignToDir>("AlignToDir", {Field("m_addYrotation", &AlignToDir::m_addYrotation)});
}

void PlaySoundOnParticleDeath::Awake() {
    if (!m_particles) m_particles = Object().GetComponent<ParticleSystemComponent>();
}

void PlaySoundOnParticleDeath::Update() {
    if (!m_particles) return;
    const int count = m_particles->System().particleCount();
    // Only a net fall shows: 10 to 7 gives one sound, while three deaths and three births in one
    // frame give none.
    if (count < m_oldParticlesCount && !m_audio.empty()) {
        // Index and list are both public, so the index may not fit the list, for example after it
        // was shortened.
        if (m_oldAudioSource < 0 || m_oldAudioSource >= static_cast<int>(m_audio.size()))
            m_oldAudioSource = 0;
        if (auto* source = m_audio[static_cast<size_t>(m_oldAudioSource)]) source->Play();
        // Moves on past a null entry too, so such an entry costs one silent turn.
        m_oldAudioSource = (m_oldAudioSource + 1) % static_cast<int>(m_audio.size());
    }
    m_oldParticlesCount = count;
}

void PlaySoundOnParticleDeath::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<PlaySoundOnParticleDeath>("PlaySoundOnParticleDeath", {});
}

void Snapshot::Awake() {
    if (!m_particles) m_particles = Object().GetComponent<ParticleSystemComponent>();
}

void Snapshot::Start() {
    if (m_particles) {
        auto& system = m_particles->System();
        system.velocityOverLifetime.enabled = false;
        system.main.startLifetime = {kFrozenLifetime, kFrozenLifetime};
        system.emission.rateOverTime = 0.0f;
    }
    m_destroy = GetScene().Context().Routines().Start(Owner(), DestroyLater(), "Snapshot destroy");
}

void Snapshot::OnDestroy() {
    if (m_destroy.Valid()) GetScene().Context().Routines().Stop(m_destroy);
    m_destroy = {};
}

Routine Snapshot::DestroyLater() {
    co_await WaitForSeconds{m_lifeTime};
    // Cleared first so that OnDestroy finds no valid handle and does not stop the routine still
    // running here.
    m_destroy = {};
    // The particle system's object: without one, this behaviour's.
    GetScene().Destroy(m_particles ? m_particles->Object() : Object());
}

void Snapshot::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<Snapshot>("Snapshot", {Field("m_lifeTime", &Snapshot::m_lifeTime)});
}

}  // namespace Utils::Particles

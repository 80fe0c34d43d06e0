#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/EnumList.h"
#include "engine/core/Random.h"
#include "engine/effects/Particle.h"

namespace Oradun::Engine {

#define RC_PARTICLE_SYSTEM_STOP_BEHAVIOR_LIST(X) X(StopEmittingAndClear, 0) X(StopEmitting, 1)
RC_ENUM(ParticleSystemStopBehavior, int32_t, RC_PARTICLE_SYSTEM_STOP_BEHAVIOR_LIST)

#define RC_PARTICLE_SYSTEM_SIMULATION_SPACE_LIST(X) X(Local, 0) X(World, 1)
RC_ENUM(ParticleSystemSimulationSpace, int32_t, RC_PARTICLE_SYSTEM_SIMULATION_SPACE_LIST)

// A value drawn uniformly from [min, max] for each particle (a constant when equal).
struct MinMaxValue {
    float min = 0.0f;
    float max = 0.0f;
};

// Emits `minCount`..`maxCount` particles (both included) when the system's
// time passes `time` in each cycle.
struct ParticleSystemBurst {
    float time = 0.0f;  // [Units: s] [Limit: 0..duration]
    int minCount = 0;   // [Limit: >= 0]
    int maxCount = 0;   // [Limit: >= minCount]
};

// The logic of a particle effect: emission by rate and bursts while playing,
// manual emits, particles that move and age on each step and die when their
// lifetime runs out. Rendering reads the particles; nothing here draws.
class ParticleSystem {
public:
    static constexpr int kMaxParticlesLimit = 100000;

    struct MainModule {
        float duration = 5.0f;  // one emission cycle [Units: s] [Limit: > 0]
        bool loop = true;
        MinMaxValue startLifetime{5.0f, 5.0f};  // [Units: s]
        float startLifetimeMultiplier = 1.0f;
        MinMaxValue startSpeed{5.0f, 5.0f};  // along the emitter's forward [Units: wu/s]
        float startSpeedMultiplier = 1.0f;
        float startSize = 1.0f;  // [Units: wu]
        Color startColor;
        int maxParticles = 1000;  // [Limit: 0..kMaxParticlesLimit]
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;  // [Units: particles/s] [Limit: >= 0]
        float rateOverTimeMultiplier = 1.0f;
        std::vector<ParticleSystemBurst> bursts;
        int burstCount() const { return static_cast<int>(bursts.size()); }
    };
    // A constant velocity added to every particle's motion.
    struct VelocityOverLifetimeModule {
        bool enabled = false;
        float x = 0.0f, y = 0.0f, z = 0.0f;  // [Units: wu/s]
        ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
    };

    // New particles start inside a sphere about the emitter and, with
    // randomDirection, leave outward from its centre instead of along the
    // emitter's forward.
    struct ShapeModule {
        bool enabled = false;
        float radius = 1.0f;  // [Units: wu] [Limit: >= 0]
        bool randomDirection = true;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    VelocityOverLifetimeModule velocityOverLifetime;
    // Where new particles start and the direction they leave in (set by the
    // owning object from its transform). [Units: wu]
    Vector3 emitterPosition;
    Vector3 emitterForward{0.0f, 0.0f, 1.0f};

    // Starts emitting from cycle time 0; nothing when already playing.
    void Play();
    // No new particles from rate or bursts; with StopEmittingAndClear the live ones go too.
    void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear() { m_particles.clear(); }
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_playing && m_emitting; }
    bool isStopped() const { return !m_playing && m_particles.empty(); }
    float time() const { return m_time; }  // into the current cycle [Units: s]

    // Emits at once, playing or not, as far as maxParticles allows.
    void Emit(int count);
    void Emit(const EmitParams& params, int count);

    // One step: live particles age and move, the dead go, then emission runs
    // when playing. restart: cleared and played from time 0 first.
    // [Units: s] [Limit: >= 0; negative and NaN count as 0]
    void Simulate(float deltaTime, bool restart = false);

    int particleCount() const { return static_cast<int>(m_particles.size()); }
    // Copies up to out.size() live particles; returns how many.
    int GetParticles(std::span<Particle> out) const;
    // The live particles become the given ones (up to maxParticles).
    void SetParticles(std::span<const Particle> in);

    // The per-system random stream (start values, burst counts).
    void SetRandomSeed(uint32_t seed) { m_random.InitState(seed); }

private:
    int Capacity() const;
    float Draw(MinMaxValue v);
    void EmitOne(const EmitParams* params);
    void EmitBursts(float from, float to);

    std::vector<Particle> m_particles;
    Random m_random{0x5eed};
    bool m_playing = false;
    bool m_emitting = false;
    float m_time = 0.0f;
    float m_rateCarry = 0.0f;  // the fraction of a particle owed to the next step
};

}  // namespace Oradun::Engine

/*
 * Runs the particle simulation: Simulate ages and moves what is alive, removes the dead, then
 * emits by rate and by bursts. Both kinds of emission and the manual Emit calls go through
 * Capacity and end in EmitOne, so the particle cap is applied in one place. Play and Stop only
 * switch flags and timers; particles advance only when Simulate is called.
 */
#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

namespace {

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

// Gives 0, not a negative count, when maxParticles was lowered below the number already alive.
int ParticleSystem::Capacity() const {
    int limit = std::clamp(main.maxParticles, 0, kMaxParticlesLimit);
    return std::max(0, limit - particleCount());
}

// An empty or reversed range returns its minimum without touching the random stream: {5, 5} and
// {5, 2} both give 5.
float ParticleSystem::Draw(MinMaxValue v) {
    float lo = Finite(v.min, 0.0f), hi = Finite(v.max, 0.0f);
    if (hi <= lo) return lo;
    return m_random.Range(lo, hi);
}

void ParticleSystem::Play() {
    if (m_playing) return;
    m_playing = true;
    m_emitting = true;
    m_time = 0.0f;
    m_rateCarry = 0.0f;
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior) {
    m_playing = false;
    m_emitting = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) Clear();
}

void ParticleSystem::EmitOne(const EmitParams* params) {
    Particle p;
    Vector3 start = emitterPosition;
    Vector3 direction = emitterForward;
    if (shape.enabled) {
        // A uniform direction (z and the angle about it), at a uniform depth in the ball.
        const float z = m_random.Range(-1.0f, 1.0f);
        const float angle = m_random.Range(0.0f, 6.2831853f);
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const Vector3 out{ring * std::cos(angle), ring * std::sin(angle), z};
        const float radius = std::max(0.0f, Finite(shape.radius, 0.0f));
        // The cube root makes the points uniform by volume, since volume grows with the radius
        // cubed: a drawn 0.125 lands at half the radius. Without it they would crowd the centre.
        start = start + out * (radius * std::cbrt(m_random.Value()));
        if (shape.randomDirection) direction = out;
    }
    p.position = params && params->position ? *params->position : start;
    p.velocity = params && params->velocity ? *params->velocity
                                            : direction * (Draw(main.startSpeed) * main.startSpeedMultiplier);
    p.startLifetime = params && params->startLifetime
                          ? *params->startLifetime
                          : Draw(main.startLifetime) * main.startLifetimeMultiplier;
    // An infinite lifetime would never count down, so a non-finite one becomes 0 and the particle
    // goes at the next Simulate.
    p.startLifetime = Finite(p.startLifetime, 0.0f);
    p.remainingLifetime = p.startLifetime;
    p.startColor = params && params->startColor ? *params->startColor : main.startColor;
    p.startSize = params && params->startSize ? *params->startSize : main.startSize;
    m_particles.push_back(p);
}

void ParticleSystem::Emit(int count) {
    for (int i = 0, n = std::min(count, Capacity()); i < n; ++i) EmitOne(nullptr);
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
    for (int i = 0, n = std::min(count, Capacity()); i < n; ++i) EmitOne(&params);
}

void ParticleSystem::EmitBursts(float from, float to) {
    // Bursts whose time lies in [from, to) of the current cycle.
    for (const auto& b : emission.bursts) {
        if (b.time < from || b.time >= to) continue;
        // Capped first: no burst can emit more than a full system.
        int lo = std::clamp(b.minCount, 0, kMaxParticlesLimit);
        int hi = std::clamp(b.maxCount, lo, kMaxParticlesLimit);
        // The + 1 lets maxCount itself be drawn; the clamps above keep it from overflowing.
        Emit(m_random.Range(lo, hi + 1));
    }
}

void ParticleSystem::Simulate(float deltaTime, bool restart) {
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) deltaTime = 0.0f;
    if (restart) {
        Clear();
        // Play returns early while m_playing is set, so it is cleared first to make the restart
        // reset the time and the carry.
        m_playing = false;
        Play();
    }
    const bool vol = velocityOverLifetime.enabled;
    const Vector3 extra{velocityOverLifetime.x, velocityOverLifetime.y, velocityOverLifetime.z};
    // Runs before emission, so particles emitted in this step keep their full lifetime and start
    // position until the next one.
    for (Particle& p : m_particles) {
        p.remainingLifetime -= deltaTime;
        p.position = p.position + (vol ? p.velocity + extra : p.velocity) * deltaTime;
    }
    std::erase_if(m_particles, [](const Particle& p) { return !(p.remainingLifetime > 0.0f); });

    // Comes after the ageing, so particles left by Stop or emitted by hand still move and die
    // while the system is not playing.
    if (!m_playing) return;
    if (m_emitting) {
        const float duration = main.duration > 0.0f && std::isfinite(main.duration) ? main.duration : 1.0f;
        if (emission.enabled) {
            float rate =
                std::max(0.0f, Finite(emission.rateOverTime * emission.rateOverTimeMultiplier, 0.0f));
            // Bounded so that a long step owes at most one system's worth.
            m_rateCarry = std::min(m_rateCarry + rate * deltaTime, float(kMaxParticlesLimit));
            // Whole particles go out and the fraction waits: 10 per second over 0.25 s owes 2.5,
            // so 2 are emitted and 0.5 stays, and the next such step emits 3. Particles that find
            // no room are dropped, not owed.
            int n = static_cast<int>(m_rateCarry);
            m_rateCarry -= static_cast<float>(n);
            Emit(n);
        }
        // With duration 5, time 4.9 and a step of 0.3, bursts in [4.9, 5) fire first, then those
        // in [0, 0.2), and the time ends at 0.2. A step of 0 covers an empty window and fires
        // none.
        float from = m_time, to = m_time + deltaTime;
        // A step may span cycles; past a few hundred the rest would only hit the cap.
        for (int cycle = 0;; ++cycle) {
            if (emission.enabled) EmitBursts(from, std::min(to, duration));
            if (to < duration) {
                m_time = to;
                break;
            }
            if (!main.loop) {
                m_emitting = false;
                m_time = duration;
                break;
            }
            to -= duration;
            from = 0.0f;
            if (cycle == 255) {
                m_time = std::fmod(to, duration);
                break;
            }
        }
    }
    // A finished one-shot system stops playing when its last particle dies.
    if (!m_emitting && m_particles.empty()) m_playing = false;
}

int ParticleSystem::GetParticles(std::span<Particle> out) const {
    size_t n = std::min(out.size(), m_particles.size());
    std::copy_n(m_particles.begin(), n, out.begin());
    return static_cast<int>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> in) {
    // Measured against the full cap rather than Capacity, because the given particles replace the
    // live ones.
    size_t n = std::min(in.size(), size_t(std::clamp(main.maxParticles, 0, kMaxParticlesLimit)));
    m_particles.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace Oradun::Engine

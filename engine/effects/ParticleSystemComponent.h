#pragma once
// A ParticleSystem on a scene object, simulated in the late-update pass with
// the frame's delta time while the component is active and enabled (a
// paused clock steps by 0, so particles hold). Particles live in world
// space: before each step the emitter takes the object's world position and
// forward, so a moved object emits where it is and what it emitted stays.
#include "engine/effects/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {

class ParticleSystemComponent : public Component {
public:
    // Late updates: particles age after the frame's updates and animation.
    ParticleSystemComponent() : Component(0, kPassLateUpdate) {}
    ParticleSystem& System() { return m_system; }
    const ParticleSystem& System() const { return m_system; }
    // One step of dt from where the object now is (what the component's own
    // late step does; an owner that steps it instead calls this).
    void Step(float dt);

    // Each enable (a pooled effect taken again) clears the system and plays
    // it from time 0.
    bool playOnAwake = false;

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    ParticleSystem m_system;
};

// Registers "ParticleSystemComponent" with the fields a template's effect
// needs: playOnAwake, duration, loop, startLifetime, startSpeed, startSize,
// startColor (rgb), startAlpha, maxParticles, rateOverTime, burstCount (one
// burst at time 0), shapeRadius (a sphere with outward directions when above
// 0); other modules are set in code.
void RegisterEffectsComponents(ComponentRegistry& types);

}  // namespace Oradun::Engine

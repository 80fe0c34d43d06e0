#pragma once
// A ParticleSystem on a scene object, simulated in the late-update pass with
// the frame's delta time while the component is active and enabled (a
// paused clock steps by 0, so particles hold). Emission stays in the
// system's own space: transforms do not move particles yet.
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

protected:
    void LateUpdate() override;

private:
    ParticleSystem m_system;
};

// Registers "ParticleSystemComponent" (no fields: the modules are set in code).
void RegisterEffectsComponents(ComponentRegistry& types);

}  // namespace Oradun::Engine

#include "engine/effects/ParticleSystemComponent.h"

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace Oradun::Engine {

void ParticleSystemComponent::LateUpdate() {
    m_system.Simulate(GetScene().Context().Clock().DeltaTime());
}

void RegisterEffectsComponents(ComponentRegistry& types) {
    types.Register<ParticleSystemComponent>("ParticleSystemComponent");
}

}  // namespace Oradun::Engine

/*
 * Ties a particle system to a scene object and exposes its settings as template fields. Before
 * each simulation call the object's world position and forward are copied into the emitter, so
 * emission follows the object. The registered setters write straight into the system's modules,
 * where the next step reads them.
 */
#include "engine/effects/ParticleSystemComponent.h"

#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace Oradun::Engine {

void ParticleSystemComponent::OnEnable() {
    if (!playOnAwake) return;
    m_system.emitterPosition = GetTransform().Position();
    m_system.emitterForward = GetTransform().Forward();
    // A step of 0 clears and starts the system but emits nothing yet; a burst at time 0 fires in
    // the first Step with a positive dt.
    m_system.Simulate(0.0f, /*restart=*/true);
}

void ParticleSystemComponent::Step(float dt) {
    m_system.emitterPosition = GetTransform().Position();
    m_system.emitterForward = GetTransform().Forward();
    m_system.Simulate(dt);
}

void ParticleSystemComponent::LateUpdate() {
    Step(GetScene().Context().Clock().DeltaTime());
}

namespace {

// A template field stored into the component's system.
template <class T, class Set>
FieldInfo SystemField(std::string name, Set set) {
    // The same T gives the declared field type and the std::get, so a value holding another type
    // throws instead of being misread. The cast is unchecked and relies on the setter being used
    // only with this component type.
    return {std::move(name), detail::FieldTypeOf<T>(), [set](Component& c, const FieldValue& v) {
                set(static_cast<ParticleSystemComponent&>(c).System(), std::get<T>(v));
            }};
}

}  // namespace

void RegisterEffectsComponents(ComponentRegistry& types) {
    using PS = ParticleSystem;
    types.Register<ParticleSystemComponent>(
        "ParticleSystemComponent",
        {Field("playOnAwake", &ParticleSystemComponent::playOnAwake),
         SystemField<float>("duration", [](PS& s, float v) { s.main.duration = v; }),
         SystemField<bool>("loop", [](PS& s, bool v) { s.main.loop = v; }),
         SystemField<float>("startLifetime",
                            [](PS& s, float v) {
                                // Equal ends make the value constant, so Draw returns it without
                                // using a random number.
                                s.main.startLifetime = {v, v};
                            }),
         SystemField<float>("startSpeed",
                            [](PS& s, float v) {
                                s.main.startSpeed = {v, v};
                            }),
         SystemField<float>("startSize", [](PS& s, float v) { s.main.startSize = v; }),
         SystemField<Vector3>("startColor",
                              [](PS& s, Vector3 v) {
                                  // Keeps the alpha already there, so startColor and startAlpha
                                  // can be applied in either order.
                                  s.main.startColor = {v.x, v.y, v.z, s.main.startColor.a};
                              }),
         SystemField<float>("startAlpha", [](PS& s, float v) { s.main.startColor.a = v; }),
         SystemField<int32_t>("maxParticles", [](PS& s, int32_t v) { s.main.maxParticles = v; }),
         SystemField<float>("rateOverTime", [](PS& s, float v) { s.emission.rateOverTime = v; }),
         SystemField<int32_t>("burstCount",
                              [](PS& s, int32_t v) {
                                  // Replaces the whole burst list: 8 gives one burst of exactly 8
                                  // at the start of each cycle.
                                  s.emission.bursts = {{0.0f, v, v}};
                              }),
         SystemField<float>("shapeRadius", [](PS& s, float v) {
             // At 0 or below the sphere is off, and particles start at the emitter's own position
             // and leave along its forward.
             s.shape.enabled = v > 0.0f;
             s.shape.radius = v;
         })});
}

}  // namespace Oradun::Engine

#pragma once
// Plays a clip when its object's collider meets one on a layer of the mask.
#include <cstdint>
#include <memory>

#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class AudioClip;
class AudioSource;
class ComponentRegistry;
}  // namespace Oradun::Engine

namespace Scripts::Sound {

class PhysHitSound : public Oradun::Engine::Component, public Oradun::Physics::IPhysicsEvents {
public:
    PhysHitSound() : Component(0, Oradun::Engine::kPassNone) {}

    // "PhysHitSound": m_collisionMask.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    Oradun::Engine::AudioSource* m_player = nullptr;
    std::shared_ptr<Oradun::Engine::AudioClip> m_sound;
    int32_t m_collisionMask = 0;  // bit n: layer n

    void OnCollisionEnter(const Oradun::Physics::Collision& col) override;
};

}  // namespace Scripts::Sound

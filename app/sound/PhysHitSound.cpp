#include "app/sound/PhysHitSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"

namespace Scripts::Sound {

void PhysHitSound::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<PhysHitSound>("PhysHitSound");
}

void PhysHitSound::OnCollisionEnter(const Oradun::Physics::Collision& col) {
    (void)col;
}

}  // namespace Scripts::Sound

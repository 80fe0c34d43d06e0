/*
 * Filters collisions by the other object's layer before playing a one-shot sound.
 */
#include "app/sound/PhysHitSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"

namespace Scripts::Sound {

void PhysHitSound::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<PhysHitSound>("PhysHitSound",
                                 {Oradun::Engine::Field("m_collisionMask", &PhysHitSound::m_collisionMask)});
}

void PhysHitSound::OnCollisionEnter(const Oradun::Physics::Collision& col) {
    // A shift by 32 or more is undefined, hence the range test. Mask 5 passes layers 0 and 2 but
    // not 1.
    if (col.otherLayer < 0 || col.otherLayer >= 32 || !((uint32_t(m_collisionMask) >> col.otherLayer) & 1u))
        return;
    if (m_player && m_sound) m_player->PlayOneShot(m_sound);
}

}  // namespace Scripts::Sound

#include "app/sound/SoundHelpers.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"

namespace Scripts::Sound {

float RangedFloat::GetRandom(Oradun::Engine::Random& random) const {
    (void)random;
    return minValue;
}

void SimpleAudioEvent::Play(Oradun::Engine::AudioSource& source) {
    (void)source;
}

}  // namespace Scripts::Sound

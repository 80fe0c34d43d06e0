/*
 * Draws random values from ranges to vary how a clip plays.
 */
#include "app/sound/SoundHelpers.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"

namespace Scripts::Sound {

float RangedFloat::GetRandom(Oradun::Engine::Random& random) const {
    return random.Range(minValue, maxValue);
}

void SimpleAudioEvent::Play(Oradun::Engine::AudioSource& source) {
    if (m_clips.empty()) return;
    // Relies on the integer Range leaving out its upper end: 3 clips need an index from 0 to 2.
    const int index = m_random.Range(0, static_cast<int>(m_clips.size()));
    source.SetClip(m_clips[static_cast<size_t>(index)]);
    source.SetVolume(m_volume.GetRandom(m_random));
    source.SetPitch(m_pitch.GetRandom(m_random));
    source.Play();
}

}  // namespace Scripts::Sound

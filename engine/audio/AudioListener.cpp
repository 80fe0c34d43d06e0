/*
 * Keeps the listener's volume, pause and position and forwards each change to the backend at once,
 * so the getters answer without asking the backend.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

void AudioListener::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    m_backend.SetListenerGain(m_volume);
}

void AudioListener::SetPause(bool pause) {
    m_pause = pause;
    m_backend.SetPaused(pause);
}

void AudioListener::SetPosition(Vector3 position) {
    m_position = position;
    m_backend.SetListenerPosition(position);
}

}  // namespace Oradun::Engine

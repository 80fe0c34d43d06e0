#pragma once

#include "engine/audio/IAudioBackend.h"

namespace Oradun::Engine {

// The ear of one client: master volume and pause of all its sounds.
class AudioListener {
public:
    explicit AudioListener(IAudioBackend& backend) : m_backend(backend) {}

    float volume() const { return m_volume; }
    void SetVolume(float volume);  // [Limit: 0..1] clamped; NaN ignored
    bool pause() const { return m_pause; }
    void SetPause(bool pause);
    Vector3 position() const { return m_position; }
    void SetPosition(Vector3 position);  // [Units: wu]

private:
    IAudioBackend& m_backend;
    float m_volume = 1.0f;
    bool m_pause = false;
    Vector3 m_position;
};

}  // namespace Oradun::Engine

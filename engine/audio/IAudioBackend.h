#pragma once

#include <cstdint>
#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/core/Vector3.h"

namespace Oradun::Engine {

// A backend that could not start (no device, no context).
class AudioBackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the audio model asks of a sound output: buffers made from clips and
// voices that play them. Ids are never 0; calls with an unknown id do
// nothing. A voice paused by the listener counts as playing.
class IAudioBackend {
public:
    using BufferId = uint32_t;
    using VoiceId = uint32_t;

    virtual ~IAudioBackend() = default;

    // 0 when the backend cannot take the clip.
    virtual BufferId CreateBuffer(const AudioClip& clip) = 0;
    virtual void DestroyBuffer(BufferId buffer) = 0;

    virtual VoiceId CreateVoice() = 0;  // 0 when out of voices
    virtual void DestroyVoice(VoiceId voice) = 0;
    virtual void SetBuffer(VoiceId voice, BufferId buffer) = 0;  // stops the voice
    virtual void SetGain(VoiceId voice, float gain) = 0;         // [Limit: >= 0]
    virtual void SetPitch(VoiceId voice, float pitch) = 0;       // [Limit: > 0] playback rate factor
    virtual void SetLooping(VoiceId voice, bool loop) = 0;
    // [Units: wu] relative: to the listener (a 2D sound at the origin).
    virtual void SetPosition(VoiceId voice, Vector3 position, bool relative) = 0;
    virtual void Play(VoiceId voice) = 0;  // from the start, also when already playing
    virtual void Stop(VoiceId voice) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;

    virtual void SetListenerGain(float gain) = 0;  // [Limit: 0..1]
    virtual void SetListenerPosition(Vector3 position) = 0;
    // Pauses or resumes every voice; voices started while paused wait too.
    virtual void SetPaused(bool paused) = 0;

    // Time passes on the engine's clock. [Units: s] The recording backend
    // plays its voices on it; a real device plays in real time and ignores it.
    virtual void Advance(float deltaTime) = 0;
};

}  // namespace Oradun::Engine

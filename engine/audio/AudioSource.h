#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"

namespace Oradun::Engine {

// A sound emitter: one clip played (and maybe looped) on its own voice, plus
// one-shots layered over it. isPlaying() speaks of the clip alone; Stop()
// ends the clip and the one-shots.
class AudioSource {
public:
    static constexpr float kMinPitch = 0.01f;  // a pitch of 0 would never end
    static constexpr float kMaxPitch = 3.0f;

    explicit AudioSource(AudioSystem& system) : m_system(system) {}
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    const std::shared_ptr<AudioClip>& clip() const { return m_clip; }
    // A different clip stops the current one.
    void SetClip(std::shared_ptr<AudioClip> clip);

    float volume() const { return m_volume; }
    void SetVolume(float volume);  // [Limit: 0..1] clamped; NaN ignored
    float pitch() const { return m_pitch; }
    void SetPitch(float pitch);  // [Limit: kMinPitch..kMaxPitch] clamped; NaN ignored
    bool loop() const { return m_loop; }
    void SetLoop(bool loop);
    Vector3 position() const { return m_position; }
    // [Units: wu] spatial false: heard at the listener, as the interface's sounds are.
    void SetPosition(Vector3 position, bool spatial = true);

    // The clip from its start (nothing without a clip).
    void Play();
    void Stop();
    bool isPlaying() const;
    // The clip once over whatever plays, at volume x volumeScale. [Limit: volumeScale 0..1]
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

private:
    void Apply();

    AudioSystem& m_system;
    std::shared_ptr<AudioClip> m_clip;
    IAudioBackend::VoiceId m_voice = 0;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    Vector3 m_position;
    bool m_spatial = false;
};

}  // namespace Oradun::Engine

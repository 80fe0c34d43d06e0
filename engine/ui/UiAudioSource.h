#pragma once
// A sound on a UI node: one AudioSource heard at the listener (the
// interface's sounds are not placed in the world), made at first use from
// the UI system's audio (UiSystem::SetAudio); without one it stays silent.
// Stopped when disabled; playOnAwake plays it each time it is enabled.
#include <memory>

#include "engine/scene/Component.h"

namespace Oradun::Engine {

class AudioClip;
class AudioSource;

class UiAudioSource : public Component {
public:
    UiAudioSource();
    ~UiAudioSource() override;

    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;  // [Limit: 0..1]
    float pitch = 1.0f;   // [Limit: AudioSource::kMinPitch..kMaxPitch]
    bool loop = false;
    bool playOnAwake = false;

    // The clip from its start with the fields above.
    void Play();
    void Stop();
    bool isPlaying() const;
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

    // The source, made when the UI system has audio (null otherwise), also
    // for an inactive component: the component's own plays need it active,
    // a caller playing the source itself does not (a text's sound effect).
    AudioSource* Source();
    // Lets the source go (the UI system's audio is changing).
    void Release();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { Release(); }

private:
    void Apply();
    std::unique_ptr<AudioSource> m_source;
};

}  // namespace Oradun::Engine

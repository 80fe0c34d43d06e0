#pragma once
// The audio listener's master volume and pause, as the options set them.
// The audio module implements it; RecordingAudioListener keeps what was set.
namespace Oradun::Engine::Services {

class IAudioListener {
public:
    virtual ~IAudioListener() = default;
    // [Limit: 0..1]
    virtual void SetVolume(float volume) = 0;
    virtual void SetPaused(bool paused) = 0;
};

class RecordingAudioListener final : public IAudioListener {
public:
    void SetVolume(float volume) override { m_volume = volume; }
    void SetPaused(bool paused) override { m_paused = paused; }
    float Volume() const { return m_volume; }
    bool Paused() const { return m_paused; }

private:
    float m_volume = 1.0f;
    bool m_paused = false;
};

}  // namespace Oradun::Engine::Services

#pragma once

#include <memory>
#include <string>

#include "engine/audio/IAudioBackend.h"

namespace Oradun::Engine {

// Sound through OpenAL Soft. Open("") takes the default device; headless
// runs use its null output (ALSOFT_DRIVERS=null, or the device "No Output").
class OpenAlAudioBackend : public IAudioBackend {
public:
    // Throws AudioBackendError when the device or its context cannot be made.
    static std::unique_ptr<OpenAlAudioBackend> Open(const std::string& deviceName = "");
    ~OpenAlAudioBackend() override;

    BufferId CreateBuffer(const AudioClip& clip) override;
    void DestroyBuffer(BufferId buffer) override;
    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void SetBuffer(VoiceId voice, BufferId buffer) override;
    void SetGain(VoiceId voice, float gain) override;
    void SetPitch(VoiceId voice, float pitch) override;
    void SetLooping(VoiceId voice, bool loop) override;
    void SetPosition(VoiceId voice, Vector3 position, bool relative) override;
    void Play(VoiceId voice) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetListenerGain(float gain) override;
    void SetListenerPosition(Vector3 position) override;
    void SetPaused(bool paused) override;
    void Advance(float) override {}

    // The name of the opened device.
    std::string deviceName() const;

private:
    struct Impl;
    explicit OpenAlAudioBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Oradun::Engine

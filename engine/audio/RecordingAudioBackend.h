#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/EnumList.h"
#include "engine/audio/IAudioBackend.h"

namespace Oradun::Engine {

#define RC_AUDIO_EVENT_KIND_LIST(X) X(Play, 0) X(Stop, 1) X(Ended, 2)
RC_ENUM(AudioEventKind, int32_t, RC_AUDIO_EVENT_KIND_LIST)

// One thing that happened to a voice, with what it was playing.
struct AudioEvent {
    AudioEventKind kind = AudioEventKind::Play;
    double time = 0.0;  // backend clock [Units: s]
    IAudioBackend::VoiceId voice = 0;
    std::string clip;  // name of the voice's clip, empty without one
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    Vector3 position;
    bool relative = true;
};

// A headless backend that plays voices on the engine clock and records what
// played: a voice runs for its clip's length divided by its pitch, loops
// wrap, the listener's pause holds every voice.
class RecordingAudioBackend : public IAudioBackend {
public:
    // recordEvents false: the voices still play on the clock, nothing is kept
    // (the silent output of a long-running client).
    explicit RecordingAudioBackend(bool recordEvents = true) : m_recordEvents(recordEvents) {}
    bool recordsEvents() const { return m_recordEvents; }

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
    void SetListenerGain(float gain) override { m_listenerGain = gain; }
    void SetListenerPosition(Vector3 position) override { m_listenerPosition = position; }
    void SetPaused(bool paused) override { m_paused = paused; }
    void Advance(float deltaTime) override;

    const std::vector<AudioEvent>& events() const { return m_events; }
    void ClearEvents() { m_events.clear(); }
    // Events of one kind, in order.
    std::vector<AudioEvent> EventsOf(AudioEventKind kind) const;
    size_t liveVoices() const { return m_voices.size(); }
    size_t liveBuffers() const { return m_buffers.size(); }
    // Seconds into its clip of a voice, 0 for an unknown one.
    float Cursor(VoiceId voice) const;
    float listenerGain() const { return m_listenerGain; }
    Vector3 listenerPosition() const { return m_listenerPosition; }
    bool paused() const { return m_paused; }
    double now() const { return m_now; }

private:
    struct Buffer {
        std::string clip;
        float length = 0.0f;
    };
    struct Voice {
        BufferId buffer = 0;
        float gain = 1.0f, pitch = 1.0f;
        bool loop = false, playing = false;
        Vector3 position;
        bool relative = true;
        float cursor = 0.0f;
    };
    // ago: how long before the backend's clock it happened. [Units: s]
    void Put(AudioEventKind kind, VoiceId id, const Voice& v, double ago = 0.0);

    std::map<BufferId, Buffer> m_buffers;
    std::map<VoiceId, Voice> m_voices;
    uint32_t m_nextId = 1;
    std::vector<AudioEvent> m_events;
    double m_now = 0.0;
    float m_listenerGain = 1.0f;
    Vector3 m_listenerPosition;
    bool m_paused = false;
    bool m_recordEvents = true;
};

}  // namespace Oradun::Engine

#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/IAudioBackend.h"

namespace Oradun::Engine {

// The audio of one client: its backend, its listener, the backend buffers of
// the clips in use and the short-lived voices (one-shots, sounds at a point)
// that are freed once they end. Sources must go before their system.
class AudioSystem {
public:
    // Voices a single source may hold for one-shots; the oldest is cut when full.
    static constexpr size_t kMaxOneShotsPerSource = 16;
    // Sounds at a point playing at once; the oldest is cut when full.
    static constexpr size_t kMaxPointSounds = 64;

    explicit AudioSystem(std::unique_ptr<IAudioBackend> backend);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    IAudioBackend& backend() { return *m_backend; }
    AudioListener& listener() { return m_listener; }

    // Plays a clip once at a world position. [Limit: volume 0..1]
    void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume = 1.0f);

    // Once per frame with the frame time [Units: s]: the backend's clock moves
    // on, ended short-lived voices are freed, buffers of clips gone are dropped.
    void Update(float deltaTime);

    // For sources: the buffer of a clip (made on first use; 0 if the backend refused it).
    IAudioBackend::BufferId BufferFor(const std::shared_ptr<AudioClip>& clip);
    // A short-lived voice owned by `owner` (a source, or null for point sounds);
    // 0 when none could be made.
    IAudioBackend::VoiceId StartTransient(const void* owner, const std::shared_ptr<AudioClip>& clip,
                                          float gain, float pitch, Vector3 position, bool relative,
                                          float volumeScale);
    // Stops and frees every short-lived voice of `owner`.
    void StopTransients(const void* owner);
    // Sets gain = volume x the voice's scale, and the pitch, on the voices of `owner`.
    void RetuneTransients(const void* owner, float volume, float pitch);
    size_t transientCount() const { return m_transients.size(); }

private:
    struct CachedBuffer {
        std::weak_ptr<AudioClip> clip;
        IAudioBackend::BufferId id = 0;
    };
    struct Transient {
        const void* owner = nullptr;
        IAudioBackend::VoiceId voice = 0;
        std::shared_ptr<AudioClip> clip;  // keeps the buffer's clip alive while it plays
        float scale = 1.0f;
    };
    void Free(size_t index);

    std::unique_ptr<IAudioBackend> m_backend;
    AudioListener m_listener;
    std::unordered_map<const AudioClip*, CachedBuffer> m_buffers;
    std::vector<Transient> m_transients;  // in start order
};

}  // namespace Oradun::Engine

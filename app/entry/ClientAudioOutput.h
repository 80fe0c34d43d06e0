#pragma once
// Gives a client its audio: the engine context's ClientAudio on a backend,
// and the services' audio output (what the sound option drives) on its
// listener, so "Op2.Sound" mutes and pauses every sound of the client.
#include <functional>
#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/IAudioBackend.h"
#include "engine/services/AudioListener.h"

namespace Oradun::Engine {
class EngineLog;
}
namespace Oradun::Engine::Services {
class ClientServices;
}

// The services' audio output over the listener of an audio system.
class ClientAudioOutput final : public Oradun::Engine::Services::IAudioListener {
public:
    explicit ClientAudioOutput(std::shared_ptr<Oradun::Engine::AudioSystem> system)
        : m_system(std::move(system)) {}
    void SetVolume(float volume) override { m_system->listener().SetVolume(volume); }
    void SetPaused(bool paused) override { m_system->listener().SetPause(paused); }

private:
    std::shared_ptr<Oradun::Engine::AudioSystem> m_system;
};

// Makes the client's ClientAudio on backend and routes the services' audio
// output to it. Throws std::logic_error when the client has audio already.
Oradun::Engine::AudioSystem& InstallClientAudio(Oradun::Engine::Services::ClientServices& services,
                                                std::unique_ptr<Oradun::Engine::IAudioBackend> backend);

// Makes a sound output; throws (AudioBackendError) where there is no device.
using AudioBackendOpener = std::function<std::unique_ptr<Oradun::Engine::IAudioBackend>()>;

// The client's sound output: open's backend, or where that cannot be made
// (no sound device: CI, no sound card) the recording backend without its
// record, which plays on the engine's clock and is heard by no one. The
// fallback is logged once, as a warning with the reason; it never fails the
// client.
std::unique_ptr<Oradun::Engine::IAudioBackend> OpenAudioBackendOrSilence(const AudioBackendOpener& open,
                                                                         Oradun::Engine::EngineLog& log);

// The default device through OpenAL Soft (its null output, too, where it is
// configured so); throws AudioBackendError where none opens.
std::unique_ptr<Oradun::Engine::IAudioBackend> OpenDeviceAudioBackend();

/*
 * Wires a client's sound in two steps: a backend is opened, or replaced by a silent one, and then
 * handed to the installer, which builds the audio system on it and points the services' output at
 * that system's listener.
 */
#include "app/entry/ClientAudioOutput.h"

#include <exception>
#include <string>

#include "engine/audio/ClientAudio.h"
#include "engine/audio/OpenAlAudioBackend.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/EngineLog.h"
#include "engine/services/ClientServices.h"

Oradun::Engine::AudioSystem& InstallClientAudio(Oradun::Engine::Services::ClientServices& services,
                                                std::unique_ptr<Oradun::Engine::IAudioBackend> backend) {
    auto& ctx = services.Context();
    auto& audio = ctx.Emplace<Oradun::Engine::ClientAudio>(ctx, std::move(backend));
    // The output shares ownership of the audio system, so the listener it drives exists as long as
    // the output does.
    services.SetAudio(std::make_shared<ClientAudioOutput>(audio.Shared()));
    return audio.System();
}

std::unique_ptr<Oradun::Engine::IAudioBackend> OpenAudioBackendOrSilence(const AudioBackendOpener& open,
                                                                         Oradun::Engine::EngineLog& log) {
    std::string reason = "no sound output";
    if (open) {
        try {
            // An opener that returns null falls through to the silent backend with the default
            // reason, just as a missing opener does.
            if (auto backend = open()) return backend;
        } catch (const std::exception& e) {
            reason = e.what();
        }
    }
    log.LogWarning("audio: no sound device (" + reason + "), sounds are not heard");
    // Nothing is kept: the client may run for days.
    return std::make_unique<Oradun::Engine::RecordingAudioBackend>(false);
}

std::unique_ptr<Oradun::Engine::IAudioBackend> OpenDeviceAudioBackend() {
    return Oradun::Engine::OpenAlAudioBackend::Open();
}

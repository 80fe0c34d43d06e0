#include "app/entry/ClientAudioOutput.h"

#include "engine/audio/ClientAudio.h"
#include "engine/services/ClientServices.h"

Oradun::Engine::AudioSystem& InstallClientAudio(Oradun::Engine::Services::ClientServices& services,
                                                std::unique_ptr<Oradun::Engine::IAudioBackend> backend) {
    auto& ctx = services.Context();
    auto& audio = ctx.Emplace<Oradun::Engine::ClientAudio>(ctx, std::move(backend));
    services.SetAudio(std::make_shared<ClientAudioOutput>(audio.Shared()));
    return audio.System();
}

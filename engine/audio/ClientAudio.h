#pragma once
// The audio of one running client as a module of its engine context:
// ctx.Emplace<ClientAudio>(ctx, backend) makes it, ctx.FindModule<ClientAudio>()
// finds it (none: the client is silent). It steps the audio system once a
// frame after the late updates. Whatever holds a source keeps the system's
// shared pointer next to it (declared before the source), so a source never
// outlives its system however the context's modules are torn down.
#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/IAudioBackend.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Event.h"

namespace Oradun::Engine {

class ClientAudio {
public:
    // The frame hook's order in the LateUpdate phase: after the components.
    static constexpr int kHookOrder = 1 << 20;

    ClientAudio(EngineContext& ctx, std::unique_ptr<IAudioBackend> backend);
    ClientAudio(const ClientAudio&) = delete;
    ClientAudio& operator=(const ClientAudio&) = delete;

    AudioSystem& System() { return *m_system; }
    const std::shared_ptr<AudioSystem>& Shared() const { return m_system; }
    // Paused or at volume 0: nothing would be heard now.
    bool Muted() const;

private:
    std::shared_ptr<AudioSystem> m_system;
    Subscription m_hook;
};

// The context's audio system, or null.
inline std::shared_ptr<AudioSystem> FindClientAudio(EngineContext& ctx) {
    auto* audio = ctx.FindModule<ClientAudio>();
    return audio ? audio->Shared() : nullptr;
}

}  // namespace Oradun::Engine

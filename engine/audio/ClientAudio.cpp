/*
 * Owns a client's audio system and updates it from a late frame hook.
 */
#include "engine/audio/ClientAudio.h"

namespace Oradun::Engine {

ClientAudio::ClientAudio(EngineContext& ctx, std::unique_ptr<IAudioBackend> backend)
    : m_system(std::make_shared<AudioSystem>(std::move(backend))) {
    // The hook holds the system weakly, so it neither extends its life nor updates it once gone.
    std::weak_ptr<AudioSystem> system = m_system;
    m_hook = ctx.Loop().AddPhaseHook(
        EFramePhase::LateUpdate,
        [system, &ctx] {
            if (auto s = system.lock()) s->Update(ctx.Clock().DeltaTime());
        },
        kHookOrder);
}

bool ClientAudio::Muted() const {
    const AudioListener& l = m_system->listener();
    return l.pause() || !(l.volume() > 0.0f);
}

}  // namespace Oradun::Engine

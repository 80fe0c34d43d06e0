/*
 * Replays clips on one audio source, either from coroutines or on single calls. TimedLoop,
 * ClipLengthLoop and PlayOnce share one path: SetNextClip picks the clip, then the source plays
 * it. Both loops run under m_routines, which Awake binds to the engine context, so Awake has to
 * come before any loop starts. m_looping marks just the clip-length loop; the timed loop depends
 * on m_loop at enable time.
 */
#include "app/sound/SoundLooper.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

using namespace Oradun::Engine;

namespace Scripts::Sound {

SoundLooper::SoundLooper() : Component(0, kPassNone) {}
SoundLooper::~SoundLooper() = default;

void SoundLooper::Register(ComponentRegistry& types) {
    types.Register<SoundLooper>(
        "SoundLooper", {Field("m_loop", &SoundLooper::m_loop), Field("m_loopTime", &SoundLooper::m_loopTime),
                        Field("m_forceStop", &SoundLooper::m_forceStop),
                        Field("m_externalControl", &SoundLooper::m_externalControl)});
}

void SoundLooper::Awake() {
    m_routines = OwnerToken(GetScene().Context());
}

void SoundLooper::OnEnable() {
    if (m_loop) GetScene().Context().Routines().Start(m_routines, TimedLoop(), "SoundLooper.TimedLoop");
}

void SoundLooper::OnDisable() {
    // The routines go with the enable; a later enable starts them afresh.
    m_routines.StopAll();
    m_looping = false;
}

void SoundLooper::SetRandomIndex(int index) {
    if (index == m_randomIndex) return;
    m_randomIndex = index;
    // Without a running clip-length loop the new index just waits for the next SetNextClip.
    if (!m_looping) return;
    GetScene().Context().Routines().Stop(m_clipLoop);
    // Cleared before StartLoop, which would otherwise return at once and leave no loop running.
    m_looping = false;
    StartLoop();
}

void SoundLooper::StartLoop() {
    if (m_looping) return;
    m_looping = true;
    SetNextClip();
    if (m_source) m_source->Play();
    StartClipLengthLoop();
}

void SoundLooper::StartClipLengthLoop() {
    m_clipLoop =
        GetScene().Context().Routines().Start(m_routines, ClipLengthLoop(), "SoundLooper.ClipLengthLoop");
}

void SoundLooper::StopLoop() {
    if (!m_looping) return;
    // StopAll also ends a timed loop, since both loops belong to m_routines.
    m_routines.StopAll();
    m_looping = false;
}

void SoundLooper::Stop() {
    m_routines.StopAll();
    if (!m_source) return;
    m_source->SetLoop(false);
    if (m_forceStop) m_source->Stop();
}

void SoundLooper::PlayOnce(bool restartIfPlay, float minDelay) {
    if (m_source && m_source->isPlaying() && !restartIfPlay) return;
    const float now = GetScene().Context().Clock().Time();
    // With minDelay 0.1 and the last play at 5.0, a call at 5.05 is dropped and one at 5.2 plays.
    // A dropped call leaves the mark alone, so frequent calls can't postpone the next sound.
    if (now - m_oldPlayOnceTime <= minDelay) return;
    SetNextClip();
    if (m_source) m_source->Play();
    m_oldPlayOnceTime = now;
}

bool SoundLooper::SetNextClip() {
    if (!m_source || m_randomClips.empty()) return false;
    const int count = static_cast<int>(m_randomClips.size());
    int index = m_externalControl ? m_randomIndex : GetScene().Context().Rand().Range(0, count);
    // An index from outside the list keeps the clip that is set.
    if (index < 0 || index >= count) return false;
    m_source->SetClip(m_randomClips[static_cast<size_t>(index)]);
    return true;
}

Routine SoundLooper::TimedLoop() {
    for (;;) {
        // The wait comes first, so the first sound is heard m_loopTime seconds after the enable.
        co_await WaitForSeconds{m_loopTime};
        SetNextClip();
        if (m_source) m_source->Play();
    }
}

Routine SoundLooper::ClipLengthLoop() {
    for (;;) {
        float wait = 0.0f;
        // Pitch changes the playing time: a 3 s clip at pitch 1.5 waits 2 s. StartLoop has already
        // started the first clip, hence the wait before the next choice.
        if (m_source && m_source->clip()) wait = m_source->clip()->length() / m_source->pitch();
        co_await WaitForSeconds{wait};
        SetNextClip();
        if (m_source) m_source->Play();
    }
}

}  // namespace Scripts::Sound

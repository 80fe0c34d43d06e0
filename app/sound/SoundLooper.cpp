#include "app/sound/SoundLooper.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"

namespace Scripts::Sound {

SoundLooper::SoundLooper() : Component(0, Oradun::Engine::kPassNone) {}
SoundLooper::~SoundLooper() = default;

void SoundLooper::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<SoundLooper>("SoundLooper");
}

void SoundLooper::SetRandomIndex(int index) {
    m_randomIndex = index;
}
void SoundLooper::StartLoop() {}
void SoundLooper::StopLoop() {}
void SoundLooper::Stop() {}
void SoundLooper::PlayOnce(bool restartIfPlay, float minDelay) {
    (void)restartIfPlay, (void)minDelay;
}
void SoundLooper::Awake() {}
void SoundLooper::OnEnable() {}
void SoundLooper::OnDisable() {}
bool SoundLooper::SetNextClip() {
    return false;
}
Oradun::Engine::Routine SoundLooper::TimedLoop() {
    co_return;
}
Oradun::Engine::Routine SoundLooper::ClipLengthLoop() {
    co_return;
}
void SoundLooper::EnsureSource() {}

}  // namespace Scripts::Sound

/*
 * Plays sounds through an AudioSource that is created on demand and registered with the UI system
 * for as long as it exists. The public fields are copied to the source when a play starts, so
 * changing them mid-sound has no effect until the next play.
 */
#include "engine/ui/UiAudioSource.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"

namespace Oradun::Engine {

// A source exists only once the component woke, so OnDestroy (or the UI
// system's SetAudio) has let it go by now.
UiAudioSource::UiAudioSource() : Component(0, kPassNone) {}
// Defined here because unique_ptr needs the complete AudioSource type to delete it, and the header
// only declares it.
UiAudioSource::~UiAudioSource() = default;

AudioSource* UiAudioSource::Source() {
    if (m_source) return m_source.get();
    UiSystem& ui = GetScene().Context().Module<UiSystem>();
    AudioSystem* audio = ui.Audio();
    if (!audio) return nullptr;
    m_source = std::make_unique<AudioSource>(*audio);
    ui.AddAudioSource(*this);
    return m_source.get();
}

void UiAudioSource::Release() {
    // Makes repeated calls harmless and keeps the removal paired with the AddAudioSource in
    // Source.
    if (!m_source) return;
    m_source.reset();
    if (UiSystem* ui = GetScene().Context().FindModule<UiSystem>()) ui->RemoveAudioSource(*this);
}

// Needs m_source to exist, so Play calls Source first.
void UiAudioSource::Apply() {
    m_source->SetClip(clip);
    m_source->SetVolume(volume);
    m_source->SetPitch(pitch);
    m_source->SetLoop(loop);
    m_source->SetPosition({}, false);
}

void UiAudioSource::Play() {
    if (!IsActiveAndEnabled() || !Source()) return;
    Apply();
    m_source->Play();
}

void UiAudioSource::Stop() {
    if (m_source) m_source->Stop();
}

bool UiAudioSource::isPlaying() const {
    return m_source && m_source->isPlaying();
}

void UiAudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!IsActiveAndEnabled() || !c || !Source()) return;
    // Clip and loop are left alone here; the one-shot's clip is passed straight to the source.
    m_source->SetVolume(volume);
    m_source->SetPitch(pitch);
    m_source->SetPosition({}, false);
    m_source->PlayOneShot(c, volumeScale);
}

void UiAudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void UiAudioSource::OnDisable() {
    Stop();
}

}  // namespace Oradun::Engine

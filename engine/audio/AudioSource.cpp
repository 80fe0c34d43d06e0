/*
 * Holds one emitter's settings and pushes them to a backend voice that is created on the first
 * Play and then reused. Setters store first and call Apply, which does nothing until that voice
 * exists; Play applies the stored values again. One-shots live in the audio system, keyed by this
 * object's address.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

AudioSource::~AudioSource() {
    // The address is the key of the one-shots, so none may remain when another source could be
    // built at the same address.
    m_system.StopTransients(this);
    if (m_voice) m_system.backend().DestroyVoice(m_voice);
}

void AudioSource::Apply() {
    if (!m_voice) return;
    IAudioBackend& b = m_system.backend();
    b.SetGain(m_voice, m_volume);
    b.SetPitch(m_voice, m_pitch);
    b.SetLooping(m_voice, m_loop);
    // A non-spatial sound sits at the origin relative to the listener; m_position is kept for when
    // it turns spatial again.
    b.SetPosition(m_voice, m_spatial ? m_position : Vector3{}, !m_spatial);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == m_clip) return;
    // Only stops the voice; the new clip's buffer is bound by the next Play.
    if (m_voice) m_system.backend().Stop(m_voice);
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    Apply();
    // One-shots already sounding follow the new volume, each through its own scale.
    m_system.RetuneTransients(this, m_volume, m_pitch);
}

void AudioSource::SetPitch(float pitch) {
    if (std::isnan(pitch)) return;
    m_pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    Apply();
    m_system.RetuneTransients(this, m_volume, m_pitch);
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    Apply();
}

void AudioSource::SetPosition(Vector3 position, bool spatial) {
    m_position = position;
    m_spatial = spatial;
    Apply();
}

void AudioSource::Play() {
    if (!m_clip) return;
    IAudioBackend& b = m_system.backend();
    if (!m_voice) m_voice = b.CreateVoice();
    if (!m_voice) return;
    IAudioBackend::BufferId buffer = m_system.BufferFor(m_clip);
    if (buffer == 0) return;
    // Bound again on every play: a backend may hand a freed buffer's id to a new clip.
    b.SetBuffer(m_voice, buffer);
    Apply();
    b.Play(m_voice);
}

void AudioSource::Stop() {
    if (m_voice) m_system.backend().Stop(m_voice);
    m_system.StopTransients(this);
}

bool AudioSource::isPlaying() const {
    return m_voice && m_system.backend().IsPlaying(m_voice);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) return;
    // Clamp would let NaN through, so it becomes silence.
    if (std::isnan(volumeScale)) volumeScale = 0.0f;
    volumeScale = std::clamp(volumeScale, 0.0f, 1.0f);
    // The scale is passed on its own as well: at volume 0.5 and scale 0.5 the gain starts at 0.25,
    // and a later SetVolume(1) raises it to 0.5.
    m_system.StartTransient(this, clip, m_volume * volumeScale, m_pitch, m_spatial ? m_position : Vector3{},
                            !m_spatial, volumeScale);
}

}  // namespace Oradun::Engine

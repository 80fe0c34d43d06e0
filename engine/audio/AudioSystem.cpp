/*
 * Shares one backend buffer per clip among all voices and manages the short-lived voices. Starting
 * a sound looks up or makes the buffer, makes room under the owner's limit, then sets up and plays
 * a fresh voice. Update must run regularly, since it is what frees ended voices and then the
 * buffers of clips that no longer exist. The cache holds clips weakly, while each transient holds
 * its clip strongly until it is freed.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

// The listener takes a reference to the backend, so m_backend must stay declared before
// m_listener.
AudioSystem::AudioSystem(std::unique_ptr<IAudioBackend> backend)
    : m_backend(backend ? std::move(backend) : throw AudioBackendError("audio: no backend")),
      m_listener(*m_backend) {}

// Voices go before the buffers they play.
AudioSystem::~AudioSystem() {
    while (!m_transients.empty()) Free(m_transients.size() - 1);
    for (auto& [clip, b] : m_buffers) m_backend->DestroyBuffer(b.id);
}

IAudioBackend::BufferId AudioSystem::BufferFor(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return 0;
    auto it = m_buffers.find(clip.get());
    // The same address may belong to a newer clip once the old one is gone.
    if (it != m_buffers.end() && it->second.clip.lock() == clip) return it->second.id;
    if (it != m_buffers.end()) {
        m_backend->DestroyBuffer(it->second.id);
        m_buffers.erase(it);
    }
    IAudioBackend::BufferId id = m_backend->CreateBuffer(*clip);
    // A refused clip is not cached, so the next request tries the backend again.
    if (id != 0) m_buffers[clip.get()] = {clip, id};
    return id;
}

// Erasing shifts later entries down by one, which callers looping over indices must allow for; it
// also drops the voice's hold on its clip.
void AudioSystem::Free(size_t index) {
    m_backend->DestroyVoice(m_transients[index].voice);
    m_transients.erase(m_transients.begin() + static_cast<std::ptrdiff_t>(index));
}

IAudioBackend::VoiceId AudioSystem::StartTransient(const void* owner, const std::shared_ptr<AudioClip>& clip,
                                                   float gain, float pitch, Vector3 position, bool relative,
                                                   float volumeScale) {
    IAudioBackend::BufferId buffer = BufferFor(clip);
    if (buffer == 0) return 0;
    // Point sounds all share the null owner and so count against one common limit.
    const size_t limit = owner ? kMaxOneShotsPerSource : kMaxPointSounds;
    size_t held = std::count_if(m_transients.begin(), m_transients.end(),
                                [&](const Transient& t) { return t.owner == owner; });
    // Walks from the front, where the oldest entries are. A source holding 16 loses its first one
    // and keeps 15, leaving room for the new voice. The index stays put after Free because the
    // next entry has moved into that slot.
    for (size_t i = 0; i < m_transients.size() && held >= limit;)
        if (m_transients[i].owner == owner) {
            Free(i);
            --held;
        } else {
            ++i;
        }
    // Comes after the cut, so a voice just freed can be handed out again.
    IAudioBackend::VoiceId v = m_backend->CreateVoice();
    if (v == 0) return 0;
    m_backend->SetBuffer(v, buffer);
    m_backend->SetGain(v, gain);
    m_backend->SetPitch(v, pitch);
    m_backend->SetLooping(v, false);
    m_backend->SetPosition(v, position, relative);
    m_backend->Play(v);
    // Appending keeps the start order that the cut above relies on.
    m_transients.push_back({owner, v, clip, volumeScale});
    return v;
}

void AudioSystem::StopTransients(const void* owner) {
    // Runs backwards so that Free only shifts entries already visited.
    for (size_t i = m_transients.size(); i-- > 0;)
        if (m_transients[i].owner == owner) {
            m_backend->Stop(m_transients[i].voice);
            Free(i);
        }
}

void AudioSystem::RetuneTransients(const void* owner, float volume, float pitch) {
    for (const auto& t : m_transients)
        if (t.owner == owner) {
            // Uses the stored scale rather than the current gain, so repeated changes do not
            // compound.
            m_backend->SetGain(t.voice, volume * t.scale);
            m_backend->SetPitch(t.voice, pitch);
        }
}

void AudioSystem::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume) {
    if (std::isnan(volume)) volume = 0.0f;
    volume = std::clamp(volume, 0.0f, 1.0f);
    // With a null owner no source retunes or stops this voice; it ends by itself or is cut.
    StartTransient(nullptr, clip, volume, 1.0f, position, false, volume);
}

void AudioSystem::Update(float deltaTime) {
    m_backend->Advance(deltaTime);
    // Done before the buffer sweep: freeing a voice may release the last hold on a clip, whose
    // buffer then goes in the same call.
    for (size_t i = m_transients.size(); i-- > 0;)
        if (!m_backend->IsPlaying(m_transients[i].voice)) Free(i);
    for (auto it = m_buffers.begin(); it != m_buffers.end();)
        if (it->second.clip.expired()) {
            m_backend->DestroyBuffer(it->second.id);
            it = m_buffers.erase(it);
        } else {
            ++it;
        }
}

}  // namespace Oradun::Engine

/*
 * Simulates voices on a clock that moves only in Advance, without producing sound. Buffers and
 * voices are map entries whose ids come from one shared counter starting at 1, which leaves 0 to
 * mean no buffer. Play, Stop and Advance change a voice and pass it to Put, which stores a
 * snapshot as an event. A playing voice must refer to a live buffer, a rule that Play, SetBuffer
 * and DestroyBuffer uphold together.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include <cmath>

namespace Oradun::Engine {

IAudioBackend::BufferId RecordingAudioBackend::CreateBuffer(const AudioClip& clip) {
    BufferId id = m_nextId++;
    m_buffers[id] = {clip.name(), clip.length()};
    return id;
}

void RecordingAudioBackend::DestroyBuffer(BufferId buffer) {
    // A voice still holding it goes silent, as on a real device.
    for (auto& [id, v] : m_voices)
        if (v.buffer == buffer) {
            // Advance looks up the buffer of a playing voice with at(), which throws on a missing
            // id, so holders are cleared before the buffer is erased. No Stop event is recorded.
            v.buffer = 0;
            v.playing = false;
        }
    m_buffers.erase(buffer);
}

IAudioBackend::VoiceId RecordingAudioBackend::CreateVoice() {
    VoiceId id = m_nextId++;
    m_voices[id] = {};
    return id;
}

void RecordingAudioBackend::DestroyVoice(VoiceId voice) {
    m_voices.erase(voice);
}

void RecordingAudioBackend::SetBuffer(VoiceId voice, BufferId buffer) {
    auto it = m_voices.find(voice);
    if (it == m_voices.end()) return;
    // Changing the buffer silences the voice without a Stop event, and Play is needed to start it
    // again.
    it->second.playing = false;
    it->second.cursor = 0.0f;
    it->second.buffer = m_buffers.count(buffer) ? buffer : 0;
}

void RecordingAudioBackend::SetGain(VoiceId voice, float gain) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.gain = gain;
}

void RecordingAudioBackend::SetPitch(VoiceId voice, float pitch) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.pitch = pitch;
}

void RecordingAudioBackend::SetLooping(VoiceId voice, bool loop) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.loop = loop;
}

void RecordingAudioBackend::SetPosition(VoiceId voice, Vector3 position, bool relative) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) {
        it->second.position = position;
        it->second.relative = relative;
    }
}

void RecordingAudioBackend::Put(AudioEventKind kind, VoiceId id, const Voice& v, double ago) {
    if (!m_recordEvents) return;
    AudioEvent e;
    e.kind = kind;
    e.time = m_now - ago;
    e.voice = id;
    // The clip name is copied, so the event stays valid after the buffer is destroyed.
    if (auto b = m_buffers.find(v.buffer); b != m_buffers.end()) e.clip = b->second.clip;
    e.gain = v.gain;
    e.pitch = v.pitch;
    e.loop = v.loop;
    e.position = v.position;
    e.relative = v.relative;
    m_events.push_back(std::move(e));
}

void RecordingAudioBackend::Play(VoiceId voice) {
    auto it = m_voices.find(voice);
    if (it == m_voices.end() || it->second.buffer == 0) return;
    // Playing a voice that is already playing restarts it and records another Play event.
    it->second.cursor = 0.0f;
    it->second.playing = true;
    Put(AudioEventKind::Play, voice, it->second);
}

void RecordingAudioBackend::Stop(VoiceId voice) {
    auto it = m_voices.find(voice);
    // A voice that has already ended records nothing here, so one run does not yield both Ended
    // and Stop.
    if (it == m_voices.end() || !it->second.playing) return;
    it->second.playing = false;
    Put(AudioEventKind::Stop, voice, it->second);
}

bool RecordingAudioBackend::IsPlaying(VoiceId voice) const {
    auto it = m_voices.find(voice);
    return it != m_voices.end() && it->second.playing;
}

float RecordingAudioBackend::Cursor(VoiceId voice) const {
    auto it = m_voices.find(voice);
    return it == m_voices.end() ? 0.0f : it->second.cursor;
}

void RecordingAudioBackend::Advance(float deltaTime) {
    // The negated test also rejects NaN. Such a step, or an infinite one, would spoil the clock
    // for good.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) return;
    m_now += deltaTime;
    // The clock runs on during a pause while the cursors stand still.
    if (m_paused) return;
    for (auto& [id, v] : m_voices) {
        // A voice whose pitch is not above zero stays playing but does not move.
        if (!v.playing || !(v.pitch > 0.0f)) continue;
        const float length = m_buffers.at(v.buffer).length;
        v.cursor += deltaTime * v.pitch;
        if (v.cursor < length) continue;
        // A looping clip of zero length ends instead of wrapping, because fmod by zero gives NaN.
        if (v.loop && length > 0.0f) {
            // The remainder copes with steps longer than the clip: a cursor of 5 in a clip of 2
            // seconds becomes 1.
            v.cursor = std::fmod(v.cursor, length);
        } else {
            // Stamped when the clip ran out, not at the end of this step.
            const double over = double(v.cursor - length) / double(v.pitch);
            // With a length of 2, a cursor of 3 and a pitch of 2, over is 0.5, so the event is
            // dated half a second before the clock.
            v.cursor = length;
            v.playing = false;
            Put(AudioEventKind::Ended, id, v, over);
        }
    }
}

// Returns copies, which outlive ClearEvents, unlike the reference from events().
std::vector<AudioEvent> RecordingAudioBackend::EventsOf(AudioEventKind kind) const {
    std::vector<AudioEvent> out;
    for (const auto& e : m_events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

}  // namespace Oradun::Engine

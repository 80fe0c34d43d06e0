/*
 * Plays sounds through one OpenAL device and context. Open creates both before an object exists,
 * so the other methods can rely on having them. A sound travels from CreateBuffer through
 * SetBuffer to Play, and the ids handed out on the way are checked against the sets in Impl before
 * OpenAL sees them. SetPaused shares the pausedByUs set with Play, Stop, SetBuffer, DestroyVoice
 * and IsPlaying, so that a voice held by the pause can be told from one that is silent for another
 * reason.
 */
#include "engine/audio/OpenAlAudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <set>

namespace Oradun::Engine {

// Our ids are the AL names: both are non-zero unsigned integers. The sets
// keep calls with ids we did not make away from the library.
struct OpenAlAudioBackend::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::set<ALuint> buffers;
    std::set<ALuint> voices;
    // Entries must leave this set when their voice is stopped or destroyed, because the end of a
    // pause plays whatever is still in it.
    std::set<ALuint> pausedByUs;  // voices the listener's pause holds
    bool paused = false;

    bool Voice(ALuint v) const { return voices.count(v) != 0; }
    // OpenAL calls act on whichever context is current, so methods call this before they touch a
    // source, a buffer or the listener.
    void Current() const { alcMakeContextCurrent(context); }
};

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::Open(const std::string& deviceName) {
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!impl->device) throw AudioBackendError("openal: cannot open device \"" + deviceName + "\"");
    impl->context = alcCreateContext(impl->device, nullptr);
    // The destructor does not run for a failed Open, so the cleanup is done here by hand. The
    // context goes before the device that it belongs to.
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        if (impl->context) alcDestroyContext(impl->context);
        alcCloseDevice(impl->device);
        throw AudioBackendError("openal: cannot create a context");
    }
    // Reading the error also clears it, so later checks do not see one left over from the setup.
    alGetError();
    return std::unique_ptr<OpenAlAudioBackend>(new OpenAlAudioBackend(std::move(impl)));
}

OpenAlAudioBackend::OpenAlAudioBackend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

OpenAlAudioBackend::~OpenAlAudioBackend() {
    // Order matters from here on: sources go before buffers, since a buffer still attached to a
    // source cannot be deleted. The context is then released, destroyed, and its device closed
    // last.
    m_impl->Current();
    for (ALuint v : m_impl->voices) {
        alSourceStop(v);
        alDeleteSources(1, &v);
    }
    for (ALuint b : m_impl->buffers) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_impl->context);
    alcCloseDevice(m_impl->device);
}

std::string OpenAlAudioBackend::deviceName() const {
    const ALCchar* n = alcGetString(m_impl->device, ALC_DEVICE_SPECIFIER);
    return n ? n : "";
}

IAudioBackend::BufferId OpenAlAudioBackend::CreateBuffer(const AudioClip& clip) {
    m_impl->Current();
    // OpenAL keeps an error until it is read. Clearing it first makes the check below speak for
    // alGenBuffers alone.
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR || b == 0) return 0;
    // The size is passed in bytes: 200 samples of 16 bits give 400. OpenAL copies the data, so the
    // clip need not outlive this call.
    const ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(b, format, clip.data().data(), static_cast<ALsizei>(clip.data().size() * sizeof(int16_t)),
                 clip.frequency());
    // A failed upload gives the name back and returns 0. The id never enters the set, so later
    // calls with it are ignored.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        return 0;
    }
    m_impl->buffers.insert(b);
    return b;
}

void OpenAlAudioBackend::DestroyBuffer(BufferId buffer) {
    // erase returns 0 for an id that is unknown or already destroyed, which makes a second call
    // harmless.
    if (!m_impl->buffers.erase(buffer)) return;
    m_impl->Current();
    // A buffer attached to a source cannot be deleted: detach it first.
    for (ALuint v : m_impl->voices) {
        ALint attached = 0;
        alGetSourcei(v, AL_BUFFER, &attached);
        if (static_cast<ALuint>(attached) == buffer) {
            alSourceStop(v);
            alSourcei(v, AL_BUFFER, 0);
        }
    }
    ALuint b = buffer;
    alDeleteBuffers(1, &b);
}

IAudioBackend::VoiceId OpenAlAudioBackend::CreateVoice() {
    m_impl->Current();
    alGetError();
    ALuint v = 0;
    alGenSources(1, &v);
    // Sources are a limited resource, so callers must expect 0, which means that no voice was
    // made.
    if (alGetError() != AL_NO_ERROR || v == 0) return 0;
    m_impl->voices.insert(v);
    return v;
}

void OpenAlAudioBackend::DestroyVoice(VoiceId voice) {
    if (!m_impl->voices.erase(voice)) return;
    // Without this, the end of a pause would call alSourcePlay on a deleted source.
    m_impl->pausedByUs.erase(voice);
    m_impl->Current();
    ALuint v = voice;
    alSourceStop(v);
    alDeleteSources(1, &v);
}

void OpenAlAudioBackend::SetBuffer(VoiceId voice, BufferId buffer) {
    if (!m_impl->Voice(voice)) return;
    m_impl->Current();
    // OpenAL refuses to change the buffer of a playing or paused source, so the stop has to come
    // first.
    alSourceStop(voice);
    m_impl->pausedByUs.erase(voice);
    // An unknown buffer id, 0 included, detaches the current buffer and leaves the voice empty.
    alSourcei(voice, AL_BUFFER, m_impl->buffers.count(buffer) ? static_cast<ALint>(buffer) : 0);
}

void OpenAlAudioBackend::SetGain(VoiceId voice, float gain) {
    if (!m_impl->Voice(voice)) return;
    m_impl->Current();
    alSourcef(voice, AL_GAIN, gain);
}

void OpenAlAudioBackend::SetPitch(VoiceId voice, float pitch) {
    // Written as a negated comparison so that NaN is rejected together with zero and negative
    // values.
    if (!m_impl->Voice(voice) || !(pitch > 0.0f)) return;
    m_impl->Current();
    alSourcef(voice, AL_PITCH, pitch);
}

void OpenAlAudioBackend::SetLooping(VoiceId voice, bool loop) {
    if (!m_impl->Voice(voice)) return;
    m_impl->Current();
    alSourcei(voice, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlAudioBackend::SetPosition(VoiceId voice, Vector3 position, bool relative) {
    if (!m_impl->Voice(voice)) return;
    m_impl->Current();
    // With the relative flag on, the position is an offset from the listener, so (0, 0, 0) is at
    // the listener itself.
    alSourcei(voice, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    alSource3f(voice, AL_POSITION, position.x, position.y, position.z);
}

void OpenAlAudioBackend::Play(VoiceId voice) {
    if (!m_impl->Voice(voice)) return;
    m_impl->Current();
    // alSourcePlay would resume a paused source where it stood; the rewind makes it begin at the
    // start.
    alSourceRewind(voice);
    alSourcePlay(voice);
    // A voice started during the pause is held at once and begins to sound when SetPaused(false)
    // plays the set.
    if (m_impl->paused) {
        alSourcePause(voice);
        m_impl->pausedByUs.insert(voice);
    }
}

void OpenAlAudioBackend::Stop(VoiceId voice) {
    if (!m_impl->Voice(voice)) return;
    m_impl->Current();
    alSourceStop(voice);
    // Forgetting the voice keeps the end of the pause from starting it again.
    m_impl->pausedByUs.erase(voice);
}

bool OpenAlAudioBackend::IsPlaying(VoiceId voice) const {
    if (!m_impl->Voice(voice)) return false;
    m_impl->Current();
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    // A voice held by the pause still counts as playing, so callers do not take it for finished.
    return state == AL_PLAYING || (state == AL_PAUSED && m_impl->pausedByUs.count(voice));
}

void OpenAlAudioBackend::SetListenerGain(float gain) {
    m_impl->Current();
    alListenerf(AL_GAIN, gain);
}

void OpenAlAudioBackend::SetListenerPosition(Vector3 position) {
    m_impl->Current();
    alListener3f(AL_POSITION, position.x, position.y, position.z);
}

void OpenAlAudioBackend::SetPaused(bool paused) {
    if (paused == m_impl->paused) return;
    m_impl->paused = paused;
    m_impl->Current();
    if (paused) {
        for (ALuint v : m_impl->voices) {
            ALint state = AL_STOPPED;
            alGetSourcei(v, AL_SOURCE_STATE, &state);
            // Only voices that are sounding are held. If one of three has already finished, two
            // enter the set and just those two are played again later.
            if (state == AL_PLAYING) {
                alSourcePause(v);
                m_impl->pausedByUs.insert(v);
            }
        }
    } else {
        // Playing a paused source continues from where it was paused.
        for (ALuint v : m_impl->pausedByUs) alSourcePlay(v);
        m_impl->pausedByUs.clear();
    }
}

}  // namespace Oradun::Engine

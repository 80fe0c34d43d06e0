/*
 * Builds clips in memory and is the one place where a clip's limits are enforced. Both factories
 * end in FromSamples, which validates, derives the frame count from the interleaved data and then
 * takes that data over by move. A failed check throws before any clip exists.
 */
#include "engine/audio/AudioClip.h"

namespace Oradun::Engine {

namespace {

void Check(int64_t frames, int channels, int frequency) {
    if (channels < 1 || channels > AudioClip::kMaxChannels)
        throw AudioClipError("audio clip: unsupported channel count");
    if (frequency < AudioClip::kMinFrequency || frequency > AudioClip::kMaxFrequency)
        throw AudioClipError("audio clip: unsupported frequency");
    if (frames < 1) throw AudioClipError("audio clip: no samples");
    // The limit counts samples over both channels, so stereo gets 16,777,216 frames and mono twice
    // that. The 64-bit frame count keeps the product from overflowing.
    if (frames * channels > AudioClip::kMaxSamples) throw AudioClipError("audio clip: too long");
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels,
                                             int frequency) {
    // Checked before the vector below is sized, so a negative or huge length throws instead of
    // allocating.
    Check(lengthSamples, channels, frequency);
    return FromSamples(std::move(name), std::vector<int16_t>(size_t(lengthSamples) * size_t(channels), 0),
                       channels, frequency);
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> interleaved,
                                                  int channels, int frequency) {
    // Must precede the division below, which a channel count of 0 would break.
    if (channels < 1) throw AudioClipError("audio clip: unsupported channel count");
    Check(static_cast<int64_t>(interleaved.size() / size_t(channels)), channels, frequency);
    // The division above rounds down: 5 stereo samples count as 2 frames and pass Check, and only
    // the remainder of 1 shows the half frame.
    if (interleaved.size() % size_t(channels) != 0) throw AudioClipError("audio clip: partial frame");
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->m_name = std::move(name);
    c->m_channels = channels;
    c->m_frequency = frequency;
    c->m_frames = static_cast<int>(interleaved.size() / size_t(channels));
    c->m_data = std::move(interleaved);
    return c;
}

}  // namespace Oradun::Engine

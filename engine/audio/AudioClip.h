#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Oradun::Engine {

// A sound file that could not be read, or a clip that cannot be made.
class AudioClipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decoded sound: interleaved signed 16-bit samples, mono or stereo.
class AudioClip {
public:
    static constexpr int kMaxChannels = 2;
    static constexpr int kMinFrequency = 1000;    // [Units: Hz]
    static constexpr int kMaxFrequency = 192000;  // [Units: Hz]
    // 32 Mi samples (64 MiB), about 6 minutes of 48 kHz stereo.
    static constexpr int64_t kMaxSamples = int64_t(1) << 25;

    // A silent clip. [Limit: lengthSamples >= 1 frames; channels 1..2;
    // frequency kMinFrequency..kMaxFrequency] Throws AudioClipError otherwise.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels,
                                             int frequency);
    // A clip over decoded samples (checked like Create).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> interleaved,
                                                  int channels, int frequency);

    const std::string& name() const { return m_name; }
    int channels() const { return m_channels; }
    int frequency() const { return m_frequency; }
    int samples() const { return m_frames; }  // frames, one sample per channel each
    float length() const {
        return static_cast<float>(m_frames) / static_cast<float>(m_frequency);
    }  // [Units: s]
    const std::vector<int16_t>& data() const { return m_data; }

private:
    AudioClip() = default;
    std::string m_name;
    int m_channels = 1;
    int m_frequency = 44100;
    int m_frames = 0;
    std::vector<int16_t> m_data;
};

}  // namespace Oradun::Engine

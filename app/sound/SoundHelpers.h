#pragma once
// Small sound pieces on the engine's audio sources: a float range with its
// editor bound, and sound assets that play on a given source.
#include <memory>
#include <vector>

namespace Oradun::Engine {
class AudioClip;
class AudioSource;
class Random;
}  // namespace Oradun::Engine

namespace Scripts::Sound {

struct RangedFloat {
    float minValue = 0.0f;
    float maxValue = 0.0f;
    // Uniform between the two, both ends included.
    float GetRandom(Oradun::Engine::Random& random) const;
};

// The editor's bound of a RangedFloat field; nothing at run time.
struct MinMaxRangeAttribute {
    MinMaxRangeAttribute(float min, float max) : Min(min), Max(max) {}
    float Min;
    float Max;
};

// A sound data asset.
class AudioEvent {
public:
    virtual ~AudioEvent() = default;
    virtual void Play(Oradun::Engine::AudioSource& source) = 0;
};

// A random clip at a random volume and pitch.
class SimpleAudioEvent : public AudioEvent {
public:
    explicit SimpleAudioEvent(Oradun::Engine::Random& random) : m_random(random) {}
    std::vector<std::shared_ptr<Oradun::Engine::AudioClip>> m_clips;
    RangedFloat m_volume{1.0f, 1.0f};
    RangedFloat m_pitch{1.0f, 1.0f};
    // Nothing without clips.
    void Play(Oradun::Engine::AudioSource& source) override;

private:
    Oradun::Engine::Random& m_random;
};

}  // namespace Scripts::Sound

#pragma once
// Effects played on a text when its content changes: colour and size ramps,
// a random tilt and a random sound. An effect is a shared asset listed by
// any number of players; its routine handle names the routine it started
// last, on whichever text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sound/SoundHelpers.h"
#include "engine/core/Routine.h"
#include "engine/effects/Color.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class AudioClip;
class AudioSource;
class AudioSystem;
class Text;
}  // namespace Oradun::Engine

namespace Utils::UiAnim {

using Scripts::Sound::RangedFloat;

class TextChangeEffect {
public:
    virtual ~TextChangeEffect() = default;
    virtual void Play(Oradun::Engine::Text& source) = 0;
    virtual void Stop() = 0;
};

// Ramps the text's colour from m_startColor to m_endColor over m_effectTime;
// a new play on the same text restarts the ramp.
class TextColorEffect : public TextChangeEffect {
public:
    Oradun::Engine::Color m_startColor, m_endColor;
    float m_effectTime = 0.0f;  // [Units: s]
    Oradun::Engine::RoutineHandle m_corutine;

    void Play(Oradun::Engine::Text& source) override;
    void Stop() override { m_corutine = {}; }

private:
    uint64_t m_corutineText = 0;  // the text the handle's routine runs on
};

// Ramps the font size; a new play starts a second ramp beside the first.
class TextSizeEffect : public TextChangeEffect {
public:
    int m_startSize = 0, m_endSize = 0;
    float m_effectTime = 0.0f;  // [Units: s]
    Oradun::Engine::RoutineHandle m_corutine;

    void Play(Oradun::Engine::Text& source) override;
    void Stop() override { m_corutine = {}; }
};

// Tilts the text about the view axis by a draw from m_pitch. [Units: degrees]
class TextRotateRandom : public TextChangeEffect {
public:
    RangedFloat m_pitch;
    void Play(Oradun::Engine::Text& source) override;
    void Stop() override {}
};

// Plays a clip drawn from m_clips at a drawn volume and pitch through the
// sound source of the text's object (added when it has none); also on an
// inactive text.
class TextSoundEffect : public TextChangeEffect {
public:
    std::vector<std::shared_ptr<Oradun::Engine::AudioClip>> m_clips;
    RangedFloat m_volume{1.0f, 1.0f};
    RangedFloat m_pitch{1.0f, 1.0f};
    void Play(Oradun::Engine::Text& source) override;
    void Stop() override {}
};

// Replaces a text and plays the effects on it, in order.
class TextEffectsPlayer : public Oradun::Engine::Component {
public:
    TextEffectsPlayer() : Component(0, Oradun::Engine::kPassNone) {}

    std::vector<std::shared_ptr<TextChangeEffect>> m_effects;

    // Nothing when the text is already shown (exact comparison).
    void ChangeText(const std::string& text);
    Oradun::Engine::Text* Source() const { return m_source; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Oradun::Engine::Text* m_source = nullptr;
};

}  // namespace Utils::UiAnim

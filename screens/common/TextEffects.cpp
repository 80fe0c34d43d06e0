/*
 * Plays effects on a text when its content changes. TextEffectsPlayer takes the Text on its own
 * object in OnEnable; ChangeText sets the new string and then hands that Text to each effect.
 * Colour and size effects start a routine that writes a value frame by frame, while rotation and
 * sound act at once. The ramps measure time from the clock, so their length does not depend on the
 * frame rate.
 */
#include "screens/common/TextEffects.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClientAudio.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiAudioSource.h"

namespace Utils::UiAnim {

using namespace Oradun::Engine;

namespace {

EngineContext& ContextOf(const Component& c) {
    return c.GetScene().Context();
}

float Draw(EngineContext& ctx, const RangedFloat& r) {
    return r.GetRandom(ctx.Rand());
}

// t of a ramp from start to end at now; a ramp of no length (or any t that
// is not a number) is over.
float RampT(double start, double end, double now) {
    // The share of the ramp that has passed: from 10 to 12 at 10.5 it is 1 - 1.5 / 2 = 0.25. The 2
    // returned for a ramp of no length lies above 1, which the callers read as finished.
    const double t = 1.0 - (end - now) / (end - start);
    return std::isfinite(t) ? static_cast<float>(t) : 2.0f;
}

Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A ramp is a routine on its text's object: it ends with that object, and
// when the object is disabled.
Routine ColorRamp(Text& text, Color from, Color to, float time) {
    auto& clock = ContextOf(text).Clock();
    text.SetColor(from);
    const double start = clock.TimeDouble(), end = start + time;
    co_await NextFrame{};
    for (;;) {
        // Ends without writing the end colour, so a text hidden midway keeps the blend it had
        // reached.
        if (!text.Object().ActiveInHierarchy()) co_return;
        const float t = RampT(start, end, clock.TimeDouble());
        // Below 0 also counts as over: a negative time puts the end before the start and t then
        // falls from 0. Either way the exact end colour is written, with no overshoot.
        if (t < 0.0f || t > 1.0f) {
            text.SetColor(to);
            co_return;
        }
        text.SetColor(Lerp(from, to, t));
        co_await NextFrame{};
    }
}

Routine SizeRamp(Text& text, int from, int to, float time) {
    auto& clock = ContextOf(text).Clock();
    text.fontSize = static_cast<float>(from);
    const double start = clock.TimeDouble(), end = start + time;
    co_await NextFrame{};
    for (;;) {
        if (!text.Object().ActiveInHierarchy()) co_return;
        const float t = RampT(start, end, clock.TimeDouble());
        if (t < 0.0f || t > 1.0f) {
            text.fontSize = static_cast<float>(to);
            co_return;
        }
        // Cut to a whole size: from 20 to 30 at t = 0.37 gives 23.7, shown as 23.
        text.fontSize = static_cast<float>(
            static_cast<int>(static_cast<float>(from) + static_cast<float>(to - from) * t));
        co_await NextFrame{};
    }
}

}  // namespace

void TextColorEffect::Play(Text& source) {
    if (!source.Object().ActiveInHierarchy()) return;
    auto& routines = ContextOf(source).Routines();
    // Only a ramp of this text: the handle may name a ramp on another.
    if (m_corutine.Valid() && m_corutineText == source.Id()) routines.Stop(m_corutine);
    m_corutine = routines.Start(source.Owner(), ColorRamp(source, m_startColor, m_endColor, m_effectTime),
                                "TextColorEffect ramp");
    // Kept beside the handle so that a replay on this text stops the running ramp first; otherwise
    // two ramps would write its colour in turn.
    m_corutineText = source.Id();
}

void TextSizeEffect::Play(Text& source) {
    if (!source.Object().ActiveInHierarchy()) return;
    m_corutine = ContextOf(source).Routines().Start(
        source.Owner(), SizeRamp(source, m_startSize, m_endSize, m_effectTime), "TextSizeEffect ramp");
}

void TextRotateRandom::Play(Text& source) {
    if (!source.Object().ActiveInHierarchy()) return;
    // Sets the angle outright rather than adding to it, so repeated plays do not build up a turn.
    source.GetTransform().SetRotation(Quaternion::Euler(0.0f, 0.0f, Draw(ContextOf(source), m_pitch)));
}

void TextSoundEffect::Play(Text& source) {
    if (m_clips.empty()) return;
    SceneObject& o = source.Object();
    auto* sound = o.GetComponent<Oradun::Engine::UiAudioSource>();
    // Added on first use and found again by later plays, so the object does not gather audio
    // sources.
    if (!sound) sound = &o.AddComponent<Oradun::Engine::UiAudioSource>();
    EngineContext& ctx = ContextOf(source);
    // Relies on Range leaving out its upper bound: three clips must give 0, 1 or 2. The early
    // return on an empty list keeps the range from being empty.
    const auto& clip = m_clips[size_t(ctx.Rand().Range(0, static_cast<int32_t>(m_clips.size())))];
    const float volume = Draw(ctx, m_volume);
    const float pitch = Draw(ctx, m_pitch);
    AudioSource* s = sound->Source();
    // Tested after the draws, so a missing source or a null clip uses the random generator just as
    // a played sound does.
    if (!s || !clip) return;
    s->SetClip(clip);
    s->SetVolume(volume);
    s->SetPitch(pitch);
    s->Play();
}

// ---- TextEffectsPlayer

void TextEffectsPlayer::OnEnable() {
    m_source = Object().GetComponent<Text>();
}

void TextEffectsPlayer::OnDisable() {
    if (m_source) m_source->SetText("");
    for (const auto& e : m_effects)
        if (e) e->Stop();
}

void TextEffectsPlayer::ChangeText(const std::string& text) {
    // Setting the same text again restarts nothing, so callers may repeat it freely. Before the
    // first OnEnable there is no source and the call is dropped.
    if (!m_source || m_source->text() == text) return;
    m_source->SetText(text);
    for (const auto& e : m_effects)
        if (e) e->Play(*m_source);
}

}  // namespace Utils::UiAnim

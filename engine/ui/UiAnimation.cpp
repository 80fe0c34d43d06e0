/*
 * Samples the property curves of animation clips and writes the values onto objects below a root.
 * Both components end in ApplyUiClip: UiAnimator takes clip and time from the Animator's layers,
 * while UiLegacyAnimation advances a time of its own. Values are written as absolutes, not added,
 * so applying the same time twice gives the same result and the last writer of a property wins.
 */
#include "engine/ui/UiAnimation.h"

#include <cmath>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Oradun::Engine {

namespace {

// Descends one path segment at a time: "Panel/Icon" finds "Panel" under the root, then "Icon"
// under that. An empty path gives the root itself, and a segment that isn't found ends the walk
// with null.
SceneObject* AtPath(SceneObject& root, std::string_view path) {
    Transform* at = &root.GetTransform();
    while (at && !path.empty()) {
        const size_t slash = path.find('/');
        at = at->Find(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at ? &at->Object() : nullptr;
}

void SetProperty(SceneObject& o, std::string_view property, float v) {
    // A NaN or infinite sample leaves the property at its present value.
    if (!std::isfinite(v)) return;
    if (property == "alpha") {
        if (auto* g = o.GetComponent<CanvasGroup>())
            g->alpha = v;
        else if (auto* gr = o.GetComponent<Graphic>())
            gr->SetColor({gr->color().r, gr->color().g, gr->color().b, v});
        return;
    }
    if (property.starts_with("position.")) {
        const char axis = property.back();
        if (auto* rt = o.GetComponent<RectTransform>()) {
            Vector2 p = rt->anchoredPosition();
            (axis == 'x' ? p.x : p.y) = v;
            // For an axis other than x or y the value went into the local copy's y, so the copy is
            // dropped instead of written back.
            if (axis == 'x' || axis == 'y') rt->SetAnchoredPosition(p);
        } else {
            // Starts from the current position so that the axes the curve doesn't drive, z among
            // them, are kept.
            Vector3 p = o.GetTransform().LocalPosition();
            if (axis == 'x') p.x = v;
            if (axis == 'y') p.y = v;
            o.GetTransform().SetLocalPosition(p);
        }
        return;
    }
    if (property.starts_with("scale.")) {
        Vector3 s = o.GetTransform().LocalScale();
        const char axis = property.back();
        (axis == 'x' ? s.x : axis == 'y' ? s.y : s.z) = v;
        o.GetTransform().SetLocalScale(s);
        return;
    }
    if (property.starts_with("color.")) {
        auto* g = o.GetComponent<Graphic>();
        if (!g) return;
        Color c = g->color();
        switch (property.back()) {
            case 'r':
                c.r = v;
                break;
            case 'g':
                c.g = v;
                break;
            case 'b':
                c.b = v;
                break;
            case 'a':
                c.a = v;
                break;
            default:
                // Leaves before SetColor, so an unknown channel changes nothing.
                return;
        }
        g->SetColor(c);
    }
}

}  // namespace

void ApplyUiClip(SceneObject& root, const AnimationClipData& clip, float time) {
    // Paths are resolved anew for each curve on each call, so no object pointers are held between
    // frames.
    for (const ClipPropertyCurve& pc : clip.properties)
        if (SceneObject* o = AtPath(root, pc.path)) SetProperty(*o, pc.property, pc.curve.Evaluate(time));
}

// --- UiAnimator ---

Animator* UiAnimator::GetAnimator() const {
    auto* a = Object().GetComponent<AnimatorComponent>();
    return a ? a->GetAnimator() : nullptr;
}

void UiAnimator::SetBool(std::string_view name, bool value) {
    if (Animator* a = GetAnimator()) a->SetBool(name, value);
}

void UiAnimator::SetTrigger(std::string_view name) {
    if (Animator* a = GetAnimator()) a->SetTrigger(name);
}

bool UiAnimator::GetBool(std::string_view name) const {
    const Animator* a = GetAnimator();
    return a && a->GetBool(name);
}

bool UiAnimator::Play(std::string_view stateName, int layer) {
    Animator* a = GetAnimator();
    if (!a || !a->Play(stateName, layer)) return false;
    // Shows the new state's values at once instead of waiting for the next LateUpdate.
    Apply();
    return true;
}

void UiAnimator::Apply() {
    Animator* a = GetAnimator();
    if (!a) return;
    // Layers are written in rising order with no blending: if layers 0 and 1 both drive "alpha",
    // layer 1's value stays. Layers without a clip or without property curves write nothing.
    for (int l = 0; l < a->layerCount(); ++l)
        if (const AnimationClipData* clip = a->GetCurrentClip(l); clip && !clip->properties.empty())
            ApplyUiClip(Object(), *clip, clip->TimeAt(a->GetCurrentAnimatorStateInfo(l).normalizedTime));
}

// --- UiLegacyAnimation ---

void UiLegacyAnimation::Play() {
    m_time = 0.0f;
    // Without a clip the time is still reset, but playback doesn't start.
    m_playing = clip != nullptr;
    if (clip) ApplyUiClip(Object(), *clip, 0.0f);
}

void UiLegacyAnimation::OnEnable() {
    if (playAutomatically) Play();
}

void UiLegacyAnimation::LateUpdate() {
    if (!m_playing || !clip) return;
    const float dt = GetScene().Context().Clock().DeltaTime();
    // A zero or negative delta holds the time still, so playback never runs backwards.
    m_time += dt > 0.0f ? dt : 0.0f;
    // A clip without a positive length counts as one second long, which also keeps a zero divisor
    // out of fmod below.
    const float length = clip->length > 0.0f ? clip->length : 1.0f;
    if (!clip->loop && m_time >= length) {
        // Samples at the length itself, not at the overshot time: with a length of 0.5, a step
        // from 0.48 to 0.51 still applies the values at 0.5.
        ApplyUiClip(Object(), *clip, length);
        m_playing = false;
        return;
    }
    // A looping clip's m_time keeps growing and only the sample time wraps: 2.5 s into a 1 s clip
    // samples at 0.5.
    ApplyUiClip(Object(), *clip, clip->loop ? std::fmod(m_time, length) : m_time);
}

}  // namespace Oradun::Engine

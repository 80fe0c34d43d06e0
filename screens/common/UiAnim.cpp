/*
 * Moves, fades and sweeps UI elements with coroutines that recompute their progress each frame.
 * Play starts a coroutine through m_routines; a slide or fade measures clock time since its start,
 * writes the position or alpha, and finishes by clearing m_inAnim and raising m_onEnd. Disabling
 * stops the coroutines before settling the element, so no later frame can overwrite the settled
 * value.
 */
#include "screens/common/UiAnim.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "screens/common/UiPlacement.h"

namespace Utils::UiAnim {

using namespace Oradun::Engine;

namespace {
double Now(const Component& c) {
    return c.GetScene().Context().Clock().TimeDouble();
}
// A duration as a run reads it: negative or NaN is 0, so every run waits
// at least a frame (a back-and-forth fade never restarts within one).
float RunTime(float t) {
    return t >= 0.0f ? t : 0.0f;
}
// The world position of a node now. An inactive branch is left out of the
// layout passes and may still sit where its parents were when it was made:
// the branch is laid out afresh from the canvas's top-level node down.
Vector3 LaidOutPosition(Transform& t) {
    // Climbs until the rect has no grandparent rect, which is the node directly below the canvas.
    // Without a rect the position is read as it stands.
    RectTransform* top = t.Object().GetComponent<RectTransform>();
    while (top && top->ParentRect() && top->ParentRect()->ParentRect()) top = top->ParentRect();
    if (top) top->ForceUpdateRectTransforms();
    return t.Position();
}
}  // namespace

// ---- AnimPos

void AnimPos::Awake() {
    // Taken once, so later runs start from this point even if the element has moved since.
    m_startPos = LaidOutPosition(GetTransform());
}

void AnimPos::OnEnable() {
    m_routines.StopAll();
    if (m_playOnAwake) Play();
}

void AnimPos::OnDisable() {
    m_routines.StopAll();
    if (!m_inAnim) return;
    // A reverse run began at the target, so that is where it returns. The flag is cleared before
    // the event, so listeners already see InAnim() as false.
    Place(m_runReverse ? TargetPos() : m_startPos);
    m_inAnim = false;
    m_onEnd.Invoke();
}

Vector3 AnimPos::TargetPos() const {
    // Without a target both ends coincide and the element stays at its start.
    return m_target ? m_target->Position() : m_startPos;
}

void AnimPos::Place(const Vector3& world) {
    SetWorldPosition(GetTransform(), world);
}

void AnimPos::Play() {
    m_routines.Start(*this, Run(m_reverse), "AnimPos run");
}

Routine AnimPos::Run(bool reverse) {
    m_inAnim = true;
    m_runReverse = reverse;
    Place(reverse ? TargetPos() : m_startPos);
    const double start = Now(*this);
    for (;;) {
        const double elapsed = Now(*this) - start;
        const float time = RunTime(m_animTime);
        // The strict comparison lets a zero duration through once: elapsed 0 is not above 0, so t
        // becomes 1 and a frame passes before the run ends.
        if (elapsed > time) break;
        float t = time > 0.0f ? std::clamp(static_cast<float>(elapsed / time), 0.0f, 1.0f) : 1.0f;
        // With m_animTime 0.5 and 0.125 s elapsed, t is 0.25, or 0.75 in reverse.
        if (reverse) t = 1.0f - t;
        Place(Vector3::Lerp(m_startPos, TargetPos(), t));
        co_await NextFrame{};
    }
    // The last frame inside the loop usually falls short of the end, so the exact end is set here.
    Place(reverse ? m_startPos : TargetPos());
    m_inAnim = false;
    m_onEnd.Invoke();
}

// ---- AnimFade

CanvasGroup* AnimFade::Group() {
    if (!m_group) m_group = Object().GetComponent<Oradun::Engine::CanvasGroup>();
    return m_group;
}

void AnimFade::OnEnable() {
    m_routines.StopAll();
    if (m_playOnAwake) Play();
}

void AnimFade::OnDisable() {
    m_routines.StopAll();
    // Applied even when no fade is running, unlike the position reset in AnimPos.
    if (auto* g = Group()) g->alpha = m_reverse ? 0.0f : 1.0f;
    if (!m_inAnim) return;
    m_inAnim = false;
    m_onEnd.Invoke();
}

void AnimFade::Play() {
    m_routines.Start(*this, Run(), "AnimFade run");
}

Routine AnimFade::Run() {
    m_inAnim = true;
    auto* group = Group();
    // Copied so that changing m_reverse mid-run cannot turn this fade around.
    const bool reverse = m_reverse;
    if (group) group->alpha = reverse ? 1.0f : 0.0f;
    const double start = Now(*this);
    for (;;) {
        const double elapsed = Now(*this) - start;
        const float time = RunTime(m_animTime);
        if (elapsed > time) break;
        const float t = time > 0.0f ? static_cast<float>(elapsed / time) : 1.0f;
        if (group) group->alpha = reverse ? 1.0f - t : t;
        co_await NextFrame{};
    }
    if (group) group->alpha = reverse ? 0.0f : 1.0f;
    m_inAnim = false;
    m_onEnd.Invoke();
    if (m_pinpong) {
        // Flipped after m_onEnd, so listeners still see the direction that just finished.
        m_reverse = !m_reverse;
        Play();
    }
}

// ---- AnimBlink

void AnimBlink::Awake() {
    if (m_blink) m_startPos = LaidOutPosition(*m_blink);
}

void AnimBlink::Home() {
    if (m_blink) SetWorldPosition(*m_blink, m_startPos);
}

void AnimBlink::OnEnable() {
    Home();
    if (m_playOnStart) Play();
}

void AnimBlink::OnDisable() {
    m_routines.StopAll();
    Home();
}

void AnimBlink::Play() {
    // Two sweeps at once would both advance the highlight and double its speed.
    m_routines.StopAll();
    m_routines.Start(*this, Sweep(), "AnimBlink sweep");
}

Routine AnimBlink::Sweep() {
    Home();
    co_await WaitForSeconds{m_delay};
    co_await NextFrame{};
    for (;;) {
        // Checked again after every wait, since the pointer may have been cleared meanwhile.
        if (!m_blink) co_return;
        const float dt = GetScene().Context().Clock().DeltaTime();
        // Scaled by frame time: speed 200 and a 0.02 s frame give a step of 4 units.
        SetWorldPosition(*m_blink, m_blink->Position() + Vector3{m_speed * dt, 0.0f, 0.0f});
        if (m_blink->Position().x > m_startPos.x + m_dist) {
            Home();
            co_await WaitForSeconds{m_delay};
        } else {
            co_await NextFrame{};
        }
    }
}

}  // namespace Utils::UiAnim

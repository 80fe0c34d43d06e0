/*
 * Drives button add-ons and small UI effects, partly from pointer and click callbacks and partly
 * from looping routines. A component with a routine stops any earlier one in OnEnable before it
 * starts the next, so two loops never write the same image or raise the same event side by side.
 * The press, release, enter and leave handlers also pass their event on to Button, which keeps its
 * ordinary behaviour.
 */
#include "screens/common/Buttons.h"

#include "app/entry/AppEntry.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "screens/common/UiPlacement.h"

using namespace Oradun::Engine;

// ---- ButtonSound

void ButtonSound::OnEnable() {
    m_click.Reset();
    auto* button = Object().GetComponent<Button>();
    if (!button) return;
    EngineContext* ctx = &GetScene().Context();
    // The listener holds the context rather than this component and looks the entry object up at
    // each click, so an entry that appears or goes later is handled.
    m_click = button->onClick.AddListener([ctx] {
        if (AppEntry* entry = AppEntry::Find(*ctx)) entry->PlayClickSound();
    });
}

// ---- LoadingHex

void LoadingHex::OnEnable() {
    m_routines.StopAll();
    m_routines.Start(*this, Chase(), "LoadingHex chase");
}

Routine LoadingHex::Chase() {
    size_t index = 0;
    for (;;) {
        for (Image* i : m_images)
            if (i) i->SetColor(m_idle);
        if (index < m_images.size() && m_images[index]) m_images[index]->SetColor(m_active);
        co_await WaitForSeconds{kStep};
        // Wraps to the start: three images light as 0, 1, 2, 0. With an empty row the index stays
        // 0 and the loop only waits; a null image leaves its step unlit.
        if (++index >= m_images.size()) index = 0;
    }
}

namespace UI {

// ---- ButtonContentAnimator

void ButtonContentAnimator::Shift(float dy) {
    for (Transform* child : GetTransform().Children())
        if (child->Object().GetComponent<RectTransform>()) Utils::UiAnim::MoveLocal(*child, {0.0f, dy, 0.0f});
}

// m_bInAnim records that the content is down, so the later handlers undo a push once: press,
// leave, re-enter and release move it by -9, +9, -9 and +9, back to where it began. A release
// outside finds the flag clear and moves nothing.
void ButtonContentAnimator::OnPointerDown(const PointerEventData& e) {
    if (transition == Transition::SpriteSwap) {
        m_bPressed = true;
        m_bInAnim = true;
        Shift(-kOffset);
    }
    Button::OnPointerDown(e);
}

void ButtonContentAnimator::OnPointerEnter(const PointerEventData& e) {
    if (transition == Transition::SpriteSwap && m_bPressed && !m_bInAnim) {
        m_bInAnim = true;
        Shift(-kOffset);
    }
    Button::OnPointerEnter(e);
}

void ButtonContentAnimator::OnPointerExit(const PointerEventData& e) {
    if (transition == Transition::SpriteSwap && m_bPressed && m_bInAnim) {
        m_bInAnim = false;
        Shift(kOffset);
    }
    Button::OnPointerExit(e);
}

void ButtonContentAnimator::OnPointerUp(const PointerEventData& e) {
    if (transition == Transition::SpriteSwap) {
        m_bPressed = false;
        if (m_bInAnim) {
            m_bInAnim = false;
            Shift(kOffset);
        }
    }
    Button::OnPointerUp(e);
}

// ---- AnimateBtn

void AnimateBtn::OnEnable() {
    m_routines.StopAll();
    m_routines.Start(*this, Alternate(), "AnimateBtn alternate");
}

Routine AnimateBtn::Alternate() {
    auto* image = Object().GetComponent<Image>();
    if (!image) co_return;
    // Holding this pointer across the waits keeps the first sprite alive while the image shows the
    // other one.
    const std::shared_ptr<const UiSprite> normal = image->sprite();
    for (;;) {
        co_await WaitForSeconds{kPeriod};
        image->SetSprite(m_animSprite);
        co_await WaitForSeconds{kPeriod};
        image->SetSprite(normal);
    }
}

}  // namespace UI

namespace UI::Buttons {

// ---- HoldButton

void HoldButton::OnEnable() {
    // A hold cut short by disabling must not go on ticking once the button is enabled again.
    m_onHoldActive = false;
    Button::OnEnable();
    m_routines.StopAll();
    m_routines.Start(*this, Tick(), "HoldButton tick");
}

void HoldButton::OnDisable() {
    m_routines.StopAll();
    Button::OnDisable();
}

Routine HoldButton::Tick() {
    for (;;) {
        co_await NextFrame{};
        if (m_tickSend && m_onHoldActive) m_onHold.Invoke();
    }
}

void HoldButton::OnPointerDown(const PointerEventData& e) {
    m_onHoldActive = true;
    Button::OnPointerDown(e);
    m_onHold.Invoke();
}

void HoldButton::OnPointerUp(const PointerEventData& e) {
    // Cleared before the event is raised, so a listener that reads the flag sees true on press and
    // false on release.
    m_onHoldActive = false;
    Button::OnPointerUp(e);
    m_onHold.Invoke();
}

void HoldButton::OnPointerClick(const PointerEventData&) {
    m_onHold.Invoke();
    m_onHold.Invoke();
}

// ---- ButtonAnim

bool ButtonAnim::ActiveSelect() const {
    // Also false while a parent of the marker is hidden, even after SetActiveSelect(true).
    return m_activeSelectView && m_activeSelectView->Object().ActiveInHierarchy();
}

void ButtonAnim::SetActiveSelect(bool on) {
    if (m_activeSelectView) m_activeSelectView->Object().SetActive(on);
}

}  // namespace UI::Buttons

namespace UI::Effects {

// ---- UiBlinkShader

void UiBlinkShader::OnEnable() {
    if (m_image) m_material = &m_image->CopyMaterial();
    m_routines.StopAll();
    m_routines.Start(*this, Sweep(), "UiBlinkShader sweep");
}

Routine UiBlinkShader::Sweep() {
    co_await NextFrame{};
    if (!m_material) co_return;
    m_material->SetFloat(kSizeProperty, m_size);
    m_material->SetFloat(kPosProperty, 0.0f);
    auto& clock = GetScene().Context().Clock();
    float progress = 0.0f;
    for (;;) {
        co_await NextFrame{};
        progress += m_speed * clock.DeltaTime();
        m_material->SetFloat(kPosProperty, progress);
        // With m_size 1 and m_speed 2 a sweep takes about half a second. The position just past
        // m_size is replaced by kOffImage before the wait, so the highlight is gone during the
        // pause.
        if (progress > m_size) {
            m_material->SetFloat(kPosProperty, kOffImage);
            co_await WaitForSeconds{m_timeDelay};
            progress = 0.0f;
        }
    }
}

}  // namespace UI::Effects

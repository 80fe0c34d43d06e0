/*
 * Turns pointer events and the interactable flag into one of four states and shows that state on a
 * target graphic. The pointer hooks record inside and down flags, then call RefreshState, which
 * ranks the flags through StateFor and passes the result to DoStateTransition. No last state is
 * kept, so a refresh sets the whole look again and may be repeated freely.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Oradun::Engine {

void Selectable::SetInteractable(bool on) {
    m_interactable = on;
    RefreshState();
}

bool Selectable::IsInteractable() const {
    return m_interactable && GroupStateOf(Object()).interactable;
}

Graphic* Selectable::targetGraphic() const {
    // Until a target is set, the Graphic on this object is looked up at each call. Afterwards a
    // handle the scene can't resolve gives null, with no fallback to the own Graphic.
    if (!m_targetSet) return Object().GetComponent<Graphic>();
    SceneObject* o = GetScene().Find(m_target);
    return o ? o->GetComponent<Graphic>() : nullptr;
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    // Set for a null graphic too, so null means no target rather than a return to the Graphic on
    // this object.
    m_targetSet = true;
    m_target = graphic ? graphic->Object().Handle() : ObjectHandle{};
    RefreshState();
}

Selectable::SelectionState Selectable::currentSelectionState() const {
    return StateFor(IsInteractable());
}

// The order is the priority: Disabled beats the pointer flags, and a press counts only while the
// pointer is inside. Dragging off with the button held shows Normal, and coming back shows Pressed
// again.
Selectable::SelectionState Selectable::StateFor(bool interactable) const {
    if (!interactable) return SelectionState::Disabled;
    if (m_pointerDown && m_pointerInside) return SelectionState::Pressed;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::RefreshState() {
    if (Destroyed()) return;
    // An inactive or disabled component shows Normal, not Disabled.
    DoStateTransition(IsActiveAndEnabled() ? currentSelectionState() : SelectionState::Normal);
}

void Selectable::RefreshState(bool groupsInteractable) {
    if (Destroyed()) return;
    DoStateTransition(IsActiveAndEnabled() ? StateFor(m_interactable && groupsInteractable)
                                           : SelectionState::Normal);
}

void Selectable::DoStateTransition(SelectionState state) {
    Graphic* g = targetGraphic();
    if (!g) return;
    if (transition == Transition::ColorTint) {
        Color c = colors.normalColor;
        switch (state) {
            case SelectionState::Normal:
                break;
            case SelectionState::Highlighted:
                c = colors.highlightedColor;
                break;
            case SelectionState::Pressed:
                c = colors.pressedColor;
                break;
            case SelectionState::Disabled:
                c = colors.disabledColor;
                break;
        }
        // A multiplier of 0.5 acts as 1 and one of 8 as 5. Alpha is scaled as well: at 2, the
        // default disabled alpha of 0.5 becomes 1.
        const float k = std::clamp(colors.colorMultiplier, 1.0f, 5.0f);
        g->CrossFadeColor({c.r * k, c.g * k, c.b * k, c.a * k});
    } else if (transition == Transition::SpriteSwap) {
        auto* image = dynamic_cast<Image*>(g);
        if (!image) return;
        std::shared_ptr<const UiSprite> s;
        switch (state) {
            case SelectionState::Normal:
                break;
            case SelectionState::Highlighted:
                s = spriteState.highlightedSprite;
                break;
            case SelectionState::Pressed:
                s = spriteState.pressedSprite;
                break;
            case SelectionState::Disabled:
                s = spriteState.disabledSprite;
                break;
        }
        // For Normal, or a state without a sprite, s is null here, which takes away the override
        // of an earlier state.
        image->SetOverrideSprite(std::move(s));
    }
}

void Selectable::OnDisable() {
    // Cleared so that a control enabled again doesn't start out Highlighted or Pressed from old
    // flags.
    m_pointerInside = m_pointerDown = false;
    DoStateTransition(SelectionState::Normal);
}

void Selectable::OnPointerDown(const PointerEventData&) {
    // Only the press is refused here; up, enter and exit still update their flags while the
    // control is not interactable, so the flags follow the pointer.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    m_pointerDown = true;
    RefreshState();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    m_pointerDown = false;
    RefreshState();
}

void Selectable::OnPointerEnter(const PointerEventData&) {
    m_pointerInside = true;
    RefreshState();
}

void Selectable::OnPointerExit(const PointerEventData&) {
    m_pointerInside = false;
    RefreshState();
}

void Button::Press() {
    // Checked here because code can call Press directly; pointer clicks pass through the same
    // test.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) {
    Press();
}

}  // namespace Oradun::Engine

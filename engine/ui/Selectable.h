#pragma once
// Pointer-driven controls. The UI system sends a control the pointer
// events of the graphics under it (the first UiPointerHandler on the hit
// object or above it): enter, exit, down, drag, up, and a click when the
// press is released over the same control. Subclasses override the hooks
// and call the base form to keep the control's look.
#include <memory>

#include "engine/core/Event.h"
#include "engine/input/PointerEventData.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

class Graphic;

// Drags go to the first handler on the pressed object or above it that
// takes drags (a scroll view under its buttons, a slider); when there is
// none, to the handler that took the press. When the drag goes elsewhere
// than the press, the pressed handler gets its up at once and no click.
class UiPointerHandler : public PointerHandler {
public:
    virtual void OnPointerClick(const PointerEventData& /*eventData*/) {}
    virtual bool TakesDrag() const { return false; }
};

class Selectable : public Component, public UiPointerHandler {
public:
    enum class Transition : int32_t { None = 0, ColorTint = 1, SpriteSwap = 2 };
    enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Disabled = 3 };

    // Tints of the target graphic per state (times colorMultiplier, applied
    // at once: there is no fade).
    struct ColorBlock {
        Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
        Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
        Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
        Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
        float colorMultiplier = 1.0f;  // [Limit: 1..5]
    };
    // Sprites of the target image per state; the normal one is its sprite.
    struct SpriteState {
        std::shared_ptr<const UiSprite> highlightedSprite, pressedSprite, disabledSprite;
    };

    Selectable() : Component(0, kPassNone) {}

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    // Its own flag and every canvas group above it.
    bool IsInteractable() const;

    // The graphic the transitions act on: the one set, else the Graphic on
    // this object.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);

    SelectionState currentSelectionState() const;
    bool IsPointerInside() const { return m_pointerInside; }
    bool IsPointerDown() const { return m_pointerDown; }

    // Applies the current state's look (the UI system calls it each frame,
    // so a canvas group turned off shows as disabled).
    void RefreshState();

    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;
    void OnPointerEnter(const PointerEventData& eventData) override;
    void OnPointerExit(const PointerEventData& eventData) override;

protected:
    // For controls that join per-frame passes (keys, typed text).
    explicit Selectable(uint8_t passes) : Component(0, passes) {}
    void OnEnable() override { RefreshState(); }
    void OnDisable() override;
    virtual void DoStateTransition(SelectionState state);

private:
    friend class UiSystem;
    SelectionState StateFor(bool interactable) const;
    // RefreshState with the canvas groups' verdict the layout pass found.
    void RefreshState(bool groupsInteractable);

    bool m_interactable = true;
    bool m_pointerInside = false, m_pointerDown = false;
    ObjectHandle m_target;
    bool m_targetSet = false;
};

class Button : public Selectable {
public:
    Event<> onClick;
    // A click from code: raises onClick when active and interactable.
    void Press();
    void OnPointerClick(const PointerEventData& eventData) override;
};

}  // namespace Oradun::Engine

#pragma once
// Button add-ons and small UI effects: the click sound, the hold button, the
// selection marker, the pushed-down content, the alternating sprite, the
// sweeping highlight, the chasing light and the clickable 3D object.
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/effects/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTypes.h"
#include "screens/common/ComponentRoutines.h"
#include "screens/common/UiControls.h"

namespace Oradun::Engine {
class Image;
class Transform;
class UiMaterial;
}  // namespace Oradun::Engine

// Plays the entry object's shared click sound on each click of the button
// on its object (nothing when the client has no entry object).
class ButtonSound : public Utils::UiControls::CustomButton {
protected:
    void OnEnable() override;
    void OnDisable() override { m_click.Reset(); }

private:
    Oradun::Engine::Subscription m_click;
};

// A chasing light: one image of the row lit at a time, the next every
// 0.25 s, round and round.
class LoadingHex : public Oradun::Engine::Component {
public:
    static constexpr float kStep = 0.25f;  // [Units: s]
    LoadingHex() : Component(0, Oradun::Engine::kPassNone) {}

    std::vector<Oradun::Engine::Image*> m_images;  // in chase order
    Oradun::Engine::Color m_active;
    Oradun::Engine::Color m_idle;

protected:
    void OnEnable() override;
    void OnDisable() override { m_routines.StopAll(); }

private:
    Oradun::Engine::Routine Chase();
    Utils::UiAnim::ComponentRoutines m_routines;
};

namespace UI {

// Pushes the button's content (its children with rect transforms) 9 units
// down while the pointer holds it inside, for sprite-swap buttons only.
class ButtonContentAnimator : public Oradun::Engine::Button {
public:
    static constexpr float kOffset = 9.0f;

    bool m_bPressed = false;
    bool m_bInAnim = false;  // the content is pushed down now

    void OnPointerDown(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerUp(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerEnter(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerExit(const Oradun::Engine::PointerEventData& e) override;

private:
    void Shift(float dy);
};

// Alternates the image of its object between its sprite at enabling and
// m_animSprite every 0.5 s.
class AnimateBtn : public Oradun::Engine::Component {
public:
    static constexpr float kPeriod = 0.5f;  // [Units: s]
    AnimateBtn() : Component(0, Oradun::Engine::kPassNone) {}

    std::shared_ptr<const Oradun::Engine::UiSprite> m_animSprite;

protected:
    void OnEnable() override;
    void OnDisable() override { m_routines.StopAll(); }

private:
    Oradun::Engine::Routine Alternate();
    Utils::UiAnim::ComponentRoutines m_routines;
};

// A clickable 3D object: a pointer down on its collider raises onClick.
class Thimble : public Oradun::Engine::Component, public Oradun::Engine::UiPointerHandler {
public:
    Thimble() : Component(0, Oradun::Engine::kPassNone) {}
    Oradun::Engine::Event<> onClick{"Thimble.onClick listener"};
    void OnPointerDown(const Oradun::Engine::PointerEventData&) override { onClick.Invoke(); }
};

}  // namespace UI

namespace UI::Buttons {

// Raises m_onHold on press, on release, twice on a click (instead of the
// ordinary click) and, with m_tickSend, once every frame while held: a tap
// raises it four times.
class HoldButton : public Oradun::Engine::Button {
public:
    Oradun::Engine::Event<> m_onHold{"HoldButton.m_onHold listener"};
    bool m_tickSend = false;
    bool m_onHoldActive = false;

    void OnPointerDown(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerUp(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerClick(const Oradun::Engine::PointerEventData& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // A button joins no per-frame pass: the ticks come from a routine.
    Oradun::Engine::Routine Tick();
    Utils::UiAnim::ComponentRoutines m_routines;
};

// Shows or hides a selection marker.
class ButtonAnim : public Oradun::Engine::Component {
public:
    ButtonAnim() : Component(0, Oradun::Engine::kPassNone) {}
    Oradun::Engine::Transform* m_activeSelectView = nullptr;
    bool ActiveSelect() const;
    void SetActiveSelect(bool on);
};

}  // namespace UI::Buttons

namespace UI::Effects {

// A sweeping highlight through the image's own material copy: "_BlinkSize"
// is the sweep's length, "_BlinkPos" runs from 0 past it at m_speed, then
// sits at -10000 (off the image) for m_timeDelay seconds, and again.
class UiBlinkShader : public Oradun::Engine::Component {
public:
    static constexpr const char* kSizeProperty = "_BlinkSize";
    static constexpr const char* kPosProperty = "_BlinkPos";
    static constexpr float kOffImage = -10000.0f;
    UiBlinkShader() : Component(0, Oradun::Engine::kPassNone) {}

    Oradun::Engine::Image* m_image = nullptr;
    float m_size = 0.0f;
    float m_timeDelay = 0.0f;  // [Units: s]
    float m_speed = 0.0f;      // [Units: per s]
    Oradun::Engine::UiMaterial* m_material = nullptr;

protected:
    void OnEnable() override;
    void OnDisable() override { m_routines.StopAll(); }

private:
    Oradun::Engine::Routine Sweep();
    Utils::UiAnim::ComponentRoutines m_routines;
};

}  // namespace UI::Effects

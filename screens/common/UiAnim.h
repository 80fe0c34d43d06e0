#pragma once
// Movement, fade and highlight animations that screens put on UI elements.
// Each run is a routine of its component: enabling stops the old ones (and
// plays when asked to), disabling stops them and settles the element.
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "screens/common/ComponentRoutines.h"

namespace Oradun::Engine {
class CanvasGroup;
class RectTransform;
class Transform;
}  // namespace Oradun::Engine

namespace Utils::UiAnim {

// Slides its element between where it was created and a target whose world
// position is read anew every frame. A run cut short by disabling returns
// the element to where that run began.
class AnimPos : public Oradun::Engine::Component {
public:
    AnimPos() : Component(0, Oradun::Engine::kPassNone) {}

    bool m_playOnAwake = false;
    float m_animTime = 1.0f;  // [Units: s]
    bool m_reverse = false;   // from the target back to the start
    Oradun::Engine::Transform* m_target = nullptr;
    Oradun::Engine::Event<> m_onEnd{"AnimPos.m_onEnd listener"};

    // One run now; a run in progress keeps running beside it.
    void Play();
    bool InAnim() const { return m_inAnim; }
    Oradun::Engine::Vector3 StartPos() const { return m_startPos; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Oradun::Engine::Routine Run(bool reverse);
    Oradun::Engine::Vector3 TargetPos() const;
    void Place(const Oradun::Engine::Vector3& world);

    bool m_inAnim = false;
    bool m_runReverse = false;
    Oradun::Engine::Vector3 m_startPos;
    ComponentRoutines m_routines;
};

// Fades its canvas group in (0 to 1) or out, optionally back and forth
// without end. Disabling leaves the group at the end value of the current
// direction.
class AnimFade : public Oradun::Engine::Component {
public:
    AnimFade() : Component(0, Oradun::Engine::kPassNone) {}

    bool m_playOnAwake = false;
    float m_animTime = 1.0f;  // [Units: s]
    bool m_reverse = false;   // fade out
    bool m_pinpong = false;   // flip m_reverse after each run and run again
    Oradun::Engine::Event<> m_onEnd{"AnimFade.m_onEnd listener"};

    void Play();
    bool InAnim() const { return m_inAnim; }
    // The group on this object; null until first found.
    Oradun::Engine::CanvasGroup* CanvasGroup() const { return m_group; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Oradun::Engine::Routine Run();
    Oradun::Engine::CanvasGroup* Group();

    Oradun::Engine::CanvasGroup* m_group = nullptr;
    bool m_inAnim = false;
    ComponentRoutines m_routines;
};

// A highlight that sweeps along the world x axis at m_speed, goes back to
// its start once m_dist past it, and sweeps again after m_delay.
class AnimBlink : public Oradun::Engine::Component {
public:
    AnimBlink() : Component(0, Oradun::Engine::kPassNone) {}

    float m_delay = 0.0f;  // [Units: s]
    float m_speed = 0.0f;  // [Units: world units per s]
    Oradun::Engine::Transform* m_blink = nullptr;
    float m_dist = 0.0f;  // [Units: world units]
    bool m_playOnStart = false;

    // Stops every routine of the component and starts the sweep anew.
    void Play();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Oradun::Engine::Routine Sweep();
    void Home();

    Oradun::Engine::Vector3 m_startPos;
    ComponentRoutines m_routines;
};

}  // namespace Utils::UiAnim

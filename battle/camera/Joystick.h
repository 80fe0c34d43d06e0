#pragma once
// The touch sticks and tap panels of the battle HUD and the table of their
// values by stick name, which the local player and the HUD read and write.
// The table is one per client (its context's module), kept across scenes.
// Sticks and panels are pointer handlers of the engine's event system; the
// HUD calls their Update once a frame with the frame's input. Screen units
// are pixels.
#include <map>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"

namespace Oradun::Engine {
class EngineContext;
}

namespace LevelObjects {

// x, y: deflection or pointer position; z: press or fire; w: a tap panel's
// held time.
struct StickValue {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    bool operator==(const StickValue&) const = default;
};

class Joystick;

// One client's stick values and registered sticks.
struct JoystickTable {
    std::map<std::string, StickValue> s_Values;
    std::map<std::string, Joystick*> s_Joystick;
};

class Joystick : public Oradun::Engine::PointerHandler {
public:
    using Vector2 = Oradun::Engine::Vector2;

    explicit Joystick(Oradun::Engine::EngineContext& ctx) : m_ctx(ctx) {}
    ~Joystick() override;

    // The current client's table; the zero value when the name is absent.
    static StickValue GetValue(const std::string& name);
    static void SetValue(const std::string& name, const StickValue& value);
    static Joystick* GetJoystick(const std::string& name);
    static JoystickTable& Table(Oradun::Engine::EngineContext& ctx);

    // Layout: the base's centre, the knob relative to it, the two sizes.
    Vector2 m_viewSize{200.0f, 200.0f};
    Vector2 m_stickSize{80.0f, 80.0f};
    Vector2 m_viewPosition;
    Vector2 m_stickLocal;
    std::string m_name;
    bool m_bReturn = true;
    float m_ZThreshold = 0.0f;
    bool m_bZBorder = false;
    bool m_isStaticPos = false;
    Oradun::Engine::Event<> onPointerUp;
    int m_iPointerId = Oradun::Engine::PointerEventData::kMousePointerId;
    bool m_bDown = false;
    float m_fSize = 0.0f;
    bool m_bLookUpPointer = false;
    Vector2 m_startPosition;
    Oradun::Engine::Vector3 Value;

    bool IsUsing() const { return m_bDown; }
    // Registers the stick and sizes its travel.
    void Start();
    void OnEnable() { EndInteraction(); }
    void OnPointerDown(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerUp(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerEnter(const Oradun::Engine::PointerEventData& e) override;
    // Once a frame.
    void Update(const Oradun::Engine::Input& input);

private:
    void EndInteraction();
    bool InCentre(Vector2 pointer) const;

    Oradun::Engine::EngineContext& m_ctx;
};

// A panel that publishes where a finger holds it and for how long.
class JoystickPanel : public Oradun::Engine::PointerHandler {
public:
    using Vector2 = Oradun::Engine::Vector2;

    explicit JoystickPanel(Oradun::Engine::EngineContext& ctx) : m_ctx(ctx) {}

    // The stored layout keys: "Joystick1." + name + ".x" / ".y".
    static std::string LayoutKey(const std::string& name, char axis);

    Joystick* m_joystick = nullptr;
    std::string m_strName;
    bool m_bTapControll = true;
    bool m_bEdit = false;
    Vector2 m_value;
    int m_iPointerId = Oradun::Engine::PointerEventData::kMousePointerId;
    bool m_bDown = false;

    void SwitchEditMode() { m_bEdit = !m_bEdit; }
    // Puts the stick where the stored layout has it (absent: where it is).
    void Start();
    void OnPointerDown(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerUp(const Oradun::Engine::PointerEventData& e) override;
    // Once a frame. [Units: s]
    void Update(const Oradun::Engine::Input& input, float deltaTime);

private:
    Oradun::Engine::EngineContext& m_ctx;
};

// The drag area that turns the camera: drags add up until the camera takes
// them each frame.
class TouchCameraController : public Oradun::Engine::PointerHandler {
public:
    static constexpr float kDragScale = 0.016f;

    struct State {
        Oradun::Engine::Vector2 Delta;
        Oradun::Engine::Event<> onDeltaChange;
    };
    static State& Of(Oradun::Engine::EngineContext& ctx);

    explicit TouchCameraController(Oradun::Engine::EngineContext& ctx) : m_ctx(ctx) {}
    void OnDrag(const Oradun::Engine::PointerEventData& e) override;
    void OnEndDrag(const Oradun::Engine::PointerEventData& e) override;

    int m_fingerId = -10;

private:
    Oradun::Engine::EngineContext& m_ctx;
};

// The desktop's keys and mouse written into the stick values and the
// camera's drag: the left button fires ("attack", all components), space
// "jump", left shift "sprint"; moving the mouse with the right button held
// turns the camera as a drag would. Movement keys stay the local player's
// (the keyboard axes). Once a frame, after the input's update. Releasing
// the left button clears "attack" once (a touch button clears its own).
struct DesktopInput {
    Oradun::Engine::Vector2 lastMouse;
    bool tracking = false;
    bool attacking = false;
    void Map(Oradun::Engine::EngineContext& ctx, const Oradun::Engine::Input& input);
};

}  // namespace LevelObjects

/*
 * Turns pointer events and mouse state into named stick values and a camera drag, both kept in
 * modules of the client's context. A stick's handlers record the press, its pointer id and the
 * knob; Update, called once a frame, reads where that pointer is now and writes the result into
 * the table under the stick's name. Names must therefore be set before Start, and two controls
 * with one name share one entry. Drags take another road: they add up in TouchCameraController's
 * State until the camera reads and zeroes Delta.
 */
#include "battle/camera/Joystick.h"

#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/services/ClientServices.h"
#include "engine/services/SettingsStore.h"

namespace LevelObjects {

using Oradun::Engine::EngineContext;
using Oradun::Engine::Input;
using Oradun::Engine::PointerEventData;
using Oradun::Engine::Vector2;

namespace {

Vector2 Sub(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vector2 Add(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vector2 Mul(Vector2 a, float s) {
    return {a.x * s, a.y * s};
}
Vector2 Dir(Vector2 a) {
    const float m = a.Magnitude();
    // A pointer on the very centre has no direction, so the result is zero instead of a division
    // by almost nothing.
    return m > 1e-6f ? Mul(a, 1.0f / m) : Vector2::Zero();
}

// Where the pointer is this frame: the mouse for -1, else the touch that
// carries that finger id (none: zero).
Vector2 PointerPosition(const Input& input, int pointerId) {
    if (pointerId == PointerEventData::kMousePointerId) return input.mousePosition();
    for (const auto& touch : input.touches())
        if (touch.fingerId == pointerId) return touch.position;
    return Vector2::Zero();
}

}  // namespace

JoystickTable& Joystick::Table(EngineContext& ctx) {
    return ctx.Module<JoystickTable>();
}

StickValue Joystick::GetValue(const std::string& name) {
    auto* ctx = EngineContext::TryCurrent();
    if (!ctx) return {};
    const auto& values = Table(*ctx).s_Values;
    const auto it = values.find(name);
    return it == values.end() ? StickValue{} : it->second;
}

void Joystick::SetValue(const std::string& name, const StickValue& value) {
    if (auto* ctx = EngineContext::TryCurrent()) Table(*ctx).s_Values[name] = value;
}

Joystick* Joystick::GetJoystick(const std::string& name) {
    auto* ctx = EngineContext::TryCurrent();
    if (!ctx) return nullptr;
    const auto& sticks = Table(*ctx).s_Joystick;
    const auto it = sticks.find(name);
    return it == sticks.end() ? nullptr : it->second;
}

Joystick::~Joystick() {
    // Values stay; the registration goes with the stick.
    if (auto* table = m_ctx.FindModule<JoystickTable>()) {
        const auto it = table->s_Joystick.find(m_name);
        // A later stick of the same name may hold the entry by now, so it is erased only if it is
        // still this one.
        if (it != table->s_Joystick.end() && it->second == this) table->s_Joystick.erase(it);
    }
}

void Joystick::Start() {
    // The default sizes give 0.5 * 282.8 - 0.25 * 113.1 = 113.1 px of travel.
    m_fSize = 0.5f * m_viewSize.Magnitude() - 0.25f * m_stickSize.Magnitude();
    m_startPosition = m_viewPosition;
    auto& table = Table(m_ctx);
    // try_emplace leaves a value already in the table, as values outlive their stick; the
    // registration below is overwritten, so the newest stick of a name wins.
    table.s_Values.try_emplace(m_name, StickValue{Value.x, Value.y, Value.z, 0.0f});
    table.s_Joystick[m_name] = this;
    EndInteraction();
}

bool Joystick::InCentre(Vector2 pointer) const {
    if (m_bZBorder || m_fSize <= 0.0f) return false;
    // The threshold is a share of the travel: at 0.2 and 113.1 px the centre reaches 22.6 px each
    // way. At the default 0 nothing counts as the centre.
    return Sub(m_viewPosition, pointer).Magnitude() / m_fSize < m_ZThreshold;
}

void Joystick::OnPointerDown(const PointerEventData& e) {
    // A floating base jumps under the finger, so its knob starts in the middle. On a static stick
    // that returns, the knob goes to the rim towards the finger until Update measures it.
    if (!m_isStaticPos) m_viewPosition = e.position;
    m_bDown = true;
    if (!InCentre(e.position)) {
        m_stickLocal = Sub(e.position, m_viewPosition);
        if (m_bReturn) m_stickLocal = Mul(Dir(m_stickLocal), m_fSize);
    }
    m_bLookUpPointer = false;
    m_iPointerId = e.pointerId;
}

void Joystick::OnPointerEnter(const PointerEventData& e) {
    if (m_bReturn) return;
    OnPointerDown(e);
    m_bLookUpPointer = true;
}

void Joystick::OnPointerUp(const PointerEventData& e) {
    if (!m_isStaticPos) m_viewPosition = m_startPosition;
    if (e.pointerId == m_iPointerId) EndInteraction();
    onPointerUp.Invoke();
}

void Joystick::EndInteraction() {
    m_bDown = false;
    if (m_bReturn) m_stickLocal = Vector2::Zero();
    m_bLookUpPointer = false;
}

void Joystick::Update(const Input& input) {
    if (!m_bDown) {
        if (m_bReturn)
            Value = {};
        else
            Value.z = 0.0f;
    } else {
        const Vector2 pointer = PointerPosition(input, m_iPointerId);
        if (!InCentre(pointer)) {
            m_stickLocal = Sub(pointer, m_viewPosition);
            const float reach = m_stickLocal.Magnitude();
            const Vector2 dir = Dir(m_stickLocal);
            if (m_bReturn) {
                // A finger 150 px out with 113.1 px of travel drags the base 36.9 px along, which
                // leaves the knob on the rim and a ratio of 1.
                if (reach > m_fSize && !m_isStaticPos) {
                    // The base follows the finger.
                    m_viewPosition = Add(m_viewPosition, Mul(dir, reach - m_fSize));
                    m_stickLocal = Mul(dir, m_fSize);
                }
                const float ratio = m_fSize > 0.0f ? m_stickLocal.Magnitude() / m_fSize : 0.0f;
                Value.x = dir.x * ratio;
                Value.y = dir.y * ratio;
            } else {
                // A stick that does not return reports its direction at full travel, in pixels:
                // any pull to the right gives x = 113.1 however far the finger is.
                m_stickLocal = Mul(dir, m_fSize);
                Value.x = dir.x * m_fSize;
                Value.y = dir.y * m_fSize;
            }
        }
    }
    if (m_bZBorder) {
        const float deflection = std::hypot(Value.x, Value.y);
        // In border mode z is the knob's share of the travel once the deflection passes the
        // threshold; otherwise it is 1 while the finger rests in the centre.
        Value.z = deflection > m_ZThreshold && m_fSize > 0.0f ? m_stickLocal.Magnitude() / m_fSize : 0.0f;
    } else {
        Value.z = m_bDown && InCentre(PointerPosition(input, m_iPointerId)) ? 1.0f : 0.0f;
    }
    Table(m_ctx).s_Values[m_name] = {Value.x, Value.y, Value.z, 0.0f};
}

std::string JoystickPanel::LayoutKey(const std::string& name, char axis) {
    return "Joystick1." + name + "." + axis;
}

void JoystickPanel::Start() {
    auto* services = m_ctx.FindModule<Oradun::Engine::Services::ClientServices>();
    if (!m_joystick || !services) return;
    auto& settings = services->Settings();
    Vector2& at = m_joystick->m_viewPosition;
    at = {settings.GetFloat(LayoutKey(m_strName, 'x'), at.x),
          settings.GetFloat(LayoutKey(m_strName, 'y'), at.y)};
    // The home position moves too, or a floating stick would go back to its old place on release.
    m_joystick->m_startPosition = at;
}

void JoystickPanel::OnPointerDown(const PointerEventData& e) {
    if (m_bEdit) {
        auto* services = m_ctx.FindModule<Oradun::Engine::Services::ClientServices>();
        if (m_joystick && !m_joystick->IsUsing() && services) {
            // In edit mode a press places the stick and stores the layout, and does not count as a
            // tap; a stick in use stays where it is.
            m_joystick->m_viewPosition = m_joystick->m_startPosition = e.position;
            auto& settings = services->Settings();
            settings.SetFloat(LayoutKey(m_strName, 'x'), e.position.x);
            settings.SetFloat(LayoutKey(m_strName, 'y'), e.position.y);
            settings.Save();
        }
        return;
    }
    if (!m_bTapControll) return;
    m_value = e.position;
    m_bDown = true;
    m_iPointerId = e.pointerId;
    Joystick::Table(m_ctx).s_Values[m_strName].w = 0.0f;
}

void JoystickPanel::OnPointerUp(const PointerEventData&) {
    m_bDown = false;
}

void JoystickPanel::Update(const Input& input, float deltaTime) {
    if (!m_bTapControll) return;
    StickValue& value = Joystick::Table(m_ctx).s_Values[m_strName];
    if (!m_bDown) {
        value.z = 0.0f;
        return;
    }
    // The holding finger by its id: with several fingers down, the index in
    // the touch list would read another one.
    bool found = m_iPointerId == PointerEventData::kMousePointerId;
    Vector2 pointer = input.mousePosition();
    if (!found)
        for (const auto& touch : input.touches())
            if (touch.fingerId == m_iPointerId) {
                pointer = touch.position;
                found = true;
            }
    if (found)
        value = {pointer.x, pointer.y, 1.0f, deltaTime};
    else
        value = {value.x, value.y, 1.0f, value.w + deltaTime};
}

TouchCameraController::State& TouchCameraController::Of(EngineContext& ctx) {
    return ctx.Module<State>();
}

void TouchCameraController::OnDrag(const PointerEventData& e) {
    auto& state = Of(m_ctx);
    state.Delta = Add(state.Delta, Mul(e.delta, kDragScale));
    state.onDeltaChange.Invoke();
}

void TouchCameraController::OnEndDrag(const PointerEventData&) {
    auto& state = Of(m_ctx);
    // What the camera has not yet taken is dropped, so the view stops with the finger.
    state.Delta = Vector2::Zero();
    state.onDeltaChange.Invoke();
}

void DesktopInput::Map(EngineContext& ctx, const Input& input) {
    auto& values = Joystick::Table(ctx).s_Values;
    using Oradun::Engine::KeyCode;
    if (input.GetMouseButton(0)) {
        values["attack"] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Remembers that the mouse set the value, so without a mouse press a touch button's
        // "attack" is left alone.
        attacking = true;
    } else if (attacking) {
        values["attack"] = {0.0f, 0.0f, 0.0f, 0.0f};
        attacking = false;
    }
    if (input.GetKey(KeyCode::Space)) values["jump"] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (input.GetKey(KeyCode::LeftShift)) values["sprint"] = {1.0f, 1.0f, 1.0f, 1.0f};
    const Vector2 mouse = input.mousePosition();
    if (input.GetMouseButton(1)) {
        // The first frame of a hold only starts tracking; movement counts from the second, as the
        // difference from lastMouse.
        if (tracking) {
            auto& state = TouchCameraController::Of(ctx);
            state.Delta = Add(state.Delta, Mul(Sub(mouse, lastMouse), TouchCameraController::kDragScale));
            state.onDeltaChange.Invoke();
        }
        tracking = true;
    } else {
        tracking = false;
    }
    lastMouse = mouse;
}

}  // namespace LevelObjects

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/EnumList.h"
#include "engine/core/Vector2.h"
#include "engine/input/KeyCode.h"

namespace Oradun::Engine {

#define RC_TOUCH_PHASE_LIST(X) X(Began, 0) X(Moved, 1) X(Stationary, 2) X(Ended, 3) X(Canceled, 4)
RC_ENUM(TouchPhase, int32_t, RC_TOUCH_PHASE_LIST)

// One finger on the screen this frame. [Units: px, origin bottom left]
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// The device's screen. [Units: px; dpi in dots per inch, 0 when unknown]
struct ScreenInfo {
    int width = 1280;
    int height = 720;
    float dpi = 0.0f;
    bool operator==(const ScreenInfo&) const = default;
};

// The input of one client for the current frame: touches, mouse, keys and
// the two keyboard axes. A device layer (or a test) injects what happened;
// Update(dt) starts the next frame and makes it visible to the readers.
class Input {
public:
    static constexpr int kMaxTouches = 10;
    static constexpr int kMouseButtons = 3;
    static constexpr int kMaxQueuedEvents = 1024;  // more in one frame are dropped
    // Text typed in one frame beyond this is dropped (whole code points). [Units: bytes]
    static constexpr size_t kMaxFrameTextBytes = 1024;
    // Keyboard axes move towards their target by this much a second.
    static constexpr float kAxisSensitivity = 3.0f;
    static constexpr float kAxisGravity = 3.0f;

    // Readers.
    int touchCount() const { return static_cast<int>(m_touches.size()); }
    std::optional<Touch> GetTouch(int index) const;  // none outside 0..touchCount-1
    const std::vector<Touch>& touches() const { return m_touches; }
    Vector2 mousePosition() const { return m_mouse; }
    bool mousePresent() const { return m_mousePresent; }
    bool GetMouseButton(int button) const;      // held
    bool GetMouseButtonDown(int button) const;  // went down this frame
    bool GetMouseButtonUp(int button) const;
    // The wheel's turn this frame: y > 0 away from the user, x > 0 to the
    // right. [Units: wheel notches, fractions from precise wheels]
    Vector2 mouseScrollDelta() const { return m_scroll; }
    // The text typed this frame, UTF-8, for input fields (keys still arrive
    // as keys; this is what the keyboard layout and the IME produced).
    const std::string& inputString() const { return m_text; }
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    // "Horizontal" (A/D, left/right arrows) and "Vertical" (S/W, down/up
    // arrows), smoothed in -1..1; any other name reads 0.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;  // -1, 0 or 1
    const ScreenInfo& screen() const { return m_screen; }
    float frameDeltaTime() const { return m_dt; }

    // Injection: applied, in order, by the next Update.
    void InjectKeyDown(KeyCode key) { Queue({Event::KeyDown, 0, Vector2{}, key}); }
    void InjectKeyUp(KeyCode key) { Queue({Event::KeyUp, 0, Vector2{}, key}); }
    void InjectMouseMove(Vector2 position) { Queue({Event::MouseMove, 0, position, KeyCode::None}); }
    void InjectMouseButton(int button, bool down) {
        Queue({down ? Event::MouseDown : Event::MouseUp, button, Vector2{}, KeyCode::None});
    }
    void InjectMouseScroll(Vector2 delta) { Queue({Event::MouseScroll, 0, delta, KeyCode::None}); }
    // Valid UTF-8 without control characters is expected (the window's
    // mapping makes it so); a cut at kMaxFrameTextBytes keeps whole code
    // points, and the rest of that frame's text is dropped.
    void InjectText(std::string_view utf8);
    void InjectTouchBegin(int fingerId, Vector2 position) {
        Queue({Event::TouchBegin, fingerId, position, KeyCode::None});
    }
    void InjectTouchMove(int fingerId, Vector2 position) {
        Queue({Event::TouchMove, fingerId, position, KeyCode::None});
    }
    void InjectTouchEnd(int fingerId) { Queue({Event::TouchEnd, fingerId, Vector2{}, KeyCode::None}); }
    void InjectTouchCancel(int fingerId) { Queue({Event::TouchCancel, fingerId, Vector2{}, KeyCode::None}); }
    void SetScreen(ScreenInfo screen) { m_screen = screen; }
    void SetMousePresent(bool present) { m_mousePresent = present; }

    // Starts a frame: last frame's transitions end, the queue is applied and
    // the axes move. [Units: s]
    void Update(float deltaTime);

private:
    struct Event {
        enum Kind {
            KeyDown,
            KeyUp,
            MouseMove,
            MouseDown,
            MouseUp,
            MouseScroll,
            TouchBegin,
            TouchMove,
            TouchEnd,
            TouchCancel
        };
        Kind kind;
        int id = 0;  // button or finger
        Vector2 position;
        KeyCode key = KeyCode::None;
    };
    struct KeyState {
        KeyCode key;
        bool held = false, down = false, up = false;
    };
    void Queue(Event e);
    KeyState* Key(KeyCode key, bool create);
    const KeyState* Key(KeyCode key) const;
    Touch* FindTouch(int fingerId);
    float RawAxis(int axis) const;

    std::vector<Event> m_queue;
    std::vector<Touch> m_touches;
    std::vector<Vector2> m_touchBefore;  // each touch's position at the start of the frame
    std::vector<KeyState> m_keys;
    Vector2 m_mouse;
    Vector2 m_scroll;
    std::string m_pendingText, m_text;
    bool m_pendingTextCut = false;
    bool m_mousePresent = true;
    bool m_buttons[kMouseButtons] = {}, m_buttonsDown[kMouseButtons] = {}, m_buttonsUp[kMouseButtons] = {};
    float m_axis[2] = {0.0f, 0.0f};
    ScreenInfo m_screen;
    float m_dt = 0.0f;
};

}  // namespace Oradun::Engine

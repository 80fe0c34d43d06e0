#pragma once
// The mapping of window events to the engine's input: a pure function of the
// event and a small explicit state (the window's sizes, the fingers down),
// so it is tested as a table without a window.
//   - Positions become drawable pixels with the origin at the bottom left
//     (Input's convention): a mouse point is a cell, its position the cell's
//     centre scaled by drawable / window size; a finger's 0..1 spans the
//     drawable size.
//   - Mouse buttons become Input's numbering (0 left, 1 right, 2 middle);
//     side buttons are dropped. The wheel's turn is made unflipped.
//   - Keys go by position (scancode); auto-repeats are dropped, so a held
//     key is one down and one up. Keys Input does not know are dropped.
//   - Events the platform synthesised (mouse from touch, touch from mouse)
//     are dropped: the real one arrives too.
//   - Fingers get small ids (0..Input::kMaxTouches-1) while down; losing the
//     focus cancels every finger down, as their ends may never arrive.
//   - Text is made valid UTF-8 (a bad sequence becomes U+FFFD) without
//     control characters; an empty result is dropped.
//   - A close of the window, or the platform's quit, is a quit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/EnumList.h"
#include "engine/core/Vector2.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/window/WindowEvent.h"

namespace Oradun::Engine {

class FrameLoop;

#define RC_INPUT_ACTION_KIND_LIST(X) \
    X(KeyDown, 0)                    \
    X(KeyUp, 1)                      \
    X(MouseMove, 2)                  \
    X(MouseButtonDown, 3)            \
    X(MouseButtonUp, 4)              \
    X(MouseScroll, 5)                \
    X(TouchBegin, 6)                 \
    X(TouchMove, 7)                  \
    X(TouchEnd, 8)                   \
    X(TouchCancel, 9)                \
    X(Text, 10)                      \
    X(Screen, 11)                    \
    X(Focus, 12)                     \
    X(Quit, 13)
RC_ENUM(EInputActionKind, int32_t, RC_INPUT_ACTION_KIND_LIST)

// One thing to tell the engine: an Input injection, or the screen, focus or
// quit notification of the frame loop.
struct InputAction {
    EInputActionKind kind = EInputActionKind::Quit;
    int id = 0;        // mouse button (Input's numbering) or finger
    Vector2 position;  // px, bottom-left origin; MouseScroll: the turn in notches
    KeyCode key = KeyCode::None;
    bool focused = false;  // Focus
    std::string text;      // Text, valid UTF-8
    ScreenInfo screen;     // Screen: the drawable size
    bool operator==(const InputAction&) const = default;
};

// What the mapping remembers between events.
struct WindowInputState {
    WindowMetrics metrics;
    struct Finger {
        bool down = false;
        int64_t touchId = 0;
        int64_t fingerId = 0;
    };
    Finger fingers[Input::kMaxTouches];
};

// Appends what e means to out (nothing for an event that is dropped).
void MapWindowEvent(const WindowEvent& e, WindowInputState& state, std::vector<InputAction>& out);

// Input's key for a USB HID keyboard usage; None when Input has no such key.
KeyCode KeyCodeForScancode(int scancode);

// text as valid UTF-8 without control characters (C0, DEL, C1): a byte
// that starts no valid sequence (overlong, surrogate, beyond U+10FFFF, cut
// short) becomes U+FFFD.
std::string CleanTextInput(std::string_view text);

// Hands one action to the engine: injections to input, screen size to
// input, focus and quit to the loop.
void ApplyInputAction(const InputAction& action, Input& input, FrameLoop& loop);

}  // namespace Oradun::Engine

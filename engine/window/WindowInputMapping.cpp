/*
 * Translates window events into input actions and applies those actions to Input and the frame
 * loop. MapWindowEvent touches neither: it reads and updates only the WindowInputState, which
 * holds the last metrics and the finger slots, and appends to a list that ApplyInputAction plays
 * out one by one. Events must be mapped in the order they arrived, since a resize changes how
 * later positions scale and a finger's moves depend on the slot its press took. Positions come out
 * in drawable pixels with the origin at the bottom left.
 */
#include "engine/window/WindowInputMapping.h"

#include <cmath>

#include "engine/core/FrameLoop.h"

namespace Oradun::Engine {

namespace {

// Pixels per point; 1 while a size is unknown.
float Scale(int drawable, int window) {
    return drawable > 0 && window > 0 ? float(drawable) / float(window) : 1.0f;
}

// Adds half a point to aim at the centre of the point the pointer is on, then scales and flips y.
// In a window of 800x600 points with a 1600x1200 drawable, the top-left point (0, 0) becomes (1,
// 1199).
Vector2 MousePixels(const WindowEvent& e, const WindowMetrics& m) {
    const float sx = Scale(m.drawableWidth, m.windowWidth), sy = Scale(m.drawableHeight, m.windowHeight);
    // With the drawable height unknown the scale is 1, so the flip uses the window's height in
    // points.
    const float height = m.drawableHeight > 0 ? float(m.drawableHeight) : float(m.windowHeight) * sy;
    return {(e.x + 0.5f) * sx, height - (e.y + 0.5f) * sy};
}

Vector2 FingerPixels(const WindowEvent& e, const WindowMetrics& m) {
    // Fingers come as fractions, so no point scale or half-point shift applies: y 0.25 on a
    // drawable 1000 high becomes 750.
    return {e.x * float(m.drawableWidth), (1.0f - e.y) * float(m.drawableHeight)};
}

// Input's numbering: 0 left, 1 right, 2 middle; -1 for the others.
int MouseButton(int platformButton) {
    // The platform counts middle before right and Input right before middle, so 2 and 3 swap
    // places besides the shift by one.
    switch (platformButton) {
        case 1:
            return 0;
        case 2:
            return 2;
        case 3:
            return 1;
        default:
            return -1;
    }
}

// Finds the slot of a finger that is down, or -1. Both ids must match, since two touch devices may
// use the same finger id. The slot index is the touch id Input sees.
int FindFinger(const WindowInputState& s, const WindowEvent& e) {
    for (int i = 0; i < Input::kMaxTouches; ++i)
        if (s.fingers[i].down && s.fingers[i].touchId == e.touchId && s.fingers[i].fingerId == e.fingerId)
            return i;
    return -1;
}

InputAction Action(EInputActionKind kind) {
    InputAction a;
    a.kind = kind;
    return a;
}

// The position field also carries a scroll's turn, and stays zero for kinds that need only the id.
InputAction At(EInputActionKind kind, int id, Vector2 position) {
    InputAction a = Action(kind);
    a.id = id;
    a.position = position;
    return a;
}

// Covers the C0 range, DEL and the C1 range, so Tab, Return and Backspace reach the game as keys
// and not as text.
bool ControlCharacter(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

// Maps a key's position to a KeyCode, or None for keys not listed, which MapWindowEvent then
// drops. The ranges rely on KeyCode numbering its letters, digits 1 to 9 and F1 to F4
// consecutively: 22 is 18 past the first letter and gives S.
KeyCode KeyCodeForScancode(int s) {
    // USB HID keyboard page: letters 4..29, digits 1..9 then 0 at 30..39.
    if (s >= 4 && s <= 29) return KeyCode(int(KeyCode::A) + (s - 4));
    // Only 1 to 9 fit this range: the HID page puts 0 after 9, at 39, so it has its own case
    // below.
    if (s >= 30 && s <= 38) return KeyCode(int(KeyCode::Alpha1) + (s - 30));
    if (s >= 58 && s <= 61) return KeyCode(int(KeyCode::F1) + (s - 58));
    switch (s) {
        case 39:
            return KeyCode::Alpha0;
        case 40:
            return KeyCode::Return;
        case 41:
            return KeyCode::Escape;
        case 42:
            return KeyCode::Backspace;
        case 43:
            return KeyCode::Tab;
        case 44:
            return KeyCode::Space;
        case 79:
            return KeyCode::RightArrow;
        case 80:
            return KeyCode::LeftArrow;
        case 81:
            return KeyCode::DownArrow;
        case 82:
            return KeyCode::UpArrow;
        case 224:
            return KeyCode::LeftControl;
        case 225:
            return KeyCode::LeftShift;
        case 226:
            return KeyCode::LeftAlt;
        case 228:
            return KeyCode::RightControl;
        case 229:
            return KeyCode::RightShift;
        case 230:
            return KeyCode::RightAlt;
        default:
            return KeyCode::None;
    }
}

// Copies the text as valid UTF-8 without control characters. Each byte that starts no valid
// sequence becomes one U+FFFD, while well-formed control characters vanish with nothing in their
// place: "a", Tab, "b" gives "ab". The result can be longer than the input, since one bad byte
// turns into three.
std::string CleanTextInput(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // A length left at 0 marks a byte that cannot start a sequence: a stray continuation byte,
        // C0, C1, or F5 and above.
        int length = 0;
        uint32_t c = 0, min = 0;
        if (b0 < 0x80) {
            length = 1;
            c = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            c = b0 & 0x1Fu;
            // The smallest code point that needs this many bytes; a lower result is an overlong
            // form and is refused below.
            min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            c = b0 & 0x0Fu;
            min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            c = b0 & 0x07u;
            min = 0x10000;
        }
        // A sequence cut off by the end of the text is invalid, and this test keeps the loop from
        // reading past it.
        bool valid = length > 0 && i + size_t(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + size_t(k)]);
            // Each continuation byte must look like 10xxxxxx and adds six bits. For E2 82 AC, c
            // goes from 0x2 to 0x82 to 0x20AC, the euro sign.
            if ((b & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (b & 0x3Fu);
        }
        // Refuses overlong forms, values past Unicode's end and surrogates. E0 80 80 decodes to 0,
        // below 0x800, so it fails and its three bytes give three U+FFFD.
        if (valid && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (!valid) {
            out += "\xEF\xBF\xBD";  // U+FFFD; resynchronise at the next byte
            ++i;
            continue;
        }
        if (!ControlCharacter(c)) out.append(text.substr(i, size_t(length)));
        i += size_t(length);
    }
    return out;
}

// Appends zero or more actions for one event and never clears out, so the caller empties the list
// between events.
void MapWindowEvent(const WindowEvent& e, WindowInputState& state, std::vector<InputAction>& out) {
    const WindowMetrics& m = state.metrics;
    using K = EWindowEventKind;
    using A = EInputActionKind;
    switch (e.kind) {
        case K::None:
            return;
        case K::Quit:
        case K::Close:
            out.push_back(Action(A::Quit));
            return;
        case K::Resized: {
            // Stored as well as passed on, because the mouse and finger events that follow are
            // scaled by these metrics.
            state.metrics = e.metrics;
            InputAction a = Action(A::Screen);
            a.screen = {e.metrics.drawableWidth, e.metrics.drawableHeight, e.metrics.dpi};
            out.push_back(a);
            return;
        }
        case K::FocusGained:
        case K::FocusLost: {
            const bool gained = e.kind == K::FocusGained;
            if (!gained) {
                // The release of a finger may never reach a window without focus, so touches still
                // down are cancelled now, ahead of the focus action, and their slots freed. A
                // later motion or release of such a finger finds no slot and is ignored.
                for (int i = 0; i < Input::kMaxTouches; ++i) {
                    if (!state.fingers[i].down) continue;
                    state.fingers[i] = {};
                    out.push_back(At(A::TouchCancel, i, {}));
                }
            }
            InputAction a = Action(A::Focus);
            a.focused = gained;
            out.push_back(a);
            return;
        }
        case K::MouseMotion:
            // Synthetic events repeat a real one that arrives too, and a NaN or infinite position
            // must not reach Input.
            if (e.synthetic || !std::isfinite(e.x) || !std::isfinite(e.y)) return;
            out.push_back(At(A::MouseMove, 0, MousePixels(e, m)));
            return;
        case K::MouseButtonDown:
        case K::MouseButtonUp: {
            const int button = MouseButton(e.button);
            if (e.synthetic || button < 0 || !std::isfinite(e.x) || !std::isfinite(e.y)) return;
            // The button action carries no position, so a move goes first to place the pointer
            // where the click happened, even if no motion event came before it.
            out.push_back(At(A::MouseMove, 0, MousePixels(e, m)));
            out.push_back(
                At(e.kind == K::MouseButtonDown ? A::MouseButtonDown : A::MouseButtonUp, button, {}));
            return;
        }
        case K::MouseWheel: {
            if (e.synthetic || !std::isfinite(e.wheelX) || !std::isfinite(e.wheelY)) return;
            // Undoes natural scrolling, so the sign means the same on each system: a flipped
            // wheelY of -1 becomes 1.
            const float sign = e.flipped ? -1.0f : 1.0f;
            const Vector2 turn{e.wheelX * sign, e.wheelY * sign};
            if (turn.x == 0.0f && turn.y == 0.0f) return;
            out.push_back(At(A::MouseScroll, 0, turn));
            return;
        }
        case K::KeyDown:
        case K::KeyUp: {
            const KeyCode key = KeyCodeForScancode(e.scancode);
            // Auto-repeat is dropped, so a held key gives a single KeyDown until it is released.
            if (e.repeat || key == KeyCode::None) return;
            InputAction a = Action(e.kind == K::KeyDown ? A::KeyDown : A::KeyUp);
            a.key = key;
            out.push_back(a);
            return;
        }
        case K::Text: {
            InputAction a = Action(A::Text);
            a.text = CleanTextInput(e.text);
            // Text made only of control characters cleans to nothing and gives no action.
            if (!a.text.empty()) out.push_back(std::move(a));
            return;
        }
        case K::FingerDown: {
            // A second press of a finger already tracked is ignored, or it would take two slots
            // and its release would free just one.
            if (e.synthetic || !std::isfinite(e.x) || !std::isfinite(e.y) || FindFinger(state, e) >= 0)
                return;
            // Takes the lowest free slot. With fingers in slots 0 and 1, lifting the first lets
            // the next press reuse 0 while the other keeps 1.
            for (int i = 0; i < Input::kMaxTouches; ++i) {
                if (state.fingers[i].down) continue;
                state.fingers[i] = {true, e.touchId, e.fingerId};
                out.push_back(At(A::TouchBegin, i, FingerPixels(e, m)));
                return;
            }
            return;  // more fingers than Input keeps
        }
        case K::FingerMotion: {
            // Motion of a finger without a slot, such as one pressed when all were taken, is
            // ignored.
            const int i = e.synthetic ? -1 : FindFinger(state, e);
            if (i < 0 || !std::isfinite(e.x) || !std::isfinite(e.y)) return;
            out.push_back(At(A::TouchMove, i, FingerPixels(e, m)));
            return;
        }
        case K::FingerUp: {
            const int i = e.synthetic ? -1 : FindFinger(state, e);
            // The position is not checked here as it is for motion: the release does not use it,
            // and skipping the event would leave the slot taken.
            if (i < 0) return;
            state.fingers[i] = {};
            out.push_back(At(A::TouchEnd, i, {}));
            return;
        }
    }
}

// Carries out one action. Focus and quit go to the loop; the rest goes to Input, whose ids are the
// button numbers and touch slots chosen by MapWindowEvent.
void ApplyInputAction(const InputAction& a, Input& input, FrameLoop& loop) {
    using A = EInputActionKind;
    switch (a.kind) {
        case A::KeyDown:
            input.InjectKeyDown(a.key);
            break;
        case A::KeyUp:
            input.InjectKeyUp(a.key);
            break;
        case A::MouseMove:
            input.InjectMouseMove(a.position);
            break;
        case A::MouseButtonDown:
        case A::MouseButtonUp:
            input.InjectMouseButton(a.id, a.kind == A::MouseButtonDown);
            break;
        case A::MouseScroll:
            // For a scroll, the position field holds the turn in notches, not a place on the
            // screen.
            input.InjectMouseScroll(a.position);
            break;
        case A::TouchBegin:
            input.InjectTouchBegin(a.id, a.position);
            break;
        case A::TouchMove:
            input.InjectTouchMove(a.id, a.position);
            break;
        case A::TouchEnd:
            input.InjectTouchEnd(a.id);
            break;
        case A::TouchCancel:
            input.InjectTouchCancel(a.id);
            break;
        case A::Text:
            input.InjectText(a.text);
            break;
        case A::Screen:
            input.SetScreen(a.screen);
            break;
        case A::Focus:
            loop.NotifyFocus(a.focused);
            break;
        case A::Quit:
            loop.Quit();
            break;
    }
}

}  // namespace Oradun::Engine

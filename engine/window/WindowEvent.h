#pragma once
// What a window backend reports, in our own terms: the SDL backend fills
// these from SDL_Event, tests write them by hand. Positions keep the
// platform's convention here (top-left origin, window points); the mapping
// (WindowInputMapping.h) turns them into the engine's input.
#include <cstdint>
#include <string>

#include "base/EnumList.h"

namespace Oradun::Engine {

// The window's size in points (what the platform's mouse coordinates use)
// and its drawable size in pixels (larger on high-DPI screens).
// [Units: points, px; dpi in dots per inch, 0 when unknown]
struct WindowMetrics {
    int windowWidth = 0;
    int windowHeight = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
    float dpi = 0.0f;
    bool operator==(const WindowMetrics&) const = default;
};

#define RC_WINDOW_EVENT_KIND_LIST(X) \
    X(None, 0)                       \
    X(Quit, 1)                       \
    X(Close, 2)                      \
    X(Resized, 3)                    \
    X(FocusGained, 4)                \
    X(FocusLost, 5)                  \
    X(MouseMotion, 6)                \
    X(MouseButtonDown, 7)            \
    X(MouseButtonUp, 8)              \
    X(MouseWheel, 9)                 \
    X(KeyDown, 10)                   \
    X(KeyUp, 11)                     \
    X(Text, 12)                      \
    X(FingerDown, 13)                \
    X(FingerMotion, 14)              \
    X(FingerUp, 15)
RC_ENUM(EWindowEventKind, int32_t, RC_WINDOW_EVENT_KIND_LIST)

struct WindowEvent {
    EWindowEventKind kind = EWindowEventKind::None;
    // Mouse: the pointer in window points, top-left origin (the platform
    // reports whole points). Fingers: 0..1 across the window, top-left origin.
    float x = 0.0f;
    float y = 0.0f;
    // MouseWheel: the turn, y > 0 away from the user, x > 0 to the right,
    // unless flipped (natural scrolling reports both reversed). [Units: notches]
    float wheelX = 0.0f;
    float wheelY = 0.0f;
    bool flipped = false;
    // Mouse buttons in the platform's numbering: 1 left, 2 middle, 3 right,
    // 4 and 5 the side buttons.
    int button = 0;
    // A mouse event the platform made from a touch, or a touch made from the
    // mouse: the real event arrives as well, so these are dropped.
    bool synthetic = false;
    // Keys: the USB HID usage of the key's position (keyboard page), which
    // is what SDL's scancodes are; layout-independent.
    int scancode = 0;
    bool repeat = false;  // auto-repeat of a held key
    // Fingers: the touch device and the finger on it, any 64-bit values.
    int64_t touchId = 0;
    int64_t fingerId = 0;
    // Text: what the keyboard layout or the IME produced, UTF-8 (unchecked).
    std::string text;
    // Resized: the new sizes.
    WindowMetrics metrics;
};

}  // namespace Oradun::Engine

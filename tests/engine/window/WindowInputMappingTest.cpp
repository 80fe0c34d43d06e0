// The window-event mapping as one table: each case a short sequence of
// window events from a known window state, and every action it must give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/window/WindowInputMapping.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

using K = EWindowEventKind;
using A = EInputActionKind;

// 640 x 360 points drawn at 1280 x 720 pixels: a high-DPI window.
constexpr WindowMetrics kHighDpi{640, 360, 1280, 720, 0.0f};

// x and y are window points counted from the top left, not drawable pixels. Buttons use the
// window's numbering, 1 left, 2 middle, 3 right, which the mapping turns into 0, 2 and 1.
WindowEvent Mouse(K kind, float x, float y, int button = 0) {
    WindowEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}
// Marks an event as made from another device's. The table uses it both ways, on mouse events that
// echo a touch and on finger events that echo the mouse; both must be dropped or one gesture would
// count twice.
WindowEvent FromTouch(WindowEvent e) {
    e.synthetic = true;
    return e;
}
// With flipped set, both axes are to be negated: a flipped (0.5, -2) must come out as (-0.5, 2).
WindowEvent Wheel(float x, float y, bool flipped = false) {
    WindowEvent e;
    e.kind = K::MouseWheel;
    e.wheelX = x;
    e.wheelY = y;
    e.flipped = flipped;
    return e;
}
// The scancode names a key's place on the keyboard, not the letter printed on it: 4 is A and 26 is
// W whatever the layout. repeat marks the extra downs sent while a key is held.
WindowEvent Key(K kind, int scancode, bool repeat = false) {
    WindowEvent e;
    e.kind = kind;
    e.scancode = scancode;
    e.repeat = repeat;
    return e;
}
// The bytes go in as given, so a case can also pass control characters or broken UTF-8.
WindowEvent Text(std::string text) {
    WindowEvent e;
    e.kind = K::Text;
    e.text = std::move(text);
    return e;
}
// Positions are fractions of the window from the top left, 0 to 1. The default (0, 0) is therefore
// the top-left corner, which becomes {0, 720} in a 720-pixel-high drawable with y up. A finger is
// known by touch and finger id together.
WindowEvent Finger(K kind, int64_t touch, int64_t finger, float x = 0, float y = 0) {
    WindowEvent e;
    e.kind = kind;
    e.touchId = touch;
    e.fingerId = finger;
    e.x = x;
    e.y = y;
    return e;
}
// For events whose kind says it all, such as focus, close and quit.
WindowEvent Plain(K kind) {
    WindowEvent e;
    e.kind = kind;
    return e;
}
// The new metrics travel in the event itself and replace those in the mapping's state, so
// positions later in the same sequence use the new scale.
WindowEvent Resized(WindowMetrics m) {
    WindowEvent e = Plain(K::Resized);
    e.metrics = m;
    return e;
}

// The base of every expected action. Fields not given keep their defaults, and since whole actions
// are compared, the mapping must leave those fields at their defaults too.
InputAction Act(A kind, int id = 0, Vector2 p = {}) {
    InputAction a;
    a.kind = kind;
    a.id = id;
    a.position = p;
    return a;
}
InputAction KeyAct(A kind, KeyCode key) {
    InputAction a = Act(kind);
    a.key = key;
    return a;
}
InputAction TextAct(std::string text) {
    InputAction a = Act(A::Text);
    a.text = std::move(text);
    return a;
}
InputAction FocusAct(bool focused) {
    InputAction a = Act(A::Focus);
    a.focused = focused;
    return a;
}
// The size is the drawable one in pixels, not the window's points: the high-DPI window reports
// 1280 by 720, not 640 by 360.
InputAction ScreenAct(int w, int h, float dpi) {
    InputAction a = Act(A::Screen);
    a.screen = {w, h, dpi};
    return a;
}

// Turns an action into one line so that a failed comparison can be read. The dpi is not printed,
// so a wrong dpi shows up only in the comparison of the actions themselves.
std::string Describe(const InputAction& a) {
    return std::string(EnumName(a.kind)) + " id " + std::to_string(a.id) + " at (" +
           std::to_string(a.position.x) + ", " + std::to_string(a.position.y) + ") key " +
           std::string(EnumName(a.key)) + " text '" + a.text + "' focused " + std::to_string(a.focused) +
           " screen " + std::to_string(a.screen.width) + "x" + std::to_string(a.screen.height);
}

// The metrics are the window's state before the first event. The events then run in order against
// that one state, and expected is the complete output: an event that must be dropped is tested by
// having no entry there.
struct Case {
    const char* name;
    WindowMetrics metrics;
    std::vector<WindowEvent> events;
    std::vector<InputAction> expected;
};

// NaN is unequal even to itself, so it may stand only in a case's events; an expected action
// holding it could never match.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// Three bytes but one character. Each bad input byte yields one of these: the two bytes of an
// overlong C0 AF give two, a surrogate's ED A0 80 gives three, and F4 90 80 80, beyond the last
// code point, gives four.
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

// The actions for count fingers put down in turn, with ids from 0 up. A begin sits at {0, 720}
// because Finger defaults to the top-left corner; other kinds carry no position here.
std::vector<InputAction> Fingers(A kind, int count) {
    std::vector<InputAction> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Act(kind, i, kind == A::TouchBegin ? Vector2{0, 720} : Vector2{}));
    return out;
}

// Mouse cases follow one rule: take the centre of the point, scale it to pixels, then turn y over.
// At 1280 by 720 the scale is 2, so (100, 50) gives x = 100.5 * 2 = 201 and y = 720 - 50.5 * 2 =
// 619. Without high DPI, (10, 20) in a 600-high window gives (10.5, 579.5). Fingers are fractions
// and get no half-point shift: 0.25, 0.25 gives 320 and 720 - 180 = 540.
std::vector<Case> Cases() {
    // Some string literals in the table are split in two because a hex escape takes every hex
    // digit after it: "\x01b" would be one character, not a control character followed by b. Cases
    // that expect an empty list show that an event is swallowed whole, without even a pointer
    // move. In the button cases each press or release is preceded by a MouseMove, so both actions
    // must be listed.
    std::vector<Case> cases = {
        {"a point is a cell: its centre in drawable pixels, from the bottom left",
         kHighDpi,
         {Mouse(K::MouseMotion, 0, 0), Mouse(K::MouseMotion, 639, 359)},
         {Act(A::MouseMove, 0, {1, 719}), Act(A::MouseMove, 0, {1279, 1})}},
        {"a window without high DPI keeps its points",
         {800, 600, 800, 600, 0.0f},
         {Mouse(K::MouseMotion, 10, 20)},
         {Act(A::MouseMove, 0, {10.5f, 579.5f})}},
        {"a button moves the pointer first; left 0, right 1, middle 2",
         kHighDpi,
         {Mouse(K::MouseButtonDown, 100, 50, 1), Mouse(K::MouseButtonUp, 100, 50, 3),
          Mouse(K::MouseButtonDown, 0, 359, 2)},
         {Act(A::MouseMove, 0, {201, 619}), Act(A::MouseButtonDown, 0), Act(A::MouseMove, 0, {201, 619}),
          Act(A::MouseButtonUp, 1), Act(A::MouseMove, 0, {1, 1}), Act(A::MouseButtonDown, 2)}},
        {"side buttons are dropped",
         kHighDpi,
         {Mouse(K::MouseButtonDown, 5, 5, 4), Mouse(K::MouseButtonUp, 5, 5, 5)},
         {}},
        {"mouse events made from a touch are dropped",
         kHighDpi,
         {FromTouch(Mouse(K::MouseMotion, 5, 5)), FromTouch(Mouse(K::MouseButtonDown, 5, 5, 1)),
          FromTouch(Wheel(0, 1))},
         {}},
        {"the wheel's turn, unflipped; no turn is no event",
         kHighDpi,
         {Wheel(0, 1), Wheel(0.5f, -2, true), Wheel(0, 0)},
         {Act(A::MouseScroll, 0, {0, 1}), Act(A::MouseScroll, 0, {-0.5f, 2})}},
        {"keys by position (scancode)",
         kHighDpi,
         {Key(K::KeyDown, 26), Key(K::KeyUp, 26), Key(K::KeyDown, 4), Key(K::KeyDown, 29),
          Key(K::KeyDown, 39), Key(K::KeyDown, 30), Key(K::KeyDown, 38), Key(K::KeyDown, 40),
          Key(K::KeyDown, 41), Key(K::KeyDown, 42), Key(K::KeyDown, 43), Key(K::KeyDown, 44),
          Key(K::KeyDown, 58), Key(K::KeyDown, 61)},
         {KeyAct(A::KeyDown, KeyCode::W), KeyAct(A::KeyUp, KeyCode::W), KeyAct(A::KeyDown, KeyCode::A),
          KeyAct(A::KeyDown, KeyCode::Z), KeyAct(A::KeyDown, KeyCode::Alpha0),
          KeyAct(A::KeyDown, KeyCode::Alpha1), KeyAct(A::KeyDown, KeyCode::Alpha9),
          KeyAct(A::KeyDown, KeyCode::Return), KeyAct(A::KeyDown, KeyCode::Escape),
          KeyAct(A::KeyDown, KeyCode::Backspace), KeyAct(A::KeyDown, KeyCode::Tab),
          KeyAct(A::KeyDown, KeyCode::Space), KeyAct(A::KeyDown, KeyCode::F1),
          KeyAct(A::KeyDown, KeyCode::F4)}},
        {"arrows and modifiers",
         kHighDpi,
         {Key(K::KeyDown, 79), Key(K::KeyDown, 80), Key(K::KeyDown, 81), Key(K::KeyDown, 82),
          Key(K::KeyDown, 224), Key(K::KeyDown, 225), Key(K::KeyDown, 226), Key(K::KeyDown, 228),
          Key(K::KeyDown, 229), Key(K::KeyDown, 230)},
         {KeyAct(A::KeyDown, KeyCode::RightArrow), KeyAct(A::KeyDown, KeyCode::LeftArrow),
          KeyAct(A::KeyDown, KeyCode::DownArrow), KeyAct(A::KeyDown, KeyCode::UpArrow),
          KeyAct(A::KeyDown, KeyCode::LeftControl), KeyAct(A::KeyDown, KeyCode::LeftShift),
          KeyAct(A::KeyDown, KeyCode::LeftAlt), KeyAct(A::KeyDown, KeyCode::RightControl),
          KeyAct(A::KeyDown, KeyCode::RightShift), KeyAct(A::KeyDown, KeyCode::RightAlt)}},
        {"a held key's repeats are dropped: one down, one up",
         kHighDpi,
         {Key(K::KeyDown, 4), Key(K::KeyDown, 4, true), Key(K::KeyDown, 4, true), Key(K::KeyUp, 4)},
         {KeyAct(A::KeyDown, KeyCode::A), KeyAct(A::KeyUp, KeyCode::A)}},
        {"keys Input does not know are dropped",
         kHighDpi,
         {Key(K::KeyDown, 0), Key(K::KeyDown, 3), Key(K::KeyDown, 88), Key(K::KeyDown, 227),
          Key(K::KeyUp, 512), Key(K::KeyDown, -1)},
         {}},
        {"text is UTF-8 as typed",
         kHighDpi,
         {Text("a"), Text("\xC3\xA9"), Text("\xD0\x96\xD0\xB8"), Text("\xE2\x82\xAC"),
          Text("\xF0\x9F\x98\x80")},
         {TextAct("a"), TextAct("\xC3\xA9"), TextAct("\xD0\x96\xD0\xB8"), TextAct("\xE2\x82\xAC"),
          TextAct("\xF0\x9F\x98\x80")}},
        {"control characters go; nothing left is no event",
         kHighDpi,
         {Text("a\x01"
               "b\x7F"
               "c\x1B"),
          Text("\xC2\x85x"), Text("\n\r\t"), Text("")},
         {TextAct("abc"), TextAct("x")}},
        {"bad UTF-8 becomes U+FFFD, byte by byte",
         kHighDpi,
         {Text("a\xC3"), Text("\xC0\xAF"), Text("\xED\xA0\x80"), Text("\xF4\x90\x80\x80"),
          Text("\xFF"
               "b"),
          Text("\xE2\x82"
               "c")},
         {TextAct("a" + kBad), TextAct(kBad + kBad), TextAct(kBad + kBad + kBad),
          TextAct(kBad + kBad + kBad + kBad), TextAct(kBad + "b"), TextAct(kBad + kBad + "c")}},
        {"fingers get small ids and drawable pixels from the bottom left; a freed id is reused",
         kHighDpi,
         {Finger(K::FingerDown, 7, 9001, 0.25f, 0.25f), Finger(K::FingerDown, 7, 42, 1, 1),
          Finger(K::FingerMotion, 7, 9001, 0.5f, 0.5f), Finger(K::FingerUp, 7, 9001),
          Finger(K::FingerDown, 7, 5, 0, 0)},
         {Act(A::TouchBegin, 0, {320, 540}), Act(A::TouchBegin, 1, {1280, 0}),
          Act(A::TouchMove, 0, {640, 360}), Act(A::TouchEnd, 0), Act(A::TouchBegin, 0, {0, 720})}},
        {"the same finger id on another touch device is another finger",
         kHighDpi,
         {Finger(K::FingerDown, 1, 0), Finger(K::FingerDown, 2, 0), Finger(K::FingerUp, 2, 0)},
         {Act(A::TouchBegin, 0, {0, 720}), Act(A::TouchBegin, 1, {0, 720}), Act(A::TouchEnd, 1)}},
        {"unknown fingers and a second down of a held one are dropped",
         kHighDpi,
         {Finger(K::FingerMotion, 1, 3, 0.5f, 0.5f), Finger(K::FingerUp, 1, 3), Finger(K::FingerDown, 1, 3),
          Finger(K::FingerDown, 1, 3, 0.5f, 0.5f)},
         {Act(A::TouchBegin, 0, {0, 720})}},
        {"touches made from the mouse are dropped",
         kHighDpi,
         {FromTouch(Finger(K::FingerDown, -1, 0)), FromTouch(Finger(K::FingerMotion, -1, 0))},
         {}},
        {"losing the focus cancels the fingers down; their late ends are dropped",
         kHighDpi,
         {Finger(K::FingerDown, 1, 10), Finger(K::FingerDown, 1, 11), Finger(K::FingerUp, 1, 10),
          Plain(K::FocusLost), Finger(K::FingerUp, 1, 11), Plain(K::FocusGained)},
         {Act(A::TouchBegin, 0, {0, 720}), Act(A::TouchBegin, 1, {0, 720}), Act(A::TouchEnd, 0),
          Act(A::TouchCancel, 1), FocusAct(false), FocusAct(true)}},
        {"a resize sets the screen and the scale of later positions",
         kHighDpi,
         {Resized({800, 600, 800, 600, 96.0f}), Mouse(K::MouseMotion, 0, 0),
          Finger(K::FingerDown, 1, 1, 1, 0)},
         {ScreenAct(800, 600, 96.0f), Act(A::MouseMove, 0, {0.5f, 599.5f}),
          Act(A::TouchBegin, 0, {800, 600})}},
        {"a close of the window and the platform's quit are quits",
         kHighDpi,
         {Plain(K::Close), Plain(K::Quit), Plain(K::None)},
         {Act(A::Quit), Act(A::Quit)}},
        {"positions that are not numbers are dropped",
         kHighDpi,
         {Mouse(K::MouseMotion, kNaN, 0), Mouse(K::MouseButtonDown, 0, kInf, 1), Wheel(kNaN, 1),
          Finger(K::FingerDown, 1, 1, kInf, 0), Finger(K::FingerDown, 1, 2, 0, 0),
          Finger(K::FingerMotion, 1, 2, kNaN, 0)},
         {Act(A::TouchBegin, 0, {0, 720})}},
    };
    // Input keeps ten fingers: the eleventh is dropped and never ends.
    Case many{"an eleventh finger is dropped", kHighDpi, {}, Fingers(A::TouchBegin, Input::kMaxTouches)};
    // The <= is meant: it makes one finger more than Input keeps. With a limit of ten the finger
    // ids run from 100 to 110, and 110 is the one without a slot.
    for (int i = 0; i <= Input::kMaxTouches; ++i) many.events.push_back(Finger(K::FingerDown, 1, 100 + i));
    // Lifts the finger that was refused. No TouchEnd is expected, since an end without a begin
    // would reach Input as a touch it never saw start.
    many.events.push_back(Finger(K::FingerUp, 1, 100 + Input::kMaxTouches));
    cases.push_back(many);
    return cases;
}

// Each row runs on its own, and the row's name is attached to any failure inside it.
TEST(WindowInputMapping, Table) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case; otherwise fingers still down from one row would take the
        // small ids that the next row expects to start at 0.
        WindowInputState state;
        state.metrics = c.metrics;
        std::vector<InputAction> out;
        // The mapping appends to out, so one event may add no action, one or several, and the
        // order across events is kept.
        for (const WindowEvent& e : c.events) MapWindowEvent(e, state, out);
        // Both sides are put into words first, so a mismatch prints as text and a missing or extra
        // action is easy to spot.
        std::vector<std::string> got, want;
        for (const auto& a : out) got.push_back(Describe(a));
        for (const auto& a : c.expected) want.push_back(Describe(a));
        EXPECT_EQ(got, want);
        EXPECT_EQ(out, c.expected);  // also the fields Describe leaves out
    }
}

// The actions reach Input and the loop: what the frame then reads.
TEST(WindowInputMapping, ActionsReachInputAndLoop) {
    RcTest::TestContext t;
    // A separate Input, not the context's module: ApplyInputAction is handed its targets, so this
    // one sees only the actions below.
    Input input;
    bool quit = false;
    std::vector<bool> focus;
    // Focus and quit go to the loop rather than to Input, so listeners on the loop record them.
    auto q = t.ctx.Loop().onApplicationQuit.AddListener([&] { quit = true; });
    auto f = t.ctx.Loop().onApplicationFocus.AddListener([&](bool v) { focus.push_back(v); });
    WindowInputState state;
    state.metrics = kHighDpi;
    std::vector<InputAction> out;
    // All events share one state and one output list, as if they had arrived in a single turn. The
    // focus loss comes last so that the finger is already down and has to be cancelled.
    for (const WindowEvent& e :
         {Resized(kHighDpi), Key(K::KeyDown, 26), Mouse(K::MouseButtonDown, 0, 0, 3), Wheel(0, -1),
          Text("\xD0\x96"), Finger(K::FingerDown, 1, 77, 0.5f, 0.5f), Plain(K::FocusLost)})
        MapWindowEvent(e, state, out);
    // Every action is applied before the single Update, so the checks below see the whole turn as
    // one frame.
    for (const auto& a : out) ApplyInputAction(a, input, t.ctx.Loop());
    input.Update(0.02f);
    EXPECT_EQ(input.screen(), (ScreenInfo{1280, 720, 0.0f}));
    EXPECT_TRUE(input.GetKeyDown(KeyCode::W));
    // Window button 3 is the right one, which Input knows as 1.
    EXPECT_TRUE(input.GetMouseButtonDown(1));
    // No motion event was sent. The position comes from the move that goes ahead of the button
    // press: point (0, 0) has its centre at pixel (1, 719).
    EXPECT_EQ(input.mousePosition(), (Vector2{1, 719}));
    EXPECT_EQ(input.mouseScrollDelta(), (Vector2{0, -1}));
    EXPECT_EQ(input.inputString(), "\xD0\x96");
    ASSERT_EQ(input.touchCount(), 1);  // begun and cancelled in one frame: seen once
    // The focus loss cancelled the finger, so its last phase wins over the begin from the same
    // turn.
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(focus, (std::vector<bool>{false}));
    EXPECT_FALSE(quit);
    // Sent by hand after the earlier check that nothing had quit. The listener runs within this
    // call; no further Update is needed.
    ApplyInputAction(Act(A::Quit), input, t.ctx.Loop());
    EXPECT_TRUE(quit);
    EXPECT_TRUE(t.ctx.Loop().QuitRequested());
}

}  // namespace

// Injected frames: keys, mouse, touches with finger ids, the keyboard axes.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace Oradun::Engine;

namespace {

// Injected events wait for the next Update. The down and up flags hold for that one frame, while
// GetKey stays true for as long as the key is held.
TEST(InputTest, KeysGoDownHoldAndComeUpOnce) {
    Input in;
    in.InjectKeyDown(KeyCode::Space);
    in.InjectKeyDown(KeyCode::Space);  // a repeat is not a second press
    in.Update(0.016f);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.GetKey(KeyCode::Space));
    in.Update(0.016f);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.GetKey(KeyCode::Space));
    in.InjectKeyUp(KeyCode::Space);
    in.Update(0.016f);
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(in.GetKey(KeyCode::Space));
    // Releasing a key that is not down must not produce an up event.
    in.InjectKeyUp(KeyCode::Return);  // never pressed
    in.Update(0.016f);
    EXPECT_FALSE(in.GetKeyUp(KeyCode::Return));
}

TEST(InputTest, AxesFollowKeysWithSmoothing) {
    Input in;
    // The keys to press and release before the update, its length, and the smoothed and raw values
    // expected after it.
    struct Step {
        KeyCode down, up;
        float dt, horizontal, raw;
    } steps[] = {
        {KeyCode::D, KeyCode::None, 0.1f, 0.3f, 1.0f},
        {KeyCode::None, KeyCode::None, 0.5f, 1.0f, 1.0f},          // clamped at 1
        {KeyCode::LeftArrow, KeyCode::D, 0.1f, -0.3f, -1.0f},      // reversal starts from 0
        {KeyCode::None, KeyCode::LeftArrow, 0.05f, -0.15f, 0.0f},  // gravity back to 0
        {KeyCode::None, KeyCode::None, 1.0f, 0.0f, 0.0f},
        {KeyCode::A, KeyCode::None, 0.1f, -0.3f, -1.0f},
        {KeyCode::RightArrow, KeyCode::None, 0.1f, -0.3f + 0.3f, 0.0f},  // both held: target 0, gravity
    };
    // All steps share one Input, and each starts from the value the last one left, so their order
    // matters. The axis moves 3 per second: 0.1 s gives 0.3, and 0.5 s more would give 1.8 but
    // stops at 1. On reversal it drops to 0 first, hence -0.3 and not 0.7. Gravity runs at the
    // same rate and halts at 0 without overshooting.
    for (const auto& s : steps) {
        if (s.down != KeyCode::None) in.InjectKeyDown(s.down);
        if (s.up != KeyCode::None) in.InjectKeyUp(s.up);
        in.Update(s.dt);
        EXPECT_NEAR(in.GetAxis("Horizontal"), s.horizontal, 1e-5f) << EnumName(s.down);
        EXPECT_EQ(in.GetAxisRaw("Horizontal"), s.raw) << EnumName(s.down);
    }
    EXPECT_EQ(in.GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(in.GetAxis("Mouse Wheel"), 0.0f);
    in.InjectKeyDown(KeyCode::W);
    in.Update(0.2f);
    // 0.2 s at 3 per second gives 0.6.
    EXPECT_NEAR(in.GetAxis("Vertical"), 0.6f, 1e-5f);
}

TEST(InputTest, TouchesKeepFingerIdsPhasesAndDeltas) {
    Input in;
    in.InjectTouchBegin(3, {10, 10});
    in.InjectTouchBegin(7, {100, 50});
    in.Update(0.016f);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.GetTouch(0)->fingerId, 3);
    EXPECT_EQ(in.GetTouch(1)->phase, TouchPhase::Began);
    // An index outside the current touches gives an empty optional, for negative values too.
    EXPECT_FALSE(in.GetTouch(2).has_value());
    EXPECT_FALSE(in.GetTouch(-1).has_value());
    in.InjectTouchMove(3, {14, 13});
    in.Update(0.016f);
    EXPECT_EQ(in.GetTouch(0)->phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0)->deltaPosition, (Vector2{4, 3}));
    EXPECT_EQ(in.GetTouch(1)->phase, TouchPhase::Stationary);
    in.InjectTouchEnd(3);
    in.InjectTouchCancel(9);  // unknown finger: nothing
    in.Update(0.016f);
    EXPECT_EQ(in.GetTouch(0)->phase, TouchPhase::Ended);
    // An ended touch is reported for one frame and then removed. Finger 7 moves from index 1 to 0,
    // so a touch has to be followed by its finger id, not by its index.
    in.Update(0.016f);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0)->fingerId, 7);
    // With finger 7 still held this asks for 21 touches, and the count ends at the cap.
    for (int f = 0; f < 20; ++f) in.InjectTouchBegin(100 + f, {0, 0});
    in.Update(0.016f);
    EXPECT_EQ(in.touchCount(), Input::kMaxTouches);
}

TEST(InputTest, MouseAndScreen) {
    Input in;
    in.InjectMouseMove({320, 240});
    in.InjectMouseButton(0, true);
    // A button number out of range is ignored, and the rest of the frame's input still counts.
    in.InjectMouseButton(7, true);  // no such button
    in.SetScreen({1920, 1080, 480.0f});
    in.Update(0.016f);
    EXPECT_EQ(in.mousePosition(), (Vector2{320, 240}));
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_FALSE(in.GetMouseButton(7));
    EXPECT_EQ(in.screen().dpi, 480.0f);
    EXPECT_EQ(in.screen().width, 1920);
    in.InjectMouseButton(0, false);
    in.Update(0.016f);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
}

TEST(InputTest, WheelAndTextLastOneFrame) {
    Input in;
    in.InjectMouseScroll({0.0f, 1.0f});
    // Scrolls within a frame add up: 0 + 0.5 across and 1 - 3 = -2 down.
    in.InjectMouseScroll({0.5f, -3.0f});
    in.InjectText("h\xC3\xA9");  // "he" with an acute accent
    in.InjectText("\xD0\x96");   // Cyrillic Zhe
    // Texts injected in the same frame are joined in the order they came.
    in.Update(0.016f);
    EXPECT_EQ(in.mouseScrollDelta(), (Vector2{0.5f, -2.0f}));
    EXPECT_EQ(in.inputString(), "h\xC3\xA9\xD0\x96");
    // An update without new input clears both the wheel and the text.
    in.Update(0.016f);
    EXPECT_EQ(in.mouseScrollDelta(), (Vector2{}));
    EXPECT_EQ(in.inputString(), "");

    // A frame's text is capped; the cut never splits a code point.
    const std::string zhe = "\xD0\x96";
    // This leaves one byte free, and the next character needs two. Half of it would be broken
    // UTF-8, so it is dropped whole. The "b" and "c" would each fit into that byte but are dropped
    // as well, so the text ends at the cut and has no gap.
    in.InjectText(std::string(Input::kMaxFrameTextBytes - 1, 'a'));
    in.InjectText(zhe + "b");
    in.InjectText("c");
    in.Update(0.016f);
    EXPECT_EQ(in.inputString(), std::string(Input::kMaxFrameTextBytes - 1, 'a'));
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>

#include "battle/camera/Joystick.h"
#include "engine/core/EngineContext.h"
#include "engine/input/EventSystem.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/services/TempFolder.h"
#include "tests/support/services/TestClient.h"

using namespace LevelObjects;
using Oradun::Engine::Vector2;

namespace {

// A move stick on the left (its base follows the finger) and a fire stick
// with a border on the right, on the event system of one client.
struct Sticks {
    Sticks() {
        move->m_name = "move";
        move->m_viewPosition = {200.0f, 200.0f};
        fire->m_name = "attack";
        fire->m_viewPosition = {1000.0f, 200.0f};
        fire->m_isStaticPos = true;
        fire->m_bZBorder = true;
        fire->m_ZThreshold = 0.5f;
        panel->m_strName = "tap";
        for (auto* s : {move.get(), fire.get()}) s->Start();
        events.AddTarget(move, {0, 0, 640, 720});
        events.AddTarget(fire, {640, 0, 640, 400});
        events.AddTarget(panel, {640, 400, 640, 320});
    }
    void Frame() {
        input.Update(kDt);
        events.Process(input);
        move->Update(input);
        fire->Update(input);
        panel->Update(input, kDt);
    }
    static constexpr float kDt = 0.125f;
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope{t.ctx};
    Oradun::Engine::Input input;
    Oradun::Engine::EventSystem events;
    std::shared_ptr<Joystick> move = std::make_shared<Joystick>(t.ctx);
    std::shared_ptr<Joystick> fire = std::make_shared<Joystick>(t.ctx);
    std::shared_ptr<JoystickPanel> panel = std::make_shared<JoystickPanel>(t.ctx);
};

constexpr float kTravel = 141.42136f - 28.284271f;  // 0.5 |base| - 0.25 |knob|

// Two fingers at once, each stick follows its own finger by id; releasing
// one leaves the other.
TEST(Joystick, TwoFingersDriveTwoSticks) {
    Sticks s;
    EXPECT_EQ(Joystick::GetValue("move"), StickValue{});
    EXPECT_EQ(Joystick::GetValue("nothing"), StickValue{});
    EXPECT_EQ(Joystick::GetJoystick("attack"), s.fire.get());
    ASSERT_NEAR(s.move->m_fSize, kTravel, 1e-3f);

    s.input.InjectTouchBegin(3, {250.0f, 200.0f});
    s.input.InjectTouchBegin(7, {1020.0f, 200.0f});
    s.Frame();
    EXPECT_TRUE(s.move->IsUsing());
    EXPECT_TRUE(s.fire->IsUsing());
    EXPECT_EQ(s.move->m_viewPosition, (Vector2{250.0f, 200.0f}));  // the base comes to the finger
    EXPECT_NEAR(Joystick::GetValue("attack").x, 20.0f / kTravel, 1e-4f);
    EXPECT_EQ(Joystick::GetValue("attack").z, 0.0f);  // inside its threshold

    s.input.InjectTouchMove(3, {250.0f, 200.0f + kTravel * 0.5f});
    s.input.InjectTouchMove(7, {1090.0f, 200.0f});
    s.Frame();
    StickValue m = Joystick::GetValue("move");
    EXPECT_NEAR(m.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.y, 0.5f, 1e-4f);
    EXPECT_EQ(m.z, 0.0f);
    StickValue f = Joystick::GetValue("attack");
    EXPECT_NEAR(f.x, 90.0f / kTravel, 1e-4f);
    EXPECT_NEAR(f.z, 90.0f / kTravel, 1e-4f);  // past the threshold: fires with its deflection

    // Past the rim the base follows the finger and the value stays 1.
    s.input.InjectTouchMove(3, {250.0f + 300.0f, 200.0f});
    s.Frame();
    EXPECT_NEAR(Joystick::GetValue("move").x, 1.0f, 1e-5f);
    EXPECT_NEAR(s.move->m_viewPosition.x, 550.0f - kTravel, 1e-3f);

    s.input.InjectTouchEnd(7);
    s.Frame();
    EXPECT_FALSE(s.fire->IsUsing());
    EXPECT_EQ(Joystick::GetValue("attack"), StickValue{});
    EXPECT_NEAR(Joystick::GetValue("move").x, 1.0f, 1e-5f);
    s.input.InjectTouchEnd(3);
    s.Frame();
    EXPECT_EQ(Joystick::GetValue("move"), StickValue{});
    EXPECT_EQ(s.move->m_viewPosition, (Vector2{200.0f, 200.0f}));
}

// A stick without a border publishes z = 1 while pressed in its centre.
TEST(Joystick, CentrePressWithoutBorder) {
    Sticks s;
    s.move->m_ZThreshold = 0.3f;
    s.move->m_isStaticPos = true;
    s.input.InjectTouchBegin(1, {210.0f, 200.0f});
    s.Frame();
    EXPECT_EQ(Joystick::GetValue("move").z, 1.0f);
    s.input.InjectTouchMove(1, {300.0f, 200.0f});
    s.Frame();
    EXPECT_EQ(Joystick::GetValue("move").z, 0.0f);
    EXPECT_NEAR(Joystick::GetValue("move").x, 100.0f / kTravel, 1e-4f);
}

// The tap panel reads its own finger by id, also when another finger came
// first in the touch list; it adds up the time held.
TEST(JoystickPanel, ReadsItsFingerById) {
    Sticks s;
    s.input.InjectTouchBegin(2, {300.0f, 300.0f});  // on the move stick, index 0
    s.input.InjectTouchBegin(5, {900.0f, 600.0f});  // on the panel, index 1
    s.Frame();
    EXPECT_EQ(Joystick::GetValue("tap"), (StickValue{900.0f, 600.0f, 1.0f, Sticks::kDt}));
    s.input.InjectTouchMove(5, {910.0f, 620.0f});
    s.Frame();
    EXPECT_EQ(Joystick::GetValue("tap"), (StickValue{910.0f, 620.0f, 1.0f, Sticks::kDt}));
    s.input.InjectTouchEnd(5);
    s.Frame();
    EXPECT_EQ(Joystick::GetValue("tap").z, 0.0f);
    EXPECT_EQ(Joystick::GetValue("tap").x, 910.0f);
}

// Values belong to one client.
TEST(Joystick, ValuesPerClient) {
    RcTest::TestContext a, b;
    {
        Oradun::Engine::CurrentContextScope scope(a.ctx);
        Joystick::SetValue("jump", {1, 1, 1, 1});
    }
    Oradun::Engine::CurrentContextScope scope(b.ctx);
    EXPECT_EQ(Joystick::GetValue("jump"), StickValue{});
}

// On the desktop the left button fires, space and shift write "jump" and
// "sprint", and a right-button mouse drag turns the camera.
TEST(DesktopInput, KeysAndMouseOnTheSticks) {
    Sticks s;
    DesktopInput desktop;
    s.input.InjectMouseMove({100.0f, 100.0f});
    s.input.InjectMouseButton(0, true);
    s.input.InjectMouseButton(1, true);
    s.input.InjectKeyDown(Oradun::Engine::KeyCode::Space);
    s.input.Update(0.125f);
    desktop.Map(s.t.ctx, s.input);
    EXPECT_EQ(Joystick::GetValue("attack"), (StickValue{1, 1, 1, 1}));
    EXPECT_EQ(Joystick::GetValue("jump"), (StickValue{1, 1, 1, 1}));
    EXPECT_EQ(Joystick::GetValue("sprint"), StickValue{});
    s.input.InjectMouseMove({150.0f, 80.0f});
    s.input.Update(0.125f);
    desktop.Map(s.t.ctx, s.input);
    const Vector2 d = TouchCameraController::Of(s.t.ctx).Delta;
    EXPECT_FLOAT_EQ(d.x, 50.0f * 0.016f);
    EXPECT_FLOAT_EQ(d.y, -20.0f * 0.016f);
    // Releasing the left button ends the fire once; a touch button's value
    // written later is not cleared again.
    s.input.InjectMouseButton(0, false);
    s.input.Update(0.125f);
    desktop.Map(s.t.ctx, s.input);
    EXPECT_EQ(Joystick::GetValue("attack"), StickValue{});
    Joystick::Table(s.t.ctx).s_Values["attack"] = {1.0f, 1.0f, 1.0f, 1.0f};
    s.input.Update(0.125f);
    desktop.Map(s.t.ctx, s.input);
    EXPECT_EQ(Joystick::GetValue("attack"), (StickValue{1, 1, 1, 1}));
}

}  // namespace

namespace {

// A layout edit moves the stick to the press and stores it under its two
// keys; a later run puts the stick there at start.
TEST(JoystickPanel, LayoutEditSurvivesRestart) {
    Tests::TempFolder root;
    {
        Tests::TestClient client(root.Path());
        Joystick stick(client.engine.ctx);
        stick.m_viewPosition = {200.0f, 200.0f};
        JoystickPanel panel(client.engine.ctx);
        panel.m_strName = "move";
        panel.m_joystick = &stick;
        panel.Start();
        EXPECT_EQ(stick.m_viewPosition, (Vector2{200.0f, 200.0f}));  // nothing stored: where it is
        panel.SwitchEditMode();
        Oradun::Engine::PointerEventData press;
        press.pointerId = 4;
        press.position = {320.0f, 410.0f};
        panel.OnPointerDown(press);
        EXPECT_EQ(stick.m_viewPosition, (Vector2{320.0f, 410.0f}));
        EXPECT_EQ(JoystickPanel::LayoutKey("move", 'x'), "Joystick1.move.x");
        EXPECT_FALSE(panel.m_bDown);  // edit mode publishes no tap
    }
    Tests::TestClient again(root.Path());
    Joystick stick(again.engine.ctx);
    JoystickPanel panel(again.engine.ctx);
    panel.m_strName = "move";
    panel.m_joystick = &stick;
    panel.Start();
    EXPECT_EQ(stick.m_viewPosition, (Vector2{320.0f, 410.0f}));
}

}  // namespace

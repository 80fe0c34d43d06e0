// The frame driver on a fake window: events before the frame reach Input
// in the frame's Input phase (fixed steps see them), the present comes after
// the frame, a close quits, and every run is bounded.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/window/WindowFrameDriver.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

using K = EWindowEventKind;

// Hands out the events scripted for each turn (the turn is the number of
// presents so far) and writes what happens to a shared log.
class FakeWindow final : public IWindow {
public:
    explicit FakeWindow(std::vector<std::string>& log) : m_log(log) {}
    bool PollEvent(WindowEvent& out) override {
        if (endless) {
            out.kind = K::MouseMotion;
            return true;
        }
        auto& batch = Batch(presents);
        if (batch.empty()) return false;
        out = batch.front();
        batch.pop_front();
        m_log.push_back(std::string("event ") + std::string(EnumName(out.kind)));
        return true;
    }
    void Present() override {
        ++presents;
        m_log.push_back("present");
    }
    WindowMetrics Metrics() const override { return metrics; }
    std::deque<WindowEvent>& Batch(int turn) {
        if (int(script.size()) <= turn) script.resize(size_t(turn) + 1);
        return script[size_t(turn)];
    }

    std::vector<std::deque<WindowEvent>> script;
    WindowMetrics metrics{640, 360, 1280, 720, 110.0f};
    int presents = 0;
    bool endless = false;

private:
    std::vector<std::string>& m_log;
};

WindowEvent Event(K kind, int scancode = 0) {
    WindowEvent e;
    e.kind = kind;
    e.scancode = scancode;
    return e;
}

constexpr int kW = 26;  // the W key's scancode

TEST(WindowFrameDriver, EventsThenInputThenFrameThenPresent) {
    RcTest::TestContext t;
    std::vector<std::string> log;
    FakeWindow window(log);
    WindowFrameDriver driver(t.ctx, window, {.virtualStep = 0.02f});
    Input& input = t.ctx.Module<Input>();
    EXPECT_EQ(input.screen(), (ScreenInfo{1280, 720, 110.0f}));

    auto fixed = t.ctx.Loop().AddPhaseHook(EFramePhase::FixedUpdate, [&] {
        log.push_back(std::string("fixed step, W ") + (input.GetKeyDown(KeyCode::W) ? "down" : "not down"));
    });
    auto update = t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
        log.push_back(std::string("update, W ") + (input.GetKey(KeyCode::W) ? "held" : "free"));
    });
    auto render = t.ctx.Loop().AddPhaseHook(EFramePhase::Render, [&] { log.push_back("render"); });
    auto endOfFrame =
        t.ctx.Loop().AddPhaseHook(EFramePhase::EndOfFrame, [&] { log.push_back("end of frame"); });

    window.Batch(0) = {Event(K::KeyDown, kW)};
    window.Batch(1) = {Event(K::KeyUp, kW)};
    WindowEvent resized = Event(K::Resized);
    resized.metrics = {800, 600, 800, 600, 96.0f};
    window.Batch(2) = {resized};
    EXPECT_TRUE(driver.RunFrame());
    EXPECT_TRUE(driver.RunFrame());
    EXPECT_TRUE(driver.RunFrame());
    const std::vector<std::string> expected = {
        "event KeyDown", "fixed step, W down",     "update, W held", "render", "end of frame", "present",
        "event KeyUp",   "fixed step, W not down", "update, W free", "render", "end of frame", "present",
        "event Resized", "fixed step, W not down", "update, W free", "render", "end of frame", "present"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(input.screen(), (ScreenInfo{800, 600, 96.0f}));
    EXPECT_FLOAT_EQ(input.frameDeltaTime(), 0.02f);
    EXPECT_FALSE(t.ctx.Loop().QuitRequested());
}

TEST(WindowFrameDriver, CloseQuitsBeforeTheNextFrame) {
    RcTest::TestContext t;
    std::vector<std::string> log;
    FakeWindow window(log);
    int quits = 0;
    auto q = t.ctx.Loop().onApplicationQuit.AddListener([&] { ++quits; });
    window.Batch(2) = {Event(K::KeyDown, kW), Event(K::Close), Event(K::KeyUp, kW)};
    WindowFrameDriver driver(t.ctx, window, {.maxFrames = 100, .virtualStep = 0.02f});
    EXPECT_EQ(driver.Run(), 2);
    EXPECT_EQ(t.ctx.Clock().FrameCount(), 2);
    EXPECT_EQ(window.presents, 2);
    EXPECT_TRUE(t.ctx.Loop().QuitRequested());
    EXPECT_EQ(quits, 1);
    // The events after the close are still taken this turn; nothing runs.
    EXPECT_EQ(log.back(), "event KeyUp");
    EXPECT_FALSE(driver.RunFrame());
    EXPECT_EQ(window.presents, 2);
}

TEST(WindowFrameDriver, RunsAreBounded) {
    RcTest::TestContext t;
    std::vector<std::string> log;
    FakeWindow window(log);
    {
        WindowFrameDriver capped(t.ctx, window, {.maxFrames = 5, .virtualStep = 0.02f});
        EXPECT_EQ(capped.Run(), 5);
        EXPECT_EQ(window.presents, 5);
        EXPECT_FALSE(t.ctx.Loop().QuitRequested());
    }
    // A window that never runs dry still gets a frame: the events wait.
    window.endless = true;
    WindowFrameDriver driver(t.ctx, window, {.virtualStep = 0.02f});
    EXPECT_EQ(driver.PumpEvents(), WindowFrameDriver::kMaxEventsPerFrame);
    EXPECT_TRUE(driver.RunFrame());
    EXPECT_EQ(window.presents, 6);
    // A paused loop runs no frame, so nothing is presented.
    t.ctx.Loop().NotifyPause(true);
    EXPECT_TRUE(driver.RunFrame());
    EXPECT_EQ(window.presents, 6);
    EXPECT_EQ(t.ctx.Clock().FrameCount(), 6);
}

}  // namespace

#pragma once
// Runs one client's frames in a window: before each frame it polls the
// window's events and hands them to the context's Input (which applies them
// in the frame's Input phase, so even fixed steps see them) and to the loop
// (focus, quit); then the frame runs; after it the window presents. A close
// of the window quits the loop. Main thread only.
//
// The present comes after the whole frame, end-of-frame routines included,
// so a routine waiting for the end of the frame still reads the picture
// just drawn (the back buffer is undefined after a swap).
#include <cstdint>
#include <vector>

#include "engine/core/Event.h"
#include "engine/window/IWindow.h"
#include "engine/window/WindowInputMapping.h"

namespace Oradun::Engine {

class EngineContext;

class WindowFrameDriver {
public:
    // Events taken from the window before one frame; more wait for the next.
    static constexpr int kMaxEventsPerFrame = 4096;

    struct Options {
        // Run() stops after this many turns (a frame each unless the loop is
        // paused); 0: only the loop's own bound. [Limit: >= 0] [Units: frames]
        int64_t maxFrames = 0;
        // > 0: each frame is Step(virtualStep) on the context's time source
        // (tests on virtual time); 0: Tick() on real time. [Units: s]
        float virtualStep = 0.0f;
        // > 0: Run() sleeps so frames start at most this often (a frame cap
        // for windows without vsync); 0: no sleep. [Units: s, Limit: 0..1]
        double frameInterval = 0.0;
    };

    // Uses ctx's Input module (made when absent) and sets its screen from
    // the window. Both must outlive the driver.
    WindowFrameDriver(EngineContext& ctx, IWindow& window, Options options);
    WindowFrameDriver(EngineContext& ctx, IWindow& window) : WindowFrameDriver(ctx, window, Options{}) {}
    WindowFrameDriver(const WindowFrameDriver&) = delete;
    WindowFrameDriver& operator=(const WindowFrameDriver&) = delete;

    // Polls, runs one frame and presents; false (and no frame) once the
    // loop's quit was asked, also by an event polled now. A paused loop runs
    // no frame and presents nothing.
    bool RunFrame();
    // Frames until quit or maxFrames; returns the frames run.
    int64_t Run();

    // Polls the window and applies what its events mean; returns the
    // number of events taken (at most kMaxEventsPerFrame).
    int PumpEvents();

private:
    EngineContext& m_ctx;
    IWindow& m_window;
    Input& m_input;
    Options m_options;
    WindowInputState m_state;
    std::vector<InputAction> m_actions;
    Subscription m_inputHook;
};

}  // namespace Oradun::Engine

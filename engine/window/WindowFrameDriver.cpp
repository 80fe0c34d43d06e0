/*
 * Drives a client's frames from a window. Each turn of Run calls RunFrame, which pumps the
 * window's events into Input and the loop, steps or ticks one frame, and presents if a frame
 * really ran. The constructor hooks Input's update into the Input phase, so events pumped before a
 * frame take effect inside it.
 */
#include "engine/window/WindowFrameDriver.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"

namespace Oradun::Engine {

WindowFrameDriver::WindowFrameDriver(EngineContext& ctx, IWindow& window, Options options)
    : m_ctx(ctx), m_window(window), m_input(ctx.Module<Input>()), m_options(options) {
    m_options.maxFrames = std::max<int64_t>(0, m_options.maxFrames);
    if (!(m_options.frameInterval > 0.0)) m_options.frameInterval = 0.0;  // NaN too
    // The upper bound also turns infinity into 1, which keeps the conversion to clock ticks in Run
    // within range.
    m_options.frameInterval = std::min(m_options.frameInterval, 1.0);
    if (!(m_options.virtualStep > 0.0f)) m_options.virtualStep = 0.0f;

    // Input needs a screen size before the first resize event, and the mapping needs the same
    // metrics to scale the mouse.
    m_state.metrics = window.Metrics();
    m_input.SetScreen({m_state.metrics.drawableWidth, m_state.metrics.drawableHeight, m_state.metrics.dpi});
    // First in the phase, so other input hooks (the event system) read this frame's input.
    m_inputHook = ctx.Loop().AddPhaseHook(
        EFramePhase::Input, [this] { m_input.Update(m_ctx.Clock().DeltaTime()); }, INT_MIN);
}

int WindowFrameDriver::PumpEvents() {
    int taken = 0;
    WindowEvent e;
    // The count is tested first, so at the limit no event is taken from the queue and lost.
    while (taken < kMaxEventsPerFrame && m_window.PollEvent(e)) {
        ++taken;
        m_actions.clear();
        MapWindowEvent(e, m_state, m_actions);
        for (const InputAction& a : m_actions) ApplyInputAction(a, m_input, m_ctx.Loop());
        // Keeps text or flags of this event from showing up in the next if a window fills only
        // some fields.
        e = WindowEvent{};
    }
    return taken;
}

bool WindowFrameDriver::RunFrame() {
    FrameLoop& loop = m_ctx.Loop();
    if (loop.QuitRequested()) return false;
    PumpEvents();
    // Asked again because the pump may just have applied a quit or close.
    if (loop.QuitRequested()) return false;
    // A paused loop leaves the count unchanged, and then there is no new picture to present.
    const int64_t before = m_ctx.Clock().FrameCount();
    if (m_options.virtualStep > 0.0f)
        loop.Step(m_options.virtualStep);
    else
        loop.Tick();
    if (m_ctx.Clock().FrameCount() != before) m_window.Present();
    return true;
}

int64_t WindowFrameDriver::Run() {
    // Turns are capped even with maxFrames at 0, and paused turns count towards the cap though not
    // towards the result.
    const int64_t cap = m_options.maxFrames > 0 ? std::min(m_options.maxFrames, FrameLoop::kMaxHeadlessFrames)
                                                : FrameLoop::kMaxHeadlessFrames;
    using Clock = std::chrono::steady_clock;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_options.frameInterval));
    auto next = Clock::now();
    const int64_t first = m_ctx.Clock().FrameCount();
    for (int64_t turns = 0; turns < cap && RunFrame(); ++turns) {
        if (interval.count() > 0) {
            // Adding to the planned time, not to now, keeps small delays from piling up. With an
            // interval of 0.02 s, a turn 0.05 s late is caught up, and one over 0.2 s late
            // restarts the schedule.
            next += interval;
            const auto now = Clock::now();
            // After a stall, start the rhythm again rather than race to catch up.
            if (now > next + 10 * interval) next = now;
            std::this_thread::sleep_until(next);
        }
    }
    return m_ctx.Clock().FrameCount() - first;
}

}  // namespace Oradun::Engine

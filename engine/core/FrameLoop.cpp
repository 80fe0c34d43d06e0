/*
 * Drives one client's frames. Tick() takes the delta from the time source, while Step() and the
 * headless runs built on it supply their own. Both end in RunFrame(), which moves m_phase through
 * the phases and clears it at the end, so m_phase also serves as the "inside a frame" flag that
 * refuses nested frames and delays the quit event.
 */
#include "engine/core/FrameLoop.h"

#include <cmath>
#include <string>

#include "base/ScopeExit.h"
#include "engine/core/EngineContext.h"

namespace Oradun::Engine {

FrameLoop::FrameLoop(EngineContext& ctx) : m_ctx(ctx) {
    for (const auto& e : Enums::Entries<EFramePhase>())
        m_hooks[int(e.value)].SetLabel(std::string(e.name) + " hook");
    // Without this starting point the first Tick() would take the source's whole reading as its
    // delta.
    m_lastNow = m_ctx.Clock().Source().Now();
}

Subscription FrameLoop::AddPhaseHook(EFramePhase phase, std::function<void()> fn, int order) {
    // The enum check also keeps the index inside m_hooks; a refused hook yields an inactive
    // Subscription.
    if (phase == EFramePhase::None || !EnumDefined(phase) || !fn) return {};
    return m_hooks[int(phase)].AddListenerOrdered(order, std::move(fn));
}

void FrameLoop::Tick() {
    const double now = m_ctx.Clock().Source().Now();
    const double raw = now - m_lastNow;
    // Moved on even while paused, so the first frame after a resume does not receive the paused
    // time as its delta.
    m_lastNow = now;
    if (m_paused) return;
    RunFrame(raw);
}

void FrameLoop::Step(float dt) {
    const double d = dt > 0 ? double(dt) : 0.0;  // NaN -> 0
    m_ctx.Clock().Source().Advance(d);
    // Read again after the advance, or a later Tick() would count the stepped time a second time.
    m_lastNow = m_ctx.Clock().Source().Now();
    if (m_paused) return;
    RunFrame(d);
}

int64_t FrameLoop::RunFrames(int64_t n, float dt) {
    int64_t done = 0;
    for (; done < n && done < kMaxHeadlessFrames; ++done) Step(dt);
    return done;
}

int64_t FrameLoop::RunFor(double seconds, float dt) {
    // The negated tests also turn away NaN.
    if (!(dt > 0) || !(seconds > 0)) return 0;
    // Counted up front, so rounding in the clock cannot add or drop a frame;
    // half a step of tolerance absorbs the float form of dt.
    const double frames = std::floor(seconds / double(dt) + 0.5);
    // For 1 s at 0.1f the quotient is about 9.99999985, which a bare floor would cut to 9; with
    // the half added it gives 10. The cap is applied while still a double, since converting an
    // out-of-range double to int64_t is undefined.
    return RunFrames(int64_t(std::min(frames, double(kMaxHeadlessFrames))), dt);
}

int64_t FrameLoop::RunUntilQuit(float dt, int64_t maxFrames) {
    int64_t done = 0;
    while (!m_quit && done < maxFrames && done < kMaxHeadlessFrames) {
        Step(dt);
        ++done;
    }
    return done;
}

void FrameLoop::RunHooks(EFramePhase phase) {
    m_phase = phase;
    m_hooks[int(phase)].Invoke();
}

void FrameLoop::RunFrame(double rawDelta) {
    if (InFrame()) {
        m_ctx.Log().LogError("A frame was started inside a frame; ignored");
        return;
    }
    CurrentContextScope current(m_ctx);
    Oradun::ScopeExit leave([this] { m_phase = EFramePhase::None; });
    GameClock& clock = m_ctx.Clock();
    clock.BeginFrame(rawDelta);

    RunHooks(EFramePhase::Input);
    // With the default 0.02 s step and nothing left over, a 0.05 s frame runs two passes and
    // carries about 0.01 s forward.
    m_phase = EFramePhase::FixedUpdate;
    while (clock.NextFixedStep()) RunHooks(EFramePhase::FixedUpdate);

    RunHooks(EFramePhase::LoaderCompletions);
    m_phase = EFramePhase::Timers;
    // The last NextFixedStep() returned false and so left fixed-step time; TimeDouble() is frame
    // time again here.
    m_ctx.Timers().RunDue(clock.TimeDouble());
    RunHooks(EFramePhase::Update);
    m_phase = EFramePhase::Routines;
    m_ctx.Routines().RunFramePass();
    RunHooks(EFramePhase::Animation);
    RunHooks(EFramePhase::LateUpdate);
    RunHooks(EFramePhase::Render);
    m_phase = EFramePhase::EndOfFrame;
    m_ctx.Routines().RunEndOfFramePass();
    RunHooks(EFramePhase::EndOfFrame);
    if (m_quit) RaiseQuit();
}

void FrameLoop::NotifyPause(bool paused) {
    if (paused == m_paused) return;
    // Stored before the event, so listeners see the new Paused() and a repeated notification from
    // one of them changes nothing.
    m_paused = paused;
    CurrentContextScope current(m_ctx);
    onApplicationPause.Invoke(paused);
}

void FrameLoop::NotifyFocus(bool focused) {
    if (focused == m_focused) return;
    m_focused = focused;
    CurrentContextScope current(m_ctx);
    onApplicationFocus.Invoke(focused);
}

void FrameLoop::Quit() {
    m_quit = true;
    if (!InFrame()) RaiseQuit();
}

void FrameLoop::RaiseQuit() {
    if (m_quitRaised) return;
    // Set before the listeners run, so one that calls Quit() cannot raise the event again.
    m_quitRaised = true;
    CurrentContextScope current(m_ctx);
    onApplicationQuit.Invoke();
}

}  // namespace Oradun::Engine

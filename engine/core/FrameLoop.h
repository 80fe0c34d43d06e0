#pragma once
// The frame loop of one running client. One frame runs, in this order:
//   Input              hooks: the input's frame start (events polled before
//                      the frame become visible), so fixed steps see them
//   FixedUpdate        hooks, once per due fixed step (0..n times)
//   LoaderCompletions  hooks (asset loader completions)
//   Timers             due timed calls (TimerTable)
//   Update             hooks
//   Routines           routines waiting for a frame, seconds, a condition or
//                      another routine
//   Animation          hooks
//   LateUpdate         hooks
//   Render             hooks
//   EndOfFrame         routines waiting for the end of the frame, then hooks
//                      (frees of destroyed objects go here)
// Later modules (scene components, the update queue, physics, the renderer)
// plug into a phase with AddPhaseHook; the loop itself owns no component
// lists. Every hook call is a dispatch point: a throwing hook is logged and
// the frame goes on.
#include <cstdint>
#include <functional>

#include "engine/core/Event.h"
#include "engine/core/FramePhase.h"

namespace Oradun::Engine {

class EngineContext;

class FrameLoop {
public:
    // Upper bound of the headless runs. [Limit: frames]
    static constexpr int64_t kMaxHeadlessFrames = 100'000'000;

    explicit FrameLoop(EngineContext& ctx);
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Adds fn to phase (not None; FixedUpdate hooks run once per fixed step).
    // Hooks of one phase run by ascending order, equal orders by
    // registration; a hook added during its phase first runs in the next
    // pass, one removed during it is skipped.
    Subscription AddPhaseHook(EFramePhase phase, std::function<void()> fn, int order = 0);

    // One frame with the real delta read from the context's time source.
    void Tick();
    // One frame of dt real seconds on virtual time: the time source advances
    // by dt (a steady source ignores that) and the frame sees dt as its raw
    // delta. While paused only the time source moves.
    void Step(float dt);
    // Headless runs on virtual time; each returns the frames run.
    int64_t RunFrames(int64_t n, float dt);
    // Frames of dt until seconds of virtual time have passed.
    int64_t RunFor(double seconds, float dt);
    // Frames of dt until Quit() is asked, at most maxFrames.
    int64_t RunUntilQuit(float dt, int64_t maxFrames = kMaxHeadlessFrames);

    EFramePhase CurrentPhase() const { return m_phase; }
    bool InFrame() const { return m_phase != EFramePhase::None; }

    // Pause and resume: raises onApplicationPause on a change. Game time
    // stands still while paused.
    void NotifyPause(bool paused);
    bool Paused() const { return m_paused; }
    void NotifyFocus(bool focused);
    bool HasFocus() const { return m_focused; }
    // Asks the loop to stop; onApplicationQuit is raised once, at the end of
    // the current frame (at once outside a frame).
    void Quit();
    bool QuitRequested() const { return m_quit; }

    Event<bool> onApplicationPause{"pause listener"};
    Event<bool> onApplicationFocus{"focus listener"};
    Event<> onApplicationQuit{"quit listener"};

private:
    void RunFrame(double rawDelta);
    void RunHooks(EFramePhase phase);
    void RaiseQuit();

    EngineContext& m_ctx;
    Event<> m_hooks[int(EFramePhase::EndOfFrame) + 1];
    EFramePhase m_phase = EFramePhase::None;
    double m_lastNow = 0;
    bool m_paused = false;
    bool m_focused = true;
    bool m_quit = false;
    bool m_quitRaised = false;
};

}  // namespace Oradun::Engine

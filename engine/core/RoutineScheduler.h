#pragma once
// Runs the routines of one running client. Start() runs a routine at once up
// to its first wait; the frame loop resumes waiting routines in its routine
// phase (next frame, seconds, until, another routine) and in its end-of-
// frame phase. A routine that throws is logged and ends; nothing else stops.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/Routine.h"

namespace Oradun::Engine {

class EngineLog;
class GameClock;
class OwnerToken;

class RoutineScheduler {
public:
    RoutineScheduler(GameClock& clock, EngineLog& log) : m_clock(clock), m_log(log) {}
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    // Destroys every routine frame without resuming it.
    ~RoutineScheduler();

    // name labels the routine in log lines.
    RoutineHandle Start(const OwnerToken& owner, Routine routine, std::string_view name = {});
    RoutineHandle StartForOwner(uint64_t ownerId, Routine routine, std::string_view name = {});
    // Ends the routine without resuming it; a routine stopping itself ends
    // at its next wait.
    void Stop(RoutineHandle h);
    void StopAll(const OwnerToken& owner);
    void StopOwner(uint64_t ownerId);
    bool IsRunning(RoutineHandle h) const;
    // Routines not yet ended.
    size_t Count() const { return m_live; }
    // The routine being resumed now, or an invalid handle.
    RoutineHandle Current() const { return m_current; }

    // Frame loop only.
    void RunFramePass();
    void RunEndOfFramePass();

private:
    friend struct Routine::promise_type;

    enum class Wait : uint8_t { Frame, Seconds, Until, Other, EndOfFrame };
    struct Slot {
        Routine::Handle h;
        uint64_t owner = 0;
        bool live = false;
    };
    struct Cold {
        RoutineHandle other;
        std::function<bool()> until;
        std::string name;
    };
    // One parked wait. The wait's data travels with it, so a pass reads the
    // lists in order and touches a routine's own memory only to resume it.
    struct Ref {
        Routine::Handle h;
        int64_t readyFrame;
        double due;
        uint32_t slot;
        uint32_t generation;
        Wait wait;
    };

    // Called from await_transform of the running routine.
    void Park(Routine::promise_type& p, Wait w, double due = 0);
    void ParkUntil(Routine::promise_type& p, std::function<bool()> cond);
    bool ParkOther(Routine::promise_type& p, RoutineHandle other);  // false: other already ended
    RoutineHandle StartChild(uint32_t parentSlot, Routine r);

    inline void Resume(uint32_t slot, Routine::Handle h);
    void Finish(uint32_t slot);
    bool Matches(const Ref& r) const { return m_generation[r.slot] == r.generation; }

    GameClock& m_clock;
    EngineLog& m_log;
    std::vector<Slot> m_slots;
    // Per slot: the generation of its live routine; bumped when it ends, so
    // stale handles and parked waits no longer match.
    std::vector<uint32_t> m_generation;
    std::vector<Cold> m_cold;
    std::vector<uint32_t> m_free;
    std::vector<Ref> m_frameList;  // waiting for the routine phase
    std::vector<Ref> m_endList;    // waiting for the end of the frame
    std::vector<Ref> m_scratch;
    size_t m_live = 0;
    RoutineHandle m_current;
};

// The most common wait and the parking it shares with the others are inline:
// they run once per routine per frame.
inline void RoutineScheduler::Park(Routine::promise_type& p, Wait w, double due) {
    Ref& r = (w == Wait::EndOfFrame ? m_endList : m_frameList).emplace_back();
    r.h = Routine::Handle::from_promise(p);
    r.readyFrame = m_clock.FrameCount() + 1;
    r.due = w == Wait::Seconds ? m_clock.TimeDouble() + due : 0.0;
    r.slot = p.slot;
    r.generation = p.generation;
    r.wait = w;
}

inline Routine::Awaiter Routine::promise_type::await_transform(NextFrame) {
    scheduler->Park(*this, RoutineScheduler::Wait::Frame);
    return {scheduler, false};
}

}  // namespace Oradun::Engine

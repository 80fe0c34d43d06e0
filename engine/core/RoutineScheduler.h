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
#include "engine/core/OwnerIndex.h"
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
    RoutineHandle Current() const;

    // Frame loop only.
    void RunFramePass();
    void RunEndOfFramePass();

private:
    friend struct Routine::promise_type;

    enum class Wait : uint8_t { None, Frame, Seconds, Until, Other, EndOfFrame };
    struct Cold {
        RoutineHandle other;
        std::function<bool()> until;
        std::string name;
    };
    // One parked wait. The wait's data travels with it, so a pass reads the
    // lists in order and touches a routine's own memory only to resume it.
    struct Ref {
        Routine::Handle h;
        double due;
        uint32_t slot;
        uint32_t generation;
        Wait wait;
    };
    // A wait parked outside the routine pass, joining it from readyFrame on.
    struct Incoming {
        Ref ref;
        int64_t readyFrame;
    };
    // A wait parked during the routine pass by a routine other than the one
    // the pass resumes (one it started, say): it goes before the entry the
    // pass writes at `at`, as it was parked first.
    struct Nested {
        Ref ref;
        size_t at;
    };

    // Called from await_transform of the running routine, which suspends
    // right after: the wait is handed to the code that resumed it, which
    // files it (so a wait costs the routine one store).
    void Park(Wait w) { m_parked = w; }
    void Park(Wait w, double due) {
        m_parked = w;
        m_parkedDue = due;
    }
    void ParkUntil(Routine::promise_type& p, std::function<bool()> cond);
    bool ParkOther(Routine::promise_type& p, RoutineHandle other);  // false: other already ended
    RoutineHandle StartChild(uint32_t parentSlot, Routine r);

    void Resume(uint32_t slot, Routine::Handle h);
    // The routine ended or was stopped during its resumption: true when it
    // is finished now.
    bool Ended(uint32_t slot, Routine::Handle h);
    // Files the wait parked by a routine resumed outside the routine pass's
    // own walk.
    void File(const Ref& r);
    bool Ready(Ref& r, double now);
    void Admit(int64_t frame);
    void EndFramePass(RoutineHandle outer, size_t kept, size_t walked);
    void MergeNested();
    void Finish(uint32_t slot);
    bool Matches(const Ref& r) const { return m_generation[r.slot] == r.generation; }

    GameClock& m_clock;
    EngineLog& m_log;
    // Per slot: the frame of its live routine, null when free. Its owner is
    // in m_owners.
    std::vector<Routine::Handle> m_slots;
    // Per slot: the generation of its live routine; bumped when it ends, so
    // stale handles and parked waits no longer match.
    std::vector<uint32_t> m_generation;
    std::vector<Cold> m_cold;
    std::vector<uint32_t> m_free;
    OwnerIndex m_owners;  // live slots by owner, and the owner of each
    std::vector<RoutineHandle> m_stopping;
    // Waiting for the routine phase, in the order they were parked. A
    // routine the pass resumes that waits again keeps its entry, so a
    // routine waiting frame after frame costs no list write.
    std::vector<Ref> m_frameList;
    std::vector<Incoming> m_incoming;
    std::vector<Nested> m_nested;
    std::vector<Ref> m_endList;  // waiting for the end of the frame
    std::vector<Ref> m_endScratch;
    size_t m_live = 0;
    RoutineHandle m_current;
    // The wait the routine resumed last parked (None when it ended).
    Wait m_parked = Wait::None;
    double m_parkedDue = 0;
    // The routine pass: the routine it is resuming (running until that
    // resumption returns) and where its entry goes.
    bool m_inFramePass = false;
    Routine::promise_type* m_passPromise = nullptr;
    size_t m_passWrite = 0;
};

inline std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    scheduler->Park(RoutineScheduler::Wait::Frame);
    return {};
}

}  // namespace Oradun::Engine

#pragma once
// Runs the routines of one running client. Start() runs a routine at once up
// to its first wait; the frame loop resumes waiting routines in its routine
// phase (next frame, seconds, until, another routine) and in its end-of-
// frame phase. A routine that throws is logged and ends; nothing else stops.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

    enum class Wait : uint8_t { None, Frame, Seconds, Until, Other, EndOfFrame };
    struct Slot {
        Routine::Handle h;
        uint64_t owner = 0;
        uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool stopRequested = false;
        Wait wait = Wait::None;
        int64_t readyFrame = 0;
        double due = 0;
        RoutineHandle other;
        std::function<bool()> until;
        std::string name;
    };
    struct Ref {
        uint32_t slot;
        uint32_t generation;
    };

    // Called from await_transform of the running routine in slot.
    void ParkFrame(uint32_t slot, Wait w);
    void ParkSeconds(uint32_t slot, float seconds);
    void ParkUntil(uint32_t slot, std::function<bool()> cond);
    bool ParkOther(uint32_t slot, RoutineHandle other);  // false: other already ended
    void ParkEndOfFrame(uint32_t slot);
    RoutineHandle StartChild(uint32_t parentSlot, Routine r);

    void Resume(uint32_t slot);
    void Finish(uint32_t slot);
    bool Matches(const Ref& r) const {
        return r.slot < m_slots.size() && m_slots[r.slot].generation == r.generation && m_slots[r.slot].live;
    }

    GameClock& m_clock;
    EngineLog& m_log;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    std::vector<Ref> m_frameList;  // waiting for the routine phase
    std::vector<Ref> m_endList;    // waiting for the end of the frame
    std::vector<Ref> m_scratch;
    size_t m_live = 0;
    RoutineHandle m_current;
};

}  // namespace Oradun::Engine

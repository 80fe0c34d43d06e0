#include "engine/core/RoutineScheduler.h"

#include <utility>

#include "engine/core/EngineLog.h"
#include "engine/core/GameClock.h"
#include "engine/core/OwnerToken.h"
#include "model/serializer/ScopeExit.h"

namespace Oradun::Engine {

// --- awaits -----------------------------------------------------------------

Routine::Awaiter Routine::promise_type::await_transform(NextFrame) {
    scheduler->ParkFrame(slot, RoutineScheduler::Wait::Frame);
    return {scheduler, false};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    scheduler->ParkSeconds(slot, w.seconds);
    return {scheduler, false};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    scheduler->ParkEndOfFrame(slot);
    return {scheduler, false};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitUntil w) {
    scheduler->ParkUntil(slot, std::move(w.condition));
    return {scheduler, false};
}

Routine::Awaiter Routine::promise_type::await_transform(RoutineHandle h) {
    return {scheduler, !scheduler->ParkOther(slot, h)};
}

Routine::Awaiter Routine::promise_type::await_transform(Routine r) {
    RoutineHandle child = scheduler->StartChild(slot, std::move(r));
    return {scheduler, !scheduler->ParkOther(slot, child)};
}

// --- scheduler --------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    // By index: a frame's destructors may still start routines.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].live && m_slots[i].h) {
            m_slots[i].live = false;
            auto h = std::exchange(m_slots[i].h, {});
            h.destroy();
        }
}

RoutineHandle RoutineScheduler::Start(const OwnerToken& owner, Routine routine, std::string_view name) {
    return StartForOwner(owner.Id(), std::move(routine), name);
}

RoutineHandle RoutineScheduler::StartForOwner(uint64_t ownerId, Routine routine, std::string_view name) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    uint32_t idx;
    if (!m_free.empty()) {
        idx = m_free.back();
        m_free.pop_back();
    } else {
        idx = uint32_t(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& s = m_slots[idx];
    s.h = h;
    s.owner = ownerId;
    s.live = true;
    s.running = false;
    s.stopRequested = false;
    s.wait = Wait::None;
    s.name.assign(name);
    h.promise().scheduler = this;
    h.promise().slot = idx;
    ++m_live;
    const RoutineHandle handle{idx, s.generation};
    Resume(idx);
    return handle;
}

RoutineHandle RoutineScheduler::StartChild(uint32_t parentSlot, Routine r) {
    return StartForOwner(m_slots[parentSlot].owner, std::move(r), m_slots[parentSlot].name);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return Matches({h.slot, h.generation});
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    Slot& s = m_slots[h.slot];
    if (s.running) {
        s.stopRequested = true;  // ends when its body next waits
        return;
    }
    Finish(h.slot);
}

void RoutineScheduler::StopAll(const OwnerToken& owner) {
    StopOwner(owner.Id());
}

void RoutineScheduler::StopOwner(uint64_t ownerId) {
    for (uint32_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].live && m_slots[i].owner == ownerId) Stop({i, m_slots[i].generation});
}

void RoutineScheduler::ParkFrame(uint32_t slot, Wait w) {
    Slot& s = m_slots[slot];
    s.wait = w;
    s.readyFrame = m_clock.FrameCount() + 1;
    m_frameList.push_back({slot, s.generation});
}

void RoutineScheduler::ParkSeconds(uint32_t slot, float seconds) {
    ParkFrame(slot, Wait::Seconds);
    m_slots[slot].due = m_clock.TimeDouble() + (seconds > 0 ? double(seconds) : 0.0);  // NaN -> 0
}

void RoutineScheduler::ParkUntil(uint32_t slot, std::function<bool()> cond) {
    ParkFrame(slot, Wait::Until);
    m_slots[slot].until = std::move(cond);
}

bool RoutineScheduler::ParkOther(uint32_t slot, RoutineHandle other) {
    if (!IsRunning(other) || other == RoutineHandle{slot, m_slots[slot].generation}) return false;
    ParkFrame(slot, Wait::Other);
    m_slots[slot].other = other;
    return true;
}

void RoutineScheduler::ParkEndOfFrame(uint32_t slot) {
    Slot& s = m_slots[slot];
    s.wait = Wait::EndOfFrame;
    m_endList.push_back({slot, s.generation});
}

void RoutineScheduler::Resume(uint32_t idx) {
    Routine::Handle h = m_slots[idx].h;
    const RoutineHandle self{idx, m_slots[idx].generation};
    const RoutineHandle outer = std::exchange(m_current, self);
    m_slots[idx].running = true;
    m_slots[idx].wait = Wait::None;
    h.resume();  // may start, stop and finish other routines
    m_current = outer;
    Slot& s = m_slots[idx];
    s.running = false;
    if (h.done()) {
        if (auto err = h.promise().error) m_log.LogException(err, "routine '" + s.name + "'");
        Finish(idx);
    } else if (s.stopRequested) {
        Finish(idx);
    }
}

void RoutineScheduler::Finish(uint32_t idx) {
    Slot& s = m_slots[idx];
    if (!s.live) return;
    Routine::Handle h = std::exchange(s.h, {});
    s.live = false;
    s.wait = Wait::None;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    auto until = std::move(s.until);
    s.until = nullptr;
    --m_live;
    m_free.push_back(idx);
    // Destroying the frame runs its locals' destructors, which may start or
    // stop routines; the slot is already free by then.
    if (h) h.destroy();
}

void RoutineScheduler::RunFramePass() {
    const int64_t frame = m_clock.FrameCount();
    const double now = m_clock.TimeDouble();
    // The pass walks what was parked before it; resumed routines park into
    // m_frameList again. Two buffers swap so no pass allocates.
    std::vector<Ref> pass = std::move(m_scratch);
    pass.clear();
    pass.swap(m_frameList);
    Oradun::ScopeExit keep([&] {
        pass.clear();
        m_scratch = std::move(pass);
    });
    for (const Ref& r : pass) {
        if (!Matches(r)) continue;
        Slot& s = m_slots[r.slot];
        if (s.running) continue;
        bool ready = s.readyFrame <= frame;
        if (ready) switch (s.wait) {
                case Wait::Frame:
                    break;
                case Wait::Seconds:
                    ready = s.due <= now;
                    break;
                case Wait::Other:
                    ready = !IsRunning(s.other);
                    break;
                case Wait::Until: {
                    // Moved out while it runs: it may start routines, which
                    // can move the slot table.
                    auto cond = std::move(s.until);
                    try {
                        ready = cond();
                    } catch (...) {
                        if (Matches(r)) {
                            m_log.LogException(std::current_exception(),
                                               "wait condition of routine '" + m_slots[r.slot].name + "'");
                            Finish(r.slot);
                        }
                        continue;
                    }
                    if (!Matches(r)) continue;
                    if (!ready) m_slots[r.slot].until = std::move(cond);
                    break;
                }
                default:
                    continue;
            }
        if (ready)
            Resume(r.slot);
        else
            m_frameList.push_back(r);
    }
}

void RoutineScheduler::RunEndOfFramePass() {
    std::vector<Ref> pass;
    pass.swap(m_endList);
    for (const Ref& r : pass) {
        if (!Matches(r)) continue;
        Slot& s = m_slots[r.slot];
        if (s.running || s.wait != Wait::EndOfFrame) continue;
        Resume(r.slot);
    }
}

}  // namespace Oradun::Engine

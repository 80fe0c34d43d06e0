#include "engine/core/RoutineScheduler.h"

#include <utility>

#include "base/ScopeExit.h"
#include "engine/core/EngineLog.h"
#include "engine/core/GameClock.h"
#include "engine/core/OwnerToken.h"

namespace Oradun::Engine {

// --- awaits -----------------------------------------------------------------

Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    scheduler->Park(*this, RoutineScheduler::Wait::Seconds,
                    w.seconds > 0 ? double(w.seconds) : 0.0);  // NaN -> 0
    return {scheduler, false};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    scheduler->Park(*this, RoutineScheduler::Wait::EndOfFrame);
    return {scheduler, false};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitUntil w) {
    scheduler->ParkUntil(*this, std::move(w.condition));
    return {scheduler, false};
}

Routine::Awaiter Routine::promise_type::await_transform(RoutineHandle h) {
    return {scheduler, !scheduler->ParkOther(*this, h)};
}

Routine::Awaiter Routine::promise_type::await_transform(Routine r) {
    RoutineHandle child = scheduler->StartChild(slot, std::move(r));
    return {scheduler, !scheduler->ParkOther(*this, child)};
}

// --- scheduler --------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    // By index: a frame's destructors may still start routines.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].live) {
            m_slots[i].live = false;
            ++m_generation[i];
            auto h = std::exchange(m_slots[i].h, {});
            if (h) h.destroy();
        }
}

inline void RoutineScheduler::Resume(uint32_t idx, Routine::Handle h) {
    auto& p = h.promise();
    const RoutineHandle outer = std::exchange(m_current, RoutineHandle{idx, p.generation});
    p.running = true;
    h.resume();  // may start, stop and finish other routines
    m_current = outer;
    p.running = false;
    if (h.done()) {
        if (p.error) m_log.LogException(p.error, "routine '" + m_cold[idx].name + "'");
        Finish(idx);
    } else if (p.stopRequested) {
        Finish(idx);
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
        m_generation.push_back(1);
        m_cold.emplace_back();
    }
    m_slots[idx] = {h, ownerId, true};
    m_cold[idx].name.assign(name);
    auto& p = h.promise();
    p.scheduler = this;
    p.slot = idx;
    p.generation = m_generation[idx];
    ++m_live;
    const RoutineHandle handle{idx, p.generation};
    Resume(idx, h);
    return handle;
}

RoutineHandle RoutineScheduler::StartChild(uint32_t parentSlot, Routine r) {
    return StartForOwner(m_slots[parentSlot].owner, std::move(r), m_cold[parentSlot].name);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h.Valid() && h.slot < m_generation.size() && m_generation[h.slot] == h.generation &&
           m_slots[h.slot].live;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    auto& p = m_slots[h.slot].h.promise();
    if (p.running) {
        p.stopRequested = true;  // ends when its body next waits
        return;
    }
    Finish(h.slot);
}

void RoutineScheduler::StopAll(const OwnerToken& owner) {
    StopOwner(owner.Id());
}

void RoutineScheduler::StopOwner(uint64_t ownerId) {
    for (uint32_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].live && m_slots[i].owner == ownerId) Stop({i, m_generation[i]});
}

void RoutineScheduler::ParkUntil(Routine::promise_type& p, std::function<bool()> cond) {
    m_cold[p.slot].until = std::move(cond);
    Park(p, Wait::Until);
}

bool RoutineScheduler::ParkOther(Routine::promise_type& p, RoutineHandle other) {
    if (!IsRunning(other) || other == RoutineHandle{p.slot, p.generation}) return false;
    m_cold[p.slot].other = other;
    Park(p, Wait::Other);
    return true;
}

void RoutineScheduler::Finish(uint32_t idx) {
    Slot& s = m_slots[idx];
    if (!s.live) return;
    Routine::Handle h = std::exchange(s.h, {});
    s.live = false;
    if (++m_generation[idx] == 0) m_generation[idx] = 1;
    auto until = std::move(m_cold[idx].until);
    m_cold[idx].until = nullptr;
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
        bool ready = r.readyFrame <= frame;
        if (ready) switch (r.wait) {
                case Wait::Frame:
                    break;
                case Wait::Seconds:
                    ready = r.due <= now;
                    break;
                case Wait::Other:
                    ready = !IsRunning(m_cold[r.slot].other);
                    break;
                case Wait::Until: {
                    // Moved out while it runs: it may start routines, which
                    // can move the tables.
                    auto cond = std::move(m_cold[r.slot].until);
                    try {
                        ready = cond();
                    } catch (...) {
                        if (Matches(r)) {
                            m_log.LogException(std::current_exception(),
                                               "wait condition of routine '" + m_cold[r.slot].name + "'");
                            Finish(r.slot);
                        }
                        continue;
                    }
                    if (!Matches(r)) continue;
                    if (!ready) m_cold[r.slot].until = std::move(cond);
                    break;
                }
                case Wait::EndOfFrame:
                    continue;
            }
        if (ready)
            Resume(r.slot, r.h);
        else
            m_frameList.push_back(r);
    }
}

void RoutineScheduler::RunEndOfFramePass() {
    std::vector<Ref> pass;
    pass.swap(m_endList);
    for (const Ref& r : pass)
        if (Matches(r)) Resume(r.slot, r.h);
}

}  // namespace Oradun::Engine

#include "engine/core/RoutineScheduler.h"

#include <utility>

#include "base/ScopeExit.h"
#include "engine/core/EngineLog.h"
#include "engine/core/GameClock.h"
#include "engine/core/OwnerToken.h"

namespace Oradun::Engine {

// --- frames -----------------------------------------------------------------

namespace {

// Under AddressSanitizer every frame goes to the general heap, so it sees
// each block.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCached = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCached = false;
#else
constexpr bool kCached = true;
#endif
#else
constexpr bool kCached = true;
#endif

// Freed frames by size class, per thread. Each block is its own allocation
// from the general heap, so a frame freed on another thread than the one
// that made it is still just a heap block; the cache only saves the trips.
class FrameCache {
public:
    static constexpr std::size_t kGranule = 32;
    static constexpr std::size_t kMaxCached = 1024;    // [Limit: bytes] larger frames go to the heap
    static constexpr std::size_t kMaxBytes = 1 << 20;  // [Limit: bytes] kept per thread

    ~FrameCache() {
        for (Block*& head : m_free)
            while (Block* b = head) {
                head = b->next;
                ::operator delete(b);
            }
    }
    static std::size_t Class(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }
    void* Take(std::size_t size) {
        const std::size_t c = Class(size);
        if (Block* b = m_free[c]) {
            m_free[c] = b->next;
            m_bytes -= (c + 1) * kGranule;
            return b;
        }
        return ::operator new((c + 1) * kGranule);
    }
    void Give(void* p, std::size_t size) {
        const std::size_t c = Class(size);
        if (m_bytes + (c + 1) * kGranule > kMaxBytes) {
            ::operator delete(p);
            return;
        }
        auto* b = static_cast<Block*>(p);
        b->next = m_free[c];
        m_free[c] = b;
        m_bytes += (c + 1) * kGranule;
    }

private:
    struct Block {
        Block* next;
    };
    Block* m_free[kMaxCached / kGranule] = {};
    std::size_t m_bytes = 0;
};

FrameCache& Frames() {
    thread_local FrameCache cache;
    return cache;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (!kCached || size == 0 || size > FrameCache::kMaxCached) return ::operator new(size);
    return Frames().Take(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kCached || size == 0 || size > FrameCache::kMaxCached) {
        ::operator delete(p);
        return;
    }
    Frames().Give(p, size);
}

// --- awaits -----------------------------------------------------------------

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    const double delay = w.seconds > 0 ? double(w.seconds) : 0.0;  // NaN -> 0
    scheduler->Park(RoutineScheduler::Wait::Seconds, scheduler->m_clock.TimeDouble() + delay);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
    scheduler->Park(RoutineScheduler::Wait::EndOfFrame);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    scheduler->ParkUntil(*this, std::move(w.condition));
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(RoutineHandle h) {
    return {!scheduler->ParkOther(*this, h)};
}

Routine::Awaiter Routine::promise_type::await_transform(Routine r) {
    RoutineHandle child = scheduler->StartChild(slot, std::move(r));
    return {!scheduler->ParkOther(*this, child)};
}

void Routine::promise_type::return_void() noexcept {
    scheduler->Park(RoutineScheduler::Wait::None);
}

void Routine::promise_type::unhandled_exception() noexcept {
    error = std::current_exception();
    scheduler->Park(RoutineScheduler::Wait::None);
}

// --- scheduler --------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    // By index: a frame's destructors may still start routines.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (auto h = std::exchange(m_slots[i], {})) {
            ++m_generation[i];
            h.destroy();
        }
}

bool RoutineScheduler::Ended(uint32_t idx, Routine::Handle h) {
    auto& p = h.promise();
    if (h.done()) {
        if (p.error) m_log.LogException(p.error, "routine '" + m_cold[idx].name + "'");
        Finish(idx);
        return true;
    }
    if (p.stopRequested) {
        Finish(idx);
        return true;
    }
    return false;
}

void RoutineScheduler::File(const Ref& r) {
    if (r.wait == Wait::EndOfFrame)
        m_endList.push_back(r);
    else if (m_inFramePass)
        m_nested.push_back({r, m_passWrite});
    else
        m_incoming.push_back({r, m_clock.FrameCount() + 1});
}

void RoutineScheduler::Resume(uint32_t idx, Routine::Handle h) {
    auto& p = h.promise();
    const RoutineHandle outer = std::exchange(m_current, RoutineHandle{idx, p.generation});
    p.running = true;
    h.resume();  // may start, stop and finish other routines
    m_current = outer;
    p.running = false;
    const Wait w = m_parked;
    if (!Ended(idx, h)) File({h, m_parkedDue, idx, p.generation, w});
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
    m_slots[idx] = h;
    m_owners.Add(idx, ownerId);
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
    return StartForOwner(m_owners.OwnerOf(parentSlot), std::move(r), m_cold[parentSlot].name);
}

RoutineHandle RoutineScheduler::Current() const {
    if (m_current.Valid()) return m_current;
    if (m_passPromise) return {m_passPromise->slot, m_passPromise->generation};
    return {};
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h.Valid() && h.slot < m_generation.size() && m_generation[h.slot] == h.generation &&
           m_slots[h.slot];
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    auto& p = m_slots[h.slot].promise();
    if (p.running || &p == m_passPromise) {
        p.stopRequested = true;  // ends when its body next waits
        return;
    }
    Finish(h.slot);
}

void RoutineScheduler::StopAll(const OwnerToken& owner) {
    StopOwner(owner.Id());
}

void RoutineScheduler::StopOwner(uint64_t ownerId) {
    // The owner's routines as they are now: stopping one runs its locals'
    // destructors, which may start or stop others, even stop an owner again
    // (so the list is this call's own while it runs).
    std::vector<RoutineHandle> stopping = std::move(m_stopping);
    stopping.clear();
    m_owners.Find(ownerId, [&](uint32_t i) {
        stopping.push_back({i, m_generation[i]});
        return false;
    });
    for (RoutineHandle h : stopping) Stop(h);
    stopping.clear();
    m_stopping = std::move(stopping);
}

void RoutineScheduler::ParkUntil(Routine::promise_type& p, std::function<bool()> cond) {
    m_cold[p.slot].until = std::move(cond);
    Park(Wait::Until);
}

bool RoutineScheduler::ParkOther(Routine::promise_type& p, RoutineHandle other) {
    if (!IsRunning(other) || other == RoutineHandle{p.slot, p.generation}) return false;
    m_cold[p.slot].other = other;
    Park(Wait::Other);
    return true;
}

void RoutineScheduler::Finish(uint32_t idx) {
    Routine::Handle h = std::exchange(m_slots[idx], {});
    if (!h) return;
    m_owners.Remove(idx);
    if (++m_generation[idx] == 0) m_generation[idx] = 1;
    auto until = std::move(m_cold[idx].until);
    m_cold[idx].until = nullptr;
    --m_live;
    m_free.push_back(idx);
    // Destroying the frame runs its locals' destructors, which may start or
    // stop routines; the slot is already free by then.
    if (h) h.destroy();
}

// Waits parked outside the pass join it from the frame after the one they
// were parked in. They were parked in frame order, so the ready ones are a
// prefix; parked after every entry of the list, they follow it.
void RoutineScheduler::Admit(int64_t frame) {
    size_t k = 0;
    for (; k < m_incoming.size() && m_incoming[k].readyFrame <= frame; ++k)
        if (Matches(m_incoming[k].ref)) m_frameList.push_back(m_incoming[k].ref);
    m_incoming.erase(m_incoming.begin(), m_incoming.begin() + ptrdiff_t(k));
}

// Whether a wait other than the next frame is over; false also when the
// routine ended while its condition ran.
bool RoutineScheduler::Ready(Ref& r, double now) {
    switch (r.wait) {
        case Wait::Frame:
            return true;
        case Wait::Seconds:
            return r.due <= now;
        case Wait::Other:
            return !IsRunning(m_cold[r.slot].other);
        case Wait::Until: {
            // Moved out while it runs: it may start routines, which can
            // move the tables.
            const uint32_t slot = r.slot;
            auto cond = std::move(m_cold[slot].until);
            bool ready = false;
            try {
                ready = cond();
            } catch (...) {
                if (Matches(r)) {
                    m_log.LogException(std::current_exception(),
                                       "wait condition of routine '" + m_cold[slot].name + "'");
                    Finish(slot);
                }
                return false;
            }
            if (!Matches(r)) return false;
            if (!ready) m_cold[slot].until = std::move(cond);
            return ready;
        }
        case Wait::None:
        case Wait::EndOfFrame:
            break;
    }
    return false;
}

// Puts the waits parked by routines other than the resumed ones in their
// places: each before the entry the pass wrote after it was parked.
void RoutineScheduler::MergeNested() {
    const size_t kept = m_frameList.size(), extra = m_nested.size();
    m_frameList.resize(kept + extra);
    size_t from = kept, to = kept + extra;
    for (size_t j = extra; j-- > 0;) {
        const size_t at = m_nested[j].at;
        while (from > at) m_frameList[--to] = m_frameList[--from];
        m_frameList[--to] = m_nested[j].ref;
    }
    m_nested.clear();
}

void RoutineScheduler::EndFramePass(RoutineHandle outer, size_t kept, size_t walked) {
    m_inFramePass = false;
    m_passPromise = nullptr;
    m_current = outer;
    m_frameList.erase(m_frameList.begin() + ptrdiff_t(kept), m_frameList.begin() + ptrdiff_t(walked));
    if (!m_nested.empty()) MergeNested();
}

void RoutineScheduler::RunFramePass() {
    if (m_inFramePass) return;  // a routine that steps the loop itself
    const int64_t frame = m_clock.FrameCount();
    const double now = m_clock.TimeDouble();
    if (!m_incoming.empty()) Admit(frame);
    // The pass walks what was parked before it. Nothing appends to the list
    // while it runs (parks of other routines wait in m_nested), so entries
    // stay put; dropped ones are squeezed out as the walk goes: [0, w) is
    // kept, [w, i) free, [i, n) not yet walked.
    m_inFramePass = true;
    // While the pass resumes a routine, that routine is current through
    // m_passPromise (Current()); m_current names only routines resumed
    // inside it.
    const RoutineHandle outer = std::exchange(m_current, RoutineHandle{});
    const size_t n = m_frameList.size();
    Ref* const list = m_frameList.data();
    size_t i = 0, w = 0;
    try {
        for (; i < n; ++i) {
            Ref& r = list[i];
            if (!Matches(r)) continue;
            if (r.wait != Wait::Frame) [[unlikely]] {
                // No routine runs here: a routine started by a condition
                // waits at the end, and the one resumed last is not current.
                m_passPromise = nullptr;
                m_passWrite = w;
                if (!Ready(r, now)) {
                    if (Matches(r)) {
                        if (w != i) list[w] = r;
                        ++w;
                    }
                    continue;
                }
                r.wait = Wait::Frame;  // what the common re-park leaves as is
            }
            const Routine::Handle h = r.h;
            auto& p = h.promise();
            m_passPromise = &p;
            m_passWrite = w;
            h.resume();  // may start, stop and finish other routines
            if (m_parked != Wait::Frame || p.stopRequested) [[unlikely]] {
                m_passPromise = nullptr;
                if (Ended(r.slot, h)) continue;
                r.wait = m_parked;
                r.due = m_parkedDue;
                if (r.wait == Wait::EndOfFrame) {
                    m_endList.push_back(r);
                    continue;
                }
            }
            // Waiting again: the entry stays, moved down over dropped ones.
            if (w != i) list[w] = r;
            ++w;
        }
    } catch (...) {
        EndFramePass(outer, w, i);
        throw;
    }
    EndFramePass(outer, w, n);
}

void RoutineScheduler::RunEndOfFramePass() {
    // Waits parked during this pass go to a fresh list: the next frame's.
    std::vector<Ref> pass = std::move(m_endScratch);
    pass.clear();
    pass.swap(m_endList);
    Oradun::ScopeExit keep([&] {
        pass.clear();
        m_endScratch = std::move(pass);
    });
    for (const Ref& r : pass)
        if (Matches(r)) Resume(r.slot, r.h);
}

}  // namespace Oradun::Engine

#include "engine/core/TimerTable.h"

#include <algorithm>

#include "base/ScopeExit.h"
#include "engine/core/EngineLog.h"
#include "engine/core/GameClock.h"
#include "engine/core/OwnerToken.h"

namespace Oradun::Engine {

namespace {

double NonNegative(float s) {
    return s > 0 ? double(s) : 0.0;
}  // NaN -> 0

// Heap order: the earliest due on top.
struct LaterDue {
    template <class S>
    bool operator()(const S& a, const S& b) const {
        return a.due > b.due;
    }
};

// Ended entries are squeezed out once they outnumber half of all entries.
constexpr size_t kMinStaleToCompact = 64;

}  // namespace

uint64_t TimerTable::OwnerId(const OwnerToken& owner) {
    return owner.Id();
}

void TimerTable::Invoke(const OwnerToken& owner, std::string_view name, float delay,
                        std::function<void()> fn) {
    Add(owner, name, delay, false, 0.0f, std::move(fn));
}

void TimerTable::InvokeRepeating(const OwnerToken& owner, std::string_view name, float firstDelay,
                                 float period, std::function<void()> fn) {
    Add(owner, name, firstDelay, true, period, std::move(fn));
}

void TimerTable::Add(const OwnerToken& owner, std::string_view name, float delay, bool repeating,
                     float period, std::function<void()> fn) {
    if (!fn) return;
    Timer t;
    t.fn = std::move(fn);
    t.due = m_clock.TimeDouble() + NonNegative(delay);
    t.period = NonNegative(period);
    t.seq = m_nextSeq++;
    t.kind = repeating ? Kind::Repeating : Kind::Once;
    Key k{owner.Id(), std::string(name)};
    ++m_live;
    if (m_inPass)
        m_added.push_back({std::move(t), std::move(k)});
    else
        Place(std::move(t), std::move(k));
}

// A new call joins the due list: the latest scheduled, it goes last; the
// first pass that finds it not yet due puts it to sleep.
void TimerTable::Place(Timer t, Key k) {
    uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = uint32_t(m_timers.size());
        m_timers.emplace_back();
        m_keys.emplace_back();
    }
    Timer& placed = m_timers[slot] = std::move(t);
    placed.slot = slot;
    m_owners.Add(slot, k.owner);
    m_keys[slot] = std::move(k);
    m_due.push_back(&placed);
}

void TimerTable::FreeSlot(Timer& t) {
    t.fn = nullptr;
    t.kind = Kind::Ended;
    m_keys[t.slot].name.clear();
    m_freeSlots.push_back(t.slot);
}

void TimerTable::End(Timer& t) {
    t.kind = Kind::Ended;
    --m_live;
    m_owners.Remove(t.slot);
}

template <class Match>
void TimerTable::Cancel(uint64_t owner, const Match& match) {
    // Collected first: ending a call unlinks it from its owner's list.
    std::vector<uint32_t> slots = std::move(m_cancelScratch);
    slots.clear();
    m_owners.Collect(owner, slots);
    for (uint32_t slot : slots) {
        Timer& t = m_timers[slot];
        if (!match(m_keys[slot])) continue;
        End(t);
        ++m_stale;
        // The function may be the one running now: it goes when the pass ends.
        if (m_inPass)
            m_cancelled.push_back(&t);
        else
            t.fn = nullptr;
    }
    m_cancelScratch = std::move(slots);
    for (Pending& p : m_added)
        if (!p.timer.Dead() && p.key.owner == owner && match(p.key)) {
            p.timer.kind = Kind::Ended;
            --m_live;
        }
    if (!m_inPass) Compact();
}

template <class Match>
bool TimerTable::Any(uint64_t owner, const Match& match) const {
    if (m_owners.Find(owner, [&](uint32_t slot) { return match(m_keys[slot]); })) return true;
    for (const Pending& p : m_added)
        if (!p.timer.Dead() && p.key.owner == owner && match(p.key)) return true;
    return false;
}

void TimerTable::CancelInvoke(const OwnerToken& owner, std::string_view name) {
    Cancel(owner.Id(), [&](const Key& k) { return k.name == name; });
}

void TimerTable::CancelOwner(uint64_t ownerId) {
    Cancel(ownerId, [](const Key&) { return true; });
}

bool TimerTable::IsInvoking(const OwnerToken& owner, std::string_view name) const {
    return Any(owner.Id(), [&](const Key& k) { return k.name == name; });
}

bool TimerTable::IsInvoking(const OwnerToken& owner) const {
    return Any(owner.Id(), [](const Key&) { return true; });
}

size_t TimerTable::Count() const {
    return m_live;
}

// Drops the entries of ended calls once they are many (never during a pass).
void TimerTable::Compact() {
    if (m_stale < kMinStaleToCompact || m_stale * 2 < m_due.size() + m_sleepers.size()) return;
    std::erase_if(m_due, [this](Timer* t) {
        if (!t->Dead()) return false;
        FreeSlot(*t);
        return true;
    });
    std::erase_if(m_sleepers, [this](const Sleeper& s) {
        if (!s.timer->Dead()) return false;
        FreeSlot(*s.timer);
        return true;
    });
    std::make_heap(m_sleepers.begin(), m_sleepers.end(), LaterDue{});
    m_stale = 0;
}

void TimerTable::Sleep(Timer& t) {
    m_sleepers.push_back({t.due, &t});
    std::push_heap(m_sleepers.begin(), m_sleepers.end(), LaterDue{});
}

// Moves the sleepers due by now into the due list, in scheduling order.
void TimerTable::Wake(double now) {
    m_woken.clear();
    while (!m_sleepers.empty() && m_sleepers.front().due <= now) {
        std::pop_heap(m_sleepers.begin(), m_sleepers.end(), LaterDue{});
        Timer& t = *m_sleepers.back().timer;
        m_sleepers.pop_back();
        if (t.Dead()) {
            --m_stale;
            FreeSlot(t);
            continue;
        }
        m_woken.push_back(&t);
    }
    if (m_woken.empty()) return;
    auto bySeq = [](const Timer* a, const Timer* b) { return a->seq < b->seq; };
    std::sort(m_woken.begin(), m_woken.end(), bySeq);
    m_merge.clear();
    m_merge.reserve(m_due.size() + m_woken.size());
    std::merge(m_due.begin(), m_due.end(), m_woken.begin(), m_woken.end(), std::back_inserter(m_merge),
               bySeq);
    m_due.swap(m_merge);
}

[[gnu::always_inline]] inline void TimerTable::Fire(Timer& t) {
    try {
        t.fn();
    } catch (...) {
        m_log.LogException(std::current_exception(), "timed call '" + m_keys[t.slot].name + "'");
    }
}

// The periods after the first that came due by now, back to back.
void TimerTable::CatchUp(Timer& t, double now) {
    for (int calls = 1; !t.Dead() && t.due <= now; ++calls) {
        if (t.period <= 0) {
            t.due = now;  // one call per pass: again next frame
            return;
        }
        if (calls == kMaxCallsPerFrame) {
            t.due = now + t.period;
            return;
        }
        Fire(t);
        t.due += t.period;
    }
}

void TimerTable::EndPass() {
    m_inPass = false;
    for (Timer* t : m_cancelled)
        if (t->Dead()) t->fn = nullptr;
    m_cancelled.clear();
    if (!m_added.empty()) {
        std::vector<Pending> added;
        added.swap(m_added);
        for (Pending& p : added)
            if (!p.timer.Dead()) Place(std::move(p.timer), std::move(p.key));
        added.clear();
        if (m_added.empty()) m_added.swap(added);  // keeps the buffer
    }
    Compact();
}

void TimerTable::RunDue(double now) {
    if (m_inPass) return;  // a call that steps the loop itself
    m_inPass = true;
    Oradun::ScopeExit endPass([this] { EndPass(); });
    if (!m_sleepers.empty() && m_sleepers.front().due <= now) Wake(now);
    // Nothing adds to the due list while it is walked (new calls wait in
    // m_added), so it stays put; [begin, out) is kept, [out, in) free.
    Timer** const begin = m_due.data();
    Timer** const end = begin + m_due.size();
    Timer** in = begin;
    Timer** out = begin;
    try {
        for (; in != end; ++in) {
            Timer& t = **in;
            if (t.kind != Kind::Repeating) [[unlikely]] {
                if (t.Dead()) {
                    --m_stale;
                    FreeSlot(t);
                } else if (t.due > now) {
                    Sleep(t);
                } else {
                    End(t);  // not pending while it runs
                    Fire(t);
                    FreeSlot(t);
                }
                continue;
            }
            if (t.due > now) {
                Sleep(t);
                continue;
            }
            Fire(t);
            if (t.kind == Kind::Repeating) [[likely]] {
                t.due += t.period;
                if (t.due <= now) [[unlikely]]
                    CatchUp(t, now);
            }
            if (t.Dead()) [[unlikely]] {
                --m_stale;
                FreeSlot(t);
                continue;
            }
            *out++ = &t;
        }
    } catch (...) {
        m_due.erase(m_due.begin() + (out - begin), m_due.begin() + (in - begin));
        throw;
    }
    m_due.resize(size_t(out - begin));
}

}  // namespace Oradun::Engine

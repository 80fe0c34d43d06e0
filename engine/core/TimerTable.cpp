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
    t.owner = owner.Id();
    t.name = std::string(name);
    t.due = m_clock.TimeDouble() + NonNegative(delay);
    t.period = NonNegative(period);
    t.repeating = repeating;
    t.fn = std::move(fn);
    (m_inPass ? m_added : m_timers).push_back(std::move(t));
}

void TimerTable::CancelInvoke(const OwnerToken& owner, std::string_view name) {
    const uint64_t id = owner.Id();
    for (auto* v : {&m_timers, &m_added})
        for (auto& t : *v)
            if (!t.dead && t.owner == id && t.name == name) {
                t.dead = true;
                ++m_dead;
            }
    if (!m_inPass && m_dead) {
        std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
        m_dead = 0;
    }
}

void TimerTable::CancelOwner(uint64_t ownerId) {
    for (auto* v : {&m_timers, &m_added})
        for (auto& t : *v)
            if (!t.dead && t.owner == ownerId) {
                t.dead = true;
                ++m_dead;
            }
    if (!m_inPass && m_dead) {
        std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
        m_dead = 0;
    }
}

bool TimerTable::IsInvoking(const OwnerToken& owner, std::string_view name) const {
    const uint64_t id = owner.Id();
    for (const auto* v : {&m_timers, &m_added})
        for (const auto& t : *v)
            if (!t.dead && t.owner == id && t.name == name) return true;
    return false;
}

bool TimerTable::IsInvoking(const OwnerToken& owner) const {
    const uint64_t id = owner.Id();
    for (const auto* v : {&m_timers, &m_added})
        for (const auto& t : *v)
            if (!t.dead && t.owner == id) return true;
    return false;
}

size_t TimerTable::Count() const {
    size_t n = 0;
    for (const auto* v : {&m_timers, &m_added})
        for (const auto& t : *v) n += t.dead ? 0 : 1;
    return n;
}

void TimerTable::Fire(Timer& t) {
    try {
        t.fn();
    } catch (...) {
        m_log.LogException(std::current_exception(), "timed call '" + t.name + "'");
    }
}

void TimerTable::RunDue(double now) {
    if (m_inPass) return;  // a call that steps the loop itself
    m_inPass = true;
    {
        Oradun::ScopeExit endPass([this] {
            m_inPass = false;
            if (m_dead) {
                std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
                m_dead = 0;
            }
            if (!m_added.empty()) {
                std::erase_if(m_added, [](const Timer& t) { return t.dead; });
                for (auto& t : m_added) m_timers.push_back(std::move(t));
                m_added.clear();
            }
        });
        const size_t n = m_timers.size();
        for (size_t i = 0; i < n; ++i) {
            Timer& t = m_timers[i];
            if (t.dead || t.due > now) continue;
            if (!t.repeating) {
                t.dead = true;
                ++m_dead;
                Fire(t);
                continue;
            }
            for (int calls = 0; !t.dead && t.due <= now; ++calls) {
                if (calls == kMaxCallsPerFrame) {
                    t.due = now + t.period;
                    break;
                }
                Fire(t);
                if (t.period <= 0) {
                    t.due = now;  // one call per pass: again next frame
                    break;
                }
                t.due += t.period;
            }
        }
    }
}

}  // namespace Oradun::Engine

#pragma once
// One multicast event type for the whole client. Listeners are held by
// scoped subscriptions: dropping the Subscription (or the tracked owner
// dying) ends the listener. Raising walks the listeners present when the
// raise began; one added during a raise first runs on the next raise, one
// removed during a raise (itself or another) is skipped. A listener that
// throws is logged and the others still run. Main thread only.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Oradun::Engine {

namespace detail {

class EventStateBase {
public:
    virtual ~EventStateBase() = default;
    virtual void Disconnect(uint64_t id) = 0;
};

// Logs a listener's exception to the current context's log (stderr when no
// context is current). label names the dispatch point.
void ReportListenerFault(std::string_view label, std::exception_ptr error);

}  // namespace detail

// A listener's registration; move-only. Destroying or resetting it removes
// the listener; outliving the event is harmless.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventStateBase> state, uint64_t id)
        : m_state(std::move(state)), m_id(id) {}
    Subscription(Subscription&& o) noexcept : m_state(std::move(o.m_state)), m_id(std::exchange(o.m_id, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            m_state = std::move(o.m_state);
            m_id = std::exchange(o.m_id, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // Removes the listener now; later raises no longer call it.
    void Reset() {
        if (auto s = m_state.lock()) s->Disconnect(m_id);
        m_state.reset();
        m_id = 0;
    }
    bool Active() const { return m_id != 0 && !m_state.expired(); }
    // Keeps the listener for the event's whole life; nothing can remove it
    // afterwards except the event's Clear().
    void Detach() {
        m_state.reset();
        m_id = 0;
    }

private:
    std::weak_ptr<detail::EventStateBase> m_state;
    uint64_t m_id = 0;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // label names this event in the fault log line.
    explicit Event(std::string label = "event listener")
        : m_state(std::make_shared<State>(std::move(label))) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { Clear(); }

    Subscription AddListener(Handler fn) { return AddListenerOrdered(0, std::move(fn)); }

    // Listeners run by ascending order, equal orders by subscription time.
    Subscription AddListenerOrdered(int order, Handler fn) { return Add(order, std::move(fn), {}, false); }

    // A listener that ends by itself when tracker expires (the subscriber
    // died); no Subscription to keep.
    void AddListener(std::weak_ptr<const void> tracker, Handler fn) {
        Add(0, std::move(fn), std::move(tracker), true).Detach();
    }

    void RemoveListener(Subscription& sub) { sub.Reset(); }

    // The name of this event in the fault log line.
    void SetLabel(std::string label) { m_state->label = std::move(label); }

    // Calls every live listener with args.
    void Invoke(Args... args) {
        std::shared_ptr<State> keep = m_state;  // a listener may destroy the event
        ++keep->raising;
        const size_t n = keep->slots.size();
        for (size_t i = 0; i < n; ++i) {
            std::shared_ptr<Slot> slot = keep->slots[i];
            if (!slot->active) continue;
            if (slot->tracked && slot->tracker.expired()) {
                slot->active = false;
                keep->dirty = true;
                continue;
            }
            try {
                slot->fn(args...);
            } catch (...) {
                detail::ReportListenerFault(keep->label, std::current_exception());
            }
        }
        if (--keep->raising == 0 && keep->dirty) keep->Compact();
    }
    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

    // Live listeners (tracked ones whose owner died are counted until the
    // next raise notices).
    size_t ListenerCount() const {
        size_t c = 0;
        for (const auto& s : m_state->slots) c += s->active ? 1 : 0;
        return c;
    }

    // Removes every listener.
    void Clear() {
        for (auto& s : m_state->slots) s->active = false;
        m_state->dirty = true;
        if (m_state->raising == 0) m_state->Compact();
    }

private:
    struct Slot {
        uint64_t id = 0;
        int order = 0;
        Handler fn;
        std::weak_ptr<const void> tracker;
        bool tracked = false;
        bool active = true;
    };
    struct State : detail::EventStateBase {
        explicit State(std::string l) : label(std::move(l)) {}
        std::string label;
        std::vector<std::shared_ptr<Slot>> slots;
        uint64_t nextId = 1;
        int raising = 0;
        bool dirty = false;
        void Disconnect(uint64_t id) override {
            for (auto& s : slots)
                if (s->id == id && s->active) {
                    s->active = false;
                    dirty = true;
                    break;
                }
            if (raising == 0 && dirty) Compact();
        }
        // Drops removed listeners and puts those added during a raise in
        // their order.
        void Compact() {
            std::erase_if(slots, [](const std::shared_ptr<Slot>& s) { return !s->active; });
            std::stable_sort(slots.begin(), slots.end(),
                             [](const auto& a, const auto& b) { return a->order < b->order; });
            dirty = false;
        }
    };

    Subscription Add(int order, Handler fn, std::weak_ptr<const void> tracker, bool tracked) {
        auto slot = std::make_shared<Slot>();
        slot->id = m_state->nextId++;
        slot->order = order;
        slot->fn = std::move(fn);
        slot->tracker = std::move(tracker);
        slot->tracked = tracked;
        // After every listener of the same or a lower order. During a raise
        // it is appended (the raise walks indices up to its starting count)
        // and moved to its place when the last raise ends.
        auto& v = m_state->slots;
        size_t pos = v.size();
        if (m_state->raising == 0)
            while (pos > 0 && v[pos - 1]->order > order) --pos;
        else
            m_state->dirty = true;
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(pos), std::move(slot));
        return Subscription(m_state, v[pos]->id);
    }

    std::shared_ptr<State> m_state;
};

}  // namespace Oradun::Engine

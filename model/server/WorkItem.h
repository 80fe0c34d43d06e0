#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace MMO::Network::Context {

// One work item of the pool: any callable without arguments, move-only. A
// callable of up to kInlineSize bytes (a request's whole environment) is
// kept inside the item, so queueing one allocates nothing; larger ones go
// to the heap.
class WorkItem {
public:
    static constexpr std::size_t kInlineSize = 160;

    WorkItem() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, WorkItem>>>
    WorkItem(F&& f) {  // NOLINT: converts like std::function
        using Fn = std::decay_t<F>;
        if constexpr (sizeof(Fn) <= kInlineSize && alignof(Fn) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<Fn>) {
            ::new (static_cast<void*>(m_storage)) Fn(std::forward<F>(f));
            m_ops = &InlineOps<Fn>;
        } else {
            ::new (static_cast<void*>(m_storage)) Fn*(new Fn(std::forward<F>(f)));
            m_ops = &HeapOps<Fn>;
        }
    }
    WorkItem(WorkItem&& other) noexcept { MoveFrom(other); }
    WorkItem& operator=(WorkItem&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    WorkItem(const WorkItem&) = delete;
    WorkItem& operator=(const WorkItem&) = delete;
    ~WorkItem() { Reset(); }

    explicit operator bool() const { return m_ops != nullptr; }
    void operator()() { m_ops->call(m_storage); }

private:
    struct Ops {
        void (*call)(void*);
        void (*move)(void* to, void* from);  // constructs at to, ends from
        void (*destroy)(void*);
    };
    template <class Fn>
    static constexpr Ops InlineOps = {
        [](void* p) { (*static_cast<Fn*>(p))(); },
        [](void* to, void* from) {
            ::new (to) Fn(std::move(*static_cast<Fn*>(from)));
            static_cast<Fn*>(from)->~Fn();
        },
        [](void* p) { static_cast<Fn*>(p)->~Fn(); },
    };
    template <class Fn>
    static constexpr Ops HeapOps = {
        [](void* p) { (**static_cast<Fn**>(p))(); },
        [](void* to, void* from) { ::new (to) Fn*(*static_cast<Fn**>(from)); },
        [](void* p) { delete *static_cast<Fn**>(p); },
    };

    void MoveFrom(WorkItem& other) {
        if (!other.m_ops) return;
        other.m_ops->move(m_storage, other.m_storage);
        m_ops = other.m_ops;
        other.m_ops = nullptr;
    }
    void Reset() {
        if (m_ops) m_ops->destroy(m_storage);
        m_ops = nullptr;
    }

    alignas(std::max_align_t) unsigned char m_storage[kInlineSize];
    const Ops* m_ops = nullptr;
};

}  // namespace MMO::Network::Context

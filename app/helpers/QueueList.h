#pragma once
// The intrusive ring lists of the update queue (UpdateQueue.h): the links
// each element carries, the element interfaces and the list algorithms.
#include <cstdint>
#include <exception>

#include "engine/core/Event.h"

namespace Utils {

template <class E>
struct QueueList;

// The links an element of one list carries. Linked exactly when prev is
// set; a list is a ring (a single element links to itself).
template <class E>
struct QueueLinks {
    E* next = nullptr;
    E* prev = nullptr;

private:
    template <class>
    friend struct QueueList;
    // The list and pass that last stepped this element.
    const void* m_steppedBy = nullptr;
    uint64_t m_steppedPass = 0;
};

class IUpdatable : public QueueLinks<IUpdatable> {
public:
    virtual ~IUpdatable() = default;
    virtual void DoUpdate() = 0;
};

class ILateUpdatable : public QueueLinks<ILateUpdatable> {
public:
    virtual ~ILateUpdatable() = default;
    virtual void DoLateUpdate() = 0;
};

class IFixedUpdatable : public QueueLinks<IFixedUpdatable> {
public:
    virtual ~IFixedUpdatable() = default;
    virtual void DoFixedUpdate() = 0;
};

// One list: its first element and the element being stepped (or the one to
// step next after a removal). The algorithms live here.
template <class E>
struct QueueList {
    E* head = nullptr;
    E* current = nullptr;

    // Appends u; a linked u is left alone.
    void Add(E* u);
    // Links u before `before` (a linked element of this list); moving the
    // head, or to where it already is, does nothing.
    void Insert(E* u, E* before);
    // Unlinks u; an unlinked u is left alone.
    void Remove(E* u);
    // Unlinks every element.
    void Clear();
    // One pass; step(e) calls the element's hook. A throw is logged and the
    // pass goes on.
    template <class Step>
    void Run(Step step);

private:
    void RunPass(auto& step);
    bool Visit(E* e, uint64_t pass, auto& step);
    uint64_t m_passes = 0;
};

using IUpdateQueue = QueueList<IUpdatable>;
using ILateUpdateQueue = QueueList<ILateUpdatable>;
using IFixedUpdateQueue = QueueList<IFixedUpdatable>;

template <class E>
void QueueList<E>::Add(E* u) {
    if (!u || u->prev) return;
    if (!head) {
        u->next = u->prev = u;
        head = u;
        return;
    }
    E* tail = head->prev;
    tail->next = u;
    head->prev = u;
    u->next = head;
    u->prev = tail;
}

template <class E>
void QueueList<E>::Insert(E* u, E* before) {
    if (!u || !before || u == before || !before->prev) return;
    if (u->prev) {
        if (u == head || before == u->next) return;
        if (u == current) current = u->next;
        u->prev->next = u->next;
        u->next->prev = u->prev;
    }
    E* p = before->prev;
    p->next = u;
    u->prev = p;
    u->next = before;
    before->prev = u;
    if (before == head) head = u;
}

template <class E>
void QueueList<E>::Remove(E* u) {
    if (!u || !u->prev) return;
    if (u->next == u) {
        if (head == u) head = nullptr;
        if (current == u) current = nullptr;
    } else {
        u->prev->next = u->next;
        u->next->prev = u->prev;
        if (head == u) head = u->next;
        if (current == u) current = u->next;
    }
    u->next = u->prev = nullptr;
}

template <class E>
void QueueList<E>::Clear() {
    current = nullptr;
    E* first = head;
    if (!first) return;
    head = nullptr;
    E* e = first;
    do {
        E* n = e->next;
        e->next = e->prev = nullptr;
        e = n;
    } while (e && e != first);
}

// Steps e unless this pass stepped it already (it removed and re-added or
// moved itself); false when skipped.
template <class E>
bool QueueList<E>::Visit(E* e, uint64_t pass, auto& step) {
    if (e->m_steppedBy == this && e->m_steppedPass == pass) return false;
    e->m_steppedBy = this;
    e->m_steppedPass = pass;
    try {
        step(e);
    } catch (...) {
        Oradun::Engine::detail::ReportListenerFault("update queue element", std::current_exception());
    }
    return true;
}

template <class E>
template <class Step>
void QueueList<E>::Run(Step step) {
    RunPass(step);
    // No pointer to an element outlives the pass.
    current = nullptr;
}

template <class E>
void QueueList<E>::RunPass(auto& step) {
    const uint64_t pass = ++m_passes;
    E* e = head;
    for (;;) {
        if (!e) return;
        current = e;
        Visit(e, pass, step);
        // e left or moved: its successor is the new first element.
        if (current == e) break;
        e = current;
    }
    E* n = e->next;
    if (!n || n == e) return;
    current = n;
    for (;;) {
        Visit(n, pass, step);
        E* c = current;
        if (c == n) {
            c = n->next;
            current = c;
        }
        if (c == head || !c) return;
        n = c;
    }
}

}  // namespace Utils

#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace MMO::Network {

// A first-in first-out queue over one reused array: pushing and popping
// allocate nothing once the array has grown to the largest backlog seen
// (std::deque allocates a block every few large elements). Not thread-safe.
template <class T>
class RingQueue {
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    void push_back(T value) {
        if (m_count == m_slots.size()) Grow();
        m_slots[(m_head + m_count) % m_slots.size()] = std::move(value);
        ++m_count;
    }
    T& front() { return m_slots[m_head]; }
    // Moves the first element out; its slot keeps a moved-from value.
    T take_front() {
        T value = std::move(m_slots[m_head]);
        m_head = (m_head + 1) % m_slots.size();
        --m_count;
        return value;
    }
    // Ends every element (their resources are released now), keeps the array.
    void clear() {
        while (m_count > 0) take_front();
        m_head = 0;
    }

private:
    void Grow() {
        std::vector<T> slots(m_slots.empty() ? 16 : m_slots.size() * 2);
        for (std::size_t i = 0; i < m_count; ++i)
            slots[i] = std::move(m_slots[(m_head + i) % m_slots.size()]);
        m_slots.swap(slots);
        m_head = 0;
    }

    std::vector<T> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

}  // namespace MMO::Network

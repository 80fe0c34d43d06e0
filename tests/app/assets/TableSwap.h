#pragma once
// A test's own rows in place of a live database table until the end of the
// scope, so a failing test cannot leave them behind for the next one.
#include <utility>

namespace RcTest {

template <class T>
class TableSwap {
public:
    TableSwap(T& slot, T rows) : m_slot(slot), m_saved(std::exchange(slot, std::move(rows))) {}
    ~TableSwap() { m_slot = std::move(m_saved); }
    TableSwap(const TableSwap&) = delete;
    TableSwap& operator=(const TableSwap&) = delete;

private:
    T& m_slot;
    T m_saved;
};

}  // namespace RcTest

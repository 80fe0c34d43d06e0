#pragma once

#include <utility>

namespace Oradun {

// Runs a cleanup when the scope ends, on return and on throw alike; replaces
// hand-written "dispose, then rethrow" blocks. Release() cancels it.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept : m_f(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (m_active) m_f();
    }
    void Release() noexcept { m_active = false; }

private:
    F m_f;
    bool m_active = true;
};

}  // namespace Oradun

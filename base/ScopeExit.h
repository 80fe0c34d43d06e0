#pragma once

#include <exception>
#include <utility>

namespace Oradun {

// Runs a cleanup when the scope ends, on return and on throw alike; replaces
// hand-written "dispose, then rethrow" blocks. Release() cancels it.
//
// A cleanup that throws on a normal scope end propagates its error, as the
// hand-written form did; while another error is already unwinding the scope
// that first error goes on and the cleanup's own is dropped (two errors in
// flight would end the process).
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept : m_f(std::move(f)), m_uncaught(std::uncaught_exceptions()) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() noexcept(false) {
        if (!m_active) return;
        if (std::uncaught_exceptions() == m_uncaught) {
            m_f();
            return;
        }
        try {
            m_f();
        } catch (...) {
        }
    }
    void Release() noexcept { m_active = false; }

private:
    F m_f;
    int m_uncaught;
    bool m_active = true;
};

}  // namespace Oradun

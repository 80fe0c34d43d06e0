#include "model/server/ScheduleFiber.h"

#include <chrono>

#include "model/net/ErrorText.h"

namespace MMO::Network::Fibers {

ScheduleFiber::ScheduleFiber(std::function<void()> call, int32_t startDelayMs, int32_t intervalMs)
    : m_call(std::move(call)), m_startDelayMs(startDelayMs), m_intervalDelayMs(intervalMs) {}

ScheduleFiber::~ScheduleFiber() {
    Dispose();
    // Disposed from inside the job earlier: the worker is still ending.
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        worker = std::move(m_thred);
    }
    if (!worker.joinable()) return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

void ScheduleFiber::Start() {
    std::lock_guard lock(m_mutex);
    if (m_abort.load()) return;
    // The previous worker (the one that failed, when this runs from
    // OnException) is joined by its successor, which it no longer waits for.
    std::thread previous = std::move(m_thred);
    m_thred = std::thread([this, previous = std::move(previous)]() mutable {
        if (previous.joinable()) previous.join();
        Run();
    });
}

void ScheduleFiber::Dispose() {
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        m_abort.store(true);
        // From inside the job the worker cannot join itself: it ends when the
        // job returns, and the destructor joins it.
        if (m_thred.get_id() != std::this_thread::get_id()) worker = std::move(m_thred);
    }
    m_wake.notify_all();
    if (worker.joinable()) worker.join();
}

void ScheduleFiber::OnException() {
    bool hasThread = false;
    {
        std::lock_guard lock(m_mutex);
        hasThread = m_thred.joinable() && !m_abort.load();
    }
    if (hasThread) Start();
}

bool ScheduleFiber::WaitAborted(int32_t ms) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                           [this] { return m_abort.load(); });
}

void ScheduleFiber::Run() {
    int32_t wait = m_startDelayMs;
    for (;;) {
        if (WaitAborted(wait)) return;
        try {
            if (m_call) m_call();
        } catch (...) {
            MMO::Common::ErrorText::LogCurrent();
            OnException();
            return;
        }
        wait = m_intervalDelayMs;
    }
}

}  // namespace MMO::Network::Fibers

#include "model/server/WorkerPool.h"

#include <algorithm>
#include <chrono>

namespace {
// A worker that runs out of items watches the queue this long before it
// sleeps. Waking a sleeping thread costs tens of microseconds on a virtual
// machine, as much as a whole loopback round trip, and a client's next
// request usually arrives within this window. At most two workers watch.
constexpr auto kSpinTime = std::chrono::microseconds(300);
constexpr int kMaxSpinners = 2;
}  // namespace

namespace MMO::Network::Context {

WorkerPool::WorkerPool(std::size_t threadCount) {
    threadCount = std::max<std::size_t>(threadCount, 1);
    m_threads.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) m_threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    Shutdown();
}

std::size_t WorkerPool::DefaultThreadCount() {
    // At least four, so that one slow request never holds up a client's
    // other requests even on a small machine.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 32);
}

bool WorkerPool::Queue(WorkItem item) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        m_items.push_back(std::move(item));
        m_pending.fetch_add(1, std::memory_order_release);
        // A watching worker takes it without a wake-up; it checks the queue
        // under the lock before it sleeps, so nothing is missed.
        wake = m_sleeping > 0 && m_spinners.load() == 0;
    }
    if (wake) m_wake.notify_one();
    return true;
}

bool WorkerPool::QueueBatch(std::vector<WorkItem>& items) {
    if (items.empty()) return !m_stopping.load();
    int wake = 0;
    bool all = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        for (auto& item : items) m_items.push_back(std::move(item));
        m_pending.fetch_add(static_cast<int>(items.size()), std::memory_order_release);
        // Each watching worker takes one without a wake-up.
        const int unwatched = static_cast<int>(items.size()) - m_spinners.load();
        wake = std::clamp(unwatched, 0, m_sleeping);
        all = wake > 1 && wake == m_sleeping;
    }
    items.clear();
    if (all) {
        m_wake.notify_all();
    } else {
        for (int i = 0; i < wake; ++i) m_wake.notify_one();
    }
    return true;
}

void WorkerPool::Shutdown() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        if (t.joinable()) t.join();
    m_threads.clear();
}

void WorkerPool::Run() {
    for (;;) {
        if (m_spinners.fetch_add(1) < kMaxSpinners) {
            const auto until = std::chrono::steady_clock::now() + kSpinTime;
            while (m_pending.load(std::memory_order_acquire) == 0 && !m_stopping.load() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        m_spinners.fetch_sub(1);
        WorkItem item;
        bool wakeAnother = false;
        {
            std::unique_lock lock(m_mutex);
            ++m_sleeping;
            m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            --m_sleeping;
            if (m_items.empty()) return;  // stopping, and nothing left
            item = m_items.take_front();
            m_pending.fetch_sub(1, std::memory_order_release);
            // Queue skips the wake-up while a worker watches; that watcher
            // takes one item, so pass the rest on to a sleeper, or they would
            // wait behind a long item with idle workers around.
            wakeAnother = !m_items.empty() && m_sleeping > 0;
        }
        if (wakeAnother) m_wake.notify_one();
        try {
            item();
        } catch (...) {
            // Items log their own errors; nothing may end a worker.
        }
    }
}

}  // namespace MMO::Network::Context

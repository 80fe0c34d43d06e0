#include "model/net/context/WorkerPool.h"

#include <algorithm>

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

bool WorkerPool::Queue(std::function<void()> item) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        m_items.push_back(std::move(item));
    }
    m_wake.notify_one();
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
        std::function<void()> item;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty()) return;  // stopping, and nothing left
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        try {
            item();
        } catch (...) {
            // Items log their own errors; nothing may end a worker.
        }
    }
}

}  // namespace MMO::Network::Context

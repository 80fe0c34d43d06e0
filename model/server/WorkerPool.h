#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "model/net/RingQueue.h"
#include "model/server/WorkItem.h"

namespace MMO::Network::Context {

// The worker threads that run the server's requests and disconnections.
// Items run in any order and in parallel; an item's error is its own
// business (items catch and log).
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False after Shutdown.
    bool Queue(WorkItem item);
    // Queues all of items (left empty) under one lock and wakes as many
    // sleeping workers as they need. False after Shutdown (items kept).
    bool QueueBatch(std::vector<WorkItem>& items);
    // Runs what is queued, then ends the threads. Idempotent; never call it
    // from a worker.
    void Shutdown();

    static std::size_t DefaultThreadCount();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    RingQueue<WorkItem> m_items;          // under m_mutex
    std::atomic<bool> m_stopping{false};  // set under m_mutex, read anywhere
    int m_sleeping = 0;                   // workers waiting on m_wake, under m_mutex
    std::atomic<int> m_pending{0};        // m_items.size(), readable without the lock
    std::atomic<int> m_spinners{0};
    std::vector<std::thread> m_threads;
};

}  // namespace MMO::Network::Context

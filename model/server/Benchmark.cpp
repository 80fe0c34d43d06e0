/*
 * Returns copies of the traffic counters, each read under the lock, so two calls may show
 * different moments.
 */
#include "model/server/Benchmark.h"

namespace MMO::Network {

int32_t Benchmark::OperationsInProgress() {
    std::lock_guard lock(m_lock);
    return m_operationsInProgress;
}

int64_t Benchmark::OperationsCompleted() {
    std::lock_guard lock(m_lock);
    return m_operationsCompleted;
}

int64_t Benchmark::OperationSendBytes(uint8_t code) {
    std::lock_guard lock(m_lock);
    // Looking up with find leaves the map unchanged for a code not yet seen.
    auto it = m_operationsSendBytes.find(code);
    return it == m_operationsSendBytes.end() ? 0 : it->second;
}

int64_t Benchmark::EventSendBytes(uint8_t code) {
    std::lock_guard lock(m_lock);
    auto it = m_eventsSendBytes.find(code);
    return it == m_eventsSendBytes.end() ? 0 : it->second;
}

}  // namespace MMO::Network

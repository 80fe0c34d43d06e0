#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace MMO::Network {

// Traffic counters of one server, for the server application.
class Benchmark {
public:
    // Guards every counter below except m_bytesSend.
    std::mutex m_lock;
    int32_t m_operationsInProgress = 0;
    // Operation code -> bytes of response frames sent for it.
    std::map<uint8_t, int64_t> m_operationsSendBytes;
    // Event code -> bytes of event frames sent for it, once per receiver.
    std::map<uint8_t, int64_t> m_eventsSendBytes;
    // Every byte the transport has sent; 64-bit, since a busy server passes
    // 2 GiB within hours.
    std::atomic<int64_t> m_bytesSend{0};
    int64_t m_operationsCompleted = 0;

    // Copies taken under the lock.
    int32_t OperationsInProgress();
    int64_t OperationsCompleted();
    int64_t OperationSendBytes(uint8_t code);
    int64_t EventSendBytes(uint8_t code);
};

}  // namespace MMO::Network

#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "model/net/Delivery.h"
#include "model/net/LogLimiter.h"
#include "model/net/OperationRequest.h"
#include "model/net/PeerBase.h"
#include "model/net/RingQueue.h"
#include "model/net/SendParameters.h"
#include "model/server/IReceiveOperationHandler.h"
#include "model/server/InitRequest.h"
#include "model/server/OperationThreadEnv.h"
#include "model/server/ServerConfig.h"

namespace MMO::Network {

// The server's object for one connected client. The server application
// derives its own peer class from it and makes it in CreatePeer.
//
// A ClientPeer is bound to one transport peer for its life, and the
// transport makes a new transport peer object for every connection, so
// whatever is sent through a ClientPeer reaches that one connection or
// nobody: a client that comes later into the same transport slot has
// another transport peer and another SessionId.
class ClientPeer : public PeerBase {
public:
    // Puts this peer into the transport peer's tag slot (the connection key
    // that stood there is gone: read it first) and notes the time.
    explicit ClientPeer(const InitRequest& initRequest);

    void OnDisconnect(DisconnectReason reasonCode, const std::string& reasonDetail) override;

    // The next request uses the handler set at that time. Any thread.
    void SetCurrentOperationHandler(std::shared_ptr<Operations::IReceiveOperationHandler> handler);

    // One event frame to this client. The record needs EventDataId() and
    // To(). False when there is no transport peer or the transport refused
    // the frame (the client has left). Null parameters mean ReliableOrdered.
    template <class Data>
    bool SendEvent(const Data& data, const SendParameters* sendParams = nullptr) {
        return SendEventFrame(data.EventDataId(), CreateEventPacket(data), sendParams);
    }
    // One event frame, encoded once, to every connected client of the list
    // (null entries and clients without a connected transport peer are
    // skipped); counts frame length times receivers. Returns true.
    template <class Data>
    static bool BroadcastEvent(const std::vector<std::shared_ptr<ClientPeer>>& clients, const Data& data,
                               const SendParameters* sendParams = nullptr) {
        return BroadcastEventFrame(clients, data.EventDataId(), CreateEventPacket(data), sendParams);
    }

    // Handles one request on the calling worker thread and sends its
    // response with the request's delivery method. False when no handler
    // ran it (none set: the client is disconnected).
    bool ReceiveOperation(const OperationRequest& operationRequest, Delivery deliveryMethod,
                          const ServerConfig& config);

    // The event frame of data: 'e', the event code, the record's bytes.
    template <class Data>
    static std::vector<uint8_t> CreateEventPacket(const Data& data) {
        return CreateEventPacket(data.EventDataId(), data.To());
    }
    static std::vector<uint8_t> CreateEventPacket(uint8_t eventCode, std::span<const uint8_t> body);
    // Adds bytesSend to the event's entry in the stored server
    // configuration's counters (the last server started in the process).
    static void BenchmarkEvent(int eventId, int64_t bytesSend);
    // The same in the counters of the server this peer belongs to; what
    // SendEvent and BroadcastEvent use, so two servers in one process keep
    // their own figures.
    void CountEvent(int eventId, int64_t bytesSend) const;

    // Sends an already built event frame; what SendEvent and BroadcastEvent
    // come down to.
    bool SendEventFrame(uint8_t eventCode, std::vector<uint8_t> frame, const SendParameters* sendParams);
    static bool BroadcastEventFrame(const std::vector<std::shared_ptr<ClientPeer>>& clients,
                                    uint8_t eventCode, const std::vector<uint8_t>& frame,
                                    const SendParameters* sendParams);

    // Fairness bookkeeping of the server context; any thread. BeginRequest
    // counts one more request of this client unless the client is over a
    // bound of config (requests in progress, bytes queued for it): then it is
    // disconnected, once and with one log line, and false comes back.
    bool BeginRequest(const ServerConfig& config, std::size_t bytes);
    void EndRequest(std::size_t bytes) {
        m_requestsInProgress.fetch_sub(1, std::memory_order_relaxed);
        m_requestBytesInProgress.fetch_sub(bytes, std::memory_order_relaxed);
    }
    int32_t RequestsInProgress() const { return m_requestsInProgress.load(std::memory_order_relaxed); }
    // Counts one frame of this client that the server cannot use; past
    // config's bound within its window the client is disconnected, once and
    // with one log line, and true comes back. Any thread.
    bool CountUnusableFrame(const ServerConfig& config);
    // The client went over a bound and was disconnected for it.
    bool OverLimit() const { return m_overLimit.load(std::memory_order_acquire); }
    // Set when the context handles this client's disconnection; a request
    // of it that has not started by then never runs.
    void MarkDisconnectHandled() { m_disconnectHandled.store(true, std::memory_order_release); }
    bool DisconnectHandled() const { return m_disconnectHandled.load(std::memory_order_acquire); }

    // The server context's queue of this client's requests that wait for a
    // worker, and the number of this client's items in the pool's queue.
    // Kept here, not in a map of the context, so that queueing a request
    // allocates nothing once the queue has grown to the client's backlog.
    struct WaitingRequests {
        std::mutex mutex;
        RingQueue<Context::OperationThreadEnv> pending;  // under mutex
        int scheduled = 0;                               // under mutex
    };
    WaitingRequests& Waiting() { return m_waiting; }

    // Number of this connection, unique in the process.
    uint64_t SessionId() const { return m_sessionId; }
    // The transport peer this ClientPeer is bound to.
    std::shared_ptr<TransportPeer> NativePeer() const { return TransportPeerRef(); }

private:
    std::shared_ptr<Operations::IReceiveOperationHandler> OperationHandler() const;
    // Through the server's limiter, keyed by this client's address.
    void LogLimited(LogLevel level, const char* kind, const std::string& line) const;

    std::shared_ptr<Operations::IReceiveOperationHandler> m_opHandler;  // under m_handlerMutex
    mutable std::mutex m_handlerMutex;
    // The counters only, not the whole configuration: the configuration
    // holds the application, which holds its peers.
    const std::shared_ptr<Benchmark> m_benchmark;
    const std::chrono::steady_clock::time_point m_connectionTime;
    const uint64_t m_sessionId;
    const std::shared_ptr<LogLimiter> m_logLimiter;  // null: log every line
    std::atomic<int32_t> m_requestsInProgress{0};
    std::atomic<std::size_t> m_requestBytesInProgress{0};
    std::atomic<bool> m_overLimit{false};
    std::mutex m_unusableMutex;
    std::chrono::steady_clock::time_point m_unusableWindowStart;  // under m_unusableMutex
    int32_t m_unusableFrames = 0;                                 // in the window; under m_unusableMutex
    std::atomic<bool> m_disconnectHandled{false};
    WaitingRequests m_waiting;
};

}  // namespace MMO::Network

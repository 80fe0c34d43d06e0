#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/net/LogLimiter.h"
#include "model/net/TransportSettings.h"
#include "model/server/Benchmark.h"

namespace MMO::Network {

class IServerApplication;

// Settings of one server.
struct ServerConfig {
    int32_t m_port = 0;  // 0 picks a free port (tests)
    std::shared_ptr<IServerApplication> m_application;
    int32_t m_maxClients = 0;
    std::shared_ptr<Benchmark> m_benchmark = std::make_shared<Benchmark>();

    // Fairness: a client over either bound is disconnected (docs/operations.md).
    // Requests of one client queued or running at once, and their bytes. A
    // client may send a burst of requests without waiting (hundreds: the
    // load test sends 500), but not keep sending faster than we answer.
    // [Limit: >= 1]
    int32_t m_maxRequestsInProgress = 1024;
    // [Units: bytes] [Limit: >= kMaxMessageSize]
    std::size_t m_maxRequestBytesInProgress = 8 * 1024 * 1024;
    // Bytes sent to one client and not yet acknowledged (responses and
    // events). A client that keeps asking without taking its answers grows
    // this; an honest one stays far below. [Units: bytes] [Limit: >= 1]
    std::size_t m_maxOutgoingBytes = 4 * 1024 * 1024;
    // The same counted in messages: the transport walks a client's whole
    // queue whenever it sends, so thousands of small answers waiting for
    // one client slow every other. [Limit: >= 1]
    std::size_t m_maxOutgoingMessages = 4096;
    // A client that sends more than this many frames the server cannot use
    // (empty, or shorter than a request header) within one window is
    // disconnected the same way; an honest client sends none. A frame of
    // another kind than a request disconnects at once. [Limit: >= 0]
    int32_t m_maxUnusableFrames = 16;
    // [Units: ms] [Limit: >= 1]
    uint32_t m_unusableFramesWindowMs = 10000;
    // After a client is disconnected for any of these, connection requests
    // from its address are dropped unanswered for this long, so that one
    // that connects again at once costs a datagram, not a connection. Other
    // clients of that address stay; a new one there is delayed, not
    // refused (its connect is resent). 0: never. [Units: ms]
    uint32_t m_misbehaviourBarMs = 2000;
    // What a peer can make this server log, a few lines a second per peer
    // and kind.
    std::shared_ptr<LogLimiter> m_logLimiter = std::make_shared<LogLimiter>();
    // The transport's tuning; the protocol's values unless a test shortens
    // the time-out or adds loss.
    TransportSettings m_transportSettings;
};

}  // namespace MMO::Network

#pragma once

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "model/net/Delivery.h"
#include "model/net/IPEndPoint.h"

namespace MMO::Network {

class TransportHost;

// Connection state of one transport peer.
enum class TransportPeerState : int32_t {
    Connecting = 0,     // request sent (client) or received (server), not yet accepted
    Connected = 1,      // accepted; messages flow
    Disconnecting = 2,  // a local disconnect is under way
    Disconnected = 3,   // ended; the object stays valid but sends nothing
};

// One remote end of a transport endpoint. Made by the transport only; every
// method may be called from any thread.
class TransportPeer : public std::enable_shared_from_this<TransportPeer> {
public:
    TransportPeerState State() const { return m_state.load(std::memory_order_acquire); }
    bool IsConnected() const { return State() == TransportPeerState::Connected; }

    // Remote address and port; empty address until known.
    IPEndPoint EndPoint() const;

    // The library's averaged round-trip time in milliseconds.
    int RoundTripTime() const { return static_cast<int>(m_roundTripTime.load(std::memory_order_relaxed)); }

    // Queues one message for the network thread. False when the peer is not
    // connected, the delivery method is unknown or the message is larger
    // than kMaxMessageSize; nothing is sent then.
    bool Send(Delivery delivery, std::vector<uint8_t> message);
    // An empty vector for the next message to Send, with the room of an
    // earlier sent message when one is spare, so that writing a frame
    // allocates nothing. Any thread.
    std::vector<uint8_t> TakeSendBuffer();

    // Bytes handed to Send and not yet sent out (unreliable) or acknowledged
    // (reliable), each message counted with kQueuedOverheadBytes for its
    // bookkeeping: what a peer that does not keep up makes us hold, also
    // when it is made of many small answers.
    std::size_t QueuedBytes() const {
        const int64_t n = m_queuedBytes.load(std::memory_order_relaxed);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // Graceful disconnect; the end is reported as a disconnection event.
    void Disconnect();

    // One object the owner keeps with the peer (the server keeps the
    // connection key and then its own peer object here).
    std::any Tag() const;
    void SetTag(std::any tag);
    // A copy of the tag's value when it holds a T, else T{}: no copy of the
    // std::any itself, which puts anything larger than a pointer on the heap.
    template <class T>
    T TagValue() const {
        std::lock_guard lock(m_tagMutex);
        const T* value = std::any_cast<T>(&m_tag);
        return value ? *value : T{};
    }

    // Messages handed to Send and not yet sent out or acknowledged. The
    // library walks a peer's whole queue each time it sends, so a long one
    // costs every other peer's round too.
    std::size_t QueuedMessages() const {
        const int64_t n = m_queuedMessages.load(std::memory_order_relaxed);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // [Units: bytes]
    static constexpr int64_t kQueuedOverheadBytes = 128;
    // A message's weight in QueuedBytes; an empty one is sent without a
    // buffer and weighs nothing.
    static int64_t QueuedCost(std::size_t size) {
        return size == 0 ? 0 : static_cast<int64_t>(size) + kQueuedOverheadBytes;
    }

private:
    friend class TransportHost;
    explicit TransportPeer(std::weak_ptr<TransportHost> host) : m_host(std::move(host)) {}

    std::weak_ptr<TransportHost> m_host;
    std::atomic<TransportPeerState> m_state{TransportPeerState::Connecting};
    std::atomic<uint32_t> m_address{0};  // IPv4, network byte order
    std::atomic<uint16_t> m_port{0};
    std::atomic<uint32_t> m_roundTripTime{500};
    std::atomic<int64_t> m_queuedBytes{0};
    std::atomic<int64_t> m_queuedMessages{0};  // of the messages counted in m_queuedBytes
    mutable std::mutex m_tagMutex;
    std::any m_tag;

    // Touched under the host lock only (the network thread, or a driving client thread).
    void* m_native = nullptr;        // the library's peer while it exists
    bool m_nativeConnected = false;  // the library's handshake has completed
    bool m_localDisconnect = false;  // we asked for the end
    uint64_t m_deadlineMs = 0;       // end of the connection attempt (client) or reject linger (server)
    // When we last heard from the remote end (a datagram it sent or an
    // acknowledgement of ours), for the disconnect time-out: the library
    // tests its own only when a resend falls due, which its back-off puts
    // up to twice the time-out late.
    uint64_t m_lastHeardMs = 0;
    uint32_t m_libraryHeard = 0;  // the library's last receive time when we last looked
    // Server: bytes of received messages (with their bookkeeping) handed to
    // the event queue and not yet polled; read and written by any thread.
    std::atomic<int64_t> m_undeliveredBytes{0};
};

}  // namespace MMO::Network

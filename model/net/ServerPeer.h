#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "model/net/DisconnectReason.h"
#include "model/net/EventData.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/LogLimiter.h"
#include "model/net/OperationRequest.h"
#include "model/net/PeerBase.h"
#include "model/net/SocketError.h"
#include "model/net/TransportSettings.h"

namespace MMO::Network {

class TransportClient;

// The client's end of one server connection. Makes one connection in its
// life; Service hands what arrived to the listener.
class ServerPeer : public PeerBase {
public:
    // Events handled per Service call, unless more than kServiceOverflow wait.
    static constexpr int kServiceMaxEvents = 20;
    static constexpr int kServiceOverflow = 100;

    // No network activity yet. The listener is not owned.
    explicit ServerPeer(IClietNetworkListener* listener);
    ~ServerPeer() override;

    // Stops the transport endpoint (the server is told that we leave) and
    // drops it; afterwards nothing connects or services again.
    void Stop() override;

    virtual void SetClietNetworkListener(IClietNetworkListener* listener);
    IClietNetworkListener* Listener() const { return m_listener.load(); }

    // Starts the one connection attempt of this object. False only when the
    // local socket could not be bound; the outcome comes later through the
    // listener. Throws std::logic_error on a second call or after Stop, and
    // std::invalid_argument for a key longer than 4 bytes.
    virtual bool Connect(const std::string& address, int port, const std::string& key);
    // Sends a request frame, ReliableOrdered when reliable and Sequenced
    // otherwise. False when the transport refused it (not connected, frame
    // larger than kMaxMessageSize). Any thread. Throws std::logic_error
    // before Connect and std::out_of_range for an offset outside Parameters.
    virtual bool RequestOperation(const OperationRequest& op, bool reliable);
    // Hands queued transport events to this connection and its listener.
    virtual void Service();

    // No transport peer, or the transport peer has ended.
    bool IsDisconnected() const;
    // Transport events waiting for Service (0 without an endpoint).
    std::size_t QueuedEventCount() const;

    // Called once, inside Service (or on the network thread with
    // m_asynchEvents), when the connection has ended, before the listener
    // hears of it. The operations manager of this connection sets it to let
    // go of its exchanges in flight; null clears it.
    void SetConnectionEndedHook(std::function<void()> hook);

    // How the connection ended, once it has (before the listener hears of
    // it): the transport's reason and socket error. Any thread.
    struct ConnectionEnd {
        DisconnectReason reason;
        SocketError error;
    };
    std::optional<ConnectionEnd> EndReason() const;

    // The limiter of the lines the server can make this connection write
    // (a client shares its context's); set before Connect. Each connection
    // counts as its own source (its address and port).
    void SetLogLimiter(std::shared_ptr<LogLimiter> limiter);

    // Transport tuning for the next Connect (tests shorten the time-out); the
    // protocol's values by default.
    void SetTransportSettings(const TransportSettings& settings) { m_transportSettings = settings; }

private:
    class NetEventsListener;
    friend class NetEventsListener;

    void OnConnected(const std::shared_ptr<TransportPeer>& peer);
    void OnDisconnected(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason,
                        SocketError error);
    void OnReceived(const struct ReceivedMessage& message);
    // One line for an error in a frame or a listener call, limited: a
    // hostile server must not flood our log.
    void LogCurrentException();

    std::atomic<IClietNetworkListener*> m_listener;
    std::unique_ptr<NetEventsListener> m_netEventsListener;
    std::unique_ptr<TransportClient> m_client;
    Packets::EventData m_eventData;

    TransportSettings m_transportSettings;
    bool m_used = false;               // Connect was called
    std::atomic<bool> m_ended{false};  // the disconnection has been reported
    mutable std::mutex m_hookMutex;
    std::function<void()> m_endedHook;         // under m_hookMutex
    std::optional<ConnectionEnd> m_endReason;  // under m_hookMutex
    std::shared_ptr<LogLimiter> m_logLimiter = std::make_shared<LogLimiter>();
    std::string m_logSource = "server";
};

}  // namespace MMO::Network

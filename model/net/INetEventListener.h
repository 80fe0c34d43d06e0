#pragma once

#include <memory>
#include <string>

#include "model/net/ByteBuffer.h"
#include "model/net/Delivery.h"
#include "model/net/DisconnectReason.h"
#include "model/net/IPEndPoint.h"
#include "model/net/SocketError.h"

namespace MMO::Network {

class TransportPeer;
class TransportHost;

// One received message: the whole message in Bytes, the payload from Offset
// (the transport adds no header of its own, so Offset is 0), and the method
// it arrived by.
struct ReceivedMessage {
    ByteBuffer Bytes;
    int32_t Offset = 0;
    Delivery DeliveryMethod = Delivery::ReliableOrdered;
};

// A client asking to connect (server side). The listener answers with Accept
// or Reject during its call; an unanswered request is rejected.
class ConnectionRequest {
public:
    ConnectionRequest(std::shared_ptr<TransportHost> host, std::shared_ptr<TransportPeer> peer,
                      std::string key)
        : m_host(std::move(host)), m_peer(std::move(peer)), m_key(std::move(key)) {}

    // The connection key the client sent. Never log it.
    const std::string& Key() const { return m_key; }
    const std::shared_ptr<TransportPeer>& Peer() const { return m_peer; }

    // Admits the client; returns its peer, or null when it has gone already
    // or the request was answered before.
    std::shared_ptr<TransportPeer> Accept();
    // Refuses the client: it sees ConnectionRejected and never connects.
    void Reject();
    // Refuses the client because the server holds as many as it takes: it
    // sees ServerFull (a client of another make, a plain refusal).
    void RejectFull();
    bool Answered() const { return m_answered; }

private:
    std::shared_ptr<TransportHost> m_host;
    std::shared_ptr<TransportPeer> m_peer;
    std::string m_key;
    bool m_answered = false;
};

// Transport events of one endpoint, each with a default that ignores it.
class INetEventListener {
public:
    virtual ~INetEventListener() = default;
    // Server: a client asks to connect.
    virtual void OnConnectionRequest(ConnectionRequest& request) { request.Reject(); }
    // Client: the server accepted us. Server: a client was accepted.
    virtual void OnPeerConnected(const std::shared_ptr<TransportPeer>&) {}
    // A connected peer, or (client) a connection attempt, has ended.
    virtual void OnPeerDisconnected(const std::shared_ptr<TransportPeer>&, DisconnectReason, SocketError) {}
    // One message from a connected peer; the bytes stay valid as long as the
    // listener holds the buffer.
    virtual void OnNetworkReceive(const std::shared_ptr<TransportPeer>&, const ReceivedMessage&) {}
    // The socket reported an error.
    virtual void OnNetworkError(const IPEndPoint&, SocketError) {}
};

}  // namespace MMO::Network

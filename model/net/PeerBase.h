#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "model/net/DisconnectReason.h"
#include "model/net/IPEndPoint.h"
#include "model/net/TransportPeer.h"

namespace MMO::Network {

// Base of both connection ends: holds the transport peer.
class PeerBase {
public:
    // Ping when there is no transport peer.
    static constexpr int kNoPing = 9999;

    PeerBase() = default;
    explicit PeerBase(std::shared_ptr<TransportPeer> peer) : m_peer(std::move(peer)) {}
    virtual ~PeerBase() = default;
    PeerBase(const PeerBase&) = delete;
    PeerBase& operator=(const PeerBase&) = delete;

    virtual void Stop() {}
    virtual void OnDisconnect(DisconnectReason reasonCode, const std::string& reasonDetail) {
        (void)reasonCode;
        (void)reasonDetail;
    }
    // Asks the transport peer, if any, to disconnect; the end is reported
    // like any other disconnection.
    virtual void Disconnect();

    // Half the transport's averaged round-trip time in milliseconds, or
    // kNoPing without a transport peer.
    int Ping() const;
    // Remote end of the transport peer (empty without one).
    IPEndPoint EndPoint() const;
    // A transport peer exists and is connected.
    bool IsConnected() const;

protected:
    // The transport peer, or null; safe from any thread.
    std::shared_ptr<TransportPeer> TransportPeerRef() const;
    void SetTransportPeer(std::shared_ptr<TransportPeer> peer);

private:
    mutable std::mutex m_peerMutex;  // m_peer is set on the owner's thread, read anywhere
    std::shared_ptr<TransportPeer> m_peer;
};

}  // namespace MMO::Network

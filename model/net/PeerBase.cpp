/*
 * Forwards connection calls to the transport peer through a shared_ptr copied under the lock, so
 * the peer stays alive during the call and the mutex is not held while it runs.
 */
#include "model/net/PeerBase.h"

namespace MMO::Network {

void PeerBase::Disconnect() {
    if (auto peer = TransportPeerRef()) peer->Disconnect();
}

int PeerBase::Ping() const {
    auto peer = TransportPeerRef();
    // Integer division rounds down: a round trip of 85 ms gives 42.
    return peer ? peer->RoundTripTime() / 2 : kNoPing;
}

IPEndPoint PeerBase::EndPoint() const {
    auto peer = TransportPeerRef();
    return peer ? peer->EndPoint() : IPEndPoint{};
}

bool PeerBase::IsConnected() const {
    auto peer = TransportPeerRef();
    return peer && peer->IsConnected();
}

std::shared_ptr<TransportPeer> PeerBase::TransportPeerRef() const {
    std::lock_guard lock(m_peerMutex);
    return m_peer;
}

void PeerBase::SetTransportPeer(std::shared_ptr<TransportPeer> peer) {
    std::lock_guard lock(m_peerMutex);
    m_peer = std::move(peer);
}

}  // namespace MMO::Network

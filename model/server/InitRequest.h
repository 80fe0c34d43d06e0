#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/net/TransportPeer.h"

namespace MMO::Network {

// One new connection, as the server application learns of it.
class InitRequest {
public:
    explicit InitRequest(std::shared_ptr<TransportPeer> peer) : m_peer(std::move(peer)) {}

    // The port of the peer's end point, that is the client's port.
    int LocalPort() const;
    std::string RemoteIP() const;
    // The key the client was admitted with, or none when the server checks
    // no keys. Gone once a ClientPeer has been made for the connection.
    std::optional<std::string> ConnectionKey() const;
    const std::shared_ptr<TransportPeer>& NativePeer() const { return m_peer; }

private:
    std::shared_ptr<TransportPeer> m_peer;
};

}  // namespace MMO::Network

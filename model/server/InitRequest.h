#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/net/TransportPeer.h"
#include "model/server/ServerConfig.h"

namespace MMO::Network {

// One new connection, as the server application learns of it.
class InitRequest {
public:
    // config: the settings of the server the connection belongs to; null
    // means the stored server configuration (NetCoreServer::Config).
    explicit InitRequest(std::shared_ptr<TransportPeer> peer, std::shared_ptr<ServerConfig> config = nullptr)
        : m_peer(std::move(peer)), m_config(std::move(config)) {}

    // The port of the peer's end point, that is the client's port.
    int LocalPort() const;
    std::string RemoteIP() const;
    // The key the client was admitted with, or none when the server checks
    // no keys. Gone once a ClientPeer has been made for the connection.
    std::optional<std::string> ConnectionKey() const;
    const std::shared_ptr<TransportPeer>& NativePeer() const { return m_peer; }
    const std::shared_ptr<ServerConfig>& Config() const { return m_config; }

private:
    std::shared_ptr<TransportPeer> m_peer;
    std::shared_ptr<ServerConfig> m_config;
};

}  // namespace MMO::Network

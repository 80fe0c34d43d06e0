/*
 * Reads a connection's details from its transport peer at the time of the call; without a peer it
 * gives neutral values.
 */
#include "model/server/InitRequest.h"

namespace MMO::Network {

int InitRequest::LocalPort() const {
    return m_peer ? m_peer->EndPoint().Port : 0;
}

std::string InitRequest::RemoteIP() const {
    return m_peer ? m_peer->EndPoint().Address : std::string();
}

std::optional<std::string> InitRequest::ConnectionKey() const {
    if (!m_peer) return std::nullopt;
    // The cast's pointer points into this local; a tag of another type gives null, hence no key.
    const std::any tag = m_peer->Tag();
    if (const auto* key = std::any_cast<std::string>(&tag)) return *key;
    return std::nullopt;
}

}  // namespace MMO::Network

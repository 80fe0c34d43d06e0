/*
 * Thin client-side wrapper that fixes the role and local bind of a TransportHost and passes
 * connection calls on to it.
 */
#include "model/net/TransportClient.h"

namespace MMO::Network {

TransportClient::TransportClient(INetEventListener* listener, TransportSettings settings)
    : m_host(std::make_shared<TransportHost>(TransportHost::Role::Client, listener, settings)) {}

TransportClient::~TransportClient() {
    // The host is held by shared_ptr, so releasing it here need not destroy it; the explicit Stop
    // ends its work regardless.
    m_host->Stop();
}

bool TransportClient::Start() {
    return m_host->Start("0.0.0.0", 0, 1);
}

std::shared_ptr<TransportPeer> TransportClient::Connect(const std::string& address, int port,
                                                        const std::string& key) {
    return m_host->Connect(address, port, key);
}

}  // namespace MMO::Network

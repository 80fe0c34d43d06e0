#include "model/net/TransportServer.h"

#include <algorithm>

namespace MMO::Network {

namespace {
// Slots beyond the client limit, so that clients over the limit reach the
// admission step and are told they are rejected instead of timing out.
constexpr int kRejectionSlots = 16;
}  // namespace

TransportServer::TransportServer(INetEventListener* listener, TransportSettings settings)
    : m_host(std::make_shared<TransportHost>(TransportHost::Role::Server, listener, settings)) {}

TransportServer::~TransportServer() {
    m_host->Stop();
}

bool TransportServer::Start(int port, int maxClients, const std::string& bindAddress) {
    const int slots = std::max(maxClients, 0) + kRejectionSlots;
    return m_host->Start(bindAddress, port, static_cast<std::size_t>(slots));
}

}  // namespace MMO::Network

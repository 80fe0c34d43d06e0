#pragma once

#include <memory>
#include <string>

#include "model/net/INetEventListener.h"
#include "model/net/TransportHost.h"
#include "model/net/TransportPeer.h"
#include "model/net/TransportSettings.h"

namespace MMO::Network {

// Client end of the transport: one local socket, one connection.
class TransportClient {
public:
    // The listener must outlive Stop.
    TransportClient(INetEventListener* listener, TransportSettings settings);
    ~TransportClient();

    // Binds a socket on any free local port; false when that fails.
    bool Start();
    // Starts one connection attempt. The peer comes back at once; the result
    // arrives later as OnPeerConnected, or as OnPeerDisconnected (a refused
    // key or a full server gives ConnectionRejected). The key (at most 4
    // bytes, no NUL; longer throws std::invalid_argument) travels in the
    // connect request.
    std::shared_ptr<TransportPeer> Connect(const std::string& address, int port, const std::string& key);
    // See TransportHost::Poll.
    int Poll(int maxEvents, int overflowCount) { return m_host->Poll(maxEvents, overflowCount); }
    std::size_t QueuedEventCount() const { return m_host->QueuedEventCount(); }
    // Tells the server that we leave and ends the network thread.
    void Stop() { m_host->Stop(); }
    int LocalPort() const { return m_host->LocalPort(); }

private:
    std::shared_ptr<TransportHost> m_host;
};

}  // namespace MMO::Network

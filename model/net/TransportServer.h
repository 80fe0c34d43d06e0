#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/net/INetEventListener.h"
#include "model/net/TransportHost.h"
#include "model/net/TransportSettings.h"

namespace MMO::Network {

// Server end of the transport: listens on a port and admits clients through
// OnConnectionRequest (Accept or Reject, with the key the client sent). The
// admission policy (key list, client limit) belongs to the owner; this class
// offers what it needs: the key, ConnectedPeersCount, one tag per peer,
// network errors and a 64-bit count of bytes sent.
class TransportServer {
public:
    // The listener must outlive Stop.
    TransportServer(INetEventListener* listener, TransportSettings settings);
    ~TransportServer();

    // Listens on bindAddress:port (port 0 picks a free one, see LocalPort).
    // maxClients sizes the library's peer slots, with room beyond it for
    // clients that come only to be rejected. False when binding failed.
    bool Start(int port, int maxClients, const std::string& bindAddress = "0.0.0.0");
    // Hands every queued event to the listener on the caller's thread.
    int PollEvents() { return m_host->Poll(-1, 0); }
    std::size_t QueuedEventCount() const { return m_host->QueuedEventCount(); }
    // Tells every connected client that the server leaves, then stops.
    void Stop() { m_host->Stop(); }

    int LocalPort() const { return m_host->LocalPort(); }
    // Clients accepted and not yet disconnected; counts an accept at once.
    int ConnectedPeersCount() const { return m_host->ConnectedPeersCount(); }
    // Every byte of every datagram sent so far.
    uint64_t BytesSent() const { return m_host->BytesSent(); }
    // For ms from now, connection requests from address (IPv4 text) are
    // dropped unanswered, before the library spends anything on them; its
    // clients already connected stay. For a client thrown out that would
    // connect again at once. Any thread; at most a few thousand addresses
    // at a time.
    void BarAddress(const std::string& address, uint32_t ms) { m_host->Bar(address, ms); }
    // Called on the network thread with each batch of bytes sent; set before
    // Start (the owner adds it to its traffic counters).
    void SetBytesSentHook(std::function<void(uint64_t)> hook) { m_host->SetBytesSentHook(std::move(hook)); }

private:
    std::shared_ptr<TransportHost> m_host;
};

}  // namespace MMO::Network

#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/net/INetEventListener.h"
#include "model/net/TransportPeer.h"
#include "model/net/TransportServer.h"

namespace RcTest {

// Polls `pump` until `done` holds or the time is up; true when done.
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    pump();
    return done();
}

// A bare listener on our server-side transport, for the transport's own
// tests, which sit below the server end of the protocol (tests/support/server/
// holds the protocol's test server): listens on 127.0.0.1 with a free port,
// admits clients by key list and client limit, records what arrives, and sends
// raw frames back. Pump() runs its events on the caller's thread.
class RawTransportServer : public MMO::Network::INetEventListener {
public:
    struct Received {
        std::shared_ptr<MMO::Network::TransportPeer> peer;
        std::vector<uint8_t> bytes;
        MMO::Network::Delivery delivery;
    };

    explicit RawTransportServer(std::vector<std::string> keys, int maxClients = 8,
                                MMO::Network::TransportSettings settings = {})
        : m_keys(std::move(keys)), m_maxClients(maxClients), m_server(this, settings) {}
    ~RawTransportServer() override { m_server.Stop(); }

    bool Start() { return m_server.Start(0, m_maxClients, "127.0.0.1"); }
    int Port() const { return m_server.LocalPort(); }
    void Pump() { m_server.PollEvents(); }
    void Stop() { m_server.Stop(); }
    MMO::Network::TransportServer& Transport() { return m_server; }

    // Answer every request frame with this (the request's bytes); unset by default.
    std::function<void(const std::shared_ptr<MMO::Network::TransportPeer>&, const Received&)> onReceive;

    void OnConnectionRequest(MMO::Network::ConnectionRequest& request) override {
        ++requests;
        if (m_server.ConnectedPeersCount() >= m_maxClients) {
            request.RejectFull();
            return;
        }
        if (std::find(m_keys.begin(), m_keys.end(), request.Key()) == m_keys.end()) {
            request.Reject();
            return;
        }
        request.Accept();
    }
    void OnPeerConnected(const std::shared_ptr<MMO::Network::TransportPeer>& peer) override {
        std::lock_guard lock(m_mutex);
        peers.push_back(peer);
    }
    void OnPeerDisconnected(const std::shared_ptr<MMO::Network::TransportPeer>&,
                            MMO::Network::DisconnectReason reason, MMO::Network::SocketError) override {
        std::lock_guard lock(m_mutex);
        disconnects.push_back(reason);
    }
    void OnNetworkReceive(const std::shared_ptr<MMO::Network::TransportPeer>& peer,
                          const MMO::Network::ReceivedMessage& message) override {
        Received r{peer, std::vector<uint8_t>(message.Bytes->begin() + message.Offset, message.Bytes->end()),
                   message.DeliveryMethod};
        if (onReceive) onReceive(peer, r);
        std::lock_guard lock(m_mutex);
        received.push_back(std::move(r));
    }

    std::shared_ptr<MMO::Network::TransportPeer> FirstPeer() {
        std::lock_guard lock(m_mutex);
        return peers.empty() ? nullptr : peers.front();
    }
    std::size_t ReceivedCount() {
        std::lock_guard lock(m_mutex);
        return received.size();
    }

    int requests = 0;
    std::vector<std::shared_ptr<MMO::Network::TransportPeer>> peers;
    std::vector<MMO::Network::DisconnectReason> disconnects;
    std::vector<Received> received;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_keys;
    int m_maxClients;
    MMO::Network::TransportServer m_server;
};

}  // namespace RcTest

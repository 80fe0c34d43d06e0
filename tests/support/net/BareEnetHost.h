#pragma once

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace RcTest {

// A host on the library alone, for the cases our own transport will not
// produce: a server that accepts and then vanishes without a word, a client
// that sends more than we accept. It speaks just enough of our transport
// (docs/PROTOCOL.md): 6 channels, the accept byte 0x01 on channel 5.
class BareEnetHost {
public:
    // Bound to 127.0.0.1 on a free port; serves as either end.
    BareEnetHost() {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        host = enet_host_create(&address, 4, 6, 0, 0);
    }
    ~BareEnetHost() {
        if (host) enet_host_destroy(host);
    }
    int Port() const { return host ? host->address.port : 0; }

    // Services for up to `ms`, accepting every connection with our accept
    // message; returns the last connected peer.
    ENetPeer* ServiceAccepting(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end) {
            while (enet_host_service(host, &event, 5) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    const uint8_t accept = 0x01;
                    enet_peer_send(event.peer, 5, enet_packet_create(&accept, 1, ENET_PACKET_FLAG_RELIABLE));
                    enet_host_flush(host);
                    peer = event.peer;
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(event.packet);
                }
            }
        }
        return peer;
    }

    ENetPeer* Connect(int port, uint32_t keyData, int ms) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(port);
        ENetPeer* p = enet_host_connect(host, &address, 6, keyData);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(host, &event, 5) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    enet_host_flush(host);  // the handshake's last acknowledgement
                    return p;
                }
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
        }
        return nullptr;
    }

    void Service(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end)
            if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
    }

    // Services until a client has completed the library's handshake (not
    // accepted with our message); null after `ms`.
    ENetPeer* WaitForConnection(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(host, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT) return peer = event.peer;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        return nullptr;
    }

    // Queues one message to `to` on `channel`.
    static void Send(ENetPeer* to, uint8_t channel, const std::vector<uint8_t>& bytes, bool reliable = true) {
        enet_peer_send(
            to, channel,
            enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
    }

    // Services (without accepting) until everything sent to `to` has been
    // acknowledged, or `ms` have passed; true when it was.
    bool ServiceUntilAcknowledged(ENetPeer* to, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            if (enet_list_empty(&to->outgoingCommands) && enet_list_empty(&to->sentReliableCommands))
                return true;
        }
        return false;
    }

    // Drops the host without telling anyone.
    void Vanish() {
        if (host) enet_host_destroy(host);
        host = nullptr;
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
};

}  // namespace RcTest

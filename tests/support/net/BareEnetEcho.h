#pragma once

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace RcTest {

// The peers that the benchmarks measure our stack against: ENet alone, with
// our channel layout (6 channels, the accept byte 0x01 on channel 5) so that
// one client speaks to either server.

// An echo server on the library alone: one thread that answers each message
// with Reply(message) on the same channel. It either waits in the library's
// service call (as our network thread waits in poll) or spins on it with a
// zero time-out, yielding between empty calls (as a server's host thread
// polls its context).
class BareEnetEchoServer {
public:
    using Reply = std::function<std::vector<uint8_t>(std::span<const uint8_t>)>;
    enum class Wait { Block, Spin };

    BareEnetEchoServer(std::size_t peers, Reply reply, Wait wait = Wait::Block)
        : m_reply(std::move(reply)), m_wait(wait) {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        m_host = enet_host_create(&address, peers, 6, 0, 0);
        if (m_host) m_thread = std::thread([this] { Run(); });
    }
    ~BareEnetEchoServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_host) enet_host_destroy(m_host);
    }
    BareEnetEchoServer(const BareEnetEchoServer&) = delete;
    BareEnetEchoServer& operator=(const BareEnetEchoServer&) = delete;
    int Port() const { return m_host ? m_host->address.port : 0; }

private:
    void Run() {
        ENetEvent e;
        // 1 ms: bounds how long Stop waits; a datagram ends the wait at once.
        const enet_uint32 timeout = m_wait == Wait::Spin ? 0 : 1;
        while (!m_stop.load(std::memory_order_relaxed)) {
            if (m_wait == Wait::Spin) std::this_thread::yield();
            while (enet_host_service(m_host, &e, timeout) > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) {
                    const uint8_t accept = 0x01;
                    enet_peer_send(e.peer, 5, enet_packet_create(&accept, 1, ENET_PACKET_FLAG_RELIABLE));
                } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    const std::vector<uint8_t> out =
                        m_reply({e.packet->data, e.packet->data + e.packet->dataLength});
                    enet_peer_send(e.peer, e.channelID,
                                   enet_packet_create(out.data(), out.size(), ENET_PACKET_FLAG_RELIABLE));
                    enet_packet_destroy(e.packet);
                }
                enet_host_flush(m_host);
            }
        }
    }

    Reply m_reply;
    Wait m_wait;
    ENetHost* m_host = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One client on the library alone, spinning on service with a zero
// time-out. Connect waits for our accept byte, so it also connects to our
// server (with its key).
class BareEnetClient {
public:
    BareEnetClient() {
        enet_initialize();
        m_host = enet_host_create(nullptr, 1, 6, 0, 0);
    }
    ~BareEnetClient() {
        if (m_peer) enet_peer_disconnect_now(m_peer, 1);
        if (m_host) enet_host_destroy(m_host);
    }
    BareEnetClient(const BareEnetClient&) = delete;
    BareEnetClient& operator=(const BareEnetClient&) = delete;

    bool Connect(int port, const std::string& key, std::chrono::milliseconds limit) {
        if (!m_host) return false;
        uint32_t data = 0;  // low byte first, as our transport sends it
        for (std::size_t i = 0; i < key.size() && i < 4; ++i)
            data |= static_cast<uint32_t>(static_cast<uint8_t>(key[i])) << (8 * i);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = static_cast<enet_uint16>(port);
        m_peer = enet_host_connect(m_host, &to, 6, data);
        const auto end = std::chrono::steady_clock::now() + limit;
        ENetEvent e;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(m_host, &e, 1) <= 0) continue;
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            const bool accepted = e.channelID == 5 && e.packet->dataLength == 1 && e.packet->data[0] == 1;
            enet_packet_destroy(e.packet);
            if (accepted) return true;
        }
        return false;
    }
    void Send(uint8_t channel, std::span<const uint8_t> bytes) {
        enet_peer_send(m_peer, channel,
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_host);
    }
    // One service call with a zero time-out; true when a data message came.
    bool Pump() {
        ENetEvent e;
        bool got = false;
        while (enet_host_service(m_host, &e, 0) > 0) {
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            got = got || e.channelID != 5;
            enet_packet_destroy(e.packet);
        }
        return got;
    }

private:
    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
};

}  // namespace RcTest

// A host without AsynchEvents is serviced by the threads that send and poll
// on it as well as by its network thread; they race for the host. A client's
// user drives it, and so do a server's poll and its senders.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "model/net/TransportClient.h"
#include "tests/support/net/RawTransportServer.h"

namespace {

using namespace MMO::Network;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr const char* kKey = "DV";

Bytes Numbered(uint8_t sender, uint32_t n) {
    Bytes b{0x6F, sender, 0, 0, 0, 0};
    std::memcpy(b.data() + 2, &n, 4);
    return b;
}

// Records what comes back; runs on the polling thread only.
struct Client : INetEventListener {
    bool connected = false;
    bool disconnected = false;
    std::vector<uint32_t> next{0, 0};  // next number expected from each sender
    bool inOrder = true;
    void OnPeerConnected(const std::shared_ptr<TransportPeer>&) override { connected = true; }
    void OnPeerDisconnected(const std::shared_ptr<TransportPeer>&, DisconnectReason, SocketError) override {
        disconnected = true;
    }
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>&, const ReceivedMessage& m) override {
        const Bytes& b = *m.Bytes;
        if (b.size() != 6 || b[1] > 1) {
            inOrder = false;
            return;
        }
        uint32_t n = 0;
        std::memcpy(&n, b.data() + 2, 4);
        inOrder = inOrder && n == next[b[1]];
        ++next[b[1]];
    }
};

// An echo server pumped on its own thread.
struct EchoServer {
    explicit EchoServer(TransportSettings settings) : raw({kKey}, 4, settings) {
        raw.onReceive = [](const std::shared_ptr<TransportPeer>& from,
                           const RcTest::RawTransportServer::Received& r) {
            from->Send(r.delivery, r.bytes);
        };
        started = raw.Start();
        pump = std::thread([this] {
            while (!stop) {
                raw.Pump();
                std::this_thread::sleep_for(100us);
            }
        });
    }
    ~EchoServer() {
        stop = true;
        pump.join();
        raw.Stop();
    }
    RcTest::RawTransportServer raw;
    bool started = false;
    std::atomic<bool> stop{false};
    std::thread pump;
};

bool PollUntil(TransportClient& transport, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        transport.Poll(-1, 0);
        if (done()) return true;
    }
    return done();
}

// The polling thread sends and drives while a second thread sends too and
// the network thread runs a round every millisecond: every message comes
// back, each sender's in order, and the connection holds.
TEST(DrivenClient, SendersAndTheNetworkThreadShareTheHost) {
    TransportSettings settings;
    settings.UpdatePeriodMs = 1;
    EchoServer server(settings);
    ASSERT_TRUE(server.started);
    Client listener;
    TransportClient transport(&listener, settings);
    ASSERT_TRUE(transport.Start());
    auto link = transport.Connect("127.0.0.1", server.raw.Port(), kKey);
    ASSERT_TRUE(PollUntil(transport, [&] { return listener.connected; }));

    constexpr uint32_t kEach = 2000;
    std::atomic<bool> sent{false};
    std::thread other([&] {
        for (uint32_t i = 0; i < kEach; ++i) {
            EXPECT_TRUE(link->Send(Delivery::ReliableOrdered, Numbered(1, i)));
            if (i % 64 == 0) std::this_thread::sleep_for(50us);
        }
        sent = true;
    });
    for (uint32_t i = 0; i < kEach; ++i) {
        EXPECT_TRUE(link->Send(Delivery::ReliableOrdered, Numbered(0, i)));
        transport.Poll(-1, 0);
    }
    const bool all =
        PollUntil(transport, [&] { return sent && listener.next[0] == kEach && listener.next[1] == kEach; });
    other.join();
    EXPECT_TRUE(all) << listener.next[0] << " and " << listener.next[1] << " of " << kEach;
    EXPECT_TRUE(listener.inOrder);
    EXPECT_FALSE(listener.disconnected);
    EXPECT_TRUE(link->IsConnected());
    transport.Stop();
}

// A client that was driven and then is not polled for longer than the
// time-out keeps its connection: the network thread still answers pings and
// acknowledges, it only leaves the socket to the driver while one is active.
TEST(DrivenClient, KeepAliveGoesOnWhenNobodyPolls) {
    TransportSettings settings;
    settings.DisconnectTimeoutMs = 800;
    EchoServer server(settings);
    ASSERT_TRUE(server.started);
    Client listener;
    TransportClient transport(&listener, settings);
    ASSERT_TRUE(transport.Start());
    auto link = transport.Connect("127.0.0.1", server.raw.Port(), kKey);
    ASSERT_TRUE(PollUntil(transport, [&] { return listener.connected; }));
    for (uint32_t i = 0; i < 50; ++i) {
        ASSERT_TRUE(link->Send(Delivery::ReliableOrdered, Numbered(0, i)));
        ASSERT_TRUE(PollUntil(transport, [&] { return listener.next[0] == i + 1; }));
    }
    // Messages sent now wait for their acknowledgements on the network thread.
    for (uint32_t i = 50; i < 60; ++i) ASSERT_TRUE(link->Send(Delivery::ReliableOrdered, Numbered(0, i)));
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(link->IsConnected());
    ASSERT_TRUE(PollUntil(transport, [&] { return listener.next[0] == 60; }));
    EXPECT_FALSE(listener.disconnected);
    EXPECT_TRUE(listener.inOrder);
    ASSERT_NE(server.raw.FirstPeer(), nullptr);
    EXPECT_TRUE(server.raw.FirstPeer()->IsConnected());
    transport.Stop();
}

// Two threads send through a server's host (as workers answer) while its
// poll drives it on a third, or while nobody polls it any more: every
// message arrives, each sender's in order. A send that finds the host held
// is left to the holder. Unpolled, the network thread takes the socket (the
// clients' acknowledgements) back when the poll's grace is over, not after
// its whole update period (long here).
TEST(DrivenServer, SendersAndThePollShareTheHost) {
    for (const bool polled : {true, false}) {
        SCOPED_TRACE(polled ? "polled" : "not polled");
        TransportSettings settings;
        settings.UpdatePeriodMs = 20000;
        RcTest::RawTransportServer raw({kKey}, 4, settings);
        ASSERT_TRUE(raw.Start());
        Client listener;
        TransportClient transport(&listener, settings);
        ASSERT_TRUE(transport.Start());
        transport.Connect("127.0.0.1", raw.Port(), kKey);
        ASSERT_TRUE(RcTest::PumpUntil([&] { return listener.connected && raw.FirstPeer() != nullptr; },
                                      [&] {
                                          raw.Pump();
                                          transport.Poll(-1, 0);
                                      }));
        auto peer = raw.FirstPeer();
        std::atomic<bool> stop{false};
        std::thread pump([&] {
            while (polled && !stop) raw.Pump();
        });

        constexpr uint32_t kEach = 2000;
        std::array<std::thread, 2> senders;
        for (uint8_t sender = 0; sender < 2; ++sender) {
            senders[sender] = std::thread([&peer, sender] {
                for (uint32_t i = 0; i < kEach; ++i) {
                    EXPECT_TRUE(peer->Send(Delivery::ReliableOrdered, Numbered(sender, i)));
                    if (i % 64 == 0) std::this_thread::sleep_for(50us);
                }
            });
        }
        for (auto& t : senders) t.join();
        const bool all =
            PollUntil(transport, [&] { return listener.next[0] == kEach && listener.next[1] == kEach; });
        EXPECT_TRUE(all) << listener.next[0] << " and " << listener.next[1] << " of " << kEach;
        EXPECT_TRUE(listener.inOrder);
        EXPECT_FALSE(listener.disconnected);
        stop = true;
        pump.join();
        transport.Stop();
        raw.Stop();
    }
}

// A server that was polled and then is not for longer than the time-out
// keeps its clients: its network thread takes the socket back. What came in
// meanwhile is handed over at the next poll.
TEST(DrivenServer, AServerLeftUnpolledKeepsItsClients) {
    TransportSettings settings;
    settings.DisconnectTimeoutMs = 800;
    RcTest::RawTransportServer raw({kKey}, 4, settings);
    ASSERT_TRUE(raw.Start());
    uint32_t received = 0;
    raw.onReceive = [&received](const std::shared_ptr<TransportPeer>&,
                                const RcTest::RawTransportServer::Received&) { ++received; };
    Client listener;
    TransportClient transport(&listener, settings);
    ASSERT_TRUE(transport.Start());
    auto link = transport.Connect("127.0.0.1", raw.Port(), kKey);
    ASSERT_TRUE(RcTest::PumpUntil([&] { return listener.connected; },
                                  [&] {
                                      raw.Pump();
                                      transport.Poll(-1, 0);
                                  }));
    for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(link->Send(Delivery::ReliableOrdered, Numbered(0, i)));
    ASSERT_TRUE(RcTest::PumpUntil([&] { return received == 20; },
                                  [&] {
                                      raw.Pump();
                                      transport.Poll(-1, 0);
                                  }));
    // The client keeps sending and polling; the server is not polled.
    for (uint32_t i = 20; i < 30; ++i) ASSERT_TRUE(link->Send(Delivery::ReliableOrdered, Numbered(0, i)));
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        transport.Poll(-1, 0);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(link->IsConnected());
    EXPECT_FALSE(listener.disconnected);
    ASSERT_NE(raw.FirstPeer(), nullptr);
    EXPECT_TRUE(raw.FirstPeer()->IsConnected());
    ASSERT_TRUE(RcTest::PumpUntil([&] { return received == 30; }, [&] { raw.Pump(); }));
    transport.Stop();
    raw.Stop();
}

}  // namespace

// The server side of the transport against hostile or foreign clients.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "model/net/TransportClient.h"
#include "model/net/TransportServer.h"
#include "tests/model/net/NetFixture.h"
#include "tests/support/net/BareEnetHost.h"

namespace RcTest {
namespace {

using namespace MMO::Network;

uint32_t KeyWord(const std::string& key) {
    uint32_t w = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        w |= static_cast<uint32_t>(static_cast<uint8_t>(key[i])) << (8 * i);
    return w;
}

// A server with a client on the library alone (`bare`) or a raw transport
// client without a listener (`raw`, its connection `link`).
class ServerTransportTest : public NetFixture {
protected:
    void TearDown() override {
        StopRaw();
        bare.reset();  // before the network library ends
        NetFixture::TearDown();
    }

    BareEnetHost& Bare() {
        if (!bare) bare = std::make_unique<BareEnetHost>();
        return *bare;
    }

    // Connects bare with the key while the server is pumped until it sees
    // the peer; null when the connect failed.
    ENetPeer* ConnectBare() {
        std::thread pump([&] {
            RcTest::PumpUntil([&] { return server->FirstPeer() != nullptr; }, [&] { server->Pump(); });
        });
        ENetPeer* peer = Bare().Connect(server->Port(), KeyWord(kKey), 3000);
        pump.join();
        return peer;
    }

    // Connects raw (made here) with the key and waits until both ends see
    // the connection.
    void ConnectRaw() {
        TransportSettings rawSettings;
        rawSettings.AsynchEvents = true;  // no listener: nothing to queue
        raw = std::make_unique<TransportClient>(nullptr, rawSettings);
        ASSERT_TRUE(raw->Start());
        link = raw->Connect("127.0.0.1", server->Port(), kKey);
        ASSERT_TRUE(PumpUntil([&] { return link->IsConnected() && server->FirstPeer() != nullptr; }));
    }
    void StopRaw() {
        link.reset();
        if (raw) raw->Stop();
        raw.reset();
    }

    std::unique_ptr<BareEnetHost> bare;  // made on first use
    std::unique_ptr<TransportClient> raw;
    std::shared_ptr<TransportPeer> link;
};

TEST_F(ServerTransportTest, TheKeyTravelsInTheConnectRequest) {
    StartServer();
    EXPECT_NE(ConnectBare(), nullptr);
    EXPECT_NE(server->FirstPeer(), nullptr);
    EXPECT_EQ(server->Transport().ConnectedPeersCount(), 1);
}

TEST_F(ServerTransportTest, OversizedMessagesAreRefusedNotBuffered) {
    StartServer();
    Bare().host->maximumPacketSize = 8 * 1024 * 1024;
    ENetPeer* link = ConnectBare();
    ASSERT_NE(link, nullptr);
    std::vector<uint8_t> huge(kMaxMessageSize + 100, 0x6F);
    ASSERT_EQ(
        enet_peer_send(link, 3, enet_packet_create(huge.data(), huge.size(), ENET_PACKET_FLAG_RELIABLE)), 0);
    const uint8_t small[6] = {0x6F, 1, 1, 0, 0, 0};
    enet_peer_send(link, 2, enet_packet_create(small, sizeof small, 0));
    for (int i = 0; i < 40; ++i) {
        bare->Service(10);
        server->Pump();
    }
    for (const auto& r : server->received) EXPECT_LT(r.bytes.size(), kMaxMessageSize);
}

TEST_F(ServerTransportTest, ClientsWithTooFewChannelsAreTurnedAway) {
    StartServer();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(server->Port());
    enet_host_connect(Bare().host, &address, 2, KeyWord(kKey));
    bool disconnected = false;
    for (int i = 0; i < 300 && !disconnected; ++i) {
        ENetEvent event;
        while (enet_host_service(bare->host, &event, 5) > 0) {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
                EXPECT_EQ(event.data, 3u);  // InvalidProtocol
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        server->Pump();
    }
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(server->requests, 0);
}

TEST_F(ServerTransportTest, DataBeforeTheAcceptIsNotDelivered) {
    // The client's data may overtake the accept message on another channel;
    // a client must wait, and the server drops what comes from a peer it has
    // not admitted.
    server = std::make_unique<RawTransportServer>(std::vector<std::string>{"NO"});
    ASSERT_TRUE(server->Start());
    ENetPeer* link = nullptr;
    std::thread t([&] { link = Bare().Connect(server->Port(), KeyWord(kKey), 3000); });
    t.join();
    ASSERT_NE(link, nullptr);
    const uint8_t frame[6] = {0x6F, 1, 1, 0, 0, 0};
    enet_peer_send(link, 3, enet_packet_create(frame, sizeof frame, ENET_PACKET_FLAG_RELIABLE));
    for (int i = 0; i < 40; ++i) {
        bare->Service(5);
        server->Pump();
    }
    EXPECT_EQ(server->ReceivedCount(), 0u);
    EXPECT_EQ(server->Transport().ConnectedPeersCount(), 0);
}

TEST_F(ServerTransportTest, TagsHoldOneObjectPerPeerUntilTheEnd) {
    StartServer();
    ConnectClient();
    auto peer = server->FirstPeer();
    peer->SetTag(std::string("owner"));
    EXPECT_EQ(std::any_cast<std::string>(peer->Tag()), "owner");
    client->Stop();
    ASSERT_TRUE(PumpUntil([&] { return !server->disconnects.empty(); }));
    EXPECT_FALSE(peer->Tag().has_value());
}

// A sent message's vector comes back emptied, with its room, for the next
// frame; one too large to keep is freed instead.
TEST_F(ServerTransportTest, SentMessagesLeaveTheirRoomForTheNextFrames) {
    StartServer();
    ConnectClient();
    auto peer = server->FirstPeer();
    struct Case {
        std::size_t size;
        bool kept;
    };
    for (const Case c : {Case{8000, false}, Case{100, true}}) {
        std::vector<uint8_t> frame = peer->TakeSendBuffer();
        frame.assign(c.size, 0x65);
        ASSERT_TRUE(peer->Send(Delivery::ReliableOrdered, std::move(frame)));
        // Acknowledged: the library has let the packet go.
        ASSERT_TRUE(PumpUntil([&] { return peer->QueuedMessages() == 0; })) << c.size;
        const auto next = peer->TakeSendBuffer();
        EXPECT_TRUE(next.empty()) << c.size;
        EXPECT_EQ(next.capacity() >= c.size, c.kept) << c.size;
    }
}

// A client that sends faster than the server lets one peer in per round
// (datagrams, messages) loses nothing: what was dropped for the round is
// resent, and everything arrives once, in order.
TEST_F(ServerTransportTest, ABurstBeyondTheRoundsBudgetArrivesWholeAndInOrder) {
    const struct {
        int count;
        std::size_t size;
    } bursts[] = {{6000, 3}, {1500, 900}};  // many messages per datagram; datagrams of one message
    for (const auto& burst : bursts) {
        SCOPED_TRACE(burst.size);
        StartServer();
        ASSERT_NO_FATAL_FAILURE(ConnectRaw());
        for (int i = 0; i < burst.count; ++i) {
            std::vector<uint8_t> message(burst.size, 0);
            message[0] = static_cast<uint8_t>(i);
            message[1 % burst.size] = static_cast<uint8_t>(i >> 8);
            ASSERT_TRUE(link->Send(Delivery::ReliableOrdered, std::move(message)));
        }
        ASSERT_TRUE(PumpUntil([&] { return server->ReceivedCount() >= std::size_t(burst.count); }, 20000));
        ASSERT_EQ(server->received.size(), std::size_t(burst.count));
        for (int i = 0; i < burst.count; ++i) {
            const auto& bytes = server->received[std::size_t(i)].bytes;
            ASSERT_EQ(bytes.size(), burst.size);
            ASSERT_EQ(bytes[0], static_cast<uint8_t>(i)) << i;
            if (burst.size > 1) {
                ASSERT_EQ(bytes[1], static_cast<uint8_t>(i >> 8)) << i;
            }
        }
        StopRaw();
        server.reset();
    }
}

// An owner that stops polling: a flooding client's messages wait in the
// socket or are resent later, not in our queue without end. What the
// library itself holds for the peer (4 MiB, messages that came out of
// order) can come on top of our own bound. Once polled, what arrives is in
// order, without gaps.
TEST_F(ServerTransportTest, AnUnpolledServerHoldsABoundedBacklogPerClient) {
    StartServer();
    ASSERT_NO_FATAL_FAILURE(ConnectRaw());
    constexpr int kCount = 16000;
    constexpr std::size_t kSize = 1000;  // 16 MB in all, four times the bound
    for (int i = 0; i < kCount; ++i) {
        std::vector<uint8_t> message(kSize, 0);
        message[0] = static_cast<uint8_t>(i);
        message[1] = static_cast<uint8_t>(i >> 8);
        ASSERT_TRUE(link->Send(Delivery::ReliableOrdered, std::move(message)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::size_t queued = server->Transport().QueuedEventCount();
    EXPECT_GT(queued, 0u);
    EXPECT_LE(queued, 2 * kMaxWaitingData / kSize + 256);
    PumpUntil([&] { return server->ReceivedCount() >= std::size_t(kCount); }, 3000);
    EXPECT_GE(server->received.size(), queued);
    for (std::size_t i = 0; i < server->received.size(); ++i) {
        const auto& bytes = server->received[i].bytes;
        ASSERT_EQ(std::size_t(bytes[0] | (bytes[1] << 8)), i & 0xFFFF) << i;
    }
    StopRaw();
}

TEST_F(ServerTransportTest, BindFailureIsReported) {
    StartServer();
    TransportServer second(nullptr, {});
    EXPECT_FALSE(second.Start(server->Port(), 4, "127.0.0.1"));
}

}  // namespace
}  // namespace RcTest

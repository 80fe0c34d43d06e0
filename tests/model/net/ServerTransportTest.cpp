// The server side of the transport against hostile or foreign clients.
#include <gtest/gtest.h>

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

using ServerTransportTest = NetFixture;

TEST_F(ServerTransportTest, TheKeyTravelsInTheConnectRequest) {
    StartServer();
    BareEnetHost bare;
    bool connected = false;
    std::thread pump(
        [&] { RcTest::PumpUntil([&] { return server->FirstPeer() != nullptr; }, [&] { server->Pump(); }); });
    connected = bare.Connect(server->Port(), KeyWord(kKey), 3000) != nullptr;
    pump.join();
    EXPECT_TRUE(connected);
    EXPECT_NE(server->FirstPeer(), nullptr);
    EXPECT_EQ(server->Transport().ConnectedPeersCount(), 1);
}

TEST_F(ServerTransportTest, OversizedMessagesAreRefusedNotBuffered) {
    StartServer();
    BareEnetHost bare;
    bare.host->maximumPacketSize = 8 * 1024 * 1024;
    std::thread pump(
        [&] { RcTest::PumpUntil([&] { return server->FirstPeer() != nullptr; }, [&] { server->Pump(); }); });
    ENetPeer* link = bare.Connect(server->Port(), KeyWord(kKey), 3000);
    pump.join();
    ASSERT_NE(link, nullptr);
    std::vector<uint8_t> huge(kMaxMessageSize + 100, 0x6F);
    ASSERT_EQ(
        enet_peer_send(link, 3, enet_packet_create(huge.data(), huge.size(), ENET_PACKET_FLAG_RELIABLE)), 0);
    const uint8_t small[6] = {0x6F, 1, 1, 0, 0, 0};
    enet_peer_send(link, 2, enet_packet_create(small, sizeof small, 0));
    for (int i = 0; i < 40; ++i) {
        bare.Service(10);
        server->Pump();
    }
    for (const auto& r : server->received) EXPECT_LT(r.bytes.size(), kMaxMessageSize);
}

TEST_F(ServerTransportTest, ClientsWithTooFewChannelsAreTurnedAway) {
    StartServer();
    BareEnetHost bare;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(server->Port());
    enet_host_connect(bare.host, &address, 2, KeyWord(kKey));
    bool disconnected = false;
    for (int i = 0; i < 300 && !disconnected; ++i) {
        ENetEvent event;
        while (enet_host_service(bare.host, &event, 5) > 0) {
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
    BareEnetHost bare;
    ENetPeer* link = nullptr;
    std::thread t([&] { link = bare.Connect(server->Port(), KeyWord(kKey), 3000); });
    t.join();
    ASSERT_NE(link, nullptr);
    const uint8_t frame[6] = {0x6F, 1, 1, 0, 0, 0};
    enet_peer_send(link, 3, enet_packet_create(frame, sizeof frame, ENET_PACKET_FLAG_RELIABLE));
    for (int i = 0; i < 40; ++i) {
        bare.Service(5);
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

TEST_F(ServerTransportTest, BindFailureIsReported) {
    StartServer();
    TransportServer second(nullptr, {});
    EXPECT_FALSE(second.Start(server->Port(), 4, "127.0.0.1"));
}

}  // namespace
}  // namespace RcTest

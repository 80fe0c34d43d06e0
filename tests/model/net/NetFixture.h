#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "model/net/NetCore.h"
#include "model/net/ServerPeer.h"
#include "tests/support/net/CapturingLogger.h"
#include "tests/support/net/RawTransportServer.h"
#include "tests/support/net/RecordingListener.h"

namespace RcTest {

inline constexpr const char* kKey = "QZ";

// A test server on 127.0.0.1 and one client connection to it, with the log
// captured.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override { Init(false); }

    void Init(bool asynchEvents) {
        logger = std::make_shared<CapturingLogger>();
        MMO::Network::NetConfig config;
        config.m_logger = logger;
        config.m_asynchEvents = asynchEvents;
        MMO::Network::NetCore::InitLibriry(config);
    }

    void TearDown() override {
        if (client) client->Stop();
        client.reset();
        server.reset();
        MMO::Network::NetCore::InitLibriry({});
        // The connection key never reaches the log.
        for (const auto& line : logger->Lines())
            EXPECT_EQ(line.text.find(kKey), std::string::npos) << line.text;
    }

    void StartServer(int maxClients = 8, MMO::Network::TransportSettings settings = {}) {
        server = std::make_unique<RawTransportServer>(std::vector<std::string>{kKey}, maxClients, settings);
        ASSERT_TRUE(server->Start());
    }

    void Pump() {
        if (server) server->Pump();
        if (client) client->Service();
    }

    bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
        return RcTest::PumpUntil(
            done, [this] { Pump(); }, std::chrono::milliseconds(ms));
    }

    // Connects `client` (made here) with the key and waits for Connect.
    void ConnectClient(const std::string& key = kKey) {
        client = std::make_unique<MMO::Network::ServerPeer>(&listener);
        ASSERT_TRUE(client->Connect("127.0.0.1", server->Port(), key));
        ASSERT_TRUE(
            PumpUntil([&] { return listener.Has("OnStatusChanged:Connect") && server->FirstPeer(); }));
    }

    std::shared_ptr<CapturingLogger> logger;
    std::unique_ptr<RawTransportServer> server;
    RecordingListener listener;
    std::unique_ptr<MMO::Network::ServerPeer> client;
};

// A server, and a client connected to it; `peer` is the server's end.
class ConnectedNetFixture : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        StartServer();
        ConnectClient();
        peer = server->FirstPeer();
    }
    std::shared_ptr<MMO::Network::TransportPeer> peer;
};

}  // namespace RcTest

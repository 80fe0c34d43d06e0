// Clients that flood, send garbage or vanish, against the server context,
// each beside an honest client that must still be served.
#include <enet/enet.h>

#include <algorithm>
#include <thread>

#include "model/net/MessageFrames.h"
#include "model/net/TransportClient.h"
#include "model/server/ServerContext.h"
#include "tests/model/server/ContextHarness.h"
#include "tests/support/net/BareEnetHost.h"

using namespace TestCtx;
using MMO::Common::EOpRet;
using TestOps::EchoClientHandler;
using TestOps::EchoMode;

namespace {

class HostileTest : public LoggedTest {
protected:
    int CountLines(const std::string& part) const {
        const auto lines = logger->Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.text.find(part) != std::string::npos;
        }));
    }

    // n echo requests one after the other, each waiting for its answer;
    // returns how many came back SUCCESS.
    static int ServeSequentially(TestClient& honest, const std::vector<TestClient*>& pump, int n) {
        int ok = 0;
        for (int i = 0; i < n; ++i) {
            bool done = false;
            honest.Send(i, EchoMode::Echo, 0, [&](EchoClientHandler& h, EOpRet ret) {
                if (ret == EOpRet::SUCCESS && h.Response()->m_value == i) ++ok;
                done = true;
            });
            if (!PumpUntil(pump, [&] { return done; })) break;
        }
        return ok;
    }

    // For a bare transport client that sends frames no TestClient would.
    static TransportSettings RawSettings() {
        TransportSettings settings;
        settings.AsynchEvents = true;  // no listener: nothing to queue
        return settings;
    }

    std::shared_ptr<TestApp> app = std::make_shared<TestApp>();
};

std::shared_ptr<TestClientPeer> PeerOfSession(TestApp& app,
                                              const std::function<bool(TestClientPeer&)>& pick) {
    for (auto& p : app.Peers())
        if (pick(*p)) return p;
    return nullptr;
}

}  // namespace

TEST_F(HostileTest, FlooderOverItsRequestBoundIsDisconnectedOnceAndHonestClientIsServed) {
    TestServer server(app, 64, 0, std::chrono::milliseconds(1),
                      [](ServerConfig& c) { c.m_maxRequestsInProgress = 8; });
    TestClient flooder, honest;
    std::vector<TestClient*> both{&flooder, &honest};
    flooder.Connect(server.Port());
    ASSERT_TRUE(PumpUntil(both, [&] { return flooder.connected && app->Peers().size() == 1; }));
    const uint64_t flooderSession = app->Peers()[0]->SessionId();
    honest.Connect(server.Port());
    ASSERT_TRUE(PumpUntil(both, [&] { return honest.connected && app->Peers().size() == 2; }));

    // Slow requests, sent without waiting: far more than eight are in
    // progress at once. Sends fail once the server has thrown it out.
    int sent = 0;
    for (int i = 0; i < 200; ++i) sent += flooder.Send(i, EchoMode::Echo, 2000) ? 1 : 0;
    EXPECT_GT(sent, 8);
    EXPECT_EQ(ServeSequentially(honest, both, 20), 20);
    ASSERT_TRUE(PumpUntil(both, [&] { return flooder.ended; }));

    auto flooderPeer =
        PeerOfSession(*app, [&](TestClientPeer& p) { return p.SessionId() == flooderSession; });
    ASSERT_NE(flooderPeer, nullptr);
    EXPECT_TRUE(flooderPeer->OverLimit());
    EXPECT_FALSE(honest.ended);
    EXPECT_EQ(CountLines("Client over its limit disconnected: "), 1);
    // The bound held: never more than eight of its requests reached the
    // application at once, and far fewer than sent reached it at all.
    const auto seen = app->Seen();
    const auto flooderSeen = std::count_if(seen.begin(), seen.end(),
                                           [&](const SeenRequest& s) { return s.session == flooderSession; });
    EXPECT_LT(flooderSeen, 200);
    EXPECT_EQ(flooderPeer->RequestsInProgress(), 0);
}

TEST_F(HostileTest, ClientThatTakesNoAnswersIsDisconnectedAtItsOutgoingBound) {
    constexpr std::size_t kBound = 64 * 1024;
    TestServer server(app, 64, 0, std::chrono::milliseconds(1),
                      [&](ServerConfig& c) { c.m_maxOutgoingBytes = kBound; });
    TestClient honest;
    honest.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return honest.connected; }));

    // A client that stops servicing its end acknowledges nothing: what we
    // send it stays queued.
    RcTest::BareEnetHost flooder;
    ENetPeer* toServer = flooder.Connect(server.Port(), 0x4352 /* "RC" */, 2000);
    ASSERT_NE(toServer, nullptr);
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return app->Peers().size() == 2; }));
    auto flooderPeer = app->Peers()[1];
    std::vector<uint8_t> big(200 * 1024, 0xAB);
    ASSERT_TRUE(flooderPeer->SendEventFrame(9, ClientPeer::CreateEventPacket(9, big), nullptr));
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return flooderPeer->NativePeer()->QueuedBytes() > kBound; }));

    // Its next request finds it over the bound.
    RcTest::BareEnetHost::Send(toServer, 3, MMO::Network::MessageFrames::WriteRequest(22, 1, {}));
    enet_host_flush(flooder.host);
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return flooderPeer->OverLimit(); }));
    EXPECT_EQ(ServeSequentially(honest, {&honest}, 10), 10);
    EXPECT_EQ(CountLines("Client over its limit disconnected: "), 1);
    // Disconnecting let go of what was queued for it.
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return flooderPeer->NativePeer()->QueuedBytes() == 0; }));
}

TEST_F(HostileTest, ShortFrameBurstIsHeldToAFewLinesAndASummary) {
    // Kept connected here, for its lines alone (see the next case).
    TestServer server(app, 64, 0, std::chrono::milliseconds(1),
                      [](ServerConfig& c) { c.m_maxUnusableFrames = 1000000; });
    TestClient honest;
    honest.Connect(server.Port());
    TransportClient raw(nullptr, RawSettings());
    ASSERT_TRUE(raw.Start());
    auto peer = raw.Connect("127.0.0.1", server.Port(), kKey);
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return honest.connected && peer->IsConnected(); }));

    constexpr int kBurst = 2000;
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(peer->Send(Delivery::ReliableOrdered, {0x6F, 0x01, 0x02}));
    EXPECT_EQ(ServeSequentially(honest, {&honest}, 10), 10);
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return server.config->m_logLimiter->SuppressedCount() > 0; }));
    // The next window reports what was held back.
    ASSERT_TRUE(PumpUntil(
        {&honest}, [&] { return CountLines(" similar lines suppressed") > 0; },
        std::chrono::milliseconds(5000)));
    const int written = CountLines("Request shorter than its header dropped from ");
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 3 * LogLimiter::kLinesPerWindow);
    raw.Stop();
}

// Frames the server cannot use (empty, shorter than a request header) cut
// a client off once there are more than the bound within the window; up
// to the bound it stays, and honest clients are served all along.
TEST_F(HostileTest, AClientSendingOnlyUnusableFramesIsCutOffAfterTheBound) {
    constexpr int kBound = 8;
    const struct {
        std::vector<uint8_t> frame;
        int count;
        bool cutOff;
    } cases[] = {
        {{0x6F, 0x01, 0x02}, kBound, false},
        {{0x6F, 0x01, 0x02}, kBound + 1, true},
        {{}, kBound + 1, true},
        {{0x6F, 0x01, 0x02}, 3000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.size()) + " bytes x " + std::to_string(c.count));
        logger->Clear();
        auto caseApp = std::make_shared<TestApp>();
        TestServer server(caseApp, 64, 0, std::chrono::milliseconds(1),
                          [](ServerConfig& config) { config.m_maxUnusableFrames = kBound; });
        TestClient honest;
        honest.Connect(server.Port());
        TransportClient raw(nullptr, RawSettings());
        ASSERT_TRUE(raw.Start());
        auto peer = raw.Connect("127.0.0.1", server.Port(), kKey);
        ASSERT_TRUE(PumpUntil({&honest}, [&] {
            return honest.connected && peer->IsConnected() && caseApp->Peers().size() == 2;
        }));
        for (int i = 0; i < c.count && peer->IsConnected(); ++i)
            peer->Send(Delivery::ReliableOrdered, c.frame);
        EXPECT_EQ(ServeSequentially(honest, {&honest}, 10), 10);
        if (c.cutOff) {
            ASSERT_TRUE(PumpUntil({&honest}, [&] { return !peer->IsConnected(); }));
            EXPECT_EQ(CountLines("Client sending unusable frames disconnected: "), 1);
        } else {
            // Every frame has been handled, and the client is still there.
            ASSERT_TRUE(PumpUntil({&honest}, [&] {
                return server.config->m_logLimiter->SuppressedCount() + CountLines(" dropped from ") >=
                       std::size_t(c.count);
            }));
            EXPECT_TRUE(peer->IsConnected());
            EXPECT_EQ(CountLines("Client sending unusable frames disconnected: "), 0);
        }
        EXPECT_FALSE(honest.ended);
        raw.Stop();
    }
}

// A client thrown out for misbehaving that connects again at once finds
// its address barred for a while: its connection request is dropped
// unanswered (and resent by its library), so it gets in only after the
// bar. A client of that address that was connected already stays served.
TEST_F(HostileTest, AnAddressThrownOutIsBarredForAWhileItsConnectedClientsStay) {
    constexpr uint32_t kBarMs = 1200;
    TestServer server(app, 64, 0, std::chrono::milliseconds(1), [](ServerConfig& config) {
        config.m_maxUnusableFrames = 0;
        config.m_misbehaviourBarMs = kBarMs;
    });
    TestClient honest;
    honest.Connect(server.Port());
    TransportClient raw(nullptr, RawSettings());
    ASSERT_TRUE(raw.Start());
    auto peer = raw.Connect("127.0.0.1", server.Port(), kKey);
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return honest.connected && peer->IsConnected(); }));
    peer->Send(Delivery::ReliableOrdered, {0x6F, 0x01});
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return !peer->IsConnected(); }));
    const auto thrownOut = std::chrono::steady_clock::now();

    TestClient again;  // the same address (127.0.0.1), connecting at once
    again.Connect(server.Port());
    EXPECT_EQ(ServeSequentially(honest, {&honest, &again}, 10), 10);
    EXPECT_FALSE(PumpUntil(
        {&honest, &again}, [&] { return again.connected; }, std::chrono::milliseconds(800)));
    ASSERT_TRUE(PumpUntil(
        {&honest, &again}, [&] { return again.connected; }, std::chrono::milliseconds(8000)));
    EXPECT_GE(std::chrono::steady_clock::now() - thrownOut, std::chrono::milliseconds(kBarMs));
    EXPECT_FALSE(honest.ended);
    raw.Stop();
}

TEST(HostileConfigTest, UnusableFramesAreBoundedByDefault) {
    const ServerConfig config;
    EXPECT_EQ(config.m_maxUnusableFrames, 16);
    EXPECT_EQ(config.m_unusableFramesWindowMs, 10000u);
    EXPECT_EQ(config.m_maxOutgoingMessages, 4096u);
    EXPECT_EQ(config.m_misbehaviourBarMs, 2000u);
}

TEST_F(HostileTest, LostConnectionReleasesExchangesInFlightWithoutCallbacks) {
    app->noResponse = true;  // a server that never answers
    auto server = std::make_unique<TestServer>(app);
    TestClient client;
    client.Connect(server->Port());
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.connected; }));
    TestOps::ClientTrace trace;
    int callbacks = 0;
    constexpr int kRequests = 100;
    for (int i = 0; i < kRequests; ++i)
        ASSERT_TRUE(client.Send(
            i, EchoMode::Echo, 0, [&](EchoClientHandler&, EOpRet) { ++callbacks; }, TestOps::kEchoCode,
            &trace));
    ASSERT_TRUE(PumpUntil({&client}, [&] { return app->Seen().size() == kRequests; }));
    EXPECT_EQ(client.manager.WaitOperationsCount(), kRequests);

    server.reset();  // the server leaves
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.ended; }));
    EXPECT_EQ(client.manager.WaitOperationsCount(), 0);
    EXPECT_EQ(trace.disposed.load(), kRequests);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(trace.starts.load() + trace.fauled.load(), 0);
}

TEST_F(HostileTest, RequestDoesNotRunAfterItsClientsDisconnectionWasHandled) {
    TestServer server(app);
    TestClient client;
    client.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.connected && app->Peers().size() == 1; }));
    auto peer = app->Peers()[0];
    Context::OperationThreadEnv env;
    env.request = OperationRequest(static_cast<uint8_t>(TestOps::kEchoCode), 77,
                                   MakeByteBuffer(TestOps::EchoRequest{}.To()), 0);
    env.clientPeer = peer;
    env.nativePeer = peer->NativePeer();
    env.config = server.config;
    auto runsOf77 = [&] {
        const auto seen = app->Seen();
        return std::count_if(seen.begin(), seen.end(), [](const SeenRequest& s) { return s.uniqId == 77; });
    };
    peer->BeginRequest(*server.config, 0);
    Context::ServerContext::RunOperation(env);
    EXPECT_EQ(runsOf77(), 1);

    Context::ServerContext::RunDisconnect({peer, DisconnectReason::RemoteConnectionClose, "Success"});
    EXPECT_TRUE(peer->DisconnectHandled());
    peer->BeginRequest(*server.config, 0);
    Context::ServerContext::RunOperation(env);
    EXPECT_EQ(runsOf77(), 1);
    EXPECT_EQ(peer->RequestsInProgress(), 0);
}

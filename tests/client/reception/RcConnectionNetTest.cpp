// The reception connection over real sockets on 127.0.0.1 against the test
// reception server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "client/ClientContext.h"
#include "client/ConnectionKey.h"
#include "client/PeerLog.h"
#include "client/reception/DataDownload.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "engine/core/LogCapture.h"
#include "engine/scene/Scene.h"
#include "model/operations/catalog/LoginOperations.h"
#include "tests/support/engine/LogAssert.h"
#include "tests/support/engine/OwnerPump.h"
#include "tests/support/net/RawTransportServer.h"
#include "tests/support/reception/QuickPeer.h"
#include "tests/support/reception/TestReceptionServer.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using Shared::EType;

namespace {

// A complete client on a manual clock that talks over real sockets. Members are destroyed in
// reverse order, so the scene listener, the pump and the state listener go before the log capture
// and the context they were made from; keep ctx declared ahead of them.
struct NetClient {
    NetClient() {
        o.time = time;
        ctx = std::make_unique<ClientContext>(o);
        // This scope ends with the constructor, so each test opens its own Scope on ctx before it
        // uses the client.
        ClientContext::Scope s(*ctx);
        log = std::make_unique<Oradun::Engine::LogCapture>(ctx->Engine().Log());
        client = &RcClient::Instance();
        // Keeps the states in order and with repeats, so a test can compare the whole sequence and
        // notice a doubled notification.
        sub = client->OnChangeConnectState.AddListener([this](ERcConnectState st) { states.push_back(st); });
        // Set before Init, in the same order as the shared fixture does it.
        client->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, true); });
        client->Init();
        pump = std::make_unique<RcTest::OwnerPump>(ctx->Engine(), RcClient::kPumpPeriod,
                                                   [this] { client->OnUpdate(); });
        loaded = ctx->Engine().Module<Oradun::Engine::Scene>().sceneLoaded.AddListener(
            [this](const std::string& name, int) { scenes.push_back(name); });
    }
    // Points the client at a loopback server.
    void Aim(int port) {
        client->Settings().ServerAddress = "127.0.0.1";
        client->Settings().ServerPort = port;
    }
    // Frames of 0.25 s (the test pumps the client once in each) until done or ~5 s.
    template <class F>
    bool RunUntil(F done) {
        // Two clocks run here. 500 frames of 0.25 s cover 125 s of virtual time, while the 10 ms
        // sleeps give the sockets about 5 s of real time. A 30 s exchange deadline therefore
        // passes in 120 frames, a little over one real second.
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            ctx->Frame(0.25f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The last frame may have met the condition after the check at the top of the loop.
        return done();
    }
    Oradun::Engine::EngineContext::Options o;
    std::shared_ptr<Oradun::Engine::ManualTimeSource> time =
        std::make_shared<Oradun::Engine::ManualTimeSource>();
    std::unique_ptr<ClientContext> ctx;
    std::unique_ptr<Oradun::Engine::LogCapture> log;
    RcClient* client = nullptr;
    std::vector<ERcConnectState> states;
    Oradun::Engine::Subscription sub;
    std::unique_ptr<RcTest::OwnerPump> pump;
    // The scenes the engine's scene module loaded.
    std::vector<std::string> scenes;
    Oradun::Engine::Subscription loaded;
};

}  // namespace

TEST(RcConnectionNet, ConnectGivesOneConnectNotification) {
    RcTest::TestReceptionServer server;
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    c.Aim(server.Port());
    ASSERT_TRUE(c.client->Connect());
    // Connect only starts the attempt; the result arrives through the frames that RunUntil runs.
    EXPECT_EQ(c.client->ConnectState(), ERcConnectState::WAITING_FOR_CONNECT);
    ASSERT_TRUE(c.RunUntil([&] { return c.client->ConnectState() == ERcConnectState::CONNECT; }));
    EXPECT_EQ(c.states,
              (std::vector<ERcConnectState>{ERcConnectState::WAITING_FOR_CONNECT, ERcConnectState::CONNECT}));
    EXPECT_TRUE(c.log->Contains("Connected to reseption."));
    // No scene load is expected on a successful connect; the tests below see one when the
    // connection is lost.
    EXPECT_TRUE(c.scenes.empty());
}

TEST(RcConnectionNet, RefusedConnectEndsInDisconnectAndStartScene) {
    int port = 0;
    {
        // A real server picks the port and gives it up at the end of the block, so the connect
        // below is aimed at a port that was just in use.
        RcTest::TestReceptionServer gone;  // a port nobody listens on any more
        port = gone.Port();
    }
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    // Put in place beforehand so that the check for null below shows the disconnect clearing it.
    c.client->Rc().Group = std::make_shared<Group>(1, "a");
    c.ctx->Engine().Module<Oradun::Engine::Scene>().AddScene("Start", {});
    c.Aim(port);
    // True even though the server is gone: the refusal is reported later, as a state change.
    ASSERT_TRUE(c.client->Connect());
    ASSERT_TRUE(c.RunUntil([&] { return c.client->ConnectState() == ERcConnectState::DISCONNECT; }));
    EXPECT_EQ(c.states, (std::vector<ERcConnectState>{ERcConnectState::WAITING_FOR_CONNECT,
                                                      ERcConnectState::DISCONNECT}));
    EXPECT_EQ(c.client->Rc().Group, nullptr);
    EXPECT_EQ(c.scenes, (std::vector<std::string>{"Start"}));
}

// The lost connection loads the engine's "Start" scene: the hangar's objects
// go, the start screen's come.
TEST(RcConnectionNet, LostConnectionLoadsTheEngineStartScene) {
    int port = 0;
    {
        RcTest::TestReceptionServer gone;
        port = gone.Port();
    }
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    auto& scene = c.ctx->Engine().Module<Oradun::Engine::Scene>();
    // The builder runs when the scene is loaded, so StartUi does not exist until the disconnect
    // loads "Start".
    scene.AddScene("Start", [](Oradun::Engine::Scene& sc) { sc.CreateObject("StartUi"); });
    // Made in the scene that is active before the loss, so the load has something to remove.
    scene.CreateObject("HangarUi");
    c.Aim(port);
    ASSERT_TRUE(c.client->Connect());
    ASSERT_TRUE(c.RunUntil([&] { return c.client->ConnectState() == ERcConnectState::DISCONNECT; }));
    EXPECT_EQ(scene.ActiveSceneName(), "Start");
    EXPECT_NE(scene.FindByName("StartUi"), nullptr);
    EXPECT_EQ(scene.FindByName("HangarUi"), nullptr);
    EXPECT_EQ(c.scenes, (std::vector<std::string>{"Start"}));
}

TEST(RcConnectionNet, FullLoginKeepsSecretsOutOfTheLog) {
    RcTest::TestReceptionServer server;
    Shared::Login::Response answer;
    answer.m_iAccontId = 5;
    // One secret travels in each direction: this token comes from the server, and the access value
    // in the login request goes to it. Both must stay out of the captured log.
    answer.m_strConnectionToken = std::string("tok-SECRET-1");
    answer.m_iGolds = 20;
    answer.m_clanId = -1;
    server.app->Answer(EType::Login, answer);
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    c.Aim(server.Port());
    ASSERT_TRUE(c.client->Connect());
    ASSERT_TRUE(c.RunUntil([&] { return c.client->ConnectState() == ERcConnectState::CONNECT; }));
    bool done = false;
    Operations::Login::SendRequest(c.client->Rc(), "access-SECRET-2", "", 0, "Unknown", "Unknown", "",
                                   [&](const auto&, MMO::Common::EOpRet) { done = true; });
    ASSERT_TRUE(c.RunUntil([&] { return done; }));
    // Shows that the answer was applied, so the token did reach the client before the log is
    // searched.
    EXPECT_EQ(c.client->Rc().Golds(), 20);
    auto got = server.app->Received(EType::Login);
    ASSERT_EQ(got.size(), 1u);
    // The server got the value unchanged, so its absence from the log does not come from it never
    // having been sent.
    EXPECT_EQ(got[0].As<Shared::Login::Request>()->m_accessGuid, std::string("access-SECRET-2"));
    EXPECT_TRUE(RcTest::NoLogLineContains(*c.log, "tok-SECRET-1"));
    EXPECT_TRUE(RcTest::NoLogLineContains(*c.log, "access-SECRET-2"));
    EXPECT_TRUE(RcTest::NoLogLineContains(*c.log, ConnectionKey()));
}

TEST(RcConnectionNet, ThreeChunkDownloadIsAskedChunkByChunk) {
    RcTest::TestReceptionServer server;
    using Download = Shared::Cl2Rc_DownloadData;
    // Chunk n holds n+1 bytes of value n; chunk 2 is the last.
    server.app->AnswerWith<Download::Request, Download::Response>(
        EType::Cl2Rc_DownloadData, [](const auto& req) {
            Download::Response r;
            // m_position is a chunk index, not a byte offset: 0 and 1 leave the download open and
            // 2 ends it.
            r.m_complete = req.m_position >= 2;
            // Outside the content: an empty, complete chunk.
            if (req.m_position < 0 || req.m_position > 2) return r;
            // Position 2, for example, gives three bytes of value 2. The three chunks together
            // make 1 + 2 + 3 = 6 bytes, the sequence checked below.
            r.m_data = std::vector<uint8_t>(size_t(req.m_position) + 1, uint8_t(req.m_position));
            return r;
        });
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    c.Aim(server.Port());
    ASSERT_TRUE(c.client->Connect());
    ASSERT_TRUE(c.RunUntil([&] { return c.client->ConnectState() == ERcConnectState::CONNECT; }));
    DataDownload d;
    int finished = 0;
    d.Start(c.client->Rc(), [&](const DataDownload&) { ++finished; });
    ASSERT_TRUE(c.RunUntil([&] { return finished == 1; }));
    EXPECT_EQ(d.State(), EDataDownloadState::COMPLETE);
    EXPECT_EQ(d.Data(), (std::vector<uint8_t>{0, 1, 1, 2, 2, 2}));
    auto got = server.app->Received(EType::Cl2Rc_DownloadData);
    // Exactly three requests, in the order 0, 1, 2: no chunk is asked for twice and none after the
    // complete one.
    ASSERT_EQ(got.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(got[size_t(i)].As<Download::Request>()->m_position, i);
}

namespace {

// Chunks 0 to 2 of n+1 bytes of value n, chunk 2 the last; from chunk
// `silentFrom` on (when not negative) the server does not answer.
void ServeThreeChunks(RcTest::TestReceptionServer& server, std::shared_ptr<std::atomic<int>> silentFrom) {
    using Download = Shared::Cl2Rc_DownloadData;
    RcTest::ScriptedAnswer a;
    a.kind = RcTest::ScriptedAnswer::Kind::Function;
    // The handler holds its own share of the switch, so the test can change it while the server is
    // running and the next request sees the new value. Returning nullopt means no answer is sent.
    a.fn = [silentFrom](std::span<const uint8_t> body) -> std::optional<std::vector<uint8_t>> {
        auto req = MMO::Common::OperationData::From<Download::Request>(body, 0);
        const int silent = silentFrom->load();
        // With silentFrom at 2, positions 0 and 1 are answered and 2 is not; at -1 the first
        // condition fails and all are answered.
        if (silent >= 0 && req->m_position >= silent) return std::nullopt;
        Download::Response r;
        r.m_complete = req->m_position >= 2;
        // The clamp keeps the size between 1 and 3 bytes whatever position is asked for, so a
        // negative position cannot turn into a huge size_t.
        r.m_data =
            std::vector<uint8_t>(size_t(std::clamp(req->m_position, 0, 2)) + 1, uint8_t(req->m_position));
        return r.To();
    };
    server.app->Script(EType::Cl2Rc_DownloadData, std::move(a));
}

}  // namespace

// A download ends with an error when its connection drops mid-way (at once,
// long before any deadline) or when its server falls silent (at the
// exchange's deadline), and it can then be started again.
TEST(RcConnectionNet, DownloadEndsOnADroppedConnectionOrASilentServerAndStartsAgain) {
    RcTest::TestReceptionServer server;
    auto silentFrom = std::make_shared<std::atomic<int>>(2);
    ServeThreeChunks(server, silentFrom);
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    c.Aim(server.Port());
    // Used for the first connection and again after the drop. A failed ASSERT returns from the
    // lambda alone, which is why the calls are wrapped in ASSERT_NO_FATAL_FAILURE.
    auto connect = [&] {
        c.client->Init();
        ASSERT_TRUE(c.client->Connect());
        ASSERT_TRUE(c.RunUntil([&] { return c.client->ConnectState() == ERcConnectState::CONNECT; }));
    };
    // Virtual time, so the durations below do not depend on how fast the machine runs.
    auto now = [&] { return c.ctx->Engine().Clock().RealTimeSinceStartupDouble(); };
    const std::vector<uint8_t> whole{0, 1, 1, 2, 2, 2};
    DataDownload d;
    int finished = 0;
    auto count = [&](const DataDownload&) { ++finished; };

    // Dropped while chunk 2 is awaited.
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(d.Start(c.client->Rc(), count));
    // The third request means that chunks 0 and 1 have arrived and chunk 2 is pending, since the
    // server is silent from 2 on.
    ASSERT_TRUE(c.RunUntil([&] { return server.app->Received(EType::Cl2Rc_DownloadData).size() == 3; }));
    const double droppedAt = now();
    // The newest peer is this client's connection; the server closes it while the client is still
    // waiting.
    server.app->Peers().back()->Disconnect();
    ASSERT_TRUE(c.RunUntil([&] { return finished == 1; }));
    EXPECT_EQ(d.State(), EDataDownloadState::FAILED);
    EXPECT_EQ(d.Error(), "chunk 2 failed: connection lost");
    // Far below the 30 s deadline, so the drop ended the download and not the timeout.
    EXPECT_LT(now() - droppedAt, 5.0);
    // Chunks 0 and 1 had arrived, but a failed download does not show partial data.
    EXPECT_TRUE(d.Data().empty());
    // The server answers everything again before the restart. The same DataDownload object is
    // reused, and its result must be the six bytes alone, with nothing left from the failed run.
    silentFrom->store(-1);
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(d.Start(c.client->Rc(), count));
    ASSERT_TRUE(c.RunUntil([&] { return finished == 2; }));
    EXPECT_EQ(d.State(), EDataDownloadState::COMPLETE);
    EXPECT_EQ(d.Data(), whole);

    // Silent from chunk 2 on: the exchange's deadline ends it.
    silentFrom->store(2);
    // Chunks 0 and 1 are answered first, so the time until the failure is at least the full
    // deadline of the chunk 2 exchange.
    const double startedAt = now();
    ASSERT_TRUE(d.Start(c.client->Rc(), count));
    ASSERT_TRUE(c.RunUntil([&] { return finished == 3; }));
    EXPECT_EQ(d.State(), EDataDownloadState::FAILED);
    EXPECT_EQ(d.Error(), "chunk 2 failed: no answer within 30000 ms");
    EXPECT_GE(now() - startedAt, Rc::kExchangeTimeoutSeconds);
    // A timeout ends the exchange but not the connection, so the next Start needs no new connect.
    EXPECT_EQ(c.client->ConnectState(), ERcConnectState::CONNECT);
    silentFrom->store(-1);
    ASSERT_TRUE(d.Start(c.client->Rc(), count));
    ASSERT_TRUE(c.RunUntil([&] { return finished == 4; }));
    EXPECT_EQ(d.State(), EDataDownloadState::COMPLETE);
    EXPECT_EQ(d.Data(), whole);
}

// Against a server that never answers, the exchanges in flight never pass
// the bound (those beyond it fail at once) and all end at their deadline.
TEST(RcConnectionNet, SilentServersExchangesTimeOutAndTheTableStaysBounded) {
    RcTest::TestReceptionServer server;
    server.app->Silence(EType::Cl2Rc_GetBoxesState);
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    c.Aim(server.Port());
    ASSERT_TRUE(c.client->Connect());
    ASSERT_TRUE(c.RunUntil([&] { return c.client->ConnectState() == ERcConnectState::CONNECT; }));
    auto& manager = c.client->PeerRef()->OpManager();
    constexpr int kBound = 100;
    // A small bound is set so that the loop can pass it by 20 requests.
    manager.SetMaxExchanges(kBound);
    std::map<MMO::Common::EExchangeEnd, int> ends;
    int failed = 0;
    for (int i = 0; i < kBound + 20; ++i) {
        Operations::Cl2Rc_GetBoxesState::SendRequest(c.client->Rc(),
                                                     [&](const auto& h, MMO::Common::EOpRet r) {
                                                         // The comparison adds 1 for a failure, and the kind
                                                         // of ending is counted separately, so refused and
                                                         // timed-out exchanges can be told apart.
                                                         failed += r == MMO::Common::EOpRet::FAULED;
                                                         ++ends[h->ExchangeResult()->kind];
                                                     });
        EXPECT_LE(manager.WaitOperationsCount(), kBound);
    }
    // No frame has run since the loop, so these 20 callbacks came from within SendRequest: of 120
    // requests, 100 are waiting and 20 were refused.
    EXPECT_EQ(ends[MMO::Common::EExchangeEnd::NOT_SENT], 20);
    EXPECT_EQ(manager.WaitOperationsCount(), kBound);
    // The accepted requests have reached the server, so what ends them is its silence and not a
    // failure to send.
    ASSERT_TRUE(
        c.RunUntil([&] { return server.app->Received(EType::Cl2Rc_GetBoxesState).size() == kBound; }));
    // 20 refused at once plus 100 timed out make 120, after which the table must be empty again.
    ASSERT_TRUE(c.RunUntil([&] { return failed == kBound + 20; }));
    EXPECT_EQ(ends[MMO::Common::EExchangeEnd::TIMED_OUT], kBound);
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
    EXPECT_FALSE(c.log->Contains("Invalid operation request!"));
    EXPECT_EQ(c.client->ConnectState(), ERcConnectState::CONNECT);
}

// A server sending frames that do not parse (an event frame without its
// code): the transport peer's error lines count against the client's one
// limiter, so 10,000 of them give a few lines and the suppressed count.
TEST(RcConnectionNet, BrokenFramesAreHeldByTheClientsLimiter) {
    // A bare transport server that accepts the client's key, so the test can send frames the
    // reception server would not produce. It is driven by hand, which is why the RunUntil
    // conditions call its Pump.
    RcTest::RawTransportServer server({ConnectionKey()});
    ASSERT_TRUE(server.Start());
    NetClient c;
    ClientContext::Scope s(*c.ctx);
    c.Aim(server.Port());
    ASSERT_TRUE(c.client->Connect());
    ASSERT_TRUE(c.RunUntil([&] {
        server.Pump();
        return c.client->ConnectState() == ERcConnectState::CONNECT;
    }));
    constexpr int kFrames = 10000;
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(server.FirstPeer()->Send(MMO::Network::Delivery::ReliableOrdered, {'e'}));
    auto& limiter = *PeerLog::Of(c.ctx->Engine()).Limiter();
    // Counts the error lines that really reached the log, leaving out the summary lines.
    auto written = [&] {
        int n = 0;
        for (const auto& line : c.log->Lines()) n += line.message.starts_with("Event frame");
        return n;
    };
    ASSERT_TRUE(c.RunUntil([&] {
        server.Pump();
        // Each broken frame ends up either written or suppressed, so the sum reaches 10,000 once
        // the client has handled them all.
        return written() + int(limiter.SuppressedCount()) >= kFrames;
    }));
    // Writes out the suppressed counts still held back, so that the log alone accounts for all the
    // frames.
    PeerLog::FlushAllOf(c.ctx->Engine());
    EXPECT_GE(written(), MMO::Network::LogLimiter::kLinesPerWindow);
    EXPECT_LE(written(), 100);
    long long suppressed = 0;
    const std::string tail = " similar lines suppressed";
    // A summary line begins with its number, and stoll stops at the first character that is not a
    // digit. There may be several such lines, so they are added up.
    for (const auto& line : c.log->Lines())
        if (line.message.ends_with(tail)) suppressed += std::stoll(line.message);
    // No line is dropped without being counted: if 10 lines were written, the summaries must add
    // up to 9990.
    EXPECT_EQ(written() + suppressed, kFrames);
}

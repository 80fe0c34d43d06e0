// The stats connection over real sockets on 127.0.0.1 against the test
// stats server: held requests, closing after the last answer, and recovery
// from a failed or lost connection.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "client/ClientContext.h"
#include "client/ConnectionKey.h"
#include "client/reception/ClientOperation.h"
#include "client/reception/StatsServer.h"
#include "engine/core/LogCapture.h"
#include "model/operations/catalog/StatsOperations.h"
#include "tests/support/engine/LogAssert.h"
#include "tests/support/reception/FakeRcPeer.h"
#include "tests/support/reception/QuickPeer.h"
#include "tests/support/reception/TestStatsServer.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using Shared::EType;

namespace {

using TopHandler = Operations::StatsHandler<Shared::Cl2St_GetTop>;
using ProfileHandler = Operations::StatsHandler<Shared::Cl2St_GetProfile>;

// A port nobody listens on any more.
int FreedPort() {
    // The return value is computed before gone is destroyed, so the caller gets the number of a
    // port whose server has just gone away.
    RcTest::TestStatsServer gone;
    return gone.Port();
}

// Fixture for tests that pump one StatsServer by hand. It starts out aimed at a freed port, so a
// test that wants answers calls Make again with its server's port. AskTop and Ask record each
// outcome by request index, while order and peerInCallback grow in the order the callbacks run.
struct StatsNet : ::testing::Test {
    explicit StatsNet() { Make(FreedPort()); }

    // Replaces the StatsServer under test. The results, the callback order and peersMade are not
    // reset, so indexes and counts run on across a second Make.
    void Make(int port) {
        NetSettings settings;
        settings.StatsServerAddress = "127.0.0.1";
        settings.StatsServerPort = port;
        stats = std::make_unique<StatsServer>(settings);
        // The factory runs once per connection attempt, failed ones included, so peersMade counts
        // attempts and not requests.
        stats->SetPeerFactory([this](MMO::Network::IClietNetworkListener* l) {
            ++peersMade;
            return RcTest::MakeQuickPeer(l, false, 600);
        });
    }

    // A top-list request for account id; its result lands in results[index].
    size_t AskTop(int32_t accId) {
        auto h = std::make_shared<TopHandler>(stats.get());
        h->Request()->m_myAccId = accId;
        return Ask(EType::Cl2St_GetTop, h);
    }
    size_t Ask(EType code, std::shared_ptr<MMO::Common::IOperationHandler> h) {
        // The slot is reserved before the request is made, because the callback can run inside
        // RequestOperation when the transport cannot start.
        const size_t index = results.size();
        results.push_back(std::nullopt);
        stats->RequestOperation(
            code, std::move(h),
            [this, index](const auto&, EOpRet r) {
                // The callback holds the index and not a reference to the slot, since a later
                // push_back may move the vector's storage.
                results[index] = r;
                order.push_back(index);
                peerInCallback.push_back(stats->PeerRef() != nullptr);
            },
            true);
        return index;
    }
    // Pumps the connection until done or about 5 s.
    template <class F>
    bool RunUntil(F done) {
        // 1000 rounds of 5 ms give the 5 s limit. The sleep is real time, which the sockets and
        // the server need to make progress. The condition is tested before each pump, so one that
        // already holds causes no further OnUpdate, and the check after the loop covers the last
        // pump.
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            stats->OnUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // The state changes logged so far, "A -> B" each.
    std::vector<std::string> StateChanges() const {
        std::vector<std::string> out;
        // The prefix is 25 characters long including its last space, so substr(25) leaves only "A
        // -> B". If the log wording changes, both the prefix and the number must follow.
        for (const auto& line : log.Lines())
            if (line.message.starts_with("STATS_NET: connect state ")) out.push_back(line.message.substr(25));
        return out;
    }
    bool Answered(size_t n) {
        // n is a running total over the whole test, and a FAULED result counts as much as a
        // SUCCESS. After two failed requests, waiting for a third means Answered(3).
        return RunUntil([&] {
            size_t got = 0;
            for (const auto& r : results) got += r.has_value();
            return got >= n;
        });
    }

    // Members are destroyed in reverse order, so stats goes first, while the log capture, the
    // scope and the context still exist. Keep ctx, scope and log declared ahead of it.
    ClientContext ctx;
    ClientContext::Scope scope{ctx};
    Oradun::Engine::LogCapture log{ctx.Engine().Log()};
    int peersMade = 0;
    std::unique_ptr<StatsServer> stats;
    std::vector<std::optional<EOpRet>> results;
    std::vector<size_t> order;
    std::vector<bool> peerInCallback;
};

Shared::Cl2St_GetTop::Response Top(int32_t myPos) {
    Shared::Cl2St_GetTop::Response r;
    r.m_myPos = myPos;
    return r;
}

}  // namespace

TEST_F(StatsNet, IsTheContextsNewest) {
    EXPECT_EQ(&StatsServer::Instance(), stats.get());
    // Destruction has to withdraw the server from the context, or TryInstance would hand out a
    // pointer to a dead object.
    stats.reset();
    EXPECT_EQ(StatsServer::TryInstance(), nullptr);
}

TEST_F(StatsNet, FailedConnectFailsTheHeldRequestsThenTheNextRequestConnectsAnew) {
    // The port is kept because a real server is started on the same number below, which lets the
    // retry succeed with no change of settings.
    const int port = stats->Settings().StatsServerPort;
    AskTop(1);
    AskTop(2);
    // No pump has run yet, so both requests are still held, waiting on the one connection that the
    // first of them started.
    EXPECT_EQ(stats->DeferredCount(), 2u);
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(results[0], EOpRet::FAULED);
    EXPECT_EQ(results[1], EOpRet::FAULED);
    // Held requests fail in the order they were asked, not in reverse or at random.
    EXPECT_EQ(order, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(stats->PeerRef(), nullptr);
    EXPECT_EQ(stats->DeferredCount(), 0u);
    EXPECT_TRUE(log.Contains("Stats server disconnected"));
    // Two requests give a single pair of changes: the second joined the attempt under way and did
    // not start its own.
    EXPECT_EQ(StateChanges(), (std::vector<std::string>{"DISCONNECT -> WAITING_FOR_CONNECT",
                                                        "WAITING_FOR_CONNECT -> DISCONNECT"}));

    RcTest::TestStatsServer server(port);
    server.app->Answer(EType::Cl2St_GetTop, Top(4));
    AskTop(3);
    // Three counts the two earlier failures plus this answer.
    ASSERT_TRUE(Answered(3));
    EXPECT_EQ(results[2], EOpRet::SUCCESS);
    // One peer served the failed attempt for both held requests, and the other served the retry.
    EXPECT_EQ(peersMade, 2);
    ASSERT_TRUE(RunUntil([&] { return stats->PeerRef() == nullptr; }));
}

// Every change of state is logged once, in one place, and never the key.
TEST_F(StatsNet, EveryStateChangeIsLoggedOnceWithoutTheKey) {
    RcTest::TestStatsServer server;
    server.app->Answer(EType::Cl2St_GetTop, Top(1));
    // The StatsServer made by the fixture was never asked anything, so replacing it adds no line
    // to the three changes expected below.
    Make(server.Port());
    EXPECT_EQ(stats->ConnectState(), ERcConnectState::DISCONNECT);
    AskTop(1);
    EXPECT_EQ(stats->ConnectState(), ERcConnectState::WAITING_FOR_CONNECT);
    // Answered returns without another pump once the result is in, so the DISCONNECT state checked
    // next must have been reached in the same OnUpdate that delivered the answer.
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(stats->ConnectState(), ERcConnectState::DISCONNECT);  // closed after the last answer
    EXPECT_EQ(StateChanges(),
              (std::vector<std::string>{"DISCONNECT -> WAITING_FOR_CONNECT", "WAITING_FOR_CONNECT -> CONNECT",
                                        "CONNECT -> DISCONNECT"}));
    EXPECT_TRUE(RcTest::NoLogLineContains(log, ConnectionKey()));
}

// The address and port are read at each connection: settings changed
// after construction (remote settings, read into the reception client's)
// apply from the next connection on, for a copy and for the shared ones.
TEST_F(StatsNet, EachConnectionReadsTheAddressAndPortAnew) {
    // The two servers give different positions, so the position in an answer tells which server
    // was reached.
    RcTest::TestStatsServer first, second;
    first.app->Answer(EType::Cl2St_GetTop, Top(1));
    second.app->Answer(EType::Cl2St_GetTop, Top(2));
    NetSettings shared;
    shared.StatsServerAddress = "127.0.0.1";
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "own copy" : "shared settings");
        shared.StatsServerPort = first.Port();
        // The constructor taking a reference keeps its own copy of the settings, and the one
        // taking a pointer goes on reading the caller's object.
        stats = own ? std::make_unique<StatsServer>(shared) : std::make_unique<StatsServer>(&shared);
        stats->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, false, 600); });
        // Picks the object this StatsServer really reads. In the first pass a change to shared
        // would go unnoticed, as the server has its own copy.
        NetSettings& settings = own ? stats->Settings() : shared;
        std::vector<int32_t> positions;
        for (const int port : {first.Port(), second.Port()}) {
            settings.StatsServerPort = port;
            auto h = std::make_shared<TopHandler>(stats.get());
            const size_t index = Ask(EType::Cl2St_GetTop, h);
            // The wait covers the closing too. The address is read only when a connection is made,
            // so a request sent over the old connection would still reach the first server.
            ASSERT_TRUE(RunUntil([&] { return results[index].has_value() && stats->PeerRef() == nullptr; }));
            ASSERT_EQ(results[index], EOpRet::SUCCESS);
            positions.push_back(h->Response()->m_myPos);
        }
        EXPECT_EQ(positions, (std::vector<int32_t>{1, 2}));
        // stats belongs to the fixture and outlives the local shared, so the StatsServer built on
        // &shared has to go before the test body ends.
        stats.reset();
    }
}

TEST_F(StatsNet, HeldRequestsGoOutInOrderAndTheLastAnswerCloses) {
    RcTest::TestStatsServer server;
    server.app->AnswerWith<Shared::Cl2St_GetTop::Request, Shared::Cl2St_GetTop::Response>(
        EType::Cl2St_GetTop, [](const auto& req) { return Top(req.m_myAccId * 10); });
    Make(server.Port());
    AskTop(1);
    AskTop(2);
    EXPECT_EQ(stats->DeferredCount(), 2u);
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(results[0], EOpRet::SUCCESS);
    EXPECT_EQ(results[1], EOpRet::SUCCESS);
    // Sent in the order asked: exchange ids follow the sends (the server may
    // handle the two on different workers, so its own order proves nothing).
    auto got = server.app->Received(EType::Cl2St_GetTop);
    ASSERT_EQ(got.size(), 2u);
    // Accounts 1 and 2 were asked in that order, so account 1 must carry exchange id 1 and account
    // 2 id 2. A swapped send would break both equalities.
    for (const auto& r : got) EXPECT_EQ(r.As<Shared::Cl2St_GetTop::Request>()->m_myAccId, r.uniqId);
    // The peer is still there in both callbacks; it goes after the last one.
    EXPECT_EQ(peerInCallback, (std::vector<bool>{true, true}));
    EXPECT_EQ(stats->PeerRef(), nullptr);
    // The client drops its peer at once, but the server learns of it over the socket some time
    // later, so its side has to be waited for.
    ASSERT_TRUE(
        RunUntil([&] { return server.app->Peers().size() == 1 && server.app->Peers()[0]->disconnected; }));

    AskTop(3);
    ASSERT_TRUE(Answered(3));
    EXPECT_EQ(results[2], EOpRet::SUCCESS);
    EXPECT_EQ(peersMade, 2);
    // The server's list keeps the first, already disconnected peer, so the second connection makes
    // it two.
    EXPECT_EQ(server.app->Peers().size(), 2u);
}

TEST_F(StatsNet, RequestWhileAwaitingGoesOutAtOnceAndALostConnectionFailsTheRest) {
    RcTest::TestStatsServer server;
    server.app->Silence(EType::Cl2St_GetTop);
    Shared::Cl2St_GetProfile::Response profile;
    server.app->Answer(EType::Cl2St_GetProfile, profile);
    Make(server.Port());
    AskTop(1);
    // Once the server has read the top-list request the connection is surely up, so the next
    // request takes the connected path and is not held.
    ASSERT_TRUE(RunUntil([&] { return server.app->Received(EType::Cl2St_GetTop).size() == 1; }));
    Ask(EType::Cl2St_GetProfile, std::make_shared<ProfileHandler>(stats.get()));
    EXPECT_EQ(stats->DeferredCount(), 0u);  // connected: sent at once
    // The top list is silenced, so the one result counted here can only be the profile's, in slot
    // 1.
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(results[1], EOpRet::SUCCESS);
    EXPECT_NE(stats->PeerRef(), nullptr);  // the top list is still awaited

    // The server end drops the connection, and the client finds out while Answered pumps it.
    server.app->Peers()[0]->Disconnect();
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(results[0], EOpRet::FAULED);
    EXPECT_EQ(stats->PeerRef(), nullptr);

    // This replaces the silence set above. Without it the new request would reach the server and
    // stay unanswered.
    server.app->Answer(EType::Cl2St_GetTop, Top(1));
    AskTop(2);
    ASSERT_TRUE(Answered(3));
    EXPECT_EQ(results[2], EOpRet::SUCCESS);
}

TEST_F(StatsNet, CodeNotTakenOnAConnectedPeerIsRefusedAndLogged) {
    RcTest::TestStatsServer server;
    server.app->Silence(EType::Cl2St_GetTop);
    Make(server.Port());
    AskTop(1);
    ASSERT_TRUE(RunUntil([&] { return server.app->Received(EType::Cl2St_GetTop).size() == 1; }));
    auto other = std::make_shared<TopHandler>(stats.get());
    // With a connection up the refusal is immediate: the call returns false and writes a log line.
    EXPECT_FALSE(stats->RequestOperation(EType::Cl2Rc_GetBoxesState, other, {}, true));
    EXPECT_TRUE(log.Contains("Invalid operation request! Cl2Rc_GetBoxesState"));
    // A code not taken that was held back is dropped silently on connect,
    // and a connection with nothing awaited closes.
    Make(server.Port());
    // Without a connection the code is not checked yet, so the request is held like a valid one,
    // as the count of 1 shows.
    size_t refused = Ask(EType::Cl2Rc_GetBoxesState, other);
    EXPECT_EQ(stats->DeferredCount(), 1u);
    // The dropped request never runs its callback, so Answered would wait in vain. The vanished
    // peer is the sign that the connect has been dealt with.
    ASSERT_TRUE(RunUntil([&] { return stats->PeerRef() == nullptr; }));
    EXPECT_FALSE(results[refused].has_value());
}

TEST_F(StatsNet, TransportThatCannotStartFailsTheRequestAtOnce) {
    // The fake peer reports that its connect could not start, so no socket is involved and no pump
    // is needed.
    stats->SetPeerFactory([](MMO::Network::IClietNetworkListener* l) {
        auto p = std::make_unique<RcTest::FakeRcPeer>(l);
        p->connectResult = false;
        return p;
    });
    EXPECT_FALSE(stats->RequestOperation(
        EType::Cl2St_GetTop, std::make_shared<TopHandler>(stats.get()),
        [this](const auto&, EOpRet r) { results.push_back(r); }, true));
    // The vector was empty and the callback appends to it, so one FAULED entry means the callback
    // ran exactly once, inside RequestOperation.
    EXPECT_EQ(results, (std::vector<std::optional<EOpRet>>{EOpRet::FAULED}));
    EXPECT_EQ(stats->PeerRef(), nullptr);
    EXPECT_EQ(stats->DeferredCount(), 0u);
    EXPECT_TRUE(log.Contains("Stats server: cannot start a connection to 127.0.0.1:"));
}

TEST_F(StatsNet, RequestWhileAwaitingKeepsTheConnectionUntilBothAnswers) {
    RcTest::TestStatsServer server;
    // The top list answers late, so the profile request leaves while it is awaited.
    server.app->AnswerWith<Shared::Cl2St_GetTop::Request, Shared::Cl2St_GetTop::Response>(
        EType::Cl2St_GetTop, [](const auto&) {
            // The delay leaves the test, which polls every 5 ms, time to send the profile request
            // while this answer is pending.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return Top(1);
        });
    server.app->Answer(EType::Cl2St_GetProfile, Shared::Cl2St_GetProfile::Response{});
    Make(server.Port());
    AskTop(1);
    ASSERT_TRUE(RunUntil([&] { return server.app->Received(EType::Cl2St_GetTop).size() == 1; }));
    Ask(EType::Cl2St_GetProfile, std::make_shared<ProfileHandler>(stats.get()));
    EXPECT_EQ(stats->DeferredCount(), 0u);
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(results[0], EOpRet::SUCCESS);
    EXPECT_EQ(results[1], EOpRet::SUCCESS);
    // Whichever answer comes first, the connection stays for the other.
    EXPECT_EQ(peerInCallback, (std::vector<bool>{true, true}));
    EXPECT_EQ(stats->PeerRef(), nullptr);
    EXPECT_EQ(peersMade, 1);
}

// A silent stats server: the request fails at its deadline on the engine's
// clock and the connection closes, as after an answer.
TEST(StatsNetDeadline, SilentServerTimesOutAndTheConnectionCloses) {
    RcTest::TestStatsServer server;
    server.app->Silence(EType::Cl2St_GetTop);
    // The engine's clock moves only through Advance, while the sleeps below pass real time for the
    // sockets. A slow machine therefore cannot bring the deadline closer.
    auto time = std::make_shared<Oradun::Engine::ManualTimeSource>();
    Oradun::Engine::EngineContext::Options o;
    o.time = time;
    ClientContext ctx(o);
    ClientContext::Scope scope(ctx);
    NetSettings settings;
    settings.StatsServerAddress = "127.0.0.1";
    settings.StatsServerPort = server.Port();
    StatsServer stats(settings);
    stats.SetPeerFactory(
        [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, false); });
    std::optional<EOpRet> result;
    auto h = std::make_shared<TopHandler>(&stats);
    stats.RequestOperation(
        EType::Cl2St_GetTop, h, [&](const auto&, EOpRet r) { result = r; }, true);
    auto pumpUntil = [&](auto done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            stats.OnUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    // The request has to be out before the clock is moved, so that its full time limit lies ahead.
    ASSERT_TRUE(pumpUntil([&] { return server.app->Received(EType::Cl2St_GetTop).size() == 1; }));
    // One second short of the limit the request must still be pending. The second Advance brings
    // the elapsed time to exactly the limit, which already counts as expired.
    time->Advance(StatsServer::kExchangeTimeoutSeconds - 1.0);
    stats.OnUpdate();
    EXPECT_FALSE(result);
    time->Advance(1.0);
    stats.OnUpdate();
    EXPECT_EQ(result, EOpRet::FAULED);
    // FAULED alone also stands for a refused or lost exchange, so the recorded end is checked to
    // show that it was the timeout.
    ASSERT_TRUE(h->ExchangeResult());
    EXPECT_EQ(h->ExchangeResult()->kind, MMO::Common::EExchangeEnd::TIMED_OUT);
    EXPECT_EQ(stats.PeerRef(), nullptr);
    ASSERT_TRUE(
        pumpUntil([&] { return server.app->Peers().size() == 1 && server.app->Peers()[0]->disconnected; }));
}

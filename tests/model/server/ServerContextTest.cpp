/*
 * Runs servers and their clients in one process and checks what passes between them: answers,
 * return codes, admission, events, disconnection and the traffic counters. A test normally builds
 * a server on the fixture's application, connects clients to the port it reports, and then waits
 * on a condition with PumpUntil, naming the clients to serve meanwhile. An empty list serves none
 * and is used where server state alone is awaited. Client and server do not see a connection, an
 * answer or a departure at the same moment, so tests wait for the side they are about to inspect.
 * Where something must not happen, they pump for a fixed time first.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>

#include "model/net/MessageFrames.h"
#include "model/net/TransportClient.h"
#include "tests/model/server/ContextHarness.h"

using namespace TestCtx;
using MMO::Common::EOpRet;
using TestOps::EchoClientHandler;
using TestOps::EchoMode;

namespace {

class ContextTest : public LoggedTest {
protected:
    // Built anew for each test, so its peers, seen requests and keys start fresh. As a fixture
    // member it also outlives the server that a test body creates on the stack.
    std::shared_ptr<TestApp> app = std::make_shared<TestApp>();
};

// Picks out one connection's request ids and sorts them, because requests of one client can run in
// parallel and so need not be recorded in the order they were sent.
std::vector<int32_t> IdsOf(const std::vector<SeenRequest>& seen, uint64_t session) {
    std::vector<int32_t> ids;
    for (const auto& s : seen)
        if (s.session == session) ids.push_back(s.uniqId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

TEST_F(ContextTest, ExchangeEndToEndWithIdsPerConnection) {
    TestServer server(app);
    ASSERT_GT(server.Port(), 0);
    TestClient a, b;
    a.Connect(server.Port());
    b.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.connected && b.connected; }));

    // The values 100 to 102 and 200 to 201 are distinct, so five entries mean five different
    // answers. The letter shows which client's callback got each value.
    std::map<int32_t, std::string> got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a.Send(100 + i, EchoMode::Echo, 0, [&](EchoClientHandler& h, EOpRet ret) {
            EXPECT_EQ(ret, EOpRet::SUCCESS);
            got[h.Response()->m_value] = "a";
        }));
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(b.Send(200 + i, EchoMode::Echo, 0, [&](EchoClientHandler& h, EOpRet ret) {
            EXPECT_EQ(ret, EOpRet::SUCCESS);
            got[h.Response()->m_value] = "b";
        }));
    }
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return got.size() == 5; }));
    EXPECT_EQ(got,
              (std::map<int32_t, std::string>{{100, "a"}, {101, "a"}, {102, "a"}, {200, "b"}, {201, "b"}}));
    EXPECT_EQ(a.manager.WaitOperationsCount(), 0);

    const auto peers = app->Peers();
    ASSERT_EQ(peers.size(), 2u);
    const auto seen = app->Seen();
    // The order of the peers need not be that of a and b, so the two id lists are sorted before
    // comparing. {1, 2} sorts before {1, 2, 3} because it is a prefix of it. Both lists start at
    // 1, which shows that ids are counted per connection.
    std::vector<std::vector<int32_t>> idLists = {IdsOf(seen, peers[0]->SessionId()),
                                                 IdsOf(seen, peers[1]->SessionId())};
    std::sort(idLists.begin(), idLists.end());
    EXPECT_EQ(idLists, (std::vector<std::vector<int32_t>>{{1, 2}, {1, 2, 3}}));
    EXPECT_NE(peers[0]->SessionId(), peers[1]->SessionId());
    // An answer in the client's hands does not prove that the server has already counted the
    // request, so the count is awaited before the other counters are read.
    ASSERT_TRUE(PumpUntil({}, [&] { return server.config->m_benchmark->OperationsCompleted() == 5; }));
    EXPECT_EQ(server.config->m_benchmark->OperationsInProgress(), 0);
    EXPECT_GT(server.config->m_benchmark->m_bytesSend.load(), 0);
}

TEST_F(ContextTest, ReturnCodesOverTheWire) {
    TestServer server(app);
    TestClient c;
    auto login = std::make_shared<TestOps::EchoOperation>(EType::Login);  // the server has no such operation
    ASSERT_TRUE(c.manager.Register(login));
    c.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.connected; }));

    // One exchange and its outcome: what is sent (mode and code), the result the callback gets,
    // and the code the client's handler is failed with.
    struct Case {
        EchoMode mode;
        EType code;
        EOpRet callback;
        int failCode;  // -1: OnFauled not called
    };
    // The Throw row and the row with an unknown operation both end in 52: the client cannot tell a
    // handler that threw from an operation the server lacks.
    const Case cases[] = {
        {EchoMode::Echo, TestOps::kEchoCode, EOpRet::SUCCESS, -1},
        {EchoMode::Fail, TestOps::kEchoCode, EOpRet::FAULED, 54},
        {EchoMode::Close, TestOps::kEchoCode, EOpRet::FAULED, 2},
        {EchoMode::Throw, TestOps::kEchoCode, EOpRet::FAULED, 52},
        {EchoMode::Echo, EType::Login, EOpRet::FAULED, 52},
    };
    for (const auto& k : cases) {
        // Puts the mode in the thousands and the operation code below it, so a failure report
        // names the row.
        SCOPED_TRACE(static_cast<int>(k.mode) * 1000 + static_cast<int>(k.code));
        // The trace and the two locals below are used by reference while the exchange runs. The
        // wait for the callback therefore has to come before the iteration ends.
        TestOps::ClientTrace trace;
        int calls = 0;
        EOpRet result = EOpRet::SUCCESS;
        ASSERT_TRUE(c.Send(
            7, k.mode, 0,
            [&](EchoClientHandler&, EOpRet ret) {
                ++calls;
                result = ret;
            },
            k.code, &trace));
        ASSERT_TRUE(PumpUntil({&c}, [&] { return calls == 1; }));
        EXPECT_EQ(result, k.callback);
        EXPECT_EQ(trace.lastFailCode.load(), k.failCode);
        // Only the successful row starts the handler. Disposal happens exactly once in each row,
        // failed or not.
        EXPECT_EQ(trace.starts.load(), k.failCode < 0 ? 1 : 0);
        EXPECT_EQ(trace.disposed.load(), 1);
    }
    // CloseConnect travels without a body and the connection stays up.
    EXPECT_TRUE(c.peer.IsConnected());
    EXPECT_FALSE(c.ended);
}

TEST_F(ContextTest, NoResponseSendsNothingAndCountsNothing) {
    TestServer server(app);
    TestClient c;
    c.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.connected; }));
    int silentCalls = 0;
    ASSERT_TRUE(c.Send(1, EchoMode::NoResponse, 0, [&](EchoClientHandler&, EOpRet) { ++silentCalls; }));
    // A request without an answer still counts as completed. That makes this the proof that the
    // request has run, without which the zero byte count below would say nothing.
    ASSERT_TRUE(PumpUntil({}, [&] { return server.config->m_benchmark->OperationsCompleted() == 1; }));
    EXPECT_EQ(server.config->m_benchmark->OperationSendBytes(static_cast<uint8_t>(TestOps::kEchoCode)), 0);

    bool echoed = false;
    ASSERT_TRUE(c.Send(2, EchoMode::Echo, 0, [&](EchoClientHandler&, EOpRet) { echoed = true; }));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return echoed; }));
    // Leaves time for a late answer to the silent request, which would raise the response count to
    // 2.
    PumpFor({&c}, std::chrono::milliseconds(100));
    EXPECT_EQ(silentCalls, 0);
    EXPECT_EQ(c.responses, 1);
    EXPECT_EQ(c.manager.WaitOperationsCount(), 1);  // the silent exchange waits for ever
    // One response frame: 7 header bytes and the record.
    TestOps::EchoResponse resp;
    // The record is built with the value that was echoed, so that it has the same encoded length
    // as the one the server sent.
    resp.m_value = 2;
    // The silent request added 0 bytes, so the total is exactly one frame. Its header is the tag,
    // the return code, the operation code and a four-byte id: 1 + 1 + 1 + 4 = 7.
    EXPECT_EQ(server.config->m_benchmark->OperationSendBytes(static_cast<uint8_t>(TestOps::kEchoCode)),
              static_cast<int64_t>(7 + resp.To().size()));
}

TEST_F(ContextTest, ConcurrentLoadMatchesEveryResponseToItsCallback) {
    constexpr int kClients = 32;
    constexpr int kRequests = 500;
    // The connection limit equals the number of clients, so the last one still fits.
    TestServer server(app, kClients);
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<TestClient*> raw;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        clients.back()->Connect(server.Port());
        raw.push_back(clients.back().get());
    }
    ASSERT_TRUE(PumpUntil(raw, [&] {
        return std::all_of(raw.begin(), raw.end(), [](TestClient* c) { return c->connected; });
    }));

    // The fixed seed repeats the same delays on each run. Varied delays let later requests
    // overtake earlier ones, which is what tests the matching by id.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> delay(0, 200);
    // One counter per request, because the total alone would hide one lost answer made up for by
    // one delivered twice.
    std::vector<std::vector<int>> hits(kClients, std::vector<int>(kRequests, 0));
    int mismatches = 0;
    int total = 0;
    for (int r = 0; r < kRequests; ++r) {
        for (int i = 0; i < kClients; ++i) {
            // Unique across the whole load, since r stays below 500: request 42 of client 3
            // carries 300042. The largest value, 3100499, fits the 32-bit field.
            const int32_t value = i * 100000 + r;
            ASSERT_TRUE(raw[i]->Send(value, EchoMode::Echo, delay(rng),
                                     [&, i, r, value](EchoClientHandler& h, EOpRet ret) {
                                         // Comparing with the captured value catches an answer
                                         // given to the wrong callback; comparing with the
                                         // handler's own request catches one given to the wrong
                                         // handler.
                                         if (ret != EOpRet::SUCCESS || h.Response()->m_value != value ||
                                             h.Request()->m_value != h.Response()->m_value)
                                             ++mismatches;
                                         ++hits[i][r];
                                         ++total;
                                     }));
        }
    }
    // Waits for at least 16000 answers, so that a duplicate cannot carry the total past an exact
    // match unseen. The short pumping afterwards lets surplus answers arrive before the exact
    // comparison.
    ASSERT_TRUE(PumpUntil(
        raw, [&] { return total >= kClients * kRequests; }, std::chrono::seconds(120)));
    PumpFor(raw, std::chrono::milliseconds(50));
    EXPECT_EQ(total, kClients * kRequests);
    EXPECT_EQ(mismatches, 0);
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(raw[i]->manager.WaitOperationsCount(), 0);
        EXPECT_TRUE(std::all_of(hits[i].begin(), hits[i].end(), [](int n) { return n == 1; }))
            << "client " << i;
    }
    EXPECT_EQ(server.config->m_benchmark->OperationsCompleted(), kClients * kRequests);
}

TEST_F(ContextTest, DisconnectWithRequestsInFlight) {
    TestServer server(app);
    {
        // The inner scope destroys the client before the next one connects.
        TestClient a;
        a.Connect(server.Port());
        ASSERT_TRUE(PumpUntil({&a}, [&] { return a.connected; }));
        // The long delay keeps these requests running while their client leaves.
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(a.Send(i, EchoMode::Echo, 300000));
        // Every request has reached a worker: a leaving client drops what it
        // has not sent yet, and those would never complete.
        ASSERT_TRUE(PumpUntil({}, [&] { return app->Seen().size() == 8u; }));
        a.peer.Stop();
    }
    // A newcomer, probably in the leaver's transport slot, must not receive
    // the leaver's late responses.
    TestClient b;
    b.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.connected; }));
    // Requests that have reached a worker run to their end and count as completed even though
    // nobody is left to answer. The in-progress count must also return to 0, or departures would
    // leak it.
    ASSERT_TRUE(PumpUntil({&b}, [&] {
        return server.config->m_benchmark->OperationsCompleted() == 8 &&
               server.config->m_benchmark->OperationsInProgress() == 0;
    }));
    // The late responses have been produced by now; this gives a misdirected one time to show up
    // at the newcomer.
    PumpFor({&b}, std::chrono::milliseconds(100));
    EXPECT_EQ(b.responses, 0);
    const auto peers = app->Peers();
    ASSERT_EQ(peers.size(), 2u);
    // The first client connected before the second was created, so peers[0] belongs to the one
    // that left.
    ASSERT_TRUE(PumpUntil({}, [&] { return peers[0]->disconnected.load(); }));
    EXPECT_TRUE(logger->Contains("info", "OnDisconnect:"));
    EXPECT_TRUE(logger->Contains("info", " Detail:"));
    EXPECT_TRUE(logger->Contains("info", " ConTime:0"));
}

TEST_F(ContextTest, AdmissionByCountAndKey) {
    TestServer server(app, 2);
    TestClient a, b, c;
    a.Connect(server.Port());
    b.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.connected && b.connected; }));
    // Clients see their connection before the application has made its peers.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return app->Peers().size() == 2; }));
    c.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.ended; }));
    EXPECT_FALSE(c.connected);
    EXPECT_TRUE(logger->Contains("error", "Connection reject! Max connection:2/2"));
    {
        // The application's mutex guards keysSeen, which is filled as connections come in. The
        // scope releases it before the application is called again below.
        std::lock_guard lock(app->mutex);
        // Three clients tried but only two keys were recorded: the one refused by the count left
        // none.
        EXPECT_EQ(app->keysSeen,
                  (std::vector<std::optional<std::string>>{std::string(kKey), std::string(kKey)}));
    }
    // After the ClientPeer is made, the tag holds it and no key.
    EXPECT_FALSE(InitRequest(app->Peers()[0]->NativePeer()).ConnectionKey());

    // Free a place first, so that the wrong key, not the count, refuses the next one.
    auto first = app->Peers();
    a.peer.Stop();
    // Until the server has handled the departure, the old place still counts, and the next client
    // would be refused with 2/2 before its key mattered. The peers were listed before the stop so
    // that the leaver can be found among them.
    ASSERT_TRUE(WaitForLeaver({&b}, first));
    TestClient wrong;
    wrong.Connect(server.Port(), "ZQ");
    ASSERT_TRUE(PumpUntil({&wrong}, [&] { return wrong.ended; }));
    EXPECT_FALSE(wrong.connected);
    EXPECT_TRUE(logger->Contains("error", "Connection reject! Invalid connection key"));
    // A refused key must not reach the log, so the lines of each level are searched for it.
    for (const auto& line : logger->Lines()) EXPECT_EQ(line.text.find("ZQ"), std::string::npos) << line.text;
}

TEST_F(ContextTest, WithoutKeysAnyKeyIsAdmitted) {
    // Set before the server is built, so no connection can be judged by the default keys.
    app->keys = std::nullopt;
    TestServer server(app);
    TestClient c;
    c.Connect(server.Port(), "XY");
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.connected; }));
    // The client sees its connection before the application has made its peer.
    ASSERT_TRUE(PumpUntil({&c}, [&] { return app->Peers().size() == 1u; }));
    std::lock_guard lock(app->mutex);
    ASSERT_EQ(app->keysSeen.size(), 1u);
    // With no keys configured, the application records an empty optional and not the "XY" that the
    // client presented.
    EXPECT_FALSE(app->keysSeen[0].has_value());
}

namespace {

// A bare transport client that sends raw messages.
struct RawClient : INetEventListener {
    // The client is declared first and so is built before the flags and the vector it reports
    // into. Constructing it only hands over the listener; Start is a separate call made once this
    // object is complete.
    RawClient() : client(this, TransportSettings{}) {}
    // Stops the client while the members its callbacks write to still exist. Left to member
    // destruction, the received list and the flags would go before the client.
    ~RawClient() override { client.Stop(); }
    void OnPeerConnected(const std::shared_ptr<TransportPeer>&) override { connected = true; }
    void OnPeerDisconnected(const std::shared_ptr<TransportPeer>&, DisconnectReason, SocketError) override {
        ended = true;
    }
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>&, const ReceivedMessage& m) override {
        // Copies the bytes, so the stored frame does not depend on the message after the callback
        // returns.
        received.push_back(*m.Bytes);
    }
    // Polls and then tests the condition, for up to ten seconds, and returns false on a time-out.
    // The callbacks above need this polling, so a test has to wait through here and not by
    // sleeping.
    bool Pump(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            client.Poll(-1, 0);
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    TransportClient client;
    std::shared_ptr<TransportPeer> peer;
    bool connected = false;
    bool ended = false;
    std::vector<std::vector<uint8_t>> received;
};

}  // namespace

TEST_F(ContextTest, ShortMessagesAreDroppedAndEventFramesDisconnect) {
    TestServer server(app);
    RawClient raw;
    ASSERT_TRUE(raw.client.Start());
    raw.peer = raw.client.Connect("127.0.0.1", server.Port(), kKey);
    ASSERT_TRUE(raw.Pump([&] { return raw.connected; }));

    TestOps::EchoRequest req;
    req.m_value = 5;
    const auto body = req.To();
    // A request header takes six bytes: the tag, the code and a four-byte id. This message has one
    // byte and the next has five, with the id cut after three. Ordered delivery puts both ahead of
    // the valid request, so its answer shows that they have been received.
    raw.peer->Send(Delivery::ReliableOrdered, {0x6F});
    raw.peer->Send(Delivery::ReliableOrdered, {0x6F, 22, 9, 0, 0});
    raw.peer->Send(Delivery::ReliableOrdered, MessageFrames::WriteRequest(22, 9, body));
    ASSERT_TRUE(raw.Pump([&] { return !raw.received.empty(); }));
    // 'o', Ok, code 22, id 9, then the response record.
    const auto& frame = raw.received[0];
    ASSERT_GE(frame.size(), 8u);
    // The id is written with its low byte first, so 9 appears as 9, 0, 0, 0.
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 8),
              (std::vector<uint8_t>{0x6F, 0x00, 22, 9, 0, 0, 0, 0x00}));
    EXPECT_TRUE(logger->Contains("error", "Request shorter than its header dropped"));

    // A request with a body the record reader refuses comes back as 52.
    raw.peer->Send(Delivery::ReliableOrdered, {0x6F, 22, 10, 0, 0, 0});
    // That message is a complete six-byte header with an empty body, so it passes the length check
    // and fails only when the record is read.
    ASSERT_TRUE(raw.Pump([&] { return raw.received.size() == 2; }));
    // The failure is the seven-byte header alone, without a body, and carries the request's own id
    // so that the client can match it.
    EXPECT_EQ(raw.received[1], (std::vector<uint8_t>{0x6F, 52, 22, 10, 0, 0, 0}));

    // 0x65 is the tag that event frames start with. Events go from server to client, and a client
    // that sends one loses its connection.
    raw.peer->Send(Delivery::ReliableOrdered, {0x65, 1, 0});
    ASSERT_TRUE(raw.Pump([&] { return raw.ended; }));
}

TEST_F(ContextTest, MissingHandlerOrResponse) {
    TestServer server(app);
    TestClient c;
    c.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.connected; }));
    app->noResponse = true;
    ASSERT_TRUE(c.Send(1));
    ASSERT_TRUE(PumpUntil({&c}, [&] {
        return logger->Contains("warn", "Null operation responce! OP:Cl2Rc_GetUserInfo [Ignore]");
    }));
    // Cleared only after the warning has been logged; any earlier, the request might still find
    // the flag off and be answered normally.
    app->noResponse = false;

    app->throwInHandler = true;
    ASSERT_TRUE(c.Send(2));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return logger->Contains("error", "receive handler failed"); }));
    // A handler that throws must still give back its in-progress count, though it does not add to
    // the completed one.
    ASSERT_TRUE(PumpUntil({}, [&] { return server.config->m_benchmark->OperationsInProgress() == 0; }));
    EXPECT_TRUE(logger->Contains("error", "at std::runtime_error"));
    app->throwInHandler = false;

    // Comes last because a request that finds no handler ends the connection, which the two cases
    // above leave open.
    app->Peers()[0]->SetCurrentOperationHandler(nullptr);
    ASSERT_TRUE(c.Send(3));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.ended; }));
    EXPECT_TRUE(logger->Contains("error", "Null operations handler! OP:Cl2Rc_GetUserInfo [Disconnect]"));
    // Only the request whose handler returned counts as completed.
    ASSERT_TRUE(PumpUntil({}, [&] { return server.config->m_benchmark->OperationsInProgress() == 0; }));
    EXPECT_EQ(server.config->m_benchmark->OperationsCompleted(), 1);
}

// Requests still queued when their client's disconnection is handled never
// run, and the completed count says so.
TEST_F(ContextTest, RequestsOfAClientThatHasLeftAreNotCountedAsCompleted) {
    TestServer server(app);
    constexpr int kRequests = 8;
    {
        TestClient a;
        a.Connect(server.Port());
        ASSERT_TRUE(PumpUntil({&a}, [&] { return a.connected; }));
        for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(a.Send(i, EchoMode::Echo, 500000));
        // Two run at once per client; the rest wait in its queue.
        ASSERT_TRUE(PumpUntil({&a}, [&] { return app->Seen().size() >= 1u; }));
        // Gives the remaining requests time to reach the server's queue. Any that the client had
        // not yet sent would be dropped on its own side and test nothing.
        PumpFor({&a}, std::chrono::milliseconds(100));
        a.peer.Stop();
    }
    ASSERT_TRUE(
        PumpUntil({}, [&] { return app->Peers().size() == 1 && app->Peers()[0]->disconnected.load(); }));
    ASSERT_TRUE(PumpUntil({}, [&] { return server.config->m_benchmark->OperationsInProgress() == 0; }));
    // Read after the in-progress count has fallen to 0, so it no longer grows.
    const auto ran = app->Seen().size();
    EXPECT_LT(ran, size_t(kRequests));
    // If two of the eight ran before the departure, the count must be 2; requests discarded from
    // the queue add nothing.
    EXPECT_EQ(server.config->m_benchmark->OperationsCompleted(), int64_t(ran));
}

TEST_F(ContextTest, ServerStartedResponseWithoutCreateHandlerIsLoggedByTheConnection) {
    TestServer server(app);
    TestClient c;
    c.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.connected; }));
    // The client can see its connection before the server's application has
    // made the peer for it.
    ASSERT_TRUE(PumpUntil({&c}, [&] { return app->Peers().size() == 1; }));
    auto peer = app->Peers().at(0)->NativePeer();
    TestOps::EchoResponse resp;
    // The id -1 belongs to no request of the client, which makes this a response the server starts
    // by itself. The client counts it and logs the error, and the connection survives.
    peer->Send(Delivery::ReliableOrdered, MessageFrames::WriteResponse(ReturnCode::Ok, 22, -1, resp.To()));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.responses == 1; }));
    EXPECT_TRUE(logger->Contains("error", "The method or operation is not implemented."));
    EXPECT_TRUE(c.peer.IsConnected());
}

namespace {

// Offers the id and the encoding that the event calls use.
struct TestEvent {
    int32_t m_x = 0;
    uint8_t EventDataId() const { return 9; }
    // A marker byte and then twice the value, so 21 is sent as 42. The result fits its byte for
    // values from 0 to 127.
    std::vector<uint8_t> To() const { return {0x00, static_cast<uint8_t>(m_x * 2)}; }
};

}  // namespace

TEST_F(ContextTest, EventsAndBroadcastCountPerReceiver) {
    TestServer server(app);
    TestClient a, b, gone;
    for (auto* c : {&a, &b, &gone}) c->Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&a, &b, &gone}, [&] { return a.connected && b.connected && gone.connected; }));
    ASSERT_TRUE(PumpUntil({}, [&] { return app->Peers().size() == 3; }));
    auto peers = app->Peers();
    gone.peer.Stop();
    // Find the leaver's ClientPeer by its disconnection.
    std::shared_ptr<ClientPeer> leaver = WaitForLeaver({}, peers);
    ASSERT_TRUE(leaver);
    // A null entry and a departed peer stand at the front, so the broadcast has to get past both
    // to reach the living ones.
    std::vector<std::shared_ptr<ClientPeer>> list = {nullptr, leaver};
    for (auto& p : peers)
        if (p != leaver) list.push_back(p);

    TestEvent ev;
    ev.m_x = 21;
    EXPECT_TRUE(ClientPeer::BroadcastEvent(list, ev));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.events.size() == 1 && b.events.size() == 1; }));
    EXPECT_EQ(a.events[0].code, 9);
    EXPECT_EQ(a.events[0].body, (std::vector<uint8_t>{0x00, 42}));
    // The frame is the tag, the event id and two body bytes, so 4 bytes for each of the two
    // clients reached. The skipped entries add nothing.
    EXPECT_EQ(server.config->m_benchmark->EventSendBytes(9), 2 * 4);

    const SendParameters unreliable(Delivery::ReliableUnordered);
    // list[2] is the first living peer. Choosing another delivery leaves the frame size alone, so
    // the count grows by 4 to 12.
    EXPECT_TRUE(list[2]->SendEvent(ev, &unreliable));
    EXPECT_EQ(server.config->m_benchmark->EventSendBytes(9), 3 * 4);
    EXPECT_EQ(ClientPeer::CreateEventPacket(ev), (std::vector<uint8_t>{0x65, 9, 0x00, 42}));
}

// Two servers in one process: each counts its own traffic, whichever was
// started last (and so is the stored server configuration).
TEST_F(ContextTest, TwoServersKeepTheirOwnSettingsAndCounters) {
    auto otherApp = std::make_shared<TestApp>();
    otherApp->keys = std::vector<std::string>{"OT"};
    TestServer first(app, 4);
    TestServer second(otherApp, 2);
    // The stored configuration is now the second server's. Anything the first one counted through
    // it would land in the wrong place, which the zeros further down would reveal.
    ASSERT_EQ(NetCoreServer::Config(), second.config);
    TestClient a, b;
    a.Connect(first.Port());
    b.Connect(second.Port(), "OT");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.connected && b.connected; }));
    ASSERT_TRUE(PumpUntil({}, [&] { return app->Peers().size() == 1 && otherApp->Peers().size() == 1; }));

    bool answered = false;
    ASSERT_TRUE(a.Send(7, EchoMode::Echo, 0, [&](EchoClientHandler&, EOpRet) { answered = true; }));
    ASSERT_TRUE(PumpUntil({&a}, [&] { return answered; }));
    TestEvent ev;
    ev.m_x = 3;
    EXPECT_TRUE(app->Peers()[0]->SendEvent(ev));
    // The static broadcast belongs to no server, so it has to count at the server of each
    // receiving peer. With the direct send above this makes two frames of 4 bytes.
    EXPECT_TRUE(ClientPeer::BroadcastEvent({app->Peers()[0]}, ev));
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.events.size() == 2; }));

    ASSERT_TRUE(PumpUntil({}, [&] { return first.config->m_benchmark->OperationsCompleted() == 1; }));
    EXPECT_GT(first.config->m_benchmark->OperationSendBytes(static_cast<uint8_t>(TestOps::kEchoCode)), 0);
    EXPECT_EQ(first.config->m_benchmark->EventSendBytes(9), 2 * 4);
    EXPECT_EQ(second.config->m_benchmark->OperationsCompleted(), 0);
    EXPECT_EQ(second.config->m_benchmark->OperationSendBytes(static_cast<uint8_t>(TestOps::kEchoCode)), 0);
    EXPECT_EQ(second.config->m_benchmark->EventSendBytes(9), 0);
    // Each admits by its own keys.
    TestClient wrongKey;
    // "OT" is valid at the second server, so a first server that used the stored configuration
    // would let this client in.
    wrongKey.Connect(first.Port(), "OT");
    PumpFor({&wrongKey}, std::chrono::milliseconds(200));
    EXPECT_FALSE(wrongKey.connected);
}

TEST_F(ContextTest, PortInUseIsLoggedAndTheContextStillExists) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Occupies the port on all local addresses, so a server binding to it clashes whatever address
    // it uses.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose a free one; getsockname then tells which, so the test depends
    // on no fixed port.
    addr.sin_port = 0;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    {
        // The scope ends the server before the socket is closed, so the port stays taken for its
        // whole life.
        TestServer server(app, 4, port);
        // A failed bind does not throw: the port reads 0, and the context and its application are
        // still there.
        EXPECT_EQ(server.Port(), 0);
        EXPECT_TRUE(logger->Contains("info", "Server ip bind fauled: " + std::to_string(port)));
        EXPECT_EQ(server.context->GetApplication(), app);
    }
    ::close(fd);
}

// What the transport refuses is reported as such, in both directions: a
// request too large for a message fails its exchange at once (nothing would
// ever answer it), and an event for a client that has left is neither
// reported as sent nor counted.
TEST_F(ContextTest, RefusedSendsAreFailuresNotSuccesses) {
    TestServer server(app);
    TestClient c, gone;
    c.Connect(server.Port());
    gone.Connect(server.Port());
    ASSERT_TRUE(PumpUntil({&c, &gone}, [&] { return c.connected && gone.connected; }));
    ASSERT_TRUE(PumpUntil({}, [&] { return app->Peers().size() == 2; }));

    auto handler = std::make_shared<EchoClientHandler>();
    // The text alone has the maximum message size, so header and record framing push the whole
    // over it.
    handler->Request()->m_text.assign(MMO::Network::kMaxMessageSize, 'x');
    int calls = 0;
    EOpRet result = EOpRet::SUCCESS;
    // No pumping follows: the callback must already have run, once, when the call returns false.
    // The exchange must also have left the waiting list, or it would stay there unanswered.
    EXPECT_FALSE(c.manager.RequestOperation(
        TestOps::kEchoCode, handler, [&](const std::shared_ptr<MMO::Common::IOperationHandler>&, EOpRet ret) {
            ++calls;
            result = ret;
        }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, EOpRet::FAULED);
    EXPECT_EQ(c.manager.WaitOperationsCount(), 0);
    // The connection goes on.
    bool answered = false;
    ASSERT_TRUE(c.Send(5, EchoMode::Echo, 0,
                       [&](EchoClientHandler&, EOpRet ret) { answered = ret == EOpRet::SUCCESS; }));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return answered; }));

    // The list is taken before the client stops, so that its peer is still in it and can be
    // recognised by its disconnection.
    auto peers = app->Peers();
    gone.peer.Stop();
    std::shared_ptr<ClientPeer> leaver = WaitForLeaver({}, peers);
    ASSERT_TRUE(leaver);
    TestEvent ev;
    EXPECT_FALSE(leaver->SendEvent(ev));
    EXPECT_EQ(server.config->m_benchmark->EventSendBytes(9), 0);
}

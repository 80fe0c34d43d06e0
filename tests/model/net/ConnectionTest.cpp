// Connection life over real sockets on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "base/ScopeExit.h"
#include "model/net/TransportClient.h"
#include "tests/model/net/NetFixture.h"
#include "tests/support/net/BareEnetHost.h"

namespace RcTest {
namespace {

using namespace MMO::Network;

// Short time-out for the cases that wait for one.
TransportSettings ShortTimeout() {
    // Only the time-out differs from the defaults. At 1.5 s the end arrives well within the 10 s
    // that the waiting tests allow, which the default of 35 s would not.
    TransportSettings s;
    s.DisconnectTimeoutMs = 1500;
    return s;
}

using ConnectionTest = NetFixture;

TEST_F(ConnectionTest, RightKeyConnectsAndLogs) {
    StartServer();
    ConnectClient();
    EXPECT_TRUE(client->IsConnected());
    EXPECT_FALSE(client->IsDisconnected());
    EXPECT_EQ(client->EndPoint().ToString(), "127.0.0.1:" + std::to_string(server->Port()));
    // A value below kNoPing means that a round trip was really measured.
    EXPECT_LT(client->Ping(), PeerBase::kNoPing);
    EXPECT_EQ(listener.Calls(), std::vector<std::string>{"OnStatusChanged:Connect"});
    EXPECT_TRUE(logger->Contains("Start connect: 127.0.0.1:" + std::to_string(server->Port())));
    EXPECT_TRUE(logger->Contains("Connection success"));
    EXPECT_EQ(server->Transport().ConnectedPeersCount(), 1);
}

// Each state change of a connection is logged once by the transport, on
// both ends; the key never appears (the fixture checks every line for it).
TEST_F(ConnectionTest, TransportLogsEachStateChangeOnce) {
    // With room for one client, the second is refused, so one run yields an accept, a rejection
    // and a disconnect to count on both ends.
    StartServer(1);
    ConnectClient();
    const std::string server = "127.0.0.1:" + std::to_string(this->server->Port());
    RecordingListener second;
    ServerPeer refused(&second);
    // Connect reports only that the attempt began. The refusal arrives later through Service,
    // which the lambda below must call for this extra peer.
    ASSERT_TRUE(refused.Connect("127.0.0.1", this->server->Port(), kKey));
    ASSERT_TRUE(PumpUntil([&] {
        refused.Service();
        return second.Has("OnStatusChanged:Disconnect");
    }));
    client->Stop();
    // The server learns of the stop a little later. Counting before that would miss its disconnect
    // line.
    ASSERT_TRUE(PumpUntil([&] { return !this->server->disconnects.empty(); }));

    // Counts lines and not just presence, so a state change logged twice fails the test. Two
    // clients attempt to connect, hence 2 for the first text and 1 for the others.
    auto count = [&](const std::string& part) {
        int n = 0;
        for (const auto& line : logger->Texts("info"))
            if (line.find(part) != std::string::npos) ++n;
        return n;
    };
    EXPECT_EQ(count("Transport client: connecting to " + server), 2);
    EXPECT_EQ(count("Transport client: accepted " + server), 1);
    EXPECT_EQ(count("Transport server: accepted 127.0.0.1:"), 1);
    EXPECT_EQ(count("Transport server: rejected 127.0.0.1:"), 1);
    EXPECT_EQ(count("Transport client: rejected " + server + " (the server is full)"), 1);
    EXPECT_EQ(count("Transport client: disconnected " + server + " (DisconnectPeerCalled, Success)"), 1);
    EXPECT_EQ(count("Transport server: disconnected 127.0.0.1:"), 1);
}

// Before Connect, Service does nothing, but sending a request is a misuse and throws. After a
// connection has ended, the same call returns false instead.
TEST_F(ConnectionTest, BeforeConnectNothingHappens) {
    ServerPeer peer(&listener);
    EXPECT_EQ(peer.Ping(), 9999);
    EXPECT_FALSE(peer.IsConnected());
    EXPECT_TRUE(peer.IsDisconnected());
    peer.Service();
    EXPECT_THROW(peer.RequestOperation(OperationRequest(1, 1, MakeByteBuffer({}), 0), true),
                 std::logic_error);
    EXPECT_TRUE(listener.Calls().empty());
}

TEST_F(ConnectionTest, NotConnectedUntilTheServerAccepts) {
    StartServer();
    client = std::make_unique<ServerPeer>(&listener);
    ASSERT_TRUE(client->Connect("127.0.0.1", server->Port(), kKey));
    EXPECT_FALSE(client->IsConnected());  // the accept has to travel first
    // One peer carries one attempt at a time: a second Connect throws even while the first is
    // still waiting for its answer.
    EXPECT_THROW(client->Connect("127.0.0.1", server->Port(), kKey), std::logic_error);
    ASSERT_TRUE(PumpUntil([&] { return client->IsConnected(); }));
}

TEST_F(ConnectionTest, KeyLongerThanTheRequestCarriesIsRefused) {
    ServerPeer peer(&listener);
    // The key's length is checked inside Connect, so the error comes back as an exception and
    // needs no server to answer.
    EXPECT_THROW(peer.Connect("127.0.0.1", 1, "ABCDE"), std::invalid_argument);
}

// Wrong key, and a full server: no Connect, a ConnectionRejected end (the
// full server's says so: ServerFull).
TEST_F(ConnectionTest, RejectedClientsNeverConnect) {
    struct Case {
        const char* name;
        int maxClients;
        bool fillFirst;
        const char* key;
        const char* result;
    };
    const Case cases[] = {{"wrong key", 8, false, "XX", "Result:ConnectionRejected"},
                          {"empty key", 8, false, "", "Result:ConnectionRejected"},
                          {"server full", 1, true, kKey, "Result:ServerFull"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own server, so a place taken in one row cannot affect the next.
        StartServer(c.maxClients);
        RecordingListener first;
        ServerPeer firstPeer(&first);
        // Takes the single place with a good key, so that the second client, whose key is just as
        // good, can be refused only for lack of room.
        if (c.fillFirst) {
            ASSERT_TRUE(firstPeer.Connect("127.0.0.1", server->Port(), kKey));
            ASSERT_TRUE(PumpUntil([&] {
                firstPeer.Service();
                return first.Has("OnStatusChanged:Connect");
            }));
        }
        RecordingListener rejected;
        ServerPeer peer(&rejected);
        // Cleared after the first client has connected, so the result text found below must come
        // from the rejected one.
        logger->Clear();
        ASSERT_TRUE(peer.Connect("127.0.0.1", server->Port(), c.key));
        ASSERT_TRUE(PumpUntil([&] {
            peer.Service();
            return rejected.Has("OnStatusChanged:Disconnect");
        }));
        // The state is set before the status callback, and no Connect comes first: a listener
        // never sees a rejected client as connected.
        EXPECT_EQ(rejected.Calls(),
                  (std::vector<std::string>{"SetDisconnected:Disconnect", "OnStatusChanged:Disconnect"}));
        EXPECT_TRUE(logger->Contains(c.result)) << logger->Texts("info").back();
        ASSERT_TRUE(peer.EndReason());
        EXPECT_EQ(peer.EndReason()->reason, c.fillFirst ? MMO::Network::DisconnectReason::ServerFull
                                                        : MMO::Network::DisconnectReason::ConnectionRejected);
        EXPECT_FALSE(peer.IsConnected());
        // The rejected client is not counted, and in the full case the first client keeps its
        // place.
        EXPECT_EQ(server->Transport().ConnectedPeersCount(), c.fillFirst ? 1 : 0);
        firstPeer.Stop();
        server.reset();
    }
}

TEST_F(ConnectionTest, ServerStoppingEndsTheConnection) {
    StartServer();
    ConnectClient();
    server->Stop();
    ASSERT_TRUE(PumpUntil([&] { return listener.Has("OnStatusChanged:Disconnect"); }));
    EXPECT_EQ(listener.Calls(),
              (std::vector<std::string>{"OnStatusChanged:Connect", "SetDisconnected:Disconnect",
                                        "OnStatusChanged:Disconnect"}));
    // A server that stops says goodbye, so the client sees a close by the remote end with no
    // error, unlike the time-out of a server that vanishes.
    EXPECT_TRUE(logger->Contains("Peer disconnected:127.0.0.1:" + std::to_string(server->Port()) +
                                 " Result:RemoteConnectionClose Error:Success"));
    EXPECT_TRUE(client->IsDisconnected());
}

TEST_F(ConnectionTest, ServerVanishingTimesOut) {
    BareEnetHost bare;
    client = std::make_unique<ServerPeer>(&listener);
    client->SetTransportSettings(ShortTimeout());
    ASSERT_TRUE(client->Connect("127.0.0.1", bare.Port(), kKey));
    ASSERT_TRUE(PumpUntil([&] {
        // Accepting matters here: the client must be connected first, because silence during the
        // attempt ends with ConnectionFailed and not with Timeout.
        bare.ServiceAccepting(5);
        return listener.Has("OnStatusChanged:Connect");
    }));
    const std::string endPoint = "127.0.0.1:" + std::to_string(bare.Port());
    // The host goes without telling the client, so only the time-out can end the connection.
    bare.Vanish();
    ASSERT_TRUE(PumpUntil([&] { return listener.Has("OnStatusChanged:Disconnect"); }, 10000));
    EXPECT_TRUE(logger->Contains("Result:Timeout Error:TimedOut"));
    EXPECT_TRUE(logger->Contains("info", "Transport client: timed out " + endPoint + " (Timeout)"));
}

TEST_F(ConnectionTest, NobodyListeningFailsTheAttempt) {
    BareEnetHost placeholder;  // holds a port on which nobody answers
    const int port = placeholder.Port();
    placeholder.Vanish();
    client = std::make_unique<ServerPeer>(&listener);
    client->SetTransportSettings(ShortTimeout());
    ASSERT_TRUE(client->Connect("127.0.0.1", port, kKey));
    ASSERT_TRUE(PumpUntil([&] { return listener.Has("OnStatusChanged:Disconnect"); }, 10000));
    // The listener is told of the end although it never heard of a beginning, so its disconnect
    // handling must work without a Connect before it.
    EXPECT_EQ(listener.Calls(),
              (std::vector<std::string>{"SetDisconnected:Disconnect", "OnStatusChanged:Disconnect"}));
    EXPECT_TRUE(logger->Contains("Result:ConnectionFailed"));
}

TEST_F(ConnectionTest, AcceptThatNeverComesFailsTheAttempt) {
    BareEnetHost bare;  // completes the library handshake but never accepts
    client = std::make_unique<ServerPeer>(&listener);
    client->SetTransportSettings(ShortTimeout());
    ASSERT_TRUE(client->Connect("127.0.0.1", bare.Port(), kKey));
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Service answers at the library level only, whereas ServiceAccepting also sends the
            // accept. The client therefore has a live link but no permission, and the attempt
            // counts as failed.
            bare.Service(5);
            return listener.Has("OnStatusChanged:Disconnect");
        },
        10000));
    EXPECT_FALSE(listener.Has("OnStatusChanged:Connect"));
    EXPECT_TRUE(logger->Contains("Result:ConnectionFailed"));
}

// Data that overtakes the accept message is kept for after Connect, but only
// as much as the library itself would hold for a peer: a hostile server must
// not make the client hold 1024 messages of 1 MiB.
// The disconnect time-out holds to within a fraction of a second in every
// way a connection can fall silent, whatever the library's resend back-off
// (with 2 s it would give up at 3.5 s on a silent port, and anywhere up to
// about twice the time-out on a vanished peer). Measured with a configured
// time-out; the protocol's own value is checked apart.
class TimeOutTest : public NetFixture {
protected:
    static constexpr int kTimeoutMs = 2000;
    // Allowed lateness. With the 2000 ms above, a disconnect may come up to 2500 ms after the
    // start.
    static constexpr int kSlackMs = 500;
    static TransportSettings Settings() {
        TransportSettings s;
        s.DisconnectTimeoutMs = kTimeoutMs;
        return s;
    }
    using Clock = std::chrono::steady_clock;
    // Pumps `pump` until the client reports Disconnect; ms since `from`.
    int64_t MsUntilDisconnect(
        Clock::time_point from, const std::function<void()>& pump = [] {}) {
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can be used only in functions
        // that return void. The limit is three times the time-out, 6 s, so a late disconnect is
        // still measured and fails with its actual time.
        EXPECT_TRUE(PumpUntil(
            [&] {
                pump();
                return listener.Has("OnStatusChanged:Disconnect");
            },
            kTimeoutMs * 3));
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
    }
    void ExpectOnTime(int64_t ms) {
        // The 50 ms below the time-out allow for coarse timers, so the accepted range is 1950 to
        // 2500 ms.
        EXPECT_GE(ms, kTimeoutMs - 50);
        EXPECT_LE(ms, kTimeoutMs + kSlackMs);
    }
};

TEST(TimeOutValueTest, TheProtocolsDisconnectTimeOutIsThirtyFiveSeconds) {
    // The other tests shorten this value, so a change to the default would pass unnoticed without
    // this check.
    EXPECT_EQ(TransportSettings{}.DisconnectTimeoutMs, 35000u);
    EXPECT_EQ(TransportSettings{}.UpdatePeriodMs, 33u);
}

TEST_F(TimeOutTest, AConnectAttemptToASilentPortGivesUpOnTime) {
    // A socket that takes datagrams and never answers.
    const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(silent, 0);
    // A failing ASSERT returns from the test at once, and the socket is closed on that way out
    // too.
    Oradun::ScopeExit closeSilent([&] { ::close(silent); });
    // Zeroed, so the port is 0 and the system picks a free one. getsockname then reads back which
    // one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);

    client = std::make_unique<ServerPeer>(&listener);
    client->SetTransportSettings(Settings());
    // Taken before Connect, so the measured time covers the whole attempt.
    const auto start = Clock::now();
    // sin_port is in network byte order, while Connect takes a plain number.
    ASSERT_TRUE(client->Connect("127.0.0.1", ntohs(address.sin_port), kKey));
    ExpectOnTime(MsUntilDisconnect(start));
    EXPECT_TRUE(logger->Contains("Result:ConnectionFailed Error:TimedOut"));
}

TEST_F(TimeOutTest, AServerThatAnswersTheHandshakeButNeverAcceptsRunsOutTheSameTime) {
    BareEnetHost bare;
    client = std::make_unique<ServerPeer>(&listener);
    client->SetTransportSettings(Settings());
    const auto start = Clock::now();
    ASSERT_TRUE(client->Connect("127.0.0.1", bare.Port(), kKey));
    // The host is serviced all the time, so the library sees a healthy link and would never time
    // out by itself. The time runs from Connect, and completing the handshake does not start it
    // anew.
    ExpectOnTime(MsUntilDisconnect(start, [&] { bare.Service(1); }));
    EXPECT_FALSE(listener.Has("OnStatusChanged:Connect"));
    EXPECT_TRUE(logger->Contains("Result:ConnectionFailed Error:TimedOut"));
}

TEST_F(TimeOutTest, AServerThatVanishesIsGivenUpOnTime) {
    BareEnetHost bare;
    client = std::make_unique<ServerPeer>(&listener);
    client->SetTransportSettings(Settings());
    ASSERT_TRUE(client->Connect("127.0.0.1", bare.Port(), kKey));
    ASSERT_TRUE(PumpUntil([&] {
        bare.ServiceAccepting(5);
        return listener.Has("OnStatusChanged:Connect");
    }));
    // A request in flight when it goes: the library's resends then back off.
    bare.ServiceAccepting(300);
    ASSERT_TRUE(client->RequestOperation(OperationRequest(1, 1, MakeByteBuffer({1, 2, 3}), 0), true));
    // Gives the client a turn with its request pending while the host no longer answers.
    client->Service();
    bare.Vanish();
    const auto vanished = Clock::now();
    const int64_t ms = MsUntilDisconnect(vanished);
    // Silence counts from the last sign of life, at most one ping period
    // (500 ms) before the host went.
    EXPECT_GE(ms, kTimeoutMs - 550);
    // Together with the line above this accepts 1450 to 2500 ms. The lower end is the 2000 ms less
    // one ping period of 500 and 50 for timers.
    EXPECT_LE(ms, kTimeoutMs + kSlackMs);
    EXPECT_TRUE(logger->Contains("Result:Timeout Error:TimedOut"));
}

TEST_F(TimeOutTest, AClientThatVanishesIsGivenUpByTheServerOnTime) {
    // The short time-out goes to the server this time, since it is the side that has to notice the
    // silence.
    StartServer(8, Settings());
    BareEnetHost bare;
    // The bare host gives the key as a number with the first character in the lowest byte. The
    // server must take it as valid, because the next step waits for its peer.
    ASSERT_NE(bare.Connect(server->Port(), 'Q' | ('Z' << 8), 2000), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return server->FirstPeer() != nullptr; }));
    bare.Service(300);
    bare.Vanish();
    const auto vanished = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return !server->disconnects.empty(); }, kTimeoutMs * 3));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - vanished).count();
    // The same range as for a vanished server, for the same reason: the last sign of life may be
    // up to one ping period older than the clock's start.
    EXPECT_GE(ms, kTimeoutMs - 550);
    EXPECT_LE(ms, kTimeoutMs + kSlackMs);
    // Comparing the whole list also shows that the end was reported once.
    EXPECT_EQ(server->disconnects, std::vector<DisconnectReason>{DisconnectReason::Timeout});
}

TEST_F(ConnectionTest, DataBeforeTheAcceptIsKeptWithinABound) {
    BareEnetHost bare;
    client = std::make_unique<ServerPeer>(&listener);
    ASSERT_TRUE(client->Connect("127.0.0.1", bare.Port(), kKey));
    ENetPeer* peer = bare.WaitForConnection(5000);
    ASSERT_NE(peer, nullptr);
    // Eight messages of 1,000,000 bytes make 8 MB, about twice the bound of 4 MiB.
    std::vector<uint8_t> big(1000 * 1000, 0x00);
    big[0] = 0x65;
    big[1] = 7;
    for (int i = 0; i < 8; ++i) BareEnetHost::Send(peer, 3, big);
    // All eight must have reached the client before the accept leaves. Otherwise some could arrive
    // after it and be delivered normally, and the count would no longer show the bound.
    ASSERT_TRUE(bare.ServiceUntilAcknowledged(peer, 20000));
    BareEnetHost::Send(peer, 5, {0x01});  // the accept
    BareEnetHost::Send(peer, 3, {0x65, 8});
    ASSERT_TRUE(PumpUntil(
        [&] {
            bare.Service(1);
            return listener.EventCount() >= 5;
        },
        10000));
    // The wait above ends at five events. This extra time lets a sixth arrive, if one had been
    // kept wrongly, before the exact count is checked.
    bare.Service(200);
    client->Service();
    // 4 MiB of early data: four of the eight, then the one after the accept.
    EXPECT_EQ(listener.EventCount(), 5u);
    EXPECT_TRUE(listener.Has("OnStatusChanged:Connect"));
}

// A transport endpoint that was never started resolves nothing: no helper
// thread is left behind (that would end the process when the endpoint goes).
TEST(TransportClientTest, ConnectBeforeStartLeavesNoThreadBehind) {
    INetEventListener silent;
    {
        TransportClient unstarted(&silent, {});
        // A name and not a numeric address, because only a name needs resolving. The caller still
        // gets a peer and not null, and that peer is simply never connected.
        auto peer = unstarted.Connect("localhost", 4000, kKey);
        ASSERT_NE(peer, nullptr);
        EXPECT_FALSE(peer->IsConnected());
        EXPECT_FALSE(peer->Send(Delivery::ReliableOrdered, {0x6F}));
    }
    // Reaching this line is the result. The endpoint was destroyed at the end of the block, and a
    // thread still joinable then would have ended the process.
    SUCCEED();
}

// RequestOperation says whether the request left: the operations manager
// fails the exchange at once when it did not.
TEST_F(ConnectionTest, RequestsTheTransportRefusesReportFalse) {
    StartServer();
    ConnectClient();
    const auto request = [](std::size_t bodySize) {
        return OperationRequest(1, 1, MakeByteBuffer(std::vector<uint8_t>(bodySize, 0xAB)), 0);
    };
    EXPECT_TRUE(client->RequestOperation(request(10), true));
    // Header and body beyond the largest message.
    EXPECT_FALSE(client->RequestOperation(request(kMaxMessageSize), true));
    // A last argument of 3 does not fit a body of two bytes. That is an error of the caller, so it
    // throws and is not reported as a refusal by the transport.
    EXPECT_THROW(client->RequestOperation(OperationRequest(1, 1, MakeByteBuffer({1, 2}), 3), true),
                 std::out_of_range);
    client->Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return listener.Has("OnStatusChanged:Disconnect"); }));
    // After the end of a connection a request is refused with false, not with an exception, so a
    // caller racing with a disconnect needs only one check.
    EXPECT_FALSE(client->RequestOperation(request(10), true));
}

TEST_F(ConnectionTest, HostNamesResolveOffTheCallersThread) {
    StartServer();
    client = std::make_unique<ServerPeer>(&listener);
    ASSERT_TRUE(client->Connect("localhost", server->Port(), kKey));
    ASSERT_TRUE(PumpUntil([&] { return listener.Has("OnStatusChanged:Connect"); }));

    RecordingListener unknown;
    ServerPeer lost(&unknown);
    // Connect returns true for a name that cannot exist, since the lookup has not finished yet.
    // The failure comes through Service like any other end. The top-level domain invalid is
    // reserved and never resolves.
    ASSERT_TRUE(lost.Connect("no-such-host.invalid", server->Port(), kKey));
    ASSERT_TRUE(PumpUntil(
        [&] {
            lost.Service();
            return unknown.Has("OnStatusChanged:Disconnect");
        },
        15000));
    EXPECT_TRUE(logger->Contains("Result:HostUnreachable Error:HostNotFound"));
    EXPECT_TRUE(
        logger->Contains("info", "Transport client: cannot resolve \"no-such-host.invalid\" (not found)"));

    // The name may come from a server's message: it is shown escaped.
    RecordingListener odd;
    ServerPeer oddPeer(&odd);
    // The name holds an escape character and a line break. The log must show them as \x1b and
    // \x0a, because written raw they would act on a terminal and split the entry into two lines.
    ASSERT_TRUE(oddPeer.Connect("a\x1b[2J\nb.invalid", server->Port(), kKey));
    ASSERT_TRUE(PumpUntil(
        [&] {
            oddPeer.Service();
            return odd.Has("OnStatusChanged:Disconnect");
        },
        15000));
    EXPECT_TRUE(logger->Contains("Transport client: cannot resolve \"a\\x1b[2J\\x0ab.invalid\" (not found)"));
}

TEST_F(ConnectionTest, DisconnectIsReportedThroughService) {
    StartServer();
    ConnectClient();
    client->Disconnect();
    // Waits for both ends, because each learns of the close at its own time and both are checked
    // below.
    ASSERT_TRUE(PumpUntil(
        [&] { return listener.Has("OnStatusChanged:Disconnect") && !server->disconnects.empty(); }));
    EXPECT_TRUE(logger->Contains("Result:DisconnectPeerCalled"));
    // Each end gives the reason from its own view: the side that called Disconnect logs
    // DisconnectPeerCalled, the other sees a close by the remote end.
    EXPECT_EQ(server->disconnects.front(), DisconnectReason::RemoteConnectionClose);
    EXPECT_EQ(server->Transport().ConnectedPeersCount(), 0);
}

TEST_F(ConnectionTest, StopTellsTheServerAndEndsService) {
    StartServer();
    ConnectClient();
    client->Stop();
    client->Service();  // nothing left to do
    ASSERT_TRUE(PumpUntil([&] { return !server->disconnects.empty(); }));
    EXPECT_EQ(server->disconnects.front(), DisconnectReason::RemoteConnectionClose);
    // Unlike Disconnect, Stop gives its own listener no callback, so an owner that stops its
    // client must do its own cleaning up. The server is told in both cases.
    EXPECT_EQ(listener.Calls(), std::vector<std::string>{"OnStatusChanged:Connect"});
}

TEST_F(ConnectionTest, ServerDisconnectingAClient) {
    StartServer();
    ConnectClient();
    server->FirstPeer()->Disconnect();
    ASSERT_TRUE(PumpUntil(
        [&] { return listener.Has("OnStatusChanged:Disconnect") && !server->disconnects.empty(); }));
    // The reasons are the reverse of those for a client that disconnects, as the server is now the
    // side that called.
    EXPECT_EQ(server->disconnects.front(), DisconnectReason::DisconnectPeerCalled);
    EXPECT_TRUE(logger->Contains("Result:RemoteConnectionClose"));
}

TEST_F(ConnectionTest, ServerCountsBytesSentInSixtyFourBits) {
    uint64_t hooked = 0;
    std::mutex m;
    // Built by hand and not with StartServer, so that the hook is in place before the server
    // starts and no sent byte is missed.
    server = std::make_unique<RawTransportServer>(std::vector<std::string>{kKey});
    server->Transport().SetBytesSentHook([&](uint64_t n) {
        // The hook can run on another thread than the test, so the sum is guarded by a mutex.
        std::lock_guard lock(m);
        hooked += n;
    });
    ASSERT_TRUE(server->Start());
    ConnectClient();
    ASSERT_TRUE(server->FirstPeer()->Send(Delivery::ReliableOrdered, std::vector<uint8_t>(3000, 0x65)));
    ASSERT_TRUE(PumpUntil([&] { return listener.EventCount() == 1; }));
    // The 3000 bytes are the payload alone. The counter also includes what is sent around it, so
    // it must be strictly greater.
    EXPECT_GT(server->Transport().BytesSent(), 3000u);
    // The hook still runs while the server stops, so stop it before the
    // counter and its mutex go out of scope.
    client->Stop();
    server.reset();
    std::lock_guard lock(m);
    // The hook receives increments, and their sum must pass the payload size just as the server's
    // own total does.
    EXPECT_GT(hooked, 3000u);
}

}  // namespace
}  // namespace RcTest

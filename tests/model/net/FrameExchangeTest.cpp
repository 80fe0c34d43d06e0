// Each frame kind byte for byte in both directions, and what the client does
// with frames it cannot use.
#include <gtest/gtest.h>

#include <thread>

#include "tests/model/net/NetFixture.h"

namespace RcTest {
namespace {

using namespace MMO::Network;
using MMO::Common::ReturnCode;
using Bytes = std::vector<uint8_t>;

// Runs over a live connection made by ConnectedNetFixture: peer is the server's end, client the
// end under test, and listener and logger record what the client makes of each frame.
class FrameExchangeTest : public ConnectedNetFixture {
protected:
    void SetUp() override {
        ConnectedNetFixture::SetUp();
        // Connecting has already recorded a status call. It is cleared so that a test can compare
        // the whole call list with what its own frames caused.
        listener.calls.clear();
    }
    // Sends raw bytes from the server and waits until the client has handled
    // them (a marker event follows, since some frames produce no call).
    void SendAndSettle(const Bytes& frame, Delivery delivery = Delivery::ReliableOrdered) {
        // Counted before the first send. The last marker of an earlier call may still be at the
        // back of the list, so the wait needs a new event as well as the code 0xEE.
        const std::size_t events = listener.EventCount();
        ASSERT_TRUE(peer->Send(delivery, frame));
        // The marker uses the frame's own delivery, so with an ordered one it cannot be handled
        // before the frame.
        ASSERT_TRUE(peer->Send(delivery, Bytes{0x65, 0xEE}));
        ASSERT_TRUE(
            PumpUntil([&] { return listener.EventCount() > events && listener.events.back().code == 0xEE; }));
    }
};

// A request is the kind byte 0x6F, the operation code, the id in four bytes with the lowest first,
// then the body. Id 0x00010203 therefore leaves as 03 02 01 00. The reliable flag picks
// ReliableOrdered, its absence Sequenced.
TEST_F(FrameExchangeTest, RequestsLeaveByteExactWithTheirDelivery) {
    struct Case {
        bool reliable;
        uint8_t code;
        int32_t id;
        Bytes body;
        Bytes golden;
        Delivery delivery;
    };
    const Case cases[] = {
        {true,
         0x03,
         1,
         {0x10, 0x20},
         {0x6F, 0x03, 0x01, 0x00, 0x00, 0x00, 0x10, 0x20},
         Delivery::ReliableOrdered},
        {false, 0x31, 0x00010203, {}, {0x6F, 0x31, 0x03, 0x02, 0x01, 0x00}, Delivery::Sequenced},
    };
    for (const auto& c : cases) {
        // The server keeps what it received in earlier rounds, so each round waits for exactly one
        // message more and then looks at the last.
        const std::size_t before = server->ReceivedCount();
        EXPECT_TRUE(
            client->RequestOperation(OperationRequest(c.code, c.id, MakeByteBuffer(c.body), 0), c.reliable));
        ASSERT_TRUE(PumpUntil([&] { return server->ReceivedCount() == before + 1; }));
        EXPECT_EQ(server->received.back().bytes, c.golden);
        EXPECT_EQ(server->received.back().delivery, c.delivery);
    }
}

TEST_F(FrameExchangeTest, ResponsesArriveWithTheirFields) {
    struct Case {
        const char* name;
        Bytes frame;
        uint8_t code;
        ReturnCode rc;
        int32_t id;
        // Follows the return code, not the body's length: an Ok response with an empty body still
        // has parameters, a failure has none.
        bool hasParameters;
        Bytes body;
    };
    const Case cases[] = {
        {"ok with body",
         {0x6F, 0x00, 0x0A, 0x07, 0x00, 0x00, 0x00, 0x01, 0x02},
         0x0A,
         ReturnCode::Ok,
         7,
         true,
         {0x01, 0x02}},
        {"ok, empty body", {0x6F, 0x00, 0x0B, 0x02, 0x00, 0x00, 0x00}, 0x0B, ReturnCode::Ok, 2, true, {}},
        {"failure",
         {0x6F, 0x36, 0x0C, 0x03, 0x00, 0x00, 0x00},
         0x0C,
         ReturnCode::InvalidOperation,
         3,
         false,
         {}},
        {"server-started",
         {0x6F, 0x00, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0x05},
         0x0D,
         ReturnCode::Ok,
         -1,
         true,
         {0x05}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = listener.ResponseCount();
        SendAndSettle(c.frame);
        ASSERT_EQ(listener.ResponseCount(), before + 1);
        const auto& r = listener.responses.back();
        EXPECT_EQ(r.operationCode, c.code);
        EXPECT_EQ(r.returnCode, c.rc);
        EXPECT_EQ(r.uniqId, c.id);
        EXPECT_EQ(r.hasParameters, c.hasParameters);
        EXPECT_EQ(r.body, c.body);
        // The body starts after the kind, the return code, the operation code and the four id
        // bytes: 1 + 1 + 1 + 4 = 7, also when no body follows.
        EXPECT_EQ(r.dataOffset, 7);
        if (c.hasParameters) {
            // The size covers the whole frame, header included: 9 in the first case, whose body is
            // 2 bytes.
            EXPECT_EQ(r.parametersSize, c.frame.size());  // the message's own bytes
        }
    }
}

TEST_F(FrameExchangeTest, EventsArriveWithCodeAndBody) {
    SendAndSettle(Bytes{0x65, 0x17, 0xDE, 0xAD});
    ASSERT_GE(listener.events.size(), 2u);
    // The marker is the last event, so the tested one is just before it. The size check above
    // keeps this index from wrapping below zero.
    const auto& e = listener.events[listener.events.size() - 2];
    EXPECT_EQ(e.code, 0x17);
    EXPECT_EQ(e.body, (Bytes{0xDE, 0xAD}));
    EXPECT_EQ(e.dataOffset, 2);
}

TEST_F(FrameExchangeTest, FailureWithABodyIsDeliveredWithoutItAndNoted) {
    // Return code 0x01 is Fatal and the id is 4, which leaves AA BB as the two body bytes the
    // warning counts.
    SendAndSettle(Bytes{0x6F, 0x01, 0x0C, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xBB});
    ASSERT_EQ(listener.ResponseCount(), 1u);
    EXPECT_FALSE(listener.responses[0].hasParameters);
    EXPECT_EQ(listener.responses[0].returnCode, ReturnCode::Fatal);
    ASSERT_EQ(logger->Texts("warn").size(), 1u);
    EXPECT_EQ(logger->Texts("warn")[0], "Response with return code Fatal carries 2 body bytes; body ignored");
}

TEST_F(FrameExchangeTest, UnknownKindAndEmptyMessagesAreDroppedSilently) {
    // Removes what connecting logged, so that the check for an empty log at the end speaks of
    // these two messages alone.
    logger->Clear();
    SendAndSettle(Bytes{0x41, 0x00, 0x01});
    SendAndSettle(Bytes{});
    EXPECT_EQ(listener.ResponseCount(), 0u);
    EXPECT_EQ(listener.Calls(), (std::vector<std::string>{"OnEvent", "OnEvent"}));  // the two markers
    EXPECT_TRUE(logger->Lines().empty());
}

TEST_F(FrameExchangeTest, TruncatedFramesLogOneLineAndTheConnectionStays) {
    // A lone kind byte, a response of 6 bytes where the header takes 7, and an event without its
    // code.
    const Bytes cases[] = {{0x6F}, {0x6F, 0x00, 0x01, 0x01, 0x00, 0x00}, {0x65}};
    for (const auto& frame : cases) {
        // Cleared in each round, so that the count of one error below belongs to this frame.
        logger->Clear();
        SendAndSettle(frame);
        const auto errors = logger->Texts("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("shorter than its header"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(" \r\n"), std::string::npos);
    }
    EXPECT_EQ(listener.ResponseCount(), 0u);
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(FrameExchangeTest, AListenerErrorLeavesTheConnectionUp) {
    // SendAndSettle is not used while this is set: its marker is an event too, so the listener
    // would fail again and log a second error.
    listener.throwOnEvent = true;
    ASSERT_TRUE(peer->Send(Delivery::ReliableOrdered, Bytes{0x65, 0x01}));
    ASSERT_TRUE(PumpUntil([&] { return listener.EventCount() == 1; }));
    // Switched off only after the first event has been counted; earlier, that event might be
    // handled without the error.
    listener.throwOnEvent = false;
    ASSERT_TRUE(peer->Send(Delivery::ReliableOrdered, Bytes{0x65, 0x02}));
    ASSERT_TRUE(PumpUntil([&] { return listener.EventCount() == 2; }));
    EXPECT_EQ(listener.events[1].code, 0x02);
    const auto errors = logger->Texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "listener failed \r\nat std::runtime_error");
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(FrameExchangeTest, OversizedMessagesAreNotSent) {
    // One byte over the limit is refused, and so is a delivery value without a member. Exactly the
    // limit passes, and its event is the only one to arrive.
    EXPECT_FALSE(peer->Send(Delivery::ReliableOrdered, Bytes(kMaxMessageSize + 1, 0x65)));
    EXPECT_FALSE(peer->Send(static_cast<Delivery>(7), Bytes{0x65, 0x00}));
    EXPECT_TRUE(peer->Send(Delivery::ReliableOrdered, Bytes(kMaxMessageSize, 0x65)));
    ASSERT_TRUE(PumpUntil([&] { return listener.EventCount() == 1; }, 10000));
    // Each byte of the message is 0x65, so the first two serve as the kind and the event code, and
    // the rest is body.
    EXPECT_EQ(listener.events[0].body.size(), kMaxMessageSize - 2);
}

// With m_asynchEvents the listener runs on the network thread and Service
// has nothing to do.
class AsynchFrameTest : public NetFixture {
protected:
    // Takes the place of the base's Init(false). No server or client is made here; the test starts
    // both itself.
    void SetUp() override { Init(true); }
};

TEST_F(AsynchFrameTest, EventsArriveOnTheNetworkThread) {
    StartServer();
    client = std::make_unique<ServerPeer>(&listener);
    ASSERT_TRUE(client->Connect("127.0.0.1", server->Port(), kKey));
    // Only the server is pumped. The fixture's own PumpUntil would also call the client's Service,
    // and the test could not show that events arrive without it.
    ASSERT_TRUE(
        RcTest::PumpUntil([&] { return listener.Has("OnStatusChanged:Connect") && server->FirstPeer(); },
                          [&] { server->Pump(); }));
    ASSERT_TRUE(server->FirstPeer()->Send(Delivery::ReliableOrdered, Bytes{0x65, 0x09, 0x01}));
    ASSERT_TRUE(RcTest::PumpUntil([&] { return listener.EventCount() == 1; }, [&] { server->Pump(); }));
    // The event is the latest call the listener recorded, so the last thread id belongs to it.
    EXPECT_NE(listener.callThreads.back(), std::this_thread::get_id());
    EXPECT_EQ(listener.events[0].code, 0x09);
}

}  // namespace
}  // namespace RcTest

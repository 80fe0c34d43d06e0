// Ordering and freshness of each delivery method, and the poll limits.
#include <gtest/gtest.h>

#include "model/net/MessageFrames.h"
#include "model/net/TransportClient.h"
#include "tests/model/net/NetFixture.h"

namespace RcTest {
namespace {

using namespace MMO::Network;
using Bytes = std::vector<uint8_t>;

// The number goes in little-endian after two leading bytes, so 10000 (0x2710) becomes 0x10, 0x27,
// 0x00. Three bytes carry it, so values must stay below 2^24 to come back unchanged from NumberOf.
Bytes Numbered(uint32_t n) {
    return Bytes{0x65, 0x01, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                 static_cast<uint8_t>(n >> 16)};
}

// Takes an event body, which starts after the two leading bytes that Numbered writes. There is no
// length check, so callers must pass at least three bytes.
uint32_t NumberOf(const std::vector<uint8_t>& body) {
    return static_cast<uint32_t>(body[0]) | static_cast<uint32_t>(body[1]) << 8 |
           static_cast<uint32_t>(body[2]) << 16;
}

using DeliveryTest = ConnectedNetFixture;

TEST_F(DeliveryTest, TenThousandReliableOrderedFramesArriveCompleteAndInOrder) {
    constexpr uint32_t kCount = 10000;
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_TRUE(peer->Send(Delivery::ReliableOrdered, Numbered(i)));
    // All events must be in before the loop below indexes up to kCount - 1. Waiting on the exact
    // count also means that a lost frame shows up as a time-out here.
    ASSERT_TRUE(PumpUntil([&] { return listener.EventCount() == kCount; }, 30000));
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(NumberOf(listener.events[i].body), i);

    // And the other way, as requests.
    for (uint32_t i = 0; i < kCount; ++i)
        client->RequestOperation(OperationRequest(1, static_cast<int32_t>(i), MakeByteBuffer({}), 0), true);
    ASSERT_TRUE(PumpUntil([&] { return server->ReceivedCount() == kCount; }, 30000));
    for (uint32_t i = 0; i < kCount; ++i) {
        // Each request's id is its loop index, so comparing ids by position checks order and
        // completeness together.
        ASSERT_EQ(MessageFrames::ReadRequestHeader(server->received[i].bytes).UniqId,
                  static_cast<int32_t>(i));
        ASSERT_EQ(server->received[i].delivery, Delivery::ReliableOrdered);
    }
}

TEST_F(DeliveryTest, SequencedNeverDeliversAStaleFrame) {
    constexpr uint32_t kCount = 3000;
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_TRUE(peer->Send(Delivery::Sequenced, Numbered(i)));
    // Sequenced frames may be dropped, so the wait cannot count up to kCount. It ends when this
    // reliable frame, told apart by code 0xEE, is the latest event.
    ASSERT_TRUE(peer->Send(Delivery::ReliableOrdered, Bytes{0x65, 0xEE}));  // marker
    ASSERT_TRUE(
        PumpUntil([&] { return !listener.events.empty() && listener.events.back().code == 0xEE; }, 10000));
    // Signed and starting at -1, so that frame number 0 passes the strict comparison below.
    int64_t last = -1;
    std::size_t sequenced = 0;
    for (const auto& e : listener.events) {
        // The marker has no number bytes, so it must be skipped before NumberOf reads the body.
        if (e.code != 0x01) continue;
        ++sequenced;
        const auto n = static_cast<int64_t>(NumberOf(e.body));
        ASSERT_GT(n, last) << "a stale frame after a newer one";
        last = n;
    }
    // Without this, the test would pass if every sequenced frame were lost.
    EXPECT_GT(sequenced, 0u);
}

// Every method is carried and reported as what it was sent with.
TEST_F(DeliveryTest, EachMethodArrivesAsItWasSent) {
    struct Accepted : INetEventListener {
        bool connected = false;
        void OnPeerConnected(const std::shared_ptr<TransportPeer>&) override { connected = true; }
    } transportListener;
    TransportClient transport(&transportListener, {});
    ASSERT_TRUE(transport.Start());
    auto link = transport.Connect("127.0.0.1", server->Port(), kKey);
    // This transport is local to the test, so the step has to poll it as well as pump the server
    // for the connection to complete.
    ASSERT_TRUE(RcTest::PumpUntil([&] { return transportListener.connected; },
                                  [&] {
                                      server->Pump();
                                      transport.Poll(-1, 0);
                                  }));
    const Delivery methods[] = {Delivery::Unreliable, Delivery::ReliableUnordered, Delivery::Sequenced,
                                Delivery::ReliableOrdered, Delivery::ReliableSequenced};
    // Counts from here, so that anything the server received earlier is left out of the checks.
    const std::size_t before = server->ReceivedCount();
    // The second byte holds the method's own enum value. Each message can then be checked against
    // the method reported for it, whatever order the five arrive in.
    for (Delivery d : methods) ASSERT_TRUE(link->Send(d, Bytes{0x6F, static_cast<uint8_t>(d), 0, 0, 0, 0}));
    ASSERT_TRUE(PumpUntil([&] { return server->ReceivedCount() == before + 5; }));
    for (std::size_t i = before; i < before + 5; ++i)
        EXPECT_EQ(static_cast<int>(server->received[i].delivery), server->received[i].bytes[1]);
    transport.Stop();
}

TEST_F(DeliveryTest, ResponsesGoBackByTheirRequestsMethod) {
    // Answers each request by the method it arrived with and copies its operation code and id into
    // the response.
    server->onReceive = [](const std::shared_ptr<TransportPeer>& from,
                           const RawTransportServer::Received& r) {
        const auto h = MessageFrames::ReadRequestHeader(r.bytes);
        from->Send(r.delivery,
                   MessageFrames::WriteResponse(MMO::Common::ReturnCode::Ok, h.OperationCode, h.UniqId, {}));
    };
    client->RequestOperation(OperationRequest(4, 11, MakeByteBuffer({}), 0), false);
    client->RequestOperation(OperationRequest(4, 12, MakeByteBuffer({}), 0), true);
    ASSERT_TRUE(PumpUntil([&] { return listener.ResponseCount() == 2; }));
    // Stops the test before the indexing below unless exactly the two requests arrived.
    ASSERT_EQ(server->received.size(), 2u);
    EXPECT_EQ(server->received[0].delivery, Delivery::Sequenced);
    EXPECT_EQ(server->received[1].delivery, Delivery::ReliableOrdered);
}

// With no further events arriving, one Service call handles 20 of 30, 20 of
// 120, 21 of 121 and 50 of 150.
TEST_F(DeliveryTest, ServiceHonoursItsLimits) {
    struct Case {
        uint32_t queued;
        std::size_t handled;
    };
    // The expected counts follow min(queued, max(20, queued - 100)): 121 gives 21, 120 gives 20,
    // and 5 gives 5 because no more are there.
    const Case cases[] = {{30, 20}, {120, 20}, {121, 21}, {150, 50}, {5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queued);
        // A leftover event from the previous case would upset both the wait for c.queued and the
        // handled count.
        ASSERT_EQ(client->QueuedEventCount(), 0u);
        listener.events.clear();
        for (uint32_t i = 0; i < c.queued; ++i)
            ASSERT_TRUE(peer->Send(Delivery::ReliableOrdered, Numbered(i)));
        // Wait without servicing until every event is queued at the client.
        ASSERT_TRUE(RcTest::PumpUntil([&] { return client->QueuedEventCount() == c.queued; }, [] {}));
        // The wait above ran an empty step, so this is the first call to take events from the full
        // queue.
        client->Service();
        EXPECT_EQ(listener.EventCount(), c.handled);
        // Later calls hand over the rest.
        ASSERT_TRUE(
            RcTest::PumpUntil([&] { return listener.EventCount() == c.queued; }, [&] { client->Service(); }));
    }
}

}  // namespace
}  // namespace RcTest

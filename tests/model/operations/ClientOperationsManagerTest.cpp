#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "model/operations/ClientOperationsManager.h"
#include "tests/model/operations/TestOperations.h"

using MMO::Common::EOpRet;
using MMO::Common::IOperationHandler;
using MMO::Common::NotImplementedError;
using MMO::Common::ReturnCode;
using MMO::Network::OperationRequest;
using MMO::Network::ServerPeer;
using MMO::Network::Operations::ClientOperationsManager;
using namespace TestOps;

namespace {

// A connection that never touches the network: it records the requests it is
// given, or fails the way a test asks.
class FakeServerPeer : public ServerPeer {
public:
    enum class Mode { Accept, Refuse, Throw };
    FakeServerPeer() : ServerPeer(nullptr) {}
    bool RequestOperation(const OperationRequest& op, bool reliable) override {
        if (mode == Mode::Throw) throw std::logic_error("no transport peer");
        if (mode == Mode::Refuse) return false;
        sent.push_back(op);
        reliableFlags.push_back(reliable);
        return true;
    }
    Mode mode = Mode::Accept;
    std::vector<OperationRequest> sent;
    std::vector<bool> reliableFlags;
};

struct Completion {
    int calls = 0;
    EOpRet last = EOpRet::SUCCESS;
    std::shared_ptr<IOperationHandler> handler;
};

MMO::Network::Operations::FinishCallback Record(Completion& c) {
    return [&c](const std::shared_ptr<IOperationHandler>& h, EOpRet r) {
        ++c.calls;
        c.last = r;
        c.handler = h;
    };
}

std::vector<uint8_t> ResponseBody(int32_t value, const std::string& text) {
    EchoResponse resp;
    resp.m_value = value;
    resp.m_text = text;
    return resp.To();
}

class ClientManagerTest : public ::testing::Test {
protected:
    FakeServerPeer peer;
    ClientOperationsManager manager{&peer};
    std::shared_ptr<EchoOperation> op = std::make_shared<EchoOperation>();
    ClientTrace trace;
    void SetUp() override { ASSERT_TRUE(manager.Register(op)); }
};

}  // namespace

TEST_F(ClientManagerTest, RegistrationSetsAndClearsTheManager) {
    EXPECT_EQ(op->OpManager(), &manager);
    auto second = std::make_shared<EchoOperation>();
    EXPECT_FALSE(manager.Register(second));
    EXPECT_EQ(second->OpManager(), nullptr);
    EXPECT_EQ(op->OpManager(), &manager);
    EXPECT_TRUE(manager.UnRegister(kEchoCode));
    EXPECT_EQ(op->OpManager(), nullptr);
    EXPECT_FALSE(manager.UnRegister(kEchoCode));
}

TEST_F(ClientManagerTest, IdsCountFromOneAndARefusedRequestUsesNone) {
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
    EXPECT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr));
    EXPECT_FALSE(manager.RequestOperation(EType::Login, std::make_shared<EchoClientHandler>(), nullptr));
    EXPECT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr, false));
    ASSERT_EQ(peer.sent.size(), 2u);
    EXPECT_EQ(peer.sent[0].UniqId, 1);
    EXPECT_EQ(peer.sent[1].UniqId, 2);
    EXPECT_EQ(peer.reliableFlags, (std::vector<bool>{true, false}));
    EXPECT_EQ(manager.WaitOperationsCount(), 2);
}

TEST_F(ClientManagerTest, RequestCarriesTheSerializedRequestAtOffsetZero) {
    auto handler = std::make_shared<EchoClientHandler>();
    handler->Request()->m_value = 5;
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, nullptr));
    const auto& req = peer.sent.at(0);
    EXPECT_EQ(req.OperationCode, 22);
    EXPECT_EQ(req.DataOffset, 0);
    ASSERT_TRUE(req.Parameters);
    EXPECT_EQ(*req.Parameters, handler->Request()->To());
    EXPECT_EQ((*req.Parameters)[0], 0x00);
    EXPECT_EQ((*req.Parameters)[1], 0x0A);
}

TEST_F(ClientManagerTest, SuccessfulResponseRunsTheHandlerAndTheCallbackOnce) {
    Completion done;
    auto handler = std::make_shared<EchoClientHandler>(&trace);
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, Record(done)));
    std::vector<uint8_t> frame = {0x6F, 0, 22, 1, 0, 0, 0};
    const auto body = ResponseBody(42, "back");
    frame.insert(frame.end(), body.begin(), body.end());
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, 1, frame, 7, ReturnCode::Ok));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.last, EOpRet::SUCCESS);
    EXPECT_EQ(done.handler, handler);
    EXPECT_EQ(handler->Response()->m_value, 42);
    EXPECT_EQ(handler->Response()->m_text, "back");
    EXPECT_EQ(trace.starts, 1);
    EXPECT_EQ(trace.disposed, 1);
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
    // A repeat of the same id finds nothing and runs nothing.
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 1, frame, 7, ReturnCode::Ok));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(trace.starts, 1);
}

TEST_F(ClientManagerTest, FailureCodeReachesOnFauledAndTheCallback) {
    for (ReturnCode code : {ReturnCode::InvalidOperation, ReturnCode::CloseConnect,
                            ReturnCode::OperationNotSupported, static_cast<ReturnCode>(200)}) {
        SCOPED_TRACE(static_cast<int>(code));
        ClientTrace t;
        Completion done;
        auto handler = std::make_shared<EchoClientHandler>(&t);
        handler->Response()->m_value = 77;
        ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, Record(done)));
        const int id = peer.sent.back().UniqId;
        EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, id, {}, 7, code));
        EXPECT_EQ(t.fauled, 1);
        EXPECT_EQ(t.lastFailCode, static_cast<int>(code));
        EXPECT_EQ(t.starts, 0);
        EXPECT_EQ(t.disposed, 1);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.last, EOpRet::FAULED);
        EXPECT_EQ(handler->Response()->m_value, 77);  // not read
        EXPECT_EQ(manager.WaitOperationsCount(), 0);
    }
}

TEST_F(ClientManagerTest, UnknownIdsAreIgnored) {
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 1, {}, 0, ReturnCode::Ok));
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 12345, {}, 0, ReturnCode::InvalidOperation));
    // The response's code is not compared with the request's.
    Completion done;
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), Record(done)));
    const auto body = ResponseBody(1, "");
    EXPECT_TRUE(manager.OnOperationResponsed(EType::Login, 1, body, 0, ReturnCode::Ok));
    EXPECT_EQ(done.calls, 1);
}

TEST_F(ClientManagerTest, ExchangeWithoutCallbackStillCompletes) {
    auto handler = std::make_shared<EchoClientHandler>(&trace);
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, nullptr));
    const auto body = ResponseBody(3, "x");
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, 1, body, 0, ReturnCode::Ok));
    EXPECT_EQ(trace.starts, 1);
    EXPECT_EQ(trace.disposed, 1);
    EXPECT_EQ(handler->Response()->m_value, 3);
}

TEST_F(ClientManagerTest, ServerStartedExchangeWithoutCreateHandlerIsNotImplemented) {
    const auto body = ResponseBody(3, "x");
    EXPECT_THROW(manager.OnOperationResponsed(kEchoCode, -1, body, 0, ReturnCode::Ok), NotImplementedError);
    // Unregistered code with id -1: ignored.
    EXPECT_FALSE(manager.OnOperationResponsed(EType::Login, -1, body, 0, ReturnCode::Ok));
}

TEST(ClientOperationsManager, ServerStartedExchangeUsesCreateHandlerAndNoCallback) {
    FakeServerPeer peer;
    ClientOperationsManager manager(&peer);
    ClientTrace trace;
    auto push = std::make_shared<EchoPushOperation>(&trace);
    ASSERT_TRUE(manager.Register(push));
    Completion done;
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), Record(done)));
    const auto body = ResponseBody(8, "pushed");
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, -1, body, 0, ReturnCode::Ok));
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, -1, {}, 0, ReturnCode::InvalidOperation));
    EXPECT_EQ(push->created, 2);
    EXPECT_EQ(trace.starts, 1);
    EXPECT_EQ(trace.fauled, 1);
    EXPECT_EQ(trace.disposed, 2);
    EXPECT_EQ(done.calls, 0);  // the pending exchange is untouched
    EXPECT_EQ(manager.WaitOperationsCount(), 1);
}

TEST_F(ClientManagerTest, HandlerErrorDisposesAndPropagatesAndTheEntryIsGone) {
    Completion done;
    auto handler = std::make_shared<EchoClientHandler>(&trace, /*throwInStart=*/true);
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, Record(done)));
    const auto body = ResponseBody(1, "");
    EXPECT_THROW(manager.OnOperationResponsed(kEchoCode, 1, body, 0, ReturnCode::Ok), std::runtime_error);
    EXPECT_EQ(trace.disposed, 1);
    EXPECT_EQ(done.calls, 0);
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 1, body, 0, ReturnCode::Ok));
    // A truncated response body fails the same way.
    auto h2 = std::make_shared<EchoClientHandler>(&trace);
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, h2, Record(done)));
    EXPECT_ANY_THROW(
        manager.OnOperationResponsed(kEchoCode, 2, body, static_cast<int32_t>(body.size()), ReturnCode::Ok));
    EXPECT_EQ(trace.disposed, 2);
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
}

TEST_F(ClientManagerTest, UnsentRequestLeavesTheTableAndTellsItsCallback) {
    struct Case {
        FakeServerPeer::Mode mode;
        bool throws;
    };
    for (const Case c :
         {Case{FakeServerPeer::Mode::Throw, true}, Case{FakeServerPeer::Mode::Refuse, false}}) {
        peer.mode = c.mode;
        ClientTrace t;
        Completion done;
        auto handler = std::make_shared<EchoClientHandler>(&t);
        if (c.throws) {
            EXPECT_THROW(manager.RequestOperation(kEchoCode, handler, Record(done)), std::logic_error);
        } else {
            EXPECT_FALSE(manager.RequestOperation(kEchoCode, handler, Record(done)));
        }
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.last, EOpRet::FAULED);
        EXPECT_EQ(t.disposed, 1);
        EXPECT_EQ(manager.WaitOperationsCount(), 0);
    }
    // The failed exchanges used ids 1 and 2; the next one is 3.
    peer.mode = FakeServerPeer::Mode::Accept;
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr));
    EXPECT_EQ(peer.sent.back().UniqId, 3);
}

TEST_F(ClientManagerTest, UnserializableRequestLeavesTheTable) {
    class BadRequestHandler : public EchoClientHandler {
    public:
        std::shared_ptr<MMO::Common::OperationData> GetRequest() const override {
            return std::make_shared<UnwritableResponse>();
        }
    };
    Completion done;
    EXPECT_THROW(manager.RequestOperation(kEchoCode, std::make_shared<BadRequestHandler>(), Record(done)),
                 std::runtime_error);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.last, EOpRet::FAULED);
    EXPECT_TRUE(peer.sent.empty());
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
}

TEST_F(ClientManagerTest, RequestsFromTheServerAreNotSupported) {
    ReturnCode code = ReturnCode::Ok;
    EXPECT_THROW(manager.OnOperationRequested(kEchoCode, {}, 0, code), NotImplementedError);
}

TEST(BaseOperation, UnsetMembersAreNotImplemented) {
    MMO::Common::BaseOperation op;
    EXPECT_THROW((void)op.OpType(), NotImplementedError);
    EXPECT_THROW(op.CreateHandler(), NotImplementedError);
    EXPECT_THROW(op.Dispose(), NotImplementedError);
}

/*
 * Exercises the client side of operation exchanges: a request goes out through a peer under an id,
 * and the exchange ends by an answer, a timeout, a failed send or a lost connection. A fake peer
 * stores what was sent, the tests play the server by calling OnOperationResponsed with an id, and
 * a trace and a Completion show which steps ran. Time is a plain variable handed to the manager as
 * its clock, so a deadline passes when a test moves that variable and calls ExpireExchanges. The
 * fixture's logger is installed through the process-wide NetCore configuration before each of its
 * tests and replaced after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/net/LogLimiter.h"
#include "model/net/NetCore.h"
#include "model/operations/ClientOperationsManager.h"
#include "tests/model/operations/TestOperations.h"

using MMO::Common::EExchangeEnd;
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
    // Refuse and Throw are the two ways a send can fail: a false return and a std::logic_error.
    // Neither stores the request, so sent holds accepted requests alone.
    enum class Mode { Accept, Refuse, Throw };
    // The base gets a null pointer because no transport stands behind this peer; the override
    // below answers by itself and does not call the base version.
    FakeServerPeer() : ServerPeer(nullptr) {}
    bool RequestOperation(const OperationRequest& op, bool reliable) override {
        if (mode == Mode::Throw) throw std::logic_error("no transport peer");
        if (mode == Mode::Refuse) return false;
        sent.push_back(op);
        reliableFlags.push_back(reliable);
        return true;
    }
    // Read on each call, so a test can change it between two requests on the same manager.
    Mode mode = Mode::Accept;
    std::vector<OperationRequest> sent;
    // Runs parallel to sent: the same index in both describes one request.
    std::vector<bool> reliableFlags;
};

// What the finish callbacks reported. Since last starts as SUCCESS, it means nothing while calls
// is 0, which is why the tests check calls as well. The handler pointer also keeps the handler
// alive after the exchange has left the manager.
struct Completion {
    int calls = 0;
    EOpRet last = EOpRet::SUCCESS;
    std::shared_ptr<IOperationHandler> handler;
};

// The callback holds c by reference, so c must outlive whatever call may still run it. A test may
// leave exchanges pending with a local Completion, because a manager that is destroyed ends them
// without running their callbacks.
MMO::Network::Operations::FinishCallback Record(Completion& c) {
    return [&c](const std::shared_ptr<IOperationHandler>& h, EOpRet r) {
        ++c.calls;
        c.last = r;
        c.handler = h;
    };
}

// Gives the bare record with no frame header, so it is passed with offset 0 unless a test puts
// bytes in front of it.
std::vector<uint8_t> ResponseBody(int32_t value, const std::string& text) {
    EchoResponse resp;
    resp.m_value = value;
    resp.m_text = text;
    return resp.To();
}

class ClientManagerTest : public ::testing::Test {
protected:
    // Declared before the manager, which takes its address: members are built in this order and
    // destroyed in reverse, so the peer exists as long as the manager does.
    FakeServerPeer peer;
    ClientOperationsManager manager{&peer};
    std::shared_ptr<EchoOperation> op = std::make_shared<EchoOperation>();
    ClientTrace trace;
    std::shared_ptr<RcTest::CapturingLogger> logger = std::make_shared<RcTest::CapturingLogger>();
    uint64_t nowMs = 0;  // the manager's clock
    // Registers the operation for kEchoCode up front, so tests that send under this code need no
    // setup of their own. The clock lambda reads nowMs through this, so a later assignment in a
    // test takes effect at the manager's next look at the time.
    void SetUp() override {
        MMO::Network::NetConfig config;
        config.m_logger = logger;
        MMO::Network::NetCore::InitLibriry(config);
        manager.SetClock([this] { return nowMs; });
        ASSERT_TRUE(manager.Register(op));
    }
    // The configuration is global, so a default one is put back; otherwise later tests would go on
    // logging into this test's logger.
    void TearDown() override { MMO::Network::NetCore::InitLibriry(MMO::Network::NetConfig{}); }
    // An exchange that has not ended has no result to dereference. It yields -1 instead, so a
    // wrong state shows up as a failed comparison and not as a crash.
    static EExchangeEnd EndOf(const IOperationHandler& h) {
        return h.ExchangeResult() ? h.ExchangeResult()->kind : static_cast<EExchangeEnd>(-1);
    }
};

}  // namespace

// One code holds one operation. Registering a second one for the same code is refused without
// linking it to the manager or disturbing the first, and removing the operation clears its link,
// so a second removal reports false.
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
    // Login has no registered operation, so the call fails before an id is taken. That is why the
    // next accepted request gets 2 and not 3.
    EXPECT_FALSE(manager.RequestOperation(EType::Login, std::make_shared<EchoClientHandler>(), nullptr));
    EXPECT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr, false));
    ASSERT_EQ(peer.sent.size(), 2u);
    EXPECT_EQ(peer.sent[0].UniqId, 1);
    EXPECT_EQ(peer.sent[1].UniqId, 2);
    // The first request leaves the reliable argument at its default, which is true; the last one
    // passes false.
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
    // The record opens with its presence byte 00, followed by m_value as a zigzag number: 5
    // becomes 10, which is 0A.
    EXPECT_EQ((*req.Parameters)[0], 0x00);
    EXPECT_EQ((*req.Parameters)[1], 0x0A);
}

TEST_F(ClientManagerTest, SuccessfulResponseRunsTheHandlerAndTheCallbackOnce) {
    Completion done;
    auto handler = std::make_shared<EchoClientHandler>(&trace);
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, Record(done)));
    // Seven bytes stand in front of the record, matching the offset 7 passed below. The id reaches
    // the manager as an argument of its own, and this is the first request, so it is 1.
    std::vector<uint8_t> frame = {0x6F, 0, 22, 1, 0, 0, 0};
    const auto body = ResponseBody(42, "back");
    frame.insert(frame.end(), body.begin(), body.end());
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, 1, frame, 7, ReturnCode::Ok));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.last, EOpRet::SUCCESS);
    // The callback receives the very handler that was passed to RequestOperation, so the caller
    // can read the response from it.
    EXPECT_EQ(done.handler, handler);
    EXPECT_EQ(handler->Response()->m_value, 42);
    EXPECT_EQ(handler->Response()->m_text, "back");
    EXPECT_EQ(trace.starts, 1);
    EXPECT_EQ(trace.disposed, 1);
    EXPECT_EQ(EndOf(*handler), EExchangeEnd::ANSWERED);
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
    // A repeat of the same id finds nothing and runs nothing.
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 1, frame, 7, ReturnCode::Ok));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(trace.starts, 1);
}

// A return code other than Ok ends the exchange through the handler's failure path: fauled is
// counted, starts stays 0, and the callback gets FAULED. The last code is cast from a plain 200 to
// show that the number itself reaches the handler and the result.
TEST_F(ClientManagerTest, FailureCodeReachesOnFauledAndTheCallback) {
    for (ReturnCode code : {ReturnCode::InvalidOperation, ReturnCode::CloseConnect,
                            ReturnCode::OperationNotSupported, static_cast<ReturnCode>(200)}) {
        SCOPED_TRACE(static_cast<int>(code));
        ClientTrace t;
        Completion done;
        auto handler = std::make_shared<EchoClientHandler>(&t);
        // A marker value: had the body been read into the response, 77 would not survive.
        handler->Response()->m_value = 77;
        ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, Record(done)));
        // The manager lives through the whole loop and its ids go on counting, so the id is taken
        // from the request just sent.
        const int id = peer.sent.back().UniqId;
        // The body is empty and offset 7 lies outside it. This still succeeds because with a
        // failure code the body is not read.
        EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, id, {}, 7, code));
        EXPECT_EQ(t.fauled, 1);
        EXPECT_EQ(t.lastFailCode, static_cast<int>(code));
        EXPECT_EQ(t.starts, 0);
        EXPECT_EQ(t.disposed, 1);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.last, EOpRet::FAULED);
        EXPECT_EQ(handler->Response()->m_value, 77);  // not read
        ASSERT_TRUE(handler->ExchangeResult());
        EXPECT_EQ(handler->ExchangeResult()->kind, EExchangeEnd::FAILURE_CODE);
        EXPECT_EQ(handler->ExchangeResult()->code, code);
        EXPECT_EQ(manager.WaitOperationsCount(), 0);
    }
}

// A default record must never reach the completion step as if the server had
// sent it: no record, bytes that do not decode and an answer named for
// another operation all fail the exchange with a reason, logged.
TEST_F(ClientManagerTest, AnswerWithoutAReadableRecordFailsItsExchange) {
    const auto valid = ResponseBody(9, "ok");
    // One bad answer: the bytes, the code the answer claims to belong to, and a piece of the
    // reason expected in the result.
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        EType answeredAs;
        const char* reason;
    };
    // A presence byte other than 00, such as 01 or FF here, reads as an absent record. In the
    // over-long number the presence is fine, but six FF bytes each announce another byte, while a
    // 32-bit value needs at most five. The last case carries a valid body, so the mismatched code
    // alone makes it fail.
    const Case cases[] = {
        {"absent record", {0x01}, kEchoCode, "absent"},
        {"empty body", {}, kEchoCode, "no record"},
        {"garbage", {0xFF, 0x13, 0x37, 0x00}, kEchoCode, "absent"},
        {"over-long number", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, kEchoCode, "does not decode"},
        {"another operation", valid, EType::Login, "answered as Login, sent as Cl2Rc_GetUserInfo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientTrace t;
        Completion done;
        auto handler = std::make_shared<EchoClientHandler>(&t);
        handler->Response()->m_value = 77;
        int32_t id = 0;
        // The last argument returns the id given to the request; the answer and the expected log
        // line below both need it.
        ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, Record(done), true, &id));
        EXPECT_TRUE(manager.OnOperationResponsed(c.answeredAs, id, c.body, 0, ReturnCode::Ok));
        EXPECT_EQ(t.starts, 0);
        EXPECT_EQ(t.fauled, 1);
        // The server answered Ok, yet the handler is told kUnreadableAnswerCode, so it can tell
        // this end from a failure code the server sent.
        EXPECT_EQ(t.lastFailCode, static_cast<int>(MMO::Common::kUnreadableAnswerCode));
        EXPECT_EQ(t.disposed, 1);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.last, EOpRet::FAULED);
        EXPECT_EQ(handler->Response()->m_value, 77);
        ASSERT_TRUE(handler->ExchangeResult());
        EXPECT_EQ(handler->ExchangeResult()->kind, EExchangeEnd::UNREADABLE);
        EXPECT_NE(handler->ExchangeResult()->reason.find(c.reason), std::string::npos)
            << handler->ExchangeResult()->reason;
        // The warning names the operation that was sent, also in the case where the answer came in
        // as Login.
        EXPECT_TRUE(logger->Contains(
            "warn", "Unreadable answer to Cl2Rc_GetUserInfo (exchange " + std::to_string(id) + "): "));
        EXPECT_EQ(manager.WaitOperationsCount(), 0);
    }
}

// Nothing has been requested, so no id can match. The result is false for an Ok answer as well as
// for a failure code, and no exception is raised.
TEST_F(ClientManagerTest, UnknownIdsAreIgnored) {
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 1, {}, 0, ReturnCode::Ok));
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 12345, {}, 0, ReturnCode::InvalidOperation));
}

// A null callback is allowed: the handler still starts, reads its response and is disposed.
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
    // Id -1 marks an exchange begun by the server. No waiting entry is looked up; the registered
    // operation is asked for a handler instead, and one that does not supply CreateHandler makes
    // the call throw.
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
    // This request stays pending under the same code as the pushes below, which shows that a push
    // is not matched to a waiting exchange by its code.
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), Record(done)));
    const auto body = ResponseBody(8, "pushed");
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, -1, body, 0, ReturnCode::Ok));
    // A push with a failure code gets a created handler too. Of the two handlers made, one starts
    // and the other takes the failure path, and both are disposed.
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, -1, {}, 0, ReturnCode::InvalidOperation));
    EXPECT_EQ(push->created, 2);
    EXPECT_EQ(trace.starts, 1);
    EXPECT_EQ(trace.fauled, 1);
    EXPECT_EQ(trace.disposed, 2);
    EXPECT_EQ(done.calls, 0);  // the pending exchange is untouched
    EXPECT_EQ(manager.WaitOperationsCount(), 1);
}

// An exception from the handler's start reaches whoever delivered the answer, but the exchange is
// cleaned up first: the handler is disposed, its result is set and the entry is removed.
TEST_F(ClientManagerTest, HandlerErrorDisposesAndPropagatesAndTheEntryIsGone) {
    Completion done;
    auto handler = std::make_shared<EchoClientHandler>(&trace, /*throwInStart=*/true);
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, handler, Record(done)));
    const auto body = ResponseBody(1, "");
    EXPECT_THROW(manager.OnOperationResponsed(kEchoCode, 1, body, 0, ReturnCode::Ok), std::runtime_error);
    EXPECT_EQ(trace.disposed, 1);
    EXPECT_EQ(done.calls, 0);
    // No callback, but a waiter learns that the exchange is over.
    EXPECT_EQ(EndOf(*handler), EExchangeEnd::COMPLETION_FAILED);
    // The same answer again returns false and does not throw, because no entry is left to run the
    // failing handler a second time.
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 1, body, 0, ReturnCode::Ok));
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
}

TEST_F(ClientManagerTest, ExchangesTimeOutOnTheManagersClock) {
    manager.SetExchangeTimeout(1000);
    std::vector<std::shared_ptr<EchoClientHandler>> handlers;
    Completion done;
    for (int i = 0; i < 4; ++i) {
        // Three requests go out at time 0 and the fourth at 500, so with a timeout of 1000 their
        // deadlines are 1000 and 1500.
        if (i == 3) nowMs = 500;
        handlers.push_back(std::make_shared<EchoClientHandler>(&trace));
        ASSERT_TRUE(manager.RequestOperation(kEchoCode, handlers.back(), Record(done)));
    }
    nowMs = 999;
    EXPECT_EQ(manager.ExpireExchanges(), 0);
    EXPECT_EQ(done.calls, 0);
    // The deadline itself counts as expired: 999 ms of waiting ends nothing, 1000 ms ends the
    // three early requests. The return value is the number of exchanges ended by this call.
    nowMs = 1000;
    EXPECT_EQ(manager.ExpireExchanges(), 3);
    EXPECT_EQ(done.calls, 3);
    EXPECT_EQ(done.last, EOpRet::FAULED);
    EXPECT_EQ(trace.fauled, 3);
    EXPECT_EQ(trace.lastFailCode, static_cast<int>(MMO::Common::kTimedOutCode));
    EXPECT_EQ(trace.disposed, 3);
    EXPECT_EQ(EndOf(*handlers[0]), EExchangeEnd::TIMED_OUT);
    EXPECT_EQ(handlers[0]->ExchangeResult()->reason, "no answer within 1000 ms");
    // The fourth has waited 500 ms at this point, so it has no result yet and is the one still
    // counted below.
    EXPECT_FALSE(handlers[3]->ExchangeResult());
    EXPECT_EQ(manager.WaitOperationsCount(), 1);
    EXPECT_TRUE(
        logger->Contains("warn", "Cl2Rc_GetUserInfo (exchange 1) timed out: no answer within 1000 ms"));
    // A late answer finds nothing.
    const auto body = ResponseBody(1, "");
    EXPECT_FALSE(manager.OnOperationResponsed(kEchoCode, 1, body, 0, ReturnCode::Ok));
    EXPECT_EQ(trace.starts, 0);
    // 500 + 1000: the deadline runs from the moment of each request, not from the last call to
    // ExpireExchanges.
    nowMs = 1500;
    EXPECT_EQ(manager.ExpireExchanges(), 1);
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
    EXPECT_EQ(manager.ExpireExchanges(), 0);
}

TEST(ClientOperationsManager, DefaultDeadlineAndBound) {
    EXPECT_EQ(ClientOperationsManager::kDefaultExchangeTimeoutMs, 30000u);
    EXPECT_EQ(ClientOperationsManager::kDefaultMaxExchanges, 1024u);
    FakeServerPeer peer;
    ClientOperationsManager manager(&peer);
    EXPECT_EQ(manager.ExchangeTimeoutMs(), 30000u);
    EXPECT_EQ(manager.MaxExchanges(), 1024u);
    // Zero does not switch either limit off; both setters raise it to 1.
    manager.SetExchangeTimeout(0);
    manager.SetMaxExchanges(0);
    EXPECT_EQ(manager.ExchangeTimeoutMs(), 1u);
    EXPECT_EQ(manager.MaxExchanges(), 1u);
}

// Once the limit is reached, a further request is not sent, but it still gets an id, a NOT_SENT
// result and a FAULED callback within the call. With a limit of 4, requests 5 and 6 are turned
// away, so the callback count is 1 and then 2.
TEST_F(ClientManagerTest, TheTableOfExchangesIsBounded) {
    manager.SetMaxExchanges(4);
    Completion done;
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        auto handler = std::make_shared<EchoClientHandler>(&trace);
        int32_t id = 0;
        EXPECT_EQ(manager.RequestOperation(kEchoCode, handler, Record(done), true, &id), i <= 4);
        EXPECT_EQ(id, i);  // a registered code always takes an id
        if (i <= 4) continue;
        EXPECT_EQ(done.calls, i - 4);
        EXPECT_EQ(done.last, EOpRet::FAULED);
        ASSERT_TRUE(handler->ExchangeResult());
        EXPECT_EQ(handler->ExchangeResult()->kind, EExchangeEnd::NOT_SENT);
        EXPECT_EQ(handler->ExchangeResult()->reason, "4 exchanges in flight already");
    }
    EXPECT_EQ(peer.sent.size(), 4u);
    EXPECT_EQ(manager.WaitOperationsCount(), 4);
    // Just the two refused handlers are disposed; the four in flight are still waiting.
    EXPECT_EQ(trace.disposed, 2);
    // An answer makes room again.
    const auto body = ResponseBody(1, "");
    EXPECT_TRUE(manager.OnOperationResponsed(kEchoCode, 1, body, 0, ReturnCode::Ok));
    // Answering id 1 brings the table from 4 to 3, so this request fits and the count is 4 again.
    EXPECT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr));
    EXPECT_EQ(manager.WaitOperationsCount(), 4);
}

// A lost connection ends the waiting exchanges without running a finish callback or the handler's
// failure step, unlike a timeout. Whoever waits learns of it from the exchange result or from an
// end observer, and the handlers are still disposed.
TEST_F(ClientManagerTest, LostOrClosedConnectionTellsEveryWaiterButNoCallback) {
    Completion done;
    std::vector<MMO::Common::ExchangeEnd> heard;
    auto first = std::make_shared<EchoClientHandler>(&trace);
    first->SetEndObserver([&](const MMO::Common::ExchangeEnd& end) { heard.push_back(end); });
    auto second = std::make_shared<EchoClientHandler>(&trace);
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, first, Record(done)));
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, second, Record(done)));
    manager.OnConnectionLost();
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(trace.fauled, 0);
    EXPECT_EQ(trace.disposed, 2);
    // The observer belongs to the first handler alone, so two ended exchanges give one entry.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, EExchangeEnd::CONNECTION_LOST);
    EXPECT_EQ(heard[0].reason, "connection lost");
    EXPECT_EQ(EndOf(*second), EExchangeEnd::CONNECTION_LOST);
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
    // An observer set after the end hears it at once.
    int late = 0;
    second->SetEndObserver([&](const MMO::Common::ExchangeEnd&) { ++late; });
    EXPECT_EQ(late, 1);

    // A manager that goes away with its connection ends what still waits.
    auto third = std::make_shared<EchoClientHandler>(&trace);
    {
        // The peer is declared first, so at the closing brace the manager is destroyed while its
        // peer still exists. Its destructor then ends the request that is still waiting.
        FakeServerPeer other;
        ClientOperationsManager closing(&other);
        ASSERT_TRUE(closing.Register(std::make_shared<EchoOperation>()));
        ASSERT_TRUE(closing.RequestOperation(kEchoCode, third, Record(done)));
    }
    // The test holds its own pointer to this handler, so the result can be read after the manager
    // is gone. Its kind is the same as for a lost connection; the reason text tells the two apart.
    ASSERT_TRUE(third->ExchangeResult());
    EXPECT_EQ(third->ExchangeResult()->kind, EExchangeEnd::CONNECTION_LOST);
    EXPECT_EQ(third->ExchangeResult()->reason, "connection closed");
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(trace.disposed, 3);
}

// Both kinds of failed send clean up alike: the entry is gone, the handler is disposed and the
// callback has run once with FAULED. No answer came, so the handler's failure step is not run.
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
            // The peer's exception still reaches the caller, who therefore hears of the failure
            // twice: from the callback and from the exception. Code that retries in both places
            // would send two requests.
            EXPECT_THROW(manager.RequestOperation(kEchoCode, handler, Record(done)), std::logic_error);
        } else {
            EXPECT_FALSE(manager.RequestOperation(kEchoCode, handler, Record(done)));
        }
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.last, EOpRet::FAULED);
        EXPECT_EQ(t.disposed, 1);
        EXPECT_EQ(t.fauled, 0);
        EXPECT_EQ(EndOf(*handler), EExchangeEnd::NOT_SENT);
        EXPECT_EQ(manager.WaitOperationsCount(), 0);
    }
    // The failed exchanges used ids 1 and 2; the next one is 3.
    peer.mode = FakeServerPeer::Mode::Accept;
    ASSERT_TRUE(manager.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr));
    EXPECT_EQ(peer.sent.back().UniqId, 3);
}

TEST_F(ClientManagerTest, UnserializableRequestLeavesTheTable) {
    // Hands the manager a record that throws while it is being written, so the failure comes
    // before the peer is asked to send.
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
    // The peer is in Accept mode, so an empty list shows that it was not called at all.
    EXPECT_TRUE(peer.sent.empty());
    EXPECT_EQ(manager.WaitOperationsCount(), 0);
}

// The client manager answers requests; it does not serve them. Even a registered code ends in an
// exception here, not in a return code.
TEST_F(ClientManagerTest, RequestsFromTheServerAreNotSupported) {
    ReturnCode code = ReturnCode::Ok;
    EXPECT_THROW(manager.OnOperationRequested(kEchoCode, {}, 0, code), NotImplementedError);
}

// The base members throw and do not return a default, so a derived operation has to supply those
// its manager will call.
TEST(BaseOperation, UnsetMembersAreNotImplemented) {
    MMO::Common::BaseOperation op;
    EXPECT_THROW((void)op.OpType(), NotImplementedError);
    EXPECT_THROW(op.CreateHandler(), NotImplementedError);
    EXPECT_THROW(op.Dispose(), NotImplementedError);
}

// Managers of two connections sharing one limiter: each line names its
// connection, and a flood on one holds back none of the other's lines.
TEST(ClientOperationsManager, LinesNameAndCountUnderTheirConnection) {
    std::vector<std::string> lines;
    uint64_t nowMs = 0;
    // The limiter reads the same nowMs as both managers, so its window stands still during the
    // flood. Its output goes into lines, where the test can count it.
    auto limiter = std::make_shared<MMO::Network::LogLimiter>(
        [&] { return nowMs; },
        [&](MMO::Network::LogLevel, const std::string& line) { lines.push_back(line); });
    FakeServerPeer statsPeer, gamePeer;
    ClientOperationsManager stats(&statsPeer), game(&gamePeer);
    EXPECT_EQ(stats.LogSource(), "server");
    stats.SetLogSource("stats");
    game.SetLogSource("game");
    for (auto* m : {&stats, &game}) {
        m->SetClock([&] { return nowMs; });
        m->SetLogLimiter(limiter);
        m->SetExchangeTimeout(10);
        ASSERT_TRUE(m->Register(std::make_shared<EchoOperation>()));
    }
    // Has to be larger than LogLimiter::kLinesPerWindow, or nothing would be held back and the
    // counts below would prove nothing.
    constexpr int kFlood = 100;
    for (int i = 0; i < kFlood; ++i)
        ASSERT_TRUE(stats.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr));
    ASSERT_TRUE(game.RequestOperation(kEchoCode, std::make_shared<EchoClientHandler>(), nullptr));
    // All requests were made at 0 with a timeout of 10, so both managers find theirs expired at
    // this moment. The flood is expired first, so the other connection's line comes after the
    // limit has been hit.
    nowMs = 10;
    EXPECT_EQ(stats.ExpireExchanges(), kFlood);
    EXPECT_EQ(game.ExpireExchanges(), 1);
    auto count = [&](const std::string& prefix) {
        int n = 0;
        // starts_with gives a bool, which adds 1 for a matching line and 0 otherwise.
        for (const auto& l : lines) n += l.starts_with(prefix);
        return n;
    };
    EXPECT_EQ(count("stats: Cl2Rc_GetUserInfo (exchange "), MMO::Network::LogLimiter::kLinesPerWindow);
    EXPECT_EQ(count("game: Cl2Rc_GetUserInfo (exchange 1) timed out: no answer within 10 ms"), 1);
    // The suppressed lines account for the flood alone: 100 minus those let through. A held-back
    // line of the other connection would make this one higher.
    EXPECT_EQ(limiter->SuppressedCount(), uint64_t(kFlood - MMO::Network::LogLimiter::kLinesPerWindow));
}

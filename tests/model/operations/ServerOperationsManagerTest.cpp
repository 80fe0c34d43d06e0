/*
 * Exercises the server side of an operation: a request frame goes into OnOperationRequested, and
 * out come a return code and, on success, the response bytes. The registered echo operation is
 * steered by the mode inside the request, so one field picks the outcome a test needs. Errors
 * raised while handling a request are turned into a return code and three log lines, which the
 * fixture's logger captures through the global NetCore configuration.
 */
#include <gtest/gtest.h>

#include "model/net/NetCore.h"
#include "model/operations/ServerOperationsManager.h"
#include "tests/model/operations/TestOperations.h"

using MMO::Common::NotImplementedError;
using MMO::Common::ReturnCode;
using MMO::Network::NetConfig;
using MMO::Network::NetCore;
using MMO::Network::Operations::ServerOperationsManager;
using namespace TestOps;

namespace {

class ServerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetConfig config;
        config.m_logger = logger;
        NetCore::InitLibriry(config);
        ASSERT_TRUE(manager.Register(op));
    }
    // Puts a default configuration back, since the logger would otherwise stay installed for the
    // tests that follow.
    void TearDown() override { NetCore::InitLibriry(NetConfig{}); }

    // Six bytes stand ahead of the record, so the tests pass offset 6 with this frame. The mode
    // decides what the echo handler does with it.
    std::vector<uint8_t> RequestFrame(EchoMode mode, int32_t value = 11) {
        EchoRequest req;
        req.m_value = value;
        req.m_mode = mode;
        req.m_text = "t";
        std::vector<uint8_t> frame = {0x6F, 22, 1, 0, 0, 0};
        const auto body = req.To();
        frame.insert(frame.end(), body.begin(), body.end());
        return frame;
    }

    std::shared_ptr<RcTest::CapturingLogger> logger = std::make_shared<RcTest::CapturingLogger>();
    // The fixture keeps its own pointer, so a test can read the disposed counter and the manager
    // link after the manager has let go of the operation.
    std::shared_ptr<EchoServerOperation<>> op = std::make_shared<EchoServerOperation<>>();
    ServerOperationsManager manager;
};

}  // namespace

TEST_F(ServerManagerTest, HandlerResultsBecomeReturnCodes) {
    // A result that is no error still has its own code, and Echo is the one mode here that yields
    // response bytes.
    struct Case {
        EchoMode mode;
        ReturnCode code;
        bool hasData;
    };
    const Case cases[] = {
        {EchoMode::Echo, ReturnCode::Ok, true},
        {EchoMode::Fail, ReturnCode::InvalidOperation, false},
        {EchoMode::NoResponse, ReturnCode::OnNoResponce, false},
        {EchoMode::Close, ReturnCode::CloseConnect, false},
    };
    int disposed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Starts with a value no case expects, so a call that left the code unset would fail the
        // comparison.
        ReturnCode code = ReturnCode::Fatal;
        const auto frame = RequestFrame(c.mode, 31);
        auto data = manager.OnOperationRequested(kEchoCode, frame, 6, code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(static_cast<bool>(data), c.hasData);
        if (data) {
            // The returned bytes are the bare record without a frame header, hence offset 0.
            auto resp = MMO::Common::OperationData::From<EchoResponse>(*data, 0);
            EXPECT_EQ(resp->m_value, 31);
            EXPECT_EQ(resp->m_text, "t");
        }
        // The operation is shared by all rounds, so the count has to grow by exactly one each
        // time, whatever the outcome.
        EXPECT_EQ(op->disposed, ++disposed);
    }
    // Refusing, staying silent and closing are regular results of a handler, not errors, so
    // nothing is logged for them.
    EXPECT_TRUE(logger->Lines().empty());
}

TEST_F(ServerManagerTest, UnregisteredCodeIsNotSupported) {
    ReturnCode code = ReturnCode::Ok;
    const auto frame = RequestFrame(EchoMode::Echo);
    // With no operation to run, the answer is a null pointer and a code; no exception leaves the
    // manager.
    EXPECT_EQ(manager.OnOperationRequested(EType::Login, frame, 6, code), nullptr);
    EXPECT_EQ(code, ReturnCode::OperationNotSupported);
}

TEST_F(ServerManagerTest, HandlerErrorIsLoggedInThreeLines) {
    // This text becomes the prefix of the first log line, which tells apart several managers
    // writing to one log.
    manager.DebugInfo("srv#1");
    ReturnCode code = ReturnCode::Ok;
    const auto frame = RequestFrame(EchoMode::Throw);
    EXPECT_EQ(manager.OnOperationRequested(kEchoCode, frame, 6, code), nullptr);
    EXPECT_EQ(code, ReturnCode::OperationNotSupported);  // failed while starting
    EXPECT_EQ(op->disposed, 1);
    const auto lines = logger->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, "error");
    // rfind with position 0 can match at the start alone, so a result of 0 means the line begins
    // with this text. The three lines are a summary with the operation's name, the bare message
    // and a line starting with "at ".
    EXPECT_EQ(lines[0].text.rfind("srv#1/OnOperationRequested - FAULED:Cl2Rc_GetUserInfo E:", 0), 0u)
        << lines[0].text;
    EXPECT_NE(lines[0].text.find("echo handler failed"), std::string::npos);
    EXPECT_EQ(lines[1].text, "echo handler failed");
    EXPECT_EQ(lines[2].text.rfind("at ", 0), 0u);
}

TEST_F(ServerManagerTest, MalformedRequestsAreLoggedNotFatal) {
    struct Case {
        std::vector<uint8_t> frame;
        int32_t offset;
    };
    // Each frame breaks reading at a different point: the missing presence byte, a number whose
    // six FF bytes never end it, and offsets on either side of the buffer.
    const Case cases[] = {
        {{0x6F, 22, 1, 0, 0, 0}, 6},                                            // no body at all
        {{0x6F, 22, 1, 0, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 6},  // bad integer
        {{0x6F, 22, 1, 0, 0, 0, 0x00}, 9},                                      // offset past the end
        {{0x6F, 22, 1, 0, 0, 0, 0x00}, -4},                                     // negative offset
    };
    for (const auto& c : cases) {
        ReturnCode code = ReturnCode::Ok;
        EXPECT_EQ(manager.OnOperationRequested(kEchoCode, c.frame, c.offset, code), nullptr);
        EXPECT_EQ(code, ReturnCode::OperationNotSupported);
    }
    // Each failed request writes the same three lines, so four cases make twelve.
    EXPECT_EQ(logger->Lines().size(), 3u * std::size(cases));
}

// A response that cannot be written must not go out as Ok without a body.
TEST_F(ServerManagerTest, UnwritableResponseIsAnInvalidOperation) {
    ReturnCode code = ReturnCode::Ok;
    const auto frame = RequestFrame(EchoMode::BadResponse);
    EXPECT_EQ(manager.OnOperationRequested(kEchoCode, frame, 6, code), nullptr);
    // The handler had already run when writing its response failed, so the code differs from the
    // OperationNotSupported given for an error while starting. The operation is disposed all the
    // same.
    EXPECT_EQ(code, ReturnCode::InvalidOperation);
    EXPECT_EQ(logger->Lines().size(), 3u);
    EXPECT_EQ(op->disposed, 1);
}

// Registration follows the client manager's rules: one operation per code, and a link that is
// cleared on removal. Responses are the direction this manager does not take, so delivering one
// throws.
TEST_F(ServerManagerTest, RegistrationAndUnsupportedResponses) {
    EXPECT_EQ(op->OpManager(), &manager);
    EXPECT_FALSE(manager.Register(std::make_shared<EchoServerOperation<>>()));
    EXPECT_TRUE(manager.UnRegister(kEchoCode));
    EXPECT_EQ(op->OpManager(), nullptr);
    EXPECT_FALSE(manager.UnRegister(kEchoCode));
    EXPECT_THROW(manager.OnOperationResponsed(kEchoCode, 1, {}, 0, ReturnCode::Ok), NotImplementedError);
    // Without a call that sets it, the debug text is empty.
    EXPECT_EQ(manager.DebugInfo(), "");
    EXPECT_EQ(manager.CurrSendParams().DeliveryMethod, MMO::Network::Delivery::ReliableOrdered);
}

/*
 * Runs echo clients against the test server from a single thread. A request goes from
 * TestClient::Send through its operations manager to the peer; servicing the peer brings answers,
 * events and status changes back to the client, which records them and hands answers to the
 * manager, and that calls the test's callback. So a test sends, then pumps until the outcome
 * shows. The records are plain fields without locks because they are meant to be touched on the
 * pumping thread alone.
 */
#pragma once
// The test server (tests/support/server/) with the echo operation, and
// clients made of ServerPeer and ClientOperationsManager, pumped by the test
// thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/net/IClietNetworkListener.h"
#include "model/net/NetCore.h"
#include "model/net/ServerPeer.h"
#include "model/operations/ClientOperationsManager.h"
#include "model/server/NetCoreServer.h"
#include "tests/model/operations/TestOperations.h"
#include "tests/support/server/TestServer.h"

namespace TestCtx {

using namespace MMO::Network;
using MMO::Common::ReturnCode;
using MMO::Common::Operations::EType;

inline constexpr const char* kKey = RcTest::kServerKey;

using RcTest::SeenRequest;
using RcTest::TestClientPeer;
using RcTest::TestServer;

// The test server's application with the echo operation registered.
class TestApp : public RcTest::TestApp {
public:
    // The body runs after the member initialisers, so echo exists by now although it is declared
    // further down.
    TestApp() { manager.Register(echo); }
    std::shared_ptr<TestOps::EchoServerOperation<>> echo = std::make_shared<TestOps::EchoServerOperation<>>();
};

// One client connection with its operations manager.
class TestClient : public IClietNetworkListener {
public:
    TestClient() { manager.Register(echo); }
    // Stopping in the body, while events and the flags still exist and the overrides are still in
    // place, means that a late callback cannot reach a half-destroyed client.
    ~TestClient() override { peer.Stop(); }

    void Connect(int port, const std::string& key = kKey) {
        // A failed assertion leaves this function but not the calling test. Success here does not
        // mean the link is up: connected is set later by OnStatusChanged, so tests pump for it
        // before they send.
        ASSERT_TRUE(peer.Connect("127.0.0.1", port, key));
    }

    void SetDisconnected(StatusCode) override { ended = true; }
    void OnEvent(const Packets::EventData& e) override {
        // The body leaves out the leading DataOffset bytes: 5 bytes with an offset of 2 are kept
        // as 3. It is a copy, so a test can look at it long after e is gone.
        events.push_back({e.Code(), std::vector<uint8_t>(e.Parameters()->begin() + e.DataOffset(),
                                                         e.Parameters()->end())});
    }
    void OnOperationResponse(const OperationResponse& r) override {
        ++responses;
        std::span<const uint8_t> data;
        // An answer without parameters leaves the span empty. Otherwise it covers the whole
        // buffer, header included, which is why the offset is passed along with it.
        if (r.Parameters) data = *r.Parameters;
        manager.OnOperationResponsed(static_cast<EType>(r.OperationCode), r.UniqId, data, r.DataOffset,
                                     r.ReturnCode);
    }
    void OnStatusChanged(StatusCode code) override {
        if (code == StatusCode::Connect) connected = true;
    }

    // Sends one echo request; the callback gets the handler and result.
    bool Send(int32_t value, TestOps::EchoMode mode = TestOps::EchoMode::Echo, int32_t delayUs = 0,
              std::function<void(TestOps::EchoClientHandler&, MMO::Common::EOpRet)> done = nullptr,
              EType code = TestOps::kEchoCode, TestOps::ClientTrace* trace = nullptr) {
        auto handler = std::make_shared<TestOps::EchoClientHandler>(trace);
        handler->Request()->m_value = value;
        handler->Request()->m_mode = mode;
        handler->Request()->m_delayUs = delayUs;
        return manager.RequestOperation(
            code, handler,
            [done](const std::shared_ptr<MMO::Common::IOperationHandler>& h, MMO::Common::EOpRet ret) {
                // The cast relies on the manager handing back the handler it was given above,
                // which is an EchoClientHandler whatever code was asked for.
                if (done) done(static_cast<TestOps::EchoClientHandler&>(*h), ret);
            });
    }

    struct Event {
        uint8_t code;
        std::vector<uint8_t> body;
    };

    // The order of these two matters: manager is built with the address of peer, and being
    // declared later it is also destroyed first.
    ServerPeer peer{this};
    Operations::ClientOperationsManager manager{&peer};
    std::shared_ptr<TestOps::EchoOperation> echo = std::make_shared<TestOps::EchoOperation>();
    // Not cleared when the connection ends, so it means "has been connected"; ended tells whether
    // it is over.
    bool connected = false;
    bool ended = false;
    int responses = 0;
    std::vector<Event> events;
};

// Services the clients until cond holds or the time runs out.
inline bool PumpUntil(const std::vector<TestClient*>& clients, const std::function<bool()>& cond,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (auto* c : clients) c->peer.Service();
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more round after the deadline, so a thread that slept past it still takes in what has
    // arrived. With a time-out of 0 the loop is skipped and this is the single round.
    for (auto* c : clients) c->peer.Service();
    return cond();
}

inline void PumpFor(const std::vector<TestClient*>& clients, std::chrono::milliseconds time) {
    // The condition never holds, so this lasts the full time and the false result carries no
    // meaning.
    PumpUntil(
        clients, [] { return false; }, time);
}

// Waits until one of `peers` has seen its disconnection and returns it, or
// null after the time-out.
inline std::shared_ptr<TestClientPeer> WaitForLeaver(
    const std::vector<TestClient*>& clients, const std::vector<std::shared_ptr<TestClientPeer>>& peers) {
    std::shared_ptr<TestClientPeer> leaver;
    PumpUntil(clients, [&] {
        // If several have left by the same round, the last one in the list is returned.
        for (auto& p : peers)
            if (p->disconnected) leaver = p;
        return leaver != nullptr;
    });
    return leaver;
}

// Installs a recording logger for one test.
class LoggedTest : public ::testing::Test {
protected:
    // The configuration is library-wide, not per server, so it is set before the test body creates
    // any. A derived fixture with its own SetUp has to call this one.
    void SetUp() override {
        NetConfig config;
        config.m_logger = logger;
        NetCore::InitLibriry(config);
    }
    // Runs after the test body's local servers and clients are gone, so they log to the recorder
    // to the end, and the next test starts from defaults.
    void TearDown() override {
        NetCore::InitLibriry(NetConfig{});
        NetCoreServer::SetConfig(nullptr);
    }
    std::shared_ptr<RcTest::CapturingLogger> logger = std::make_shared<RcTest::CapturingLogger>();
};

}  // namespace TestCtx

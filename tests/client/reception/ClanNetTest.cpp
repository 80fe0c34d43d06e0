// The clan operations over real sockets on 127.0.0.1 against the test
// reception server: the settings variants as the server reads them, and
// leaving the clan.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/ClientContext.h"
#include "client/reception/ClanOperations.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "tests/model/serializer/TestBytes.h"
#include "tests/support/engine/OwnerPump.h"
#include "tests/support/reception/QuickPeer.h"
#include "tests/support/reception/TestReceptionServer.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using Shared::EType;
namespace Op = MMO::Client::Vantor::Operations;

namespace {

// Runs a real client against the in-process server. Members are destroyed from the bottom up: the
// pump goes first, then the scope and the context, and the server last, so the pump cannot call
// the client while the context is going down. Keep the declaration order.
struct ClanNet : ::testing::Test {
    ClanNet() {
        // The time source must be in the options before the context is built from them, and the
        // scope is opened before the client instance is looked up.
        o.time = std::make_shared<Oradun::Engine::ManualTimeSource>();
        ctx = std::make_unique<ClientContext>(o);
        scope = std::make_unique<ClientContext::Scope>(*ctx);
        client = &RcClient::Instance();
        client->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, true); });
        client->Init();
        client->Settings().ServerAddress = "127.0.0.1";
        client->Settings().ServerPort = server.Port();
        pump = std::make_unique<RcTest::OwnerPump>(ctx->Engine(), RcClient::kPumpPeriod,
                                                   [this] { client->OnUpdate(); });
    }
    // The body runs before any member is destroyed, so the release happens while the client and
    // its pump still exist.
    ~ClanNet() override { server.app->Release(); }
    // Frames of 0.25 s (the test pumps the client once in each) until done or about 5 s.
    template <class F>
    bool RunUntil(F done) {
        // The sleep gives the sockets real time to work; 500 frames of 0.25 s are 125 s of frame
        // time but only about 5 s on the wall.
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            ctx->Frame(0.25f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // A true result from Connect() only means the attempt has started. The state reaches CONNECT
    // while frames are pumped, so both are needed.
    bool Connected() {
        return client->Connect() &&
               RunUntil([&] { return client->ConnectState() == ERcConnectState::CONNECT; });
    }

    RcTest::TestReceptionServer server;
    Oradun::Engine::EngineContext::Options o;
    std::unique_ptr<ClientContext> ctx;
    std::unique_ptr<ClientContext::Scope> scope;
    RcClient* client = nullptr;
    std::unique_ptr<RcTest::OwnerPump> pump;
};

}  // namespace

TEST_F(ClanNet, SettingsVariantsReachTheServerWithOnePartEach) {
    server.app->Answer(EType::Cl2Rc_ClanChangeSettings, Shared::Cl2Rc_ClanChangeSettings::Response{});
    ASSERT_TRUE(Connected());
    int answered = 0;
    // Captures the counter by reference, so the copies handed to the three requests all add to the
    // same number.
    auto count = [&](const auto&, EOpRet r) {
        EXPECT_EQ(r, EOpRet::SUCCESS);
        ++answered;
    };
    Op::Cl2Rc_ClanChangeSettings::SendRequest_Officer(300, false, count);
    Op::Cl2Rc_ClanChangeSettings::SendRequest_PublicState(true, 5, count);
    Op::Cl2Rc_ClanChangeSettings::SendRequest_BuyLevelUp(count);
    ASSERT_TRUE(RunUntil([&] { return answered == 3; }));
    auto got = server.app->Received(EType::Cl2Rc_ClanChangeSettings);
    // Fatal on purpose, since the loop below indexes three entries.
    ASSERT_EQ(got.size(), 3u);
    // The server may handle them in any order; the exchange ids give the sending order.
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.uniqId < b.uniqId; });
    // The record, then officer, public state, level up: 01 absent, 00 present.
    const char* expected[] = {"00  00 D8 04 00  01  01", "00  01  00 01 0A  01", "00  01  01  00 01"};
    // 300 becomes 600 in zigzag, which is 4 * 128 + 88: the low group 0x58 with the continuation
    // bit gives D8, then 04. Passing the expected text through Hex and ToHex evens out its
    // spacing.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(TestBytes::ToHex(got[i].body), TestBytes::ToHex(TestBytes::Hex(expected[i]))) << i;
}

TEST_F(ClanNet, LeavingTheClanClearsItBeforeTheCallback) {
    server.app->Answer(EType::Cl2Rc_KickFromClan, Shared::Cl2Rc_KickFromClan::Response{});
    ASSERT_TRUE(Connected());
    Rc& rc = client->Rc();
    rc.AccountId = 42;
    rc.ClanId = 12;
    // The record is set by hand so that the null check in the callback has something to prove.
    rc.ClanInfo = std::make_shared<Rc::ClanInfoRecord>();
    bool done = false;
    Op::Cl2Rc_KickFromClan::SendRequest(rc, 42, 12, [&](const auto&, EOpRet r) {
        EXPECT_EQ(r, EOpRet::SUCCESS);
        EXPECT_EQ(rc.ClanId, -1);
        EXPECT_EQ(rc.ClanInfo, nullptr);
        done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    const auto got = server.app->Received(EType::Cl2Rc_KickFromClan);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].As<Shared::Cl2Rc_KickFromClan::Request>()->m_playerId, 42);
}

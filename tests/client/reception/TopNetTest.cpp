// The stats requests over real sockets on 127.0.0.1 against the test stats
// server: what the server reads, and the answers reaching the callbacks.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "client/ClientContext.h"
#include "client/reception/Rc.h"
#include "client/reception/StatsServer.h"
#include "client/reception/TopOperations.h"
#include "tests/support/reception/QuickPeer.h"
#include "tests/support/reception/TestStatsServer.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using Shared::EType;
namespace Op = MMO::Client::Vantor::Operations;

namespace {

// Fixture for the typed SendRequest calls over a real connection. The test server is a member, so
// it is already running when the constructor body reads its port.
struct TopNet : ::testing::Test {
    TopNet() {
        // SendRequest is given the stats connection but no account, so the asker has to come from
        // this Rc. The number 42 must then turn up in both requests.
        rc.AccountId = 42;
        NetSettings s;
        s.StatsServerAddress = "127.0.0.1";
        s.StatsServerPort = server.Port();
        stats = std::make_unique<StatsServer>(s);
        stats->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, false); });
    }
    // The destructor body runs before any member is destroyed, so the server is released while the
    // connection and the context still exist.
    ~TopNet() override { server.app->Release(); }
    // Pumps the stats connection until done or about 5 s.
    template <class F>
    bool RunUntil(F done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            stats->OnUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // The order of these members matters: rc takes the address of rcSettings and is built while
    // scope is active, and stats is destroyed before all of them.
    RcTest::TestStatsServer server;
    ClientContext ctx;
    ClientContext::Scope scope{ctx};
    NetSettings rcSettings;
    Rc rc{nullptr, &rcSettings};  // the asking account
    std::unique_ptr<StatsServer> stats;
};

}  // namespace

TEST_F(TopNet, ProfileAndTopNameTheAskingAccount) {
    Shared::Cl2St_GetProfile::Response profile;
    profile.m_profile.name = std::string("Other");
    profile.m_profile.weeklyWins = 3;
    server.app->Answer(EType::Cl2St_GetProfile, profile);
    Shared::Cl2St_GetTop::Response top;
    top.m_myPos = 5;
    server.app->Answer(EType::Cl2St_GetTop, top);

    std::optional<EOpRet> profileResult, topResult;
    std::string name;
    int32_t myPos = 0;
    // The profile asked for is 7 while the asker is 42, so a mix-up of the two would show in the
    // request checked below.
    Op::Cl2St_GetProfile::SendRequest(*stats, 7, [&](const auto& h, EOpRet r) {
        profileResult = r;
        // GetResponse returns the common base type, and the operation code fixes the real one,
        // which makes the static cast valid. The name is optional, hence value_or.
        name = std::static_pointer_cast<Shared::Cl2St_GetProfile::Response>(h->GetResponse())
                   ->m_profile.name.value_or("");
    });
    Op::Cl2St_GetTop::SendRequest(*stats, Op::Cl2St_GetTop::kGlobalTop, [&](const auto& h, EOpRet r) {
        topResult = r;
        myPos = std::static_pointer_cast<Shared::Cl2St_GetTop::Response>(h->GetResponse())->m_myPos;
    });
    // Both flags are awaited, as nothing here fixes which answer arrives first.
    ASSERT_TRUE(RunUntil([&] { return profileResult && topResult; }));
    EXPECT_EQ(profileResult, EOpRet::SUCCESS);
    EXPECT_EQ(name, "Other");
    EXPECT_EQ(topResult, EOpRet::SUCCESS);
    EXPECT_EQ(myPos, 5);

    const auto asked = server.app->Received(EType::Cl2St_GetProfile);
    ASSERT_EQ(asked.size(), 1u);
    const auto req = asked[0].As<Shared::Cl2St_GetProfile::Request>();
    EXPECT_EQ(req->m_accId, 7);
    // The key carries the asker's account, 42, and not the profile's account, 7.
    EXPECT_EQ(req->m_key, std::string("i:42"));
    const auto tops = server.app->Received(EType::Cl2St_GetTop);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0].As<Shared::Cl2St_GetTop::Request>()->m_myAccId, 42);
    EXPECT_EQ(tops[0].As<Shared::Cl2St_GetTop::Request>()->m_topName, std::string("global.top100"));
}

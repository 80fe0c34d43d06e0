// The local stand-in for the reception server, driven through the cache.
#include <gtest/gtest.h>

#include "client/reception/Operations.h"
#include "client/reception/PeerLocalServer.h"
#include "engine/services/SettingsStore.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/support/services/TempFolder.h"

using namespace MMO::Client::Vantor;

namespace {

// The base fixture has already connected a fake peer when a test body starts, so the client tests
// here call UseLocal first to put the local server in its place. The virtual time and the captured
// log of the base stay in use.
class LocalPeer : public RcTest::RcFixture {
protected:
    void UseLocal(Oradun::Engine::Services::SettingsStore* store) {
        client.SetPeerFactory([store, this](MMO::Network::IClietNetworkListener* l) {
            auto p = std::make_unique<PeerLocalServer>(l, true, store);
            // Taken before the unique_ptr is handed to the client, so this is a borrowed pointer
            // and must not be deleted here.
            local = p.get();
            return p;
        });
        // Init and Connect run again after the factory is replaced, so that the client gets its
        // peer from the new one.
        client.Init();
        client.Connect();
        ctx.Engine().Loop().RunFrames(2, 0.25f);  // the pump reports the connect
    }
    void Pump() { ctx.Engine().Loop().RunFrames(2, 0.25f); }
    PeerLocalServer* local = nullptr;
};

}  // namespace

TEST_F(LocalPeer, LoginGivesTheLocalAccountWithAnEmptyStorage) {
    UseLocal(nullptr);
    ASSERT_EQ(client.ConnectState(), ERcConnectState::CONNECT);
    EXPECT_TRUE(log.Contains("Instance Local Game"));
    EXPECT_TRUE(log.Contains("LG - connect"));
    // Starts as a failure, so a callback that never runs cannot pass for a success.
    MMO::Common::EOpRet got = MMO::Common::EOpRet::FAULED;
    Operations::Login::SendRequest(rc(), "", "", 0, "Unknown", "Unknown", "",
                                   [&](const auto&, MMO::Common::EOpRet r) { got = r; });
    Pump();
    EXPECT_EQ(got, MMO::Common::EOpRet::SUCCESS);
    EXPECT_EQ(rc().UserName, std::string("LP"));
    EXPECT_EQ(rc().Token, std::string(PeerLocalServer::Token));
    EXPECT_EQ(rc().ClanId, -1);
    ASSERT_NE(rc().Storage, nullptr);
    EXPECT_TRUE(rc().Storage->Items().empty());
    EXPECT_TRUE(rc().IsVip());
}

TEST_F(LocalPeer, CoinExchangeTable) {
    Tests::TempFolder folder;
    Oradun::Engine::Services::SettingsStore store(folder.Path());
    // Set before the login, which takes the balance from the store. No gold is set, so gold counts
    // up from 0.
    store.SetInt(PeerLocalServer::kMoneyKey, 3000);
    UseLocal(&store);
    Operations::Login::SendRequest(rc(), "", "", 0, "", "", "", {});
    Pump();
    EXPECT_EQ(rc().Money(), 3000);
    bool ok = false;
    auto buy = [&](int32_t pack) {
        Operations::Cl2Sv_BuyGolds::SendRequest(rc(), pack, true, [&](const auto& h, MMO::Common::EOpRet) {
            // Acceptance is read from the response's own flag and the EOpRet is ignored; ok holds
            // the flag of the latest answer.
            ok = std::static_pointer_cast<MMO::Common::Operations::Cl2Sv_BuyGolds::Response>(h->GetResponse())
                     ->m_bSuccess;
        });
        Pump();
    };
    buy(2500);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rc().Money(), 2750);
    EXPECT_EQ(rc().Golds(), 750);
    buy(25000);  // 2000 of 2750
    EXPECT_TRUE(ok);
    EXPECT_EQ(rc().Money(), 750);
    EXPECT_EQ(rc().Golds(), 7750);
    // Leaves 750 - 650 = 100 money and brings gold from 7750 to 9750, the totals the store must
    // hold at the end.
    buy(7500);  // 650 of 750
    EXPECT_TRUE(ok);
    buy(2500);  // 250 of 100: refused, unchanged
    EXPECT_FALSE(ok);
    EXPECT_EQ(rc().Money(), 100);
    buy(1234);  // no such pack
    EXPECT_FALSE(ok);
    EXPECT_EQ(store.GetInt(PeerLocalServer::kMoneyKey), 100);  // written back
    EXPECT_EQ(store.GetInt(PeerLocalServer::kGoldKey), 9750);
}

TEST(PeerLocalServerIds, ItemIdsCountUp) {
    const int32_t a = PeerLocalServer::NextItemId();
    // The counter belongs to the class, not to a test, so the first id is checked against a lower
    // bound and just the step is exact.
    EXPECT_GE(a, 10000);
    EXPECT_EQ(PeerLocalServer::NextItemId(), a + 1);
}

// The balances are written and saved after each exchange that went through,
// the login included, so a fresh store holds them after the first login.
TEST_F(LocalPeer, LoginStoresAndSavesTheBalances) {
    Tests::TempFolder folder;
    {
        // The inner scope ends this store before the folder is read again, so the values below
        // must come from what was saved.
        Oradun::Engine::Services::SettingsStore store(folder.Path());
        UseLocal(&store);
        Operations::Login::SendRequest(rc(), "", "", 0, "", "", "", {});
        Pump();
        EXPECT_EQ(rc().UserName, std::string("LP"));
    }
    Oradun::Engine::Services::SettingsStore reread(folder.Path());
    EXPECT_EQ(reread.TryGetInt(PeerLocalServer::kMoneyKey), 0);
    EXPECT_EQ(reread.TryGetInt(PeerLocalServer::kGoldKey), 0);
}

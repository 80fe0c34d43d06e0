// The entry object drives the client's own connections and account cache
// through the links: pump rates, pause and quit on the reception client,
// the game-server connection while one exists, the account view.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/ads/AdsManager.h"
#include "app/analytics/AccountView.h"
#include "app/analytics/AnalyticsManager.h"
#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/Factory.h"
#include "app/entry/AppEntry.h"
#include "app/entry/Connections.h"
#include "app/game/Game.h"
#include "battle/weapons/WeaponSlot.h"
#include "client/ClientContext.h"
#include "client/game/NetGame.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "client/reception/StatsServer.h"
#include "client/reception/TopOperations.h"
#include "database/rules/PlayerUtils.h"
#include "engine/assets/AssetStore.h"
#include "engine/scene/Scene.h"
#include "model/net/LogLimiter.h"
#include "screens/front/StartScreen.h"
#include "tests/roboclient/shell/ShellFixture.h"
#include "tests/support/game/GameTestSupport.h"

using MMO::Client::Vantor::ClientContext;
using MMO::Client::Vantor::GameConnectionSettings;
using MMO::Client::Vantor::NetGame;
using MMO::Client::Vantor::RcClient;
using MMO::Network::StatusCode;

namespace {

TEST(ClientLinksTest, TheEntryPumpsTheReceptionClientFourTimesASecondAndNothingElseDoes) {
    Tests::ShellFixture f("127.0.0.1");
    {
        // Connected before the entry object starts: nothing pumps it, the
        // client has no pump of its own.
        ClientContext::Scope s(f.client->Client());
        ASSERT_TRUE(RcClient::Instance().Connect());
    }
    f.Loop().RunFor(1.0, 0.05f);
    EXPECT_EQ(f.peer->services, 0);
    f.Boot();
    f.Loop().RunFor(3.0, 1.0f / 60);
    EXPECT_EQ(f.client->Scene().ActiveSceneName(), "ConnectToServer");
    // The start screen connects its fresh peer only after its 3 s wait for
    // the remote settings.
    EXPECT_EQ(f.peersMade, 1);
    EXPECT_EQ(f.peer->services, 12);
}

TEST(ClientLinksTest, QuitStopsTheReceptionTransport) {
    Tests::ShellFixture f;
    f.Boot();
    f.Loop().RunFor(1.0, 0.1f);
    EXPECT_EQ(f.peer->stops, 0);
    f.Loop().Quit();
    EXPECT_EQ(f.peer->stops, 1);
    EXPECT_EQ(f.peer->disconnects, 0);
}

TEST(ClientLinksTest, ALongPauseDisconnectsTheReceptionClientAndItsLossLoadsStart) {
    for (const double pause : {35.0, 35.1}) {
        SCOPED_TRACE(pause);
        Tests::ShellFixture f;
        f.Boot();
        f.Loop().RunFor(1.0, 0.1f);
        const int loads = f.loads;
        f.Loop().NotifyPause(true);
        f.time->Advance(pause);
        f.Loop().NotifyPause(false);
        EXPECT_EQ(f.peer->disconnects, pause > 35.0 ? 1 : 0);
        f.Loop().Step(0.01f);
        EXPECT_EQ(f.loads > loads, pause > 35.0);
    }
    // The disconnection the peer then reports loads the scene module's "Start".
    Tests::ShellFixture f;
    f.Boot();
    f.Loop().Step(0.01f);
    {
        ClientContext::Scope s(f.client->Client());
        RcClient::Instance().Rc().OnStatusChanged(StatusCode::Disconnect);
    }
    f.Loop().Step(0.01f);
    EXPECT_EQ(f.client->Scene().ActiveSceneName(), "Start");
}

TEST(ClientLinksTest, TheStartScreenConnectsToTheGivenServer) {
    Tests::ShellFixture f("127.0.0.1");
    f.Boot();
    f.Loop().RunFor(3.5, 0.05f);  // the start screen's wait for the remote settings
    ASSERT_EQ(f.peersMade, 2);    // made at start, then the start screen's Init
    EXPECT_EQ(f.peer->connects, (std::vector<std::string>{"127.0.0.1:5161"}));
    ClientContext::Scope s(f.client->Client());
    EXPECT_EQ(RcClient::Instance().ConnectState(), MMO::Client::Vantor::ERcConnectState::WAITING_FOR_CONNECT);
}

// A server that cannot be reached (a name that does not resolve fails at
// once) is tried again on a back-off, never on every pump: each lost
// connection reloads the start scene, whose screen waits 0.3 s and 3 s for
// the remote settings, then the back-off's wait, before it connects again.
TEST(ClientLinksTest, FailingConnectAttemptsBackOffUpToThirtySeconds) {
    Tests::ShellFixture f("no-such-host.invalid");
    f.failConnects = true;
    f.client->Boot();
    std::vector<double> attemptTimes;
    int seen = 0;
    const double step = 0.05;
    for (double t = 0; t < 130; t += step) {
        f.Loop().Step(static_cast<float>(step));
        for (; seen < *f.connectAttempts; ++seen) attemptTimes.push_back(t);
    }
    // The first at about 3.3 s; then the start screen's 3.3 s plus about 1,
    // 2, 4, 8, 16, 30, 30 s after each failure (reported at the next 0.25 s
    // pump): 8 in 130 s.
    ASSERT_EQ(attemptTimes.size(), 8u);
    const double screen = UI::StartScreen::kBeginWaitSeconds + UI::StartScreen::kRemoteSettingsWaitSeconds;
    EXPECT_NEAR(attemptTimes[0], screen, 0.2);
    const double expected[] = {1, 2, 4, 8, 16, 30, 30};
    for (std::size_t i = 1; i < attemptTimes.size(); ++i) {
        const double gap = attemptTimes[i] - attemptTimes[i - 1];
        EXPECT_GE(gap, screen + expected[i - 1]) << i;
        EXPECT_LE(gap, screen + expected[i - 1] + 0.5) << i;
    }
    EXPECT_TRUE(f.log->Contains("Login: next connection attempt in 30 s"));
}

// The local peer and a server on this machine need no network; any other
// server asks the routes.
TEST(ClientLinksTest, OnlyARemoteServerAsksTheRoutesForTheInternet) {
    using Oradun::Engine::Services::ENetworkReachability;
    for (const char* address : {"", "127.0.0.1", "localhost", "192.0.2.7"}) {
        SCOPED_TRACE(address);
        Tests::TempFolder dir;
        HeadlessClient::Options o;
        o.root = dir.Path();
        o.serverAddress = address;
        o.serverPort = 5161;
        o.peerFactory = [](MMO::Network::IClietNetworkListener* l) {
            return std::make_unique<RcTest::FakeRcPeer>(l);
        };
        HeadlessClient client(std::move(o));
        const auto expected = std::string_view(address) == "192.0.2.7"
                                  ? Oradun::Engine::Services::RouteReachability()
                                  : ENetworkReachability::ReachableViaLocalAreaNetwork;
        EXPECT_EQ(client.Services().System().InternetReachability(), expected);
    }
}

TEST(ClientLinksTest, TheGameLinkIsTheClientsNetGameWhileOneExists) {
    Tests::ShellFixture f;
    auto& links = f.client->Services().Get<AppLinks>();
    EXPECT_EQ(links.game(), nullptr);
    EXPECT_EQ(links.stats(), nullptr);
    EXPECT_NE(links.reception(), nullptr);
    f.Boot();

    RcGameTest::RecordingListener listener;
    auto game = std::make_unique<NetGame>(f.client->Engine(), &listener, GameConnectionSettings{});
    auto peer = std::make_shared<RcGameTest::FakePeer>(game.get());
    game->Init(peer);
    ASSERT_NE(links.game(), nullptr);
    f.Loop().RunFor(1.0, 1.0f / 60);
    EXPECT_EQ(peer->serviced, 33);  // the entry's 0.03 s pump alone
    f.Loop().Quit();
    EXPECT_EQ(peer->stops, 1);  // after the reception client's

    game.reset();
    EXPECT_EQ(links.game(), nullptr);
}

// Start-up makes the client's game singleton in the client's own context,
// and the battle it starts is the connection the entry pumps.
TEST(ClientLinksTest, StartUpMakesTheClientsGameWhoseBattleIsTheGameLink) {
    Tests::ShellFixture f;
    auto& engine = f.client->Engine();
    EXPECT_EQ(engine.FindModule<Core::Game>(), nullptr);
    f.Boot();
    f.Loop().RunFor(0.5, 0.1f);
    Core::Game* game = engine.FindModule<Core::Game>();
    ASSERT_NE(game, nullptr);
    auto& links = f.client->Services().Get<AppLinks>();
    EXPECT_EQ(links.game(), nullptr);

    std::shared_ptr<RcGameTest::FakePeer> peer;
    game->SetPeerFactory([&](MMO::Network::IClietNetworkListener* l) {
        peer = std::make_shared<RcGameTest::FakePeer>(l);
        return peer;
    });
    {
        ClientContext::Scope s(f.client->Client());
        EXPECT_TRUE(game->Init(GameConnectionSettings("127.0.0.1")));
    }
    ASSERT_NE(links.game(), nullptr);
    const int before = peer->serviced;
    f.Loop().RunFor(1.0, 1.0f / 60);
    EXPECT_NEAR(peer->serviced - before, 33, 1);  // the 0.03 s pump, from wherever its phase is
    {
        ClientContext::Scope s(f.client->Client());
        game->EndGame();
    }
    EXPECT_EQ(links.game(), nullptr);
    f.Loop().Quit();
}

// The start screen makes the stats connection; from then on the entry's
// 0.25 s pump services it, four times a second and in its client.
TEST(ClientLinksTest, TheStatsLinkIsTheClientsStatsConnectionOnceMade) {
    Tests::ShellFixture f;
    auto& links = f.client->Services().Get<AppLinks>();
    EXPECT_EQ(links.stats(), nullptr);
    f.Boot();
    RcTest::FakeRcPeer* statsPeer = nullptr;
    std::unique_ptr<MMO::Client::Vantor::StatsServer> stats;
    {
        ClientContext::Scope s(f.client->Client());
        stats = std::make_unique<MMO::Client::Vantor::StatsServer>(MMO::Client::Vantor::NetSettings{});
        stats->SetPeerFactory([&](MMO::Network::IClietNetworkListener* l) {
            auto p = std::make_unique<RcTest::FakeRcPeer>(l);
            statsPeer = p.get();
            return p;
        });
        MMO::Client::Vantor::Operations::Cl2St_GetProfile::SendRequest(*stats, 7, nullptr);
    }
    ASSERT_NE(links.stats(), nullptr);
    ASSERT_NE(statsPeer, nullptr);
    const int before = statsPeer->services;
    f.Loop().RunFor(1.0, 1.0f / 60);
    EXPECT_EQ(statsPeer->services - before, 4);
    {
        ClientContext::Scope s(f.client->Client());
        stats.reset();
    }
    EXPECT_EQ(links.stats(), nullptr);
    f.Loop().Quit();
}

TEST(ClientLinksTest, TheAccountViewReadsTheNewestCache) {
    Tests::ShellFixture f;
    const auto& view = f.client->Services().Get<AccountLink>().view;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Experience(), 0);
    EXPECT_FALSE(view->RemoveAds());

    ClientContext::Scope s(f.client->Client());
    auto& rc = RcClient::Instance().Rc();
    rc.Xp(12000);
    rc.RemoveAds = true;
    EXPECT_EQ(view->Experience(), 12000);
    EXPECT_TRUE(view->RemoveAds());
    using MMO::DbProxy::StaticData::Player::PlayerUtils;
    EXPECT_EQ(view->LevelIdForExperience(12000), PlayerUtils::Xp2Level(12000));
    EXPECT_EQ(view->LevelIdForExperience(int64_t{1} << 40), PlayerUtils::Xp2Level(INT32_MAX));
    EXPECT_EQ(f.client->Services().Get<AnalyticsManager>().PlayerLevel(),
              std::to_string(PlayerUtils::Xp2Level(12000)));
    EXPECT_TRUE(f.client->Services().Get<AdsManager>().Show());
    EXPECT_TRUE(f.log->Contains("AdsManager::Show - VIP user"));

    // A new connection brings a fresh cache: no account again.
    RcClient::Instance().Init();
    EXPECT_EQ(view->Experience(), 0);
    EXPECT_FALSE(view->RemoveAds());
}

// The loader completes from its own hook in the loader phase, whether or
// not an entry object runs: nothing else drives it.
TEST(ClientLinksTest, TheLoaderCompletesOnItsOwnHookInALinkedClient) {
    Tests::ShellFixture f;
    auto& engine = f.client->Engine();
    engine.Module<Oradun::Engine::AssetStore>().SetContentRoot(RC_CONTENT_DIR);
    engine.Module<Battle::Factory>();
    // The client has the real item, robot and weapon views and controllers.
    ASSERT_NE(engine.Module<Oradun::Engine::Scene>().Types().Find("WeaponController"), nullptr);
    auto& slot = engine.Module<Oradun::Engine::Scene>()
                     .CreateObject("slotHolder")
                     .AddComponent<LevelObjects::WeaponSlot>();
    auto view = ResourceManagment::AsyncResourceLoader::Instance().InstanceWeaponView(nullptr, 0, slot);
    EXPECT_FALSE(view->IsValid);
    f.Loop().Step(0.02f);  // no entry object
    EXPECT_TRUE(view->IsValid);
    EXPECT_EQ(ResourceManagment::AsyncResourceLoader::Instance().LoadingCount(), 0u);
}

}  // namespace

// A server flooding the client with events it cannot read: the saved log
// holds a few of the lines and, written before it is saved, the count of the
// rest, although their window had not ended.
TEST(ClientLinksTest, TheSavedLogEndsWithTheCountOfHeldBackLines) {
    Tests::ShellFixture f("127.0.0.1");
    f.client->Boot();
    f.Loop().Step(0.01f);
    {
        ClientContext::Scope s(f.client->Client());
        auto& rc = RcClient::Instance().Rc();
        const MMO::Network::Packets::EventData unhandled(0, MMO::Network::MakeByteBuffer({0x00}), 0);
        for (int i = 0; i < 1000; ++i) rc.OnEvent(unhandled);
    }
    ASSERT_TRUE(f.client->Finish());
    std::ifstream in(f.dir.Path() / "state" / "roboclient.log");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = "RC_NET: Invalid reading event data! Event:NewObjectInVisibleArea";
    int written = 0;
    for (auto at = saved.find(line); at != std::string::npos; at = saved.find(line, at + 1)) ++written;
    EXPECT_EQ(written, MMO::Network::LogLimiter::kLinesPerWindow);
    EXPECT_NE(saved.find(std::to_string(1000 - written) + " similar lines suppressed"), std::string::npos)
        << saved;
}

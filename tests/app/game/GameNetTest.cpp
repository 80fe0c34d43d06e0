// The game singleton over real sockets on 127.0.0.1, against the test game
// server: a battle's views follow what the server announces, the waiting
// action runs with the own avatar, and a lost server gives the failed result
// that the final EndGame repeats.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "client/Peer.h"
#include "tests/support/engine/OwnerPump.h"
#include "tests/support/game/GameFixture.h"
#include "tests/support/server/TestGameServer.h"

using namespace RcGameAppTest;

namespace {

// Frames of 30 ms of game time, each after 2 ms of real time, until done or
// 5 s of real time.
// Bounded by frames of game time, with a real-time cap for a slow build
// (ThreadSanitizer).
bool RunUntil(GameWorld& w, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; frame < 1000 && std::chrono::steady_clock::now() < end; ++frame) {
        w.t.ctx.Loop().Step(0.03f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(GameNet, ABattleAgainstTheTestGameServer) {
    auto server = std::make_unique<RcTest::TestGameServer>();
    GameWorld w;
    w.game.SetPeerFactory([](MMO::Network::IClietNetworkListener* l) {
        auto p = std::make_shared<MMO::Client::Vantor::Peer>(l, false);
        MMO::Network::TransportSettings ts;
        ts.DisconnectTimeoutMs = 1000;
        p->SetTransportSettings(ts);
        return p;
    });
    // The owner pumps the battle's connection, as the entry object does.
    RcTest::OwnerPump pump{w.t.ctx, MMO::Client::Vantor::NetGame::kPumpPeriod, [&] {
                               if (auto* net = w.game.GetNetGame()) net->OnUpdate();
                           }};
    MMO::Client::Vantor::GameConnectionSettings settings("127.0.0.1");
    settings.GamePort = server->Port();
    settings.ConnectionKey = RcTest::kServerKey;
    ASSERT_TRUE(w.game.Init(settings));
    ASSERT_TRUE(RunUntil(w, [&] { return !w.results.empty(); }));
    EXPECT_EQ(w.results, std::vector<bool>{true});

    int32_t ranWith = -1;
    w.game.WaitPlayerConnected([&](Item& item) { ranWith = item.Id(); });
    server->app->Push(Ev::Sv2Cl_CreateOwnerActor(10, MMO::Common::Vec3(1, 0, 2), 0.0f, nullptr));
    ASSERT_TRUE(RunUntil(w, [&] { return w.Find(EItemType::Avatar, 10) != nullptr; }));
    auto own = w.Find(EItemType::Avatar, 10);
    ASSERT_NE(w.ViewOf(*own), nullptr);
    EXPECT_EQ(w.ObjectOf(*own)->Name(), "Own");
    MMO::Common::ItemCustomProperties props;
    props.SetInt("team", 1);
    server->app->Push(Ev::ItemProperties(0, 10, 1, props));
    ASSERT_TRUE(RunUntil(w, [&] { return ranWith != -1; }));
    EXPECT_EQ(ranWith, 10);

    Ev::ItemReplicationSnapshot bot;
    bot.m_aiType = static_cast<uint8_t>(Ev::EAiType::SimplePlayer);
    server->app->Push(Ev::ItemSubscribed(20, 0, {3, 0, 4}, 0.0f, 1, 0, bot, nullptr));
    ASSERT_TRUE(RunUntil(w, [&] { return w.Find(EItemType::Avatar, 20) != nullptr; }));
    auto foe = w.Find(EItemType::Avatar, 20);
    ASSERT_NE(w.ObjectOf(*foe), nullptr);
    EXPECT_EQ(w.ObjectOf(*foe)->Name(), "Bot");
    // The view goes with its object (no destroy delay): count outside it.
    int foeDetaches = 0;
    w.ViewOf(*foe)->detachCount = &foeDetaches;
    server->app->Push(Ev::ItemDestroyed(20, 0));
    ASSERT_TRUE(RunUntil(w, [&] { return !foe->UserData; }));
    EXPECT_EQ(foeDetaches, 1);

    // The server goes away: one failed result; the final dialog's EndGame
    // gives the second.
    server.reset();
    ASSERT_TRUE(RunUntil(w, [&] { return w.results.size() == 2; }));
    EXPECT_EQ(w.results, (std::vector<bool>{true, false}));
    w.game.EndGame();
    EXPECT_EQ(w.results, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(w.game.GetNetGame(), nullptr);
}

}  // namespace

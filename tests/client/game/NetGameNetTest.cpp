// The game-server connection over real sockets on 127.0.0.1, against the
// test game server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "client/game/ForeignItem.h"
#include "client/game/GameOperations.h"
#include "client/game/MyItem.h"
#include "model/events/BattleEvents.h"
#include "model/events/ItemEvents.h"
#include "tests/support/engine/LogAssert.h"
#include "tests/support/game/GameTestSupport.h"
#include "tests/support/server/TestGameServer.h"

using namespace MMO::Client::Vantor;
using MMO::Client::Vantor::GameStates::GameState;
using MMO::Common::Operations::EType;
using MMO::Network::StatusCode;
namespace Ev = MMO::Common::Events;

namespace {

// Joins a real peer to a game on the test's own event loop. Nothing moves unless RunUntil steps
// that loop, so a test sends or pushes something and then waits for its visible effect.
struct NetFixture {
    explicit NetFixture(int port) {
        GameConnectionSettings settings;
        settings.ServerAddress = "127.0.0.1";
        settings.GamePort = port;
        settings.ConnectionKey = RcTest::kServerKey;
        game = std::make_unique<NetGame>(t.ctx, &listener, settings);
        peer = std::make_shared<MMO::Client::Vantor::Peer>(game.get(), false);
        MMO::Network::TransportSettings ts;
        // One second keeps the transport's own time-out well inside the five seconds that RunUntil
        // allows. It is set before any test calls Init, which starts the connection.
        ts.DisconnectTimeoutMs = 1000;
        peer->SetTransportSettings(ts);
    }
    // Frames of 30 ms of game time, each after 2 ms of real time, until done
    // or 5 s of real time.
    bool RunUntil(const std::function<bool()>& done) {
        // The limit is real time, while the game's clock runs much faster: 0.03 s per pause of at
        // least 2 ms, or up to about 75 s of game time in 5 s. A limit on the game clock, such as
        // the 15 s for an exchange, can therefore pass within one wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            t.ctx.Loop().Step(0.03f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Running out of time is only reported, not raised, so callers have to check the result
        // where the condition matters.
        return false;
    }
    // Runs before any member is destroyed, so the game shuts down with its peer, listener and
    // context still there.
    ~NetFixture() { game->OnApplicationQuit(); }

    RcTest::TestContext t;
    RcGameTest::RecordingListener listener;
    std::unique_ptr<NetGame> game;
    std::shared_ptr<MMO::Client::Vantor::Peer> peer;
    // The test owns the connection and pumps it.
    RcTest::OwnerPump pump{t.ctx, NetGame::kPumpPeriod, [this] {
                               // The pump is built with the members, before the constructor's body
                               // has created the game, hence the check for null.
                               if (game) game->OnUpdate();
                           }};
};

// The probe picks a port and gives it up on return, so nothing answers there and a connect has to
// fail.
int UnusedPort() {
    RcTest::TestGameServer probe;
    return probe.Port();  // closed again when probe ends
}

}  // namespace

TEST(NetGameNet, FailedConnectGivesOneDisconnectionAndTheTwoLines) {
    NetFixture f(UnusedPort());
    // Init succeeds even though nobody listens: it only starts the attempt, and the failure
    // arrives during later frames.
    ASSERT_TRUE(f.game->Init(f.peer));
    ASSERT_TRUE(f.RunUntil([&] { return !f.listener.disconnects.empty(); }));
    // The listener hears of the disconnection before the status report that produces the error
    // line, so this waits for the second part. The result is ignored because the comparison of the
    // errors below fails anyway if the line never comes.
    f.RunUntil([&] { return !f.listener.errors.empty(); });
    ASSERT_EQ(f.listener.disconnects.size(), 1u);
    EXPECT_EQ(f.listener.disconnects[0], StatusCode::Disconnect);
    EXPECT_EQ(f.listener.debug, std::vector<std::string>{"Disconnected"});
    EXPECT_EQ(f.listener.errors,
              std::vector<std::string>{"Unexpected StatusChanged! State:Disconnected STATUS:Disconnect"});
    EXPECT_EQ(f.game->State(), GameState::Disconnected);
}

// Connect, enter, move, and follow what the server pushes about an item.
TEST(NetGameNet, BattleTrafficAgainstTheTestGameServer) {
    RcTest::TestGameServer server;
    // The scripted world name gives the test something to wait for: once it shows up in WorldData,
    // the answer has made the whole round trip.
    server.app->Script(EType::EnterToWorld, [](const RcTest::GameRequest&) {
        MMO::Common::Operations::EnterToWorld::Response r;
        r.m_worldName = "arena";
        return std::optional<RcTest::GameAnswer>(RcTest::GameAnswer{MMO::Common::ReturnCode::Ok, r.To()});
    });
    NetFixture f(server.Port());
    ASSERT_TRUE(f.game->Init(f.peer));
    ASSERT_TRUE(f.RunUntil([&] { return f.game->State() == GameState::Connected; }));
    EXPECT_EQ(f.listener.connects, 1);

    f.game->EnterToWorld(42, "TOKEN-XYZ");
    ASSERT_TRUE(f.RunUntil([&] { return f.game->WorldData.Name == "arena"; }));

    Operations::Move::SendRequest(*f.game, 0.1f, {1, 0, 1}, 10.0f, 0, nullptr);
    // The move counts as lost from the moment it is sent, and no frame has run in between. The
    // answer then takes the count back to 0.
    EXPECT_EQ(f.game->LostMoveFrame, 1);
    ASSERT_TRUE(f.RunUntil([&] { return f.game->LostMoveFrame == 0; }));

    // A foreign avatar enters; the client asks for its properties.
    Ev::ItemReplicationSnapshot snap;
    server.app->Push(Ev::ItemSubscribed(31, 0, {1, 2, 3}, 90.0f, 4, 31, snap, nullptr));
    ASSERT_TRUE(f.RunUntil([&] { return f.game->TryGetItem(Ev::EItemType::Avatar, 31) != nullptr; }));
    auto item = f.game->TryGetItem(Ev::EItemType::Avatar, 31);
    EXPECT_EQ(item->Position.y, 2.0f);
    // The test never sends this request; the client does so by itself on learning of the item, and
    // exactly once.
    ASSERT_TRUE(f.RunUntil([&] { return server.app->CountOf(EType::GetProperties) == 1; }));

    MMO::Common::ItemCustomProperties props;
    props.SetInt("team", 2);
    server.app->Push(Ev::ItemProperties(0, 31, 4, props));
    // A full set moves the revision, so the revision shows that it has arrived.
    ASSERT_TRUE(f.RunUntil([&] { return item->PropertyRevision == 4; }));
    EXPECT_EQ(item->Team(), 2);
    MMO::Common::ItemCustomProperties change;
    change.SetInt("attack_cd", 750);
    server.app->Push(Ev::ItemPropertiesChanged(0, 31, 5, change));
    // A merge leaves the revision at 4, so waiting for 5 would time out. The multiplier is watched
    // instead, going from 1 to 750 / 1000 = 0.75.
    ASSERT_TRUE(f.RunUntil([&] { return item->WeaponReloadMult != 1.0f; }));
    EXPECT_FLOAT_EQ(item->WeaponReloadMult, 0.75f);
    server.app->Push(Ev::ItemMoved(31, MMO::Common::Vec3(5, 2, 3), 0.0f, 0.1f));
    ASSERT_TRUE(f.RunUntil([&] { return item->Position.x == 5.0f; }));
    server.app->Push(Ev::ItemUnsubscribed(0, 31, 0));
    // The test's own shared pointer keeps the object readable after the cache has let go of it.
    ASSERT_TRUE(f.RunUntil([&] { return item->IsDestroyed; }));
    EXPECT_TRUE(f.game->Items().empty());

    // Every request recorded in order, with its time.
    const auto requests = server.app->Requests();
    // At least the entry, the move and the client's own request for properties. The first two have
    // fixed places because the test awaited each answer before going on.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].code, EType::EnterToWorld);
    EXPECT_EQ(requests[1].code, EType::Move);
    EXPECT_LE(requests[0].at, requests[1].at);
    // The token was sent to the server, but it may appear neither in the log nor in the errors
    // given to the listener.
    EXPECT_TRUE(RcTest::NoLogLineContains(f.t.log, "TOKEN-XYZ"));
    for (const auto& l : f.listener.errors) EXPECT_EQ(l.find("TOKEN"), std::string::npos);
}

// A refused attack and pick-up reach their callbacks as FAULED; an
// unanswered move stays lost.
TEST(NetGameNet, ScriptedRefusals) {
    RcTest::TestGameServer server;
    server.app->Script(EType::TryAttack, [](const RcTest::GameRequest&) {
        return std::optional<RcTest::GameAnswer>(
            RcTest::GameAnswer{MMO::Common::ReturnCode::InvalidOperation, {}});
    });
    // The server still records a dropped request but sends no answer, which is what the count at
    // the end relies on.
    server.app->Drop(EType::Move);
    NetFixture f(server.Port());
    ASSERT_TRUE(f.game->Init(f.peer));
    ASSERT_TRUE(f.RunUntil([&] { return f.game->State() == GameState::Connected; }));
    // One item stands in for both the avatar and the weapon of the pick-up, and it is never added
    // to the game's cache.
    auto me = std::make_shared<MyItem>(1, Ev::EItemType::Avatar, *f.game);
    std::vector<MMO::Common::EOpRet> results;
    auto cb = [&](const auto&, MMO::Common::EOpRet r) { results.push_back(r); };
    Operations::TryAttack::SendRequest(*f.game, 1, {}, {}, std::nullopt, 1, cb);
    Operations::TryPickUp::SendRequest(*f.game, *me, *me, 2, cb);  // default answer: m_bSuccess false
    Operations::Move::SendRequest(*f.game, 0.1f, {}, 0, 0, nullptr);
    // The two refusals take different ways, a failed return code and an Ok answer with m_bSuccess
    // false, but end in the same result, so the order of arrival does not matter.
    ASSERT_TRUE(f.RunUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results,
              (std::vector<MMO::Common::EOpRet>{MMO::Common::EOpRet::FAULED, MMO::Common::EOpRet::FAULED}));
    // Waiting until the server has the move shows that it is lost for want of an answer, not
    // because it was never delivered.
    ASSERT_TRUE(f.RunUntil([&] { return server.app->CountOf(EType::Move) == 1; }));
    EXPECT_EQ(f.game->LostMoveFrame, 1);
}

// The game singleton over a battle fed by hand: the views it builds and
// releases, the connection results, the actions waiting for the local
// player, the reports it hands to the battle-mode view, the texts.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "app/assets/ObjectInPool.h"
#include "client/game/AvatarItem.h"
#include "client/game/ItemsInventory.h"
#include "client/game/MyItem.h"
#include "database/Variant.h"
#include "database/rules/PlayerUtils.h"
#include "engine/assets/AssetStore.h"
#include "tests/support/game/GameFixture.h"
#include "tests/support/services/TempFolder.h"

using namespace RcGameAppTest;
using Core::Game;
using MMO::Network::StatusCode;
using Oradun::Engine::ELogType;
using Oradun::Engine::Vector3;
namespace SD = MMO::DbProxy::StaticData;

namespace {

// Which template an avatar gets: a bot's whatever it is, else the own one's
// for the player's own avatar, else the foreign one's (a turret too).
TEST(GameViews, EachAvatarGetsItsTemplateAndItsViewIsBound) {
    GameWorld w;
    w.Connect();
    w.OwnAvatar();
    struct Case {
        int32_t id;
        Ev::EAiType ai;
        int32_t owner;
        const char* object;
    } cases[] = {
        {20, Ev::EAiType::None, 0, "Foreign"},
        {21, Ev::EAiType::SimplePlayer, 0, "Bot"},
        {22, Ev::EAiType::Turret, 0, "Foreign"},
        {23, Ev::EAiType::Turret, 10, "Own"},        // the player's own turret
        {24, Ev::EAiType::SimplePlayer, 10, "Bot"},  // a bot stays a bot
    };
    for (const Case& c : cases) w.Avatar(c.id, c.ai, c.owner);

    auto own = w.Find(EItemType::Avatar, 10);
    ASSERT_TRUE(own);
    ASSERT_NE(w.ObjectOf(*own), nullptr);
    EXPECT_EQ(w.ObjectOf(*own)->Name(), "Own");
    EXPECT_EQ(w.ObjectOf(*own)->GetTransform().Position(), Vector3(1, 0, 2));
    EXPECT_EQ(w.ViewOf(*own)->BoundItem(), own);
    for (const Case& c : cases) {
        auto item = w.Find(EItemType::Avatar, c.id);
        ASSERT_TRUE(item) << c.id;
        auto* obj = w.ObjectOf(*item);
        ASSERT_NE(obj, nullptr) << c.id;
        EXPECT_EQ(obj->Name(), c.object) << c.id;
        EXPECT_EQ(obj->GetTransform().Position(), Vector3(3, 0, 4)) << c.id;
        EXPECT_NEAR(obj->GetTransform().Rotation().EulerAngles().y, 180.0f, 0.01f) << c.id;
        EXPECT_EQ(w.ViewOf(*item)->BoundItem(), item) << c.id;
    }
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 0u);
}

TEST(GameViews, AProjectileIsPooledAndAGroundWeaponPlacedWithItsHeading) {
    GameWorld w;
    w.Connect();
    Ev::ItemReplicationSnapshot shot;
    shot.m_id = FirstBulletId();
    shot.m_casterId = 20;
    shot.m_targetId = -1;
    w.Push(Ev::ItemSubscribed(50, 1, {5, 1, 0}, 30.0f, 0, 0, shot, nullptr));
    Ev::ItemReplicationSnapshot gun;
    gun.m_weaponId = FirstWeaponId();
    w.Push(Ev::ItemSubscribed(60, 2, {0, 0, 7}, 90.0f, 0, 0, gun, nullptr));

    auto bullet = w.Find(EItemType::Bullet, 50);
    ASSERT_TRUE(bullet);
    auto* shotObj = w.ObjectOf(*bullet);
    ASSERT_NE(shotObj, nullptr);
    EXPECT_EQ(shotObj->Name(), "Shot");
    ASSERT_NE(shotObj->GetComponent<Battle::ObjectInPool>(), nullptr);
    EXPECT_TRUE(shotObj->GetComponent<Battle::ObjectInPool>()->Used());
    EXPECT_EQ(shotObj->GetTransform().Position(), Vector3(5, 1, 0));
    EXPECT_NEAR(shotObj->GetTransform().Rotation().EulerAngles().y, 0.0f, 0.01f);  // identity
    EXPECT_EQ(w.ViewOf(*bullet)->BoundItem(), bullet);

    auto weapon = w.Find(EItemType::Weapon, 60);
    ASSERT_TRUE(weapon);
    auto* gunObj = w.ObjectOf(*weapon);
    ASSERT_NE(gunObj, nullptr);
    EXPECT_EQ(gunObj->Name(), "Ground");
    EXPECT_EQ(gunObj->GetTransform().Position(), Vector3(0, 0, 7));
    EXPECT_NEAR(gunObj->GetTransform().Rotation().EulerAngles().y, 90.0f, 0.01f);
    EXPECT_EQ(w.ViewOf(*weapon)->BoundItem(), weapon);
    // Avatars alone are announced at their first full set.
    int connected = 0;
    w.game.OnConnectPlayer.AddListener([&](Item&) { ++connected; }).Detach();
    MMO::Common::ItemCustomProperties props;
    props.SetInt("team", 1);
    w.Push(Ev::ItemProperties(1, 50, 1, props));
    w.Push(Ev::ItemProperties(2, 60, 1, props));
    EXPECT_EQ(connected, 0);
}

// A pooled object goes back to its pool after the view's delay; any other is
// destroyed after it (at once without a delay). The views are unbound first.
TEST(GameViews, ReleasePooledAfterTheViewsDelayAndDestroyTheRest) {
    GameWorld w;
    w.Connect();
    w.OwnAvatar();
    w.Avatar(20);
    Ev::ItemReplicationSnapshot shot;
    shot.m_id = FirstBulletId();
    shot.m_targetId = -1;
    w.Push(Ev::ItemSubscribed(50, 1, {5, 1, 0}, 0.0f, 0, 0, shot, nullptr));
    auto own = w.Find(EItemType::Avatar, 10);
    auto foreign = w.Find(EItemType::Avatar, 20);
    auto bullet = w.Find(EItemType::Bullet, 50);
    auto* ownObj = w.ObjectOf(*own);
    const auto ownHandle = ownObj->Handle();
    const auto foreignHandle = w.ObjectOf(*foreign)->Handle();
    auto* pooled = w.ObjectOf(*bullet)->GetComponent<Battle::ObjectInPool>();
    auto* shotView = w.ViewOf(*bullet);
    auto* foreignView = w.ViewOf(*foreign);

    w.Push(Ev::ItemDestroyed(50, 1));
    w.Push(Ev::ItemDestroyed(20, 0));
    w.Push(Ev::ItemDestroyed(10, 0));
    for (const auto& item : {own, foreign, bullet}) EXPECT_FALSE(item->UserData) << item->Id();
    EXPECT_EQ(shotView->detaches, 1);
    EXPECT_EQ(shotView->BoundItem(), nullptr);
    EXPECT_EQ(foreignView->detaches, 1);
    EXPECT_EQ(w.scene.Find(ownHandle), nullptr);  // no delay: at once

    w.RunFor(0.25);
    EXPECT_TRUE(pooled->Used());
    EXPECT_NE(w.scene.Find(foreignHandle), nullptr);
    w.RunFor(0.5);
    EXPECT_FALSE(pooled->Used());  // back in the pool, not destroyed
    EXPECT_EQ(w.factory.BulletsPool().ObjectsUsed(), 0);
    EXPECT_NE(w.scene.Find(foreignHandle), nullptr);
    w.RunFor(1.5);
    EXPECT_EQ(w.scene.Find(foreignHandle), nullptr);
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 0u);
}

// No item view: logged with the pool dump; the item stays, and its removal
// still destroys the object.
TEST(GameViews, AnObjectWithoutAViewIsLoggedAndTheItemStays) {
    GameWorld w(false);
    w.Connect();
    w.OwnAvatar();
    auto own = w.Find(EItemType::Avatar, 10);
    ASSERT_TRUE(own);
    EXPECT_TRUE(w.t.log.Contains("OMG: Player_Module"));
    EXPECT_TRUE(w.t.log.Contains("Count:0"));
    auto* obj = w.ObjectOf(*own);
    ASSERT_NE(obj, nullptr);
    const auto handle = obj->Handle();
    // Without a view there is no spawn subscription of the singleton.
    int connected = 0;
    w.game.OnConnectPlayer.AddListener([&](Item&) { ++connected; }).Detach();
    w.FullSet(10);
    EXPECT_EQ(connected, 0);

    w.Push(Ev::ItemDestroyed(10, 0));
    EXPECT_EQ(w.scene.Find(handle), nullptr);
    EXPECT_FALSE(own->UserData);
}

// The pool dump names every bullet instance that lost its view or its object.
TEST(GameViews, ThePoolDumpNamesInstancesWithoutAView) {
    GameWorld w;
    w.Template(R"({"name": "BareShot", "components": [{"type": "ObjectInPool"}]})");
    auto bare = w.store.LoadTemplate("BareShot");
    auto* a = w.factory.BulletsPool().Instantiate(bare);
    w.factory.BulletsPool().Instantiate(bare);
    w.scene.Destroy(a->Object());
    w.factory.DumpPoolInfo();
    EXPECT_TRUE(w.t.log.Contains("Count:2"));  // the used count, as the pool keeps it
    EXPECT_TRUE(w.t.log.Contains("NULLABLE OBJECT FOUND!"));
    EXPECT_TRUE(w.t.log.Contains("LevelObjects.ItemView = null OBJECT FOUND!"));
}

TEST(GameConnection, ALostLinkAndTheFinalEndGiveTwoFailedResults) {
    GameWorld w;
    w.Connect();
    EXPECT_EQ(w.results, std::vector<bool>{true});
    EXPECT_TRUE(w.t.log.Contains("Connecting: SUCCESS"));
    EXPECT_TRUE(w.t.log.Contains("NET_DEBUG:Logining..."));
    // The transport lost: the peer's direct call, then its status report.
    w.net().SetDisconnected(StatusCode::Disconnect);
    w.net().OnStatusChanged(StatusCode::Disconnect);
    EXPECT_EQ(w.results, (std::vector<bool>{true, false}));
    EXPECT_TRUE(w.t.log.Contains("NET_DEBUG:Disconnected"));
    EXPECT_TRUE(w.t.log.Contains("NET_ERROR:Unexpected StatusChanged! State:Disconnected STATUS:Disconnect"));
    // The final dialog ends the game.
    auto peer = w.peers.back();
    w.game.EndGame();
    EXPECT_EQ(w.results, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(w.game.GetNetGame(), nullptr);
    EXPECT_EQ(w.game.GetPeer(), nullptr);
    EXPECT_FALSE(w.game.GetSettings());
    EXPECT_EQ(peer->stops, 1);
    // Nothing to end a second time.
    w.game.EndGame();
    EXPECT_EQ(w.results.size(), 3u);
    size_t disconnectLines = 0;
    for (const auto& line : w.t.log.Lines()) disconnectLines += line.message == "Disconnect";
    EXPECT_EQ(disconnectLines, 2u);
}

// A handler of the failed result may end the game at once: the connection
// reporting it stays alive until its call is over, and is ended once.
TEST(GameConnection, EndGameFromTheResultHandlerEndsOnce) {
    GameWorld w;
    w.Connect();
    w.game.OnConnectingResult
        .AddListener([&](bool ok) {
            if (!ok) w.game.EndGame();
        })
        .Detach();
    w.net().SetDisconnected(StatusCode::Disconnect);
    EXPECT_EQ(w.results, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(w.game.GetNetGame(), nullptr);
    w.RunFor(0.25);  // the ended connection is dropped after its call
    EXPECT_EQ(w.peers.back()->stops, 1);

    // The same from inside an event the connection is handling.
    w.Connect();
    w.game.OnConnectPlayer.AddListener([&](Item&) { w.game.EndGame(); }).Detach();
    w.OwnAvatar();
    auto* net = w.game.GetNetGame();
    MMO::Common::ItemCustomProperties props;
    props.SetInt("team", 1);
    auto body = Ev::ItemProperties(0, 10, 1, props).To();
    net->OnEvent(MMO::Network::Packets::EventData(static_cast<uint8_t>(Ev::EDataType::ItemProperties),
                                                  std::make_shared<const std::vector<uint8_t>>(body), 0));
    EXPECT_EQ(w.game.GetNetGame(), nullptr);
    EXPECT_EQ(w.results, (std::vector<bool>{true, false, false, true, false}));
    w.RunFor(0.25);
}

TEST(GameConnection, InitStopsTheEarlierPeerAndSetsTheEffectsPool) {
    GameWorld w;
    w.Connect();
    auto first = w.peers.back();
    EXPECT_EQ(w.net().PoolObjectsFactory, &w.factory);
    EXPECT_EQ(w.game.GetSettings()->ServerAddress, "127.0.0.1");
    EXPECT_EQ(first->connectPort, MMO::Client::Vantor::kGameServerPort);
    w.Connect();
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(first->disconnects, 0);  // dropped, never told
    EXPECT_EQ(w.results, (std::vector<bool>{true, true}));
    ASSERT_EQ(w.peers.size(), 2u);
    EXPECT_NE(w.game.GetPeer(), first);

    // The effects pool hands out the pooled object's component.
    MMO::Client::Vantor::World::IPoolObjectsFactory* pool = w.net().PoolObjectsFactory;
    w.Template(R"({"name": "Spark", "components": [{"type": "ObjectInPool"}]})");
    auto* spawned = pool->SpawnEffect(w.store.LoadTemplate("Spark"), Vector3(1, 2, 3),
                                      Oradun::Engine::Quaternion::Identity(), 0.0f);
    ASSERT_NE(dynamic_cast<Battle::ObjectInPool*>(spawned), nullptr);
    EXPECT_EQ(spawned->Object().GetTransform().Position(), Vector3(1, 2, 3));

    // A transport that cannot start: false, and the waiting screen is told.
    w.canStart = false;
    EXPECT_FALSE(w.game.Init(MMO::Client::Vantor::GameConnectionSettings("127.0.0.1")));
    EXPECT_EQ(w.results, (std::vector<bool>{true, true, false}));
}

// Queued actions run for the local avatar alone, in order, a failing one
// logged; once it is known, an action runs at once.
TEST(GameWaitPlayer, QueuedActionsRunWithTheLocalAvatarOnly) {
    GameWorld w;
    w.Connect();
    std::vector<std::string> ran;
    w.game.WaitPlayerConnected([&](Item& i) { ran.push_back("a" + std::to_string(i.Id())); });
    w.game.WaitPlayerConnected([&](Item&) { throw std::runtime_error("action broke"); });
    w.game.WaitPlayerConnected([&](Item& i) { ran.push_back("c" + std::to_string(i.Id())); });
    std::vector<int32_t> connected;
    w.game.OnConnectPlayer.AddListener([&](Item& i) { connected.push_back(i.Id()); }).Detach();

    // Another player's avatar arrives first: announced, the queue waits.
    w.Avatar(20);
    w.FullSet(20);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(w.game.WaitingActions(), 3u);
    w.OwnAvatar();
    w.FullSet(10);
    EXPECT_EQ(ran, (std::vector<std::string>{"a10", "c10"}));
    EXPECT_TRUE(w.t.log.Contains("action broke"));
    EXPECT_EQ(w.game.WaitingActions(), 0u);
    // Once per avatar object.
    w.FullSet(20, 2);
    w.FullSet(10, 2);
    EXPECT_EQ(connected, (std::vector<int32_t>{20, 10}));

    // The local player is known: at once, with the local avatar.
    w.game.WaitPlayerConnected([&](Item& i) { ran.push_back("d" + std::to_string(i.Id())); });
    EXPECT_EQ(ran.back(), "d10");
    EXPECT_EQ(w.game.WaitingActions(), 0u);
}

TEST(GameWaitPlayer, TheBattleModeViewsLocalPlayerRunsActionsAtOnce) {
    GameWorld w;
    w.Connect();
    auto& rulesObj = w.scene.CreateObject("Rules");
    auto& rules = rulesObj.AddComponent<RcTest::StandInRules>();
    w.RunFor(0.125);
    ASSERT_EQ(w.game.Rules, &rules);
    w.OwnAvatar({4, 0, 5});
    EXPECT_EQ(w.game.LocalPlayerPos(), Vector3());  // no local player yet
    auto own = w.Find(EItemType::Avatar, 10);
    EXPECT_EQ(w.ObjectOf(*own)->GetTransform().Parent(), &rulesObj.GetTransform());  // placed in the world
    EXPECT_EQ(w.ObjectOf(*own)->GetTransform().Position(), Vector3(4, 0, 5));
    rules.OnCreatePlayer(*w.ViewOf(*own));
    EXPECT_EQ(w.game.LocalPlayerPos(), Vector3(4, 0, 5));
    int32_t with = -1;
    w.game.WaitPlayerConnected([&](Item& i) { with = i.Id(); });
    EXPECT_EQ(with, 10);
    int teamChanges = 0;
    rules.onChangeLocalPlayerTeam.AddListener([&] { ++teamChanges; }).Detach();
    rules.OnCangePlayerTeam(*w.ViewOf(*own), 2);
    EXPECT_EQ(teamChanges, 1);
    EXPECT_FALSE(rules.HaveEnamyTeam());

    // The view destroyed with its object: no local player, no position.
    w.scene.Destroy(*w.ObjectOf(*own));
    EXPECT_EQ(rules.LocalPlayer(), nullptr);
    EXPECT_EQ(w.game.LocalPlayerPos(), Vector3());
    w.scene.Destroy(rulesObj);
    EXPECT_EQ(w.game.Rules, nullptr);
}

// No action queued in one battle runs in the next.
TEST(GameWaitPlayer, TheQueueIsClearedAtEndGameAndInit) {
    GameWorld w;
    w.Connect();
    int ran = 0;
    w.game.WaitPlayerConnected([&](Item&) { ++ran; });
    w.game.EndGame();
    EXPECT_EQ(w.game.WaitingActions(), 0u);
    w.Connect();
    w.game.WaitPlayerConnected([&](Item&) { ++ran; });
    w.Connect();  // the next battle without an end between
    EXPECT_EQ(w.game.WaitingActions(), 0u);
    w.OwnAvatar();
    w.FullSet(10);
    EXPECT_EQ(ran, 0);
}

TEST(GameReports, TheGameEndSetsIsEndAndReachesTheBattleModeView) {
    GameWorld w;
    w.Connect();
    auto& rules = w.scene.CreateObject("Rules").AddComponent<RcTest::StandInRules>();
    w.RunFor(0.125);
    std::vector<std::string> order;
    w.game.OnGameEndResult
        .AddListener([&](int32_t winner, const std::vector<Game::PlayerInfo>& players) {
            order.push_back("event " + std::to_string(winner) + " " + std::to_string(players.size()));
            EXPECT_TRUE(w.game.IsEnd);
            EXPECT_TRUE(rules.ends.empty());
        })
        .Detach();
    Game::PlayerInfo row;
    row.AvatarId = 10;
    row.Name = "ann";
    row.Kills = 3;
    w.game.OnGameEnd(2, {row});
    EXPECT_TRUE(w.game.IsEnd);
    EXPECT_EQ(order, std::vector<std::string>{"event 2 1"});
    ASSERT_EQ(rules.ends.size(), 1u);
    EXPECT_EQ(rules.ends[0].winner, 2);
    EXPECT_EQ(rules.ends[0].players, std::vector<Game::PlayerInfo>{row});
    // The next successful connection clears it.
    w.Connect();
    EXPECT_FALSE(w.game.IsEnd);
}

// Damage and results reach the view only when there is one; results and
// rules events are raised either way, after the view heard them.
TEST(GameReports, DamageResultsAndRulesEventsWithAndWithoutAView) {
    GameWorld w;
    w.Connect();
    w.Avatar(20);
    std::vector<int32_t> places, events;
    w.game.onPlayerGameResult.AddListener([&](const Ev::PlayerGameResult& r) { places.push_back(r.m_place); })
        .Detach();
    w.game.OnGameRulesEvent
        .AddListener([&](int32_t id, const MMO::Common::PropertyTable&) { events.push_back(id); })
        .Detach();
    w.Push(Ev::Sv2Cl_DamageInfo(20, 1, 15, 0, 0, 10));
    w.Push(Ev::PlayerGameResult(1, 2, 3, 4, 5));
    w.game.OnGameRulerEvent(w.net(), 1, {});
    EXPECT_EQ(places, std::vector<int32_t>{5});
    EXPECT_EQ(events, std::vector<int32_t>{1});

    auto& rules = w.scene.CreateObject("Rules").AddComponent<RcTest::StandInRules>();
    w.RunFor(0.125);
    w.game.onPlayerGameResult
        .AddListener([&](const Ev::PlayerGameResult&) { EXPECT_EQ(rules.results.size(), 1u); })
        .Detach();
    w.Push(Ev::Sv2Cl_DamageInfo(20, 1, 15, 0, 0, 10));
    w.Push(Ev::Sv2Cl_DamageInfo(-1, 1, 7, 0, 0, 10));
    w.Push(Ev::PlayerGameResult(1, 2, 3, 4, 6));
    w.game.OnGameRulerEvent(w.net(), 4, {});
    EXPECT_EQ(rules.damages, (std::vector<std::pair<int, int>>{{20, 15}, {-1, 7}}));
    EXPECT_EQ(rules.results, std::vector<int32_t>{6});
    EXPECT_EQ(rules.events, std::vector<int32_t>{4});
    EXPECT_EQ(places, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(events, (std::vector<int32_t>{1, 4}));
}

TEST(GameReports, KillsPropertiesSpawnsAndDeathsAreRaisedAgain) {
    GameWorld w;
    w.Connect();
    std::vector<std::string> seen;
    w.game.GameRules_OnKill
        .AddListener(
            [&](const std::optional<std::string>& k, const std::optional<std::string>& t, int32_t weapon) {
                seen.push_back(k.value_or("-") + ">" + t.value_or("-") + ":" + std::to_string(weapon));
            })
        .Detach();
    w.game.onGameRulesPropertyChanged
        .AddListener(
            [&](const std::string& name, const MMO::Common::PropertyValue&) { seen.push_back(name); })
        .Detach();
    w.game.OnLocalPlayerSpawn.AddListener([&] { seen.push_back("spawn"); }).Detach();
    w.game.OnLocalPlayerDeath.AddListener([&] { seen.push_back("death"); }).Detach();
    w.game.ShowKillInfo(w.net(), std::string("ann"), std::nullopt, 4);
    w.game.OnGameRulesPropertyChanged(w.net(), "score1", MMO::Common::PropertyValue(int32_t{3}));
    w.game.OnSpawnLocalPlayer();
    w.game.OnDeathLocalPlayer();
    EXPECT_EQ(seen, (std::vector<std::string>{"ann>-:4", "score1", "spawn", "death"}));
    EXPECT_EQ(w.game.LocalizeString("x\ny"), "x\ny");
    EXPECT_EQ(w.game.DestructibleEnvPool(), nullptr);
    EXPECT_TRUE(w.game.DestructibleEnvPoolObjReleased());
}

TEST(GameReports, InventoriesComeFromTheBattleLayersHookOrArePlain) {
    GameWorld w;
    w.Connect();
    MMO::Client::Vantor::MyItem avatar(10, EItemType::Avatar, w.net());
    auto plain = w.game.CreateInventory(avatar);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(&plain->Owner(), &avatar);
    auto made = std::make_shared<MMO::Client::Vantor::Items::Inventory>(avatar);
    w.game.SetInventoryFactory([&](MMO::Client::Vantor::AvatarItem&) { return made; });
    EXPECT_EQ(w.game.CreateInventory(avatar), made);
}

// One singleton per client context; the stored asset is taken only when it
// is a Game.
TEST(GameInstance, EachClientHasItsOwnAndTheStoredAssetMustBeAGame) {
    RcTest::TestContext a, b;
    EXPECT_NE(&Game::Of(a.ctx), &Game::Of(b.ctx));
    EXPECT_EQ(&Game::Of(a.ctx), &Game::Of(a.ctx));
    {
        Oradun::Engine::CurrentContextScope scope(b.ctx);
        EXPECT_EQ(&Game::Instance(), &Game::Of(b.ctx));
    }

    struct Case {
        const char* text;
        bool refused;
    } cases[] = {{"{}", false}, {"[]", true}, {"not json", true}};
    for (const Case& c : cases) {
        Tests::TempFolder dir;
        std::ofstream(dir.Path() / "Game.json") << c.text;
        RcTest::TestContext t;
        t.ctx.Module<Oradun::Engine::AssetStore>().SetContentRoot(dir.Path());
        Game& game = Game::Of(t.ctx);
        EXPECT_EQ(game.Gift, 0) << c.text;
        EXPECT_EQ(t.log.Contains("Game: the stored asset is not a Game"), c.refused) << c.text;
    }
}

TEST(GameTexts, TimeTexts) {
    struct Case {
        int64_t seconds;
        const char* shortText;
        const char* text;
    } cases[] = {
        {0, "00sec", "0:00"},
        {45, "45sec", "0:45"},
        {59, "59sec", "0:59"},
        {60, "01min", "1:00"},
        {65, "01min", "1:05"},
        {3605, "01h ", "1:00:05"},
        {3725, "01h 02min", "1:02:05"},
        {86400, "01d ", "1d 0:00"},
        {86405, "01d ", "1d 0:05"},
        {90000, "01d 01h ", "1d 1:00:00"},
        {90061, "01d 01h 01min", "1d 1:01:01"},
        {172800, "02d ", "2d 0:00"},
        {100 * 86400, "100d ", "100d 0:00"},
        {-5, "00sec", "0:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Game::Time2StrShort(c.seconds), c.shortText) << c.seconds;
        EXPECT_EQ(Game::Time2Str(c.seconds), c.text) << c.seconds;
    }
}

TEST(GameTexts, LevelNamesAndIdsWalkTheTableInItsOrder) {
    SD::Data d;
    auto level = [&](int32_t id, int32_t xp, const char* name) {
        auto r = std::make_shared<SD::levelup>();
        r->id = Zoz2Od::MakeInt(id);
        r->xp = Zoz2Od::MakeInt(xp);
        if (name) r->name = Zoz2Od::MakeString(name);
        d.levelup->Add(id, r);
    };
    level(1, 100, "Rookie");
    level(3, 500, "Veteran");
    level(2, 300, nullptr);
    level(4, 5000, "Ace");
    struct Case {
        int32_t xp;
        int32_t id;
        std::optional<std::string> name;
    } cases[] = {
        {0, 1, "Rookie"},                                 // below every threshold: row 1
        {100, 1, "Rookie"},      {600, 2, std::nullopt},  // row 2 comes later in the table; it has no name
        {4999, 2, std::nullopt}, {5000, 4, "Ace"},       {INT32_MAX, 4, "Ace"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Game::Xp2LevelId(d, c.xp), c.id) << c.xp;
        EXPECT_EQ(Game::Xp2LevelName(d, c.xp), c.name) << c.xp;
    }
    // The live database agrees with the level rule.
    EXPECT_EQ(Game::Xp2LevelId(800), SD::Player::PlayerUtils::Xp2Level(800));
    EXPECT_TRUE(Game::Xp2LevelName(0).has_value());
}

}  // namespace

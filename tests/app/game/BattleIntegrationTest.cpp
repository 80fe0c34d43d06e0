// A whole battle over 127.0.0.1: two clients of one process, each with its
// own context, account cache and game singleton, log in at the reception
// test server, are sent into the test battle server, see their own robot and
// the other's, one kills the other, the victim comes back after the spawn
// delay and the round ends with both results. The battle's clock is the
// server's, stepped by the test; the clients run on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/assets/Factory.h"
#include "app/game/Game.h"
#include "client/ClientContext.h"
#include "client/game/GameOperations.h"
#include "client/game/Item.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "client/game/world/Scene.h"
#include "client/game/world/SceneObjectWrapper.h"
#include "client/game/world/UniqueId.h"
#include "client/game/world/rules/SceneRules.h"
#include "client/reception/MatchOperations.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/LogCapture.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "model/events/BattleEvents.h"
#include "model/world/Base.h"
#include "tests/support/engine/OwnerPump.h"
#include "tests/support/game/ItemViews.h"
#include "tests/support/reception/BattleJoin.h"
#include "tests/support/reception/QuickPeer.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/server/BattleServer.h"

namespace {

namespace Ev = MMO::Common::Events;
namespace Vantor = MMO::Client::Vantor;
using MMO::Common::World::Base;
using MMO::Common::World::EGameRules;
using Vantor::ClientContext;
using Vantor::Item;
using Vantor::World::Rules::PlayerInfo;

constexpr int32_t kRaySlot = 101;
constexpr int32_t kRayWeapon = 1;  // the Volcano: one ray of power 125
constexpr int32_t kRayPower = 125;
constexpr int32_t kRulesId = 7;
constexpr float kSpawnDelay = 3.0f;
constexpr int kRoundTime = 60;

// A level object that counts the local spawns the registry hands on.
class SpawnProbe : public Vantor::World::Objects::SceneObjectWrapper {
public:
    RC_SCENE_OBJECT(SpawnProbe)
    void OnSpawnLocalPlayer(Vantor::MyItem& avatar) override { spawns.push_back(avatar.Id()); }
    std::vector<int32_t> spawns;
};

// One client: its context on virtual time, the reception connection pumped
// as the entry object does, the game singleton with a catalogue of stand-in
// views, and the battle level once the battle is joined. Everything the
// client raises goes to one log, in order.
struct Player {
    Player(int receptionPort) {
        options.time = time;
        ctx = std::make_unique<ClientContext>(options);
        ClientContext::Scope s(*ctx);
        log = std::make_unique<Oradun::Engine::LogCapture>(ctx->Engine().Log());
        rc = &Vantor::RcClient::Instance();
        rc->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, true); });
        rc->Init();
        rc->Settings().ServerAddress = "127.0.0.1";
        rc->Settings().ServerPort = receptionPort;
        rcPump = std::make_unique<RcTest::OwnerPump>(ctx->Engine(), Vantor::RcClient::kPumpPeriod,
                                                     [this] { rc->OnUpdate(); });
        joined =
            rc->Rc().OnRequestJoinGame.AddListener([this](std::string host, std::string level, EGameRules) {
                join = {host, level};
            });

        auto& scene = Engine().Module<Oradun::Engine::Scene>();
        RcTest::RegisterGameViews(scene.Types());
        scene.Types().Register<SpawnProbe>("SpawnProbe");
        for (const char* name : {"Own", "Foreign", "Bot"})
            Template(std::string(R"({"name": ")") + name +
                     R"(", "components": [{"type": "StandInItemView"}]})");
        Engine().Module<Battle::Factory>().Load(
            R"({"m_arObjects": [{"m_strName": "Player_Module", "m_prefab": "Own"},
                                {"m_strName": "ForeignPlayer", "m_prefab": "Foreign"},
                                {"m_strName": "AiForeignPlayer", "m_prefab": "Bot"}], "m_bullets": []})");
        game = &Core::Game::Of(Engine());
        game->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, false); });
        gamePump = std::make_unique<RcTest::OwnerPump>(ctx->Engine(), Vantor::NetGame::kPumpPeriod, [this] {
            if (auto* net = game->GetNetGame()) net->OnUpdate();
        });
        subs.push_back(game->OnConnectingResult.AddListener(
            [this](bool ok) { Add(std::string("connected:") + (ok ? "yes" : "no")); }));
        subs.push_back(game->OnConnectPlayer.AddListener([this](Item& item) {
            Add("player:" + std::to_string(item.Id()) + (item.IsMine() ? ":mine" : ""));
        }));
        subs.push_back(
            game->GameRules_OnKill.AddListener([this](const std::optional<std::string>& killer,
                                                      const std::optional<std::string>& target, int32_t wid) {
                Add("kill:" + killer.value_or("<none>") + ":" + target.value_or("<none>") + ":" +
                    std::to_string(wid));
            }));
        subs.push_back(game->OnGameRulesEvent.AddListener(
            [this](int32_t id, const MMO::Common::PropertyTable&) { Add("rules:" + std::to_string(id)); }));
        subs.push_back(
            game->OnGameEndResult.AddListener([this](int32_t winner, const std::vector<PlayerInfo>& rows) {
                Add("end:" + std::to_string(winner));
                endRows = rows;
            }));
        subs.push_back(game->onPlayerGameResult.AddListener([this](const Ev::PlayerGameResult& r) {
            Add("result:" + std::to_string(r.m_place));
            results.push_back(r);
        }));
    }
    // The level ends before the connection it names, the game before the client.
    ~Player() {
        ClientContext::Scope s(*ctx);
        auto& scene = Engine().Module<Oradun::Engine::Scene>();
        if (SceneObject* r = scene.Find(root)) scene.Destroy(*r);
        game->EndGame();
    }
    using SceneObject = Oradun::Engine::SceneObject;

    Oradun::Engine::EngineContext& Engine() { return ctx->Engine(); }
    void Add(std::string line) { lines.push_back(std::move(line)); }
    size_t Count(const std::string& line) const {
        return size_t(std::count(lines.begin(), lines.end(), line));
    }
    // Lines starting with prefix, in order.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    void Template(const std::string& json) {
        auto& scene = Engine().Module<Oradun::Engine::Scene>();
        auto tmpl = std::make_shared<const Oradun::Engine::ObjectTemplate>(
            Oradun::Engine::ObjectTemplate::Parse(json, scene.Types()));
        Engine().Module<Oradun::Engine::AssetStore>().AddTemplate(tmpl->Name(), tmpl);
    }

    // The battle as the join message named it: the connection, then the
    // level with the registry, the team deathmatch rules object under the
    // server's id, the battle-mode view and a spawn probe.
    void StartBattle(int gamePort) {
        ClientContext::Scope s(*ctx);
        Vantor::GameConnectionSettings settings(join->first);
        settings.GamePort = gamePort;
        settings.GameRules = EGameRules::TEAM_DEATHMATCH;
        ASSERT_TRUE(game->Init(settings));
        auto& scene = Engine().Module<Oradun::Engine::Scene>();
        SceneObject& level = scene.CreateObject(join->second);
        root = level.Handle();
        auto& registry = level.AddComponent<Vantor::World::Scene>();
        registry.SetGame(game->GetNetGame());
        SceneObject& tdm = scene.CreateObject("tdm", &level.GetTransform());
        tdm.AddComponent<Vantor::World::Objects::UniqueId>().id = kRulesId;
        registry.m_rules = {&tdm.AddComponent<Vantor::World::Rules::TeamDeathmatch>(), nullptr, nullptr,
                            nullptr, nullptr};
        view = &level.AddComponent<RcTest::StandInRules>();
        SceneObject& spot = scene.CreateObject("spot", &level.GetTransform());
        spot.AddComponent<Vantor::World::Objects::UniqueId>().id = 1;
        probe = &spot.AddComponent<SpawnProbe>();
        game->WaitPlayerConnected([this](Item& item) { Add("action:" + std::to_string(item.Id())); });
    }
    Vantor::NetGame& Net() { return *game->GetNetGame(); }
    std::shared_ptr<Item> Avatar(int32_t id) { return Net().TryGetItem(Ev::EItemType::Avatar, id); }
    RcTest::StandInItemView* ViewOf(const Item& item) {
        const Core::ItemUserData* link = game->UserDataOf(item);
        SceneObject* obj =
            link ? Engine().Module<Oradun::Engine::Scene>().Find(link->m_vantorObject) : nullptr;
        return obj ? obj->GetComponent<RcTest::StandInItemView>() : nullptr;
    }
    std::string TemplateOf(const Item& item) {
        const Core::ItemUserData* link = game->UserDataOf(item);
        SceneObject* obj =
            link ? Engine().Module<Oradun::Engine::Scene>().Find(link->m_vantorObject) : nullptr;
        return obj ? obj->Name() : "<none>";
    }

    Oradun::Engine::EngineContext::Options options;
    std::shared_ptr<Oradun::Engine::ManualTimeSource> time =
        std::make_shared<Oradun::Engine::ManualTimeSource>();
    std::unique_ptr<ClientContext> ctx;
    std::unique_ptr<Oradun::Engine::LogCapture> log;
    Vantor::RcClient* rc = nullptr;
    Core::Game* game = nullptr;
    std::unique_ptr<RcTest::OwnerPump> rcPump, gamePump;
    Oradun::Engine::Subscription joined;
    std::vector<Oradun::Engine::Subscription> subs;
    std::optional<std::pair<std::string, std::string>> join;  // host, level
    Oradun::Engine::ObjectHandle root;
    RcTest::StandInRules* view = nullptr;
    SpawnProbe* probe = nullptr;
    std::vector<std::string> lines;
    std::vector<PlayerInfo> endRows;
    std::vector<Ev::PlayerGameResult> results;
};

// Frames of 30 ms of game time for both clients, each after 1 ms of real
// time, until done or 10 s of real time.
bool RunUntil(Player& a, Player& b, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        a.ctx->Frame(0.03f);
        b.ctx->Frame(0.03f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct WholeBattle {
    WholeBattle() {
        RcTest::BattleConfig config;
        config.tickets = tickets;
        config.rules = EGameRules::TEAM_DEATHMATCH;
        config.hp = 2 * kRayPower;
        config.spawnDelay = kSpawnDelay;
        config.roundTime = kRoundTime;
        config.scoreLimit = 0;
        config.rulesObjectId = kRulesId;
        server = RcTest::BattleServer::Start(config);
        RcTest::BattlePlace place;
        place.levelName = "arena";
        join = std::make_unique<RcTest::BattleJoin>(*reception.app, tickets, place);
        for (int32_t id : {1, 2}) {
            RcTest::TestAccount acc;
            acc.accessToken = "access-" + std::to_string(id);
            acc.accountId = id;
            acc.name = id == 1 ? "Alice" : "Bob";
            acc.team = id;
            acc.robot = RcTest::MakeRobot(1, {{kRaySlot, kRayWeapon}});
            EXPECT_TRUE(join->AddAccount(acc));
        }
    }

    std::shared_ptr<RcTest::BattleTickets> tickets = std::make_shared<RcTest::BattleTickets>();
    std::unique_ptr<RcTest::BattleServer> server;
    RcTest::TestReceptionServer reception;
    std::unique_ptr<RcTest::BattleJoin> join;
};

TEST(BattleIntegration, TwoClientsPlayAWholeBattle) {
    WholeBattle w;
    Player alice(w.reception.Port()), bob(w.reception.Port());
    Player* players[] = {&alice, &bob};

    // Both log in and ask for a battle; the reception sends each there.
    for (Player* p : players) {
        ClientContext::Scope s(*p->ctx);
        ASSERT_TRUE(p->rc->Connect());
    }
    ASSERT_TRUE(RunUntil(alice, bob, [&] {
        return alice.rc->ConnectState() == Vantor::ERcConnectState::CONNECT &&
               bob.rc->ConnectState() == Vantor::ERcConnectState::CONNECT;
    }));
    for (Player* p : players) {
        ClientContext::Scope s(*p->ctx);
        const std::string access = p == &alice ? "access-1" : "access-2";
        Vantor::Operations::Login::SendRequest(p->rc->Rc(), access, "", 0, "Unknown", "Unknown", "", nullptr);
    }
    ASSERT_TRUE(
        RunUntil(alice, bob, [&] { return alice.rc->Rc().AccountId == 1 && bob.rc->Rc().AccountId == 2; }));
    for (Player* p : players) {
        ClientContext::Scope s(*p->ctx);
        Vantor::Operations::GameRequest::SendRequest(p->rc->Rc(), EGameRules::TEAM_DEATHMATCH, false,
                                                     nullptr);
    }
    ASSERT_TRUE(RunUntil(alice, bob, [&] { return alice.join && bob.join; }));
    EXPECT_EQ(alice.join->first, "127.0.0.1");
    EXPECT_EQ(alice.join->second, "arena");

    // Each connects to the battle, its level starts, and it enters the world
    // once both levels have loaded; the test calls from outside both clients.
    for (Player* p : players) p->StartBattle(w.server->Port());
    ASSERT_TRUE(
        RunUntil(alice, bob, [&] { return alice.Count("connected:yes") && bob.Count("connected:yes"); }));
    for (Player* p : players) {
        ASSERT_NE(p->Net().Scene(), nullptr);
        p->game->OnLoadingWorldComplite();
    }
    ASSERT_TRUE(RunUntil(alice, bob, [&] { return w.server->Players().size() == 2; }));
    const int32_t aliceId = w.server->Player(1)->itemId;
    const int32_t bobId = w.server->Player(2)->itemId;
    ASSERT_TRUE(RunUntil(alice, bob,
                         [&] {
                             return alice.Count("player:" + std::to_string(bobId)) &&
                                    bob.Count("player:" + std::to_string(aliceId)) &&
                                    alice.Count("player:" + std::to_string(aliceId) + ":mine") &&
                                    bob.Count("player:" + std::to_string(bobId) + ":mine");
                         }))
        << ::testing::PrintToString(alice.lines) << ::testing::PrintToString(bob.lines);
    ASSERT_NE(aliceId, bobId);

    // Own robot: the local player, spawned once (the waiting action, the
    // level's fan-out) with the own template; the other's with the foreign one.
    struct Sight {
        Player* p;
        int32_t own, other;
    };
    for (const Sight& s : {Sight{&alice, aliceId, bobId}, Sight{&bob, bobId, aliceId}}) {
        SCOPED_TRACE(s.p == &alice ? "alice" : "bob");
        auto own = s.p->Avatar(s.own);
        auto other = s.p->Avatar(s.other);
        ASSERT_TRUE(own && other);
        EXPECT_TRUE(own->IsMine());
        EXPECT_FALSE(other->IsMine());
        EXPECT_EQ(s.p->Net().Avatar(), own);
        EXPECT_EQ(s.p->Count("player:" + std::to_string(s.own) + ":mine"), 1u);
        EXPECT_EQ(s.p->Count("player:" + std::to_string(s.other)), 1u);
        EXPECT_EQ(s.p->Lines("action:"), std::vector<std::string>{"action:" + std::to_string(s.own)});
        EXPECT_EQ(s.p->probe->spawns, std::vector<int32_t>{s.own});
        EXPECT_EQ(s.p->TemplateOf(*own), "Own");
        EXPECT_EQ(s.p->TemplateOf(*other), "Foreign");
        ASSERT_NE(s.p->ViewOf(*other), nullptr);
        EXPECT_EQ(s.p->ViewOf(*other)->attached, std::vector<int32_t>{s.other});
        EXPECT_EQ(s.p->game->WaitingActions(), 0u);
        // The rules object's fields came under the server's id.
        EXPECT_EQ(s.p->Net().Scene()->RulesImpl()->GetSpawnDelay(), kSpawnDelay);
    }

    // Alice's rays kill Bob; every client hears the kill through its level's
    // rules object: the notice first, then the rule event.
    // The server counts a hit only from where the shooter stands.
    const auto aliceAt = w.server->Player(1)->position +
                         MMO::Common::Vec3(0.0f, RcTest::BattleServer::kTargetCentreHeight, 0.0f);
    for (int shot = 0; shot < 2; ++shot) {
        bool answered = false;
        Vantor::Operations::TryAttack::SendRequest(
            alice.Net(), kRaySlot, aliceAt, {},
            std::vector<Vantor::Operations::TryAttack::HitInfo>{{bobId, 0}}, 1,
            [&](const auto&, MMO::Common::EOpRet) { answered = true; });
        ASSERT_TRUE(RunUntil(alice, bob, [&] { return answered; }));
        w.server->Step(0.5);
    }
    const auto kill = "kill:Alice:Bob:" + std::to_string(kRayWeapon);
    const auto onKill = "rules:" + std::to_string(static_cast<int32_t>(Base::EEvents::ON_KILL));
    ASSERT_TRUE(RunUntil(alice, bob, [&] {
        return alice.Count(onKill) && bob.Count(onKill) &&
               bob.Avatar(bobId)->State == Ev::EItemStates::Death &&
               alice.Avatar(bobId)->State == Ev::EItemStates::Death;
    }));
    for (Player* p : players) {
        auto lines = p->Lines("kill:");
        ASSERT_EQ(lines, std::vector<std::string>{kill});
        auto pos = std::find(p->lines.begin(), p->lines.end(), kill);
        ASSERT_NE(pos, p->lines.end());
        EXPECT_EQ(*std::next(pos), onKill);
        EXPECT_EQ(p->view->damages.size(), 2u);
        for (const auto& [caster, damage] : p->view->damages) {
            EXPECT_EQ(caster, aliceId);
            EXPECT_EQ(damage, kRayPower);
        }
    }

    // Back after the spawn delay of the server's clock, with full hit points.
    w.server->Step(kSpawnDelay - 0.5 - 0.1);
    EXPECT_EQ(w.server->Player(2)->state, static_cast<int32_t>(Ev::EItemStates::Death));
    w.server->Step(0.1);
    ASSERT_TRUE(RunUntil(alice, bob, [&] {
        return bob.Avatar(bobId)->State == Ev::EItemStates::Idle &&
               alice.Avatar(bobId)->State == Ev::EItemStates::Idle &&
               bob.Avatar(bobId)->IntProperty("hp") == 2 * kRayPower &&
               alice.Avatar(bobId)->IntProperty("hp") == 2 * kRayPower;
    }));
    EXPECT_EQ(bob.Net().Avatar(), bob.Avatar(bobId));  // the local player is still the one
    // At the third spawn point: the entries took the first two.
    const auto respawn = RcTest::BattleConfig::DefaultSpawnPoints()[2].position;
    EXPECT_EQ(bob.Avatar(bobId)->Position, respawn);
    EXPECT_EQ(alice.Avatar(bobId)->Position, respawn);

    // The round time runs out: both hear the end with both avatars' rows and
    // their own result, Alice's team first.
    w.server->Step(kRoundTime - w.server->Now());
    ASSERT_TRUE(w.server->Ended());
    ASSERT_TRUE(RunUntil(alice, bob, [&] { return alice.results.size() == 1 && bob.results.size() == 1; }));
    for (Player* p : players) {
        ASSERT_EQ(p->Lines("end:"), std::vector<std::string>{"end:1"});
        ASSERT_EQ(p->endRows.size(), 2u);
        EXPECT_EQ(p->endRows[0].AvatarId, aliceId);
        EXPECT_EQ(p->endRows[0].Kills, 1);
        EXPECT_EQ(p->endRows[1].AvatarId, bobId);
        EXPECT_EQ(p->endRows[1].Deads, 1);
        EXPECT_TRUE(p->game->IsEnd);
        ASSERT_EQ(p->view->ends.size(), 1u);
        EXPECT_EQ(p->view->ends[0].players, p->endRows);
        // The end went to this client's own account cache.
        EXPECT_EQ(p->Net().AccountCache(), &p->rc->Rc());
    }
    EXPECT_EQ(alice.results[0].m_place, 1);
    EXPECT_EQ(bob.results[0].m_place, 2);
    EXPECT_EQ(alice.view->results, std::vector<int32_t>{1});

    // Both leave: one more failed result each, then silence.
    for (Player* p : players) p->game->EndGame();
    for (Player* p : players) {
        EXPECT_EQ(p->game->GetNetGame(), nullptr);
        EXPECT_EQ(p->Lines("connected:").back(), "connected:no");
        EXPECT_EQ(p->game->WaitingActions(), 0u);
    }
    const auto aliceLines = alice.lines.size(), bobLines = bob.lines.size();
    ASSERT_TRUE(RunUntil(alice, bob,
                         [&] { return !w.server->Player(1)->connected && !w.server->Player(2)->connected; }));
    for (int i = 0; i < 20; ++i) RunUntil(alice, bob, [] { return true; });
    EXPECT_EQ(alice.lines.size(), aliceLines);
    EXPECT_EQ(bob.lines.size(), bobLines);
}

}  // namespace

// The product's battle over 127.0.0.1: two clients registered and catalogued
// as roboclient is (RegisterBattleComponents, the battle inventory and
// LoadGeneratedCatalogue over the repository's content) join a battle of the
// test game server. The own robot is the generated one with its rig, the
// local player, its mounts and the real weapon controllers and views; the
// other's robot is the plain item view; the own ray weapon hits the other
// robot and the server takes the hit. Clients run on virtual time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/entry/ClientAudioOutput.h"
#include "app/game/Game.h"
#include "battle/movement/RoboIK.h"
#include "battle/player/Player.h"
#include "battle/views/ItemView.h"
#include "battle/views/TankView.h"
#include "battle/weapons/WeaponController.h"
#include "battle/weapons/WeaponView.h"
#include "client/ClientContext.h"
#include "client/game/AvatarItem.h"
#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "client/game/world/Scene.h"
#include "client/game/world/UniqueId.h"
#include "client/game/world/rules/SceneRules.h"
#include "client/reception/MatchOperations.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/assets/AssetStore.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/LogCapture.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/ClientServices.h"
#include "roboclient/shell/BattleComponents.h"
#include "tests/support/engine/OwnerPump.h"
#include "tests/support/game/ItemViews.h"
#include "tests/support/reception/BattleJoin.h"
#include "tests/support/reception/QuickPeer.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/server/BattleServer.h"
#include "tests/support/services/TempFolder.h"

namespace {

namespace Ev = MMO::Common::Events;
namespace Vantor = MMO::Client::Vantor;
using MMO::Common::World::EGameRules;
using Oradun::Engine::SceneObject;
using Vantor::ClientContext;

constexpr int32_t kVehicle = 1;
constexpr int32_t kRaySlot = 101;     // the left arm
constexpr int32_t kCannonSlot = 102;  // the right arm
constexpr int32_t kRayWeapon = 1;     // the Volcano: a ray of power 125
constexpr int32_t kCannonWeapon = 6;  // the BC-76 cannon
constexpr int32_t kRayPower = 125;
constexpr int32_t kHp = 2000;
constexpr int32_t kRulesId = 7;

// One client as roboclient makes it, on virtual time.
struct Client {
    explicit Client(int receptionPort) {
        options.time = time;
        ctx = std::make_unique<ClientContext>(options);
        ClientContext::Scope s(*ctx);
        log = std::make_unique<Oradun::Engine::LogCapture>(Engine().Log());
        // The services and sound output of a headless client.
        Oradun::Engine::Services::ClientServices::Config services;
        services.context = &Engine();
        services.root = folder.Path();
        InstallClientAudio(Oradun::Engine::Services::ClientServices::Install(services),
                           std::make_unique<Oradun::Engine::RecordingAudioBackend>());
        auto& scene = Engine().Module<Oradun::Engine::Scene>();
        RegisterBattleComponents(scene.Types());
        Engine().Module<Oradun::Engine::AssetStore>().SetContentRoot(RC_CONTENT_DIR);
        catalogued = LoadGeneratedCatalogue(Engine());
        game = &Core::Game::Of(Engine());
        InstallBattleInventory(Engine());
        rc = &Vantor::RcClient::Instance();
        rc->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, true); });
        rc->Init();
        rc->Settings().ServerAddress = "127.0.0.1";
        rc->Settings().ServerPort = receptionPort;
        rcPump = std::make_unique<RcTest::OwnerPump>(Engine(), Vantor::RcClient::kPumpPeriod,
                                                     [this] { rc->OnUpdate(); });
        joined =
            rc->Rc().OnRequestJoinGame.AddListener([this](std::string host, std::string level, EGameRules) {
                join = {host, level};
            });
        game->SetPeerFactory(
            [](MMO::Network::IClietNetworkListener* l) { return RcTest::MakeQuickPeer(l, false); });
        gamePump = std::make_unique<RcTest::OwnerPump>(Engine(), Vantor::NetGame::kPumpPeriod, [this] {
            if (auto* net = game->GetNetGame()) net->OnUpdate();
        });
    }
    ~Client() {
        ClientContext::Scope s(*ctx);
        auto& scene = Engine().Module<Oradun::Engine::Scene>();
        if (SceneObject* r = scene.Find(root)) scene.Destroy(*r);
        game->EndGame();
    }

    Oradun::Engine::EngineContext& Engine() { return ctx->Engine(); }
    Vantor::NetGame& Net() { return *game->GetNetGame(); }
    SceneObject* ObjectOf(int32_t avatarId) {
        auto item = Net().TryGetItem(Ev::EItemType::Avatar, avatarId);
        const Core::ItemUserData* link = item ? game->UserDataOf(*item) : nullptr;
        return link ? Engine().Module<Oradun::Engine::Scene>().Find(link->m_vantorObject) : nullptr;
    }

    // The level: the registry, the rules object under the server's id, the
    // battle-mode view and a floor for the robots to stand on.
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
        rules = &level.AddComponent<RcTest::StandInRules>();
        SceneObject& floor = scene.CreateObject("Floor", &level.GetTransform());
        floor.GetTransform().SetPosition({0, -0.5f, 10});
        floor.AddComponent<Oradun::Physics::BoxCollider>().SetSize({100, 1, 100});
    }

    Tests::TempFolder folder;
    Oradun::Engine::EngineContext::Options options;
    std::shared_ptr<Oradun::Engine::ManualTimeSource> time =
        std::make_shared<Oradun::Engine::ManualTimeSource>();
    std::unique_ptr<ClientContext> ctx;
    std::unique_ptr<Oradun::Engine::LogCapture> log;
    bool catalogued = false;
    Core::Game* game = nullptr;
    Vantor::RcClient* rc = nullptr;
    std::unique_ptr<RcTest::OwnerPump> rcPump, gamePump;
    Oradun::Engine::Subscription joined;
    std::optional<std::pair<std::string, std::string>> join;
    Oradun::Engine::ObjectHandle root;
    RcTest::StandInRules* rules = nullptr;
};

std::string Lines(Client& c) {
    std::string out;
    for (const auto& l : c.log->Lines()) out += l.message + "\n";
    return out;
}

// Frames of 30 ms of game time for both clients, each after 1 ms of real
// time, until done or 10 s of real time.
// Bounded by game time (the level's initial state alone waits 5 s of it),
// with a real-time cap for a slow build (sanitizers).
bool RunUntil(Client& a, Client& b, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; frame < 1000 && std::chrono::steady_clock::now() < end; ++frame) {
        a.ctx->Frame(0.03f);
        b.ctx->Frame(0.03f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(BattleContentIntegration, TheGeneratedRobotFiresItsRayAtTheOtherOverTheServer) {
    auto tickets = std::make_shared<RcTest::BattleTickets>();
    RcTest::BattleConfig config;
    config.tickets = tickets;
    config.hp = kHp;
    config.scoreLimit = 0;
    config.rulesObjectId = kRulesId;
    // Face to face, 20 m apart along z.
    config.spawnPoints = {{{0, 0, 0}, 0.0f}, {{0, 0, 20}, 180.0f}};
    auto server = RcTest::BattleServer::Start(config);
    RcTest::TestReceptionServer reception;
    RcTest::BattleJoin join(*reception.app, tickets, RcTest::BattlePlace{});
    for (int32_t id : {1, 2}) {
        RcTest::TestAccount acc;
        acc.accessToken = "access-" + std::to_string(id);
        acc.accountId = id;
        acc.name = id == 1 ? "Alice" : "Bob";
        acc.team = id;
        acc.robot = RcTest::MakeRobot(kVehicle, {{kRaySlot, kRayWeapon}, {kCannonSlot, kCannonWeapon}});
        ASSERT_TRUE(join.AddAccount(acc));
    }
    Client alice(reception.Port()), bob(reception.Port());
    ASSERT_TRUE(alice.catalogued && bob.catalogued);
    Client* clients[] = {&alice, &bob};

    for (Client* c : clients) {
        ClientContext::Scope s(*c->ctx);
        ASSERT_TRUE(c->rc->Connect());
    }
    ASSERT_TRUE(RunUntil(alice, bob, [&] {
        return alice.rc->ConnectState() == Vantor::ERcConnectState::CONNECT &&
               bob.rc->ConnectState() == Vantor::ERcConnectState::CONNECT;
    }));
    for (Client* c : clients) {
        ClientContext::Scope s(*c->ctx);
        Vantor::Operations::Login::SendRequest(c->rc->Rc(), c == &alice ? "access-1" : "access-2", "", 0,
                                               "Unknown", "Unknown", "", nullptr);
    }
    ASSERT_TRUE(
        RunUntil(alice, bob, [&] { return alice.rc->Rc().AccountId == 1 && bob.rc->Rc().AccountId == 2; }));
    for (Client* c : clients) {
        ClientContext::Scope s(*c->ctx);
        Vantor::Operations::GameRequest::SendRequest(c->rc->Rc(), EGameRules::TEAM_DEATHMATCH, false,
                                                     nullptr);
    }
    ASSERT_TRUE(RunUntil(alice, bob, [&] { return alice.join && bob.join; }));
    for (Client* c : clients) c->StartBattle(server->Port());
    ASSERT_TRUE(RunUntil(alice, bob, [&] { return alice.Net().Scene() && bob.Net().Scene(); }));
    for (Client* c : clients) c->game->OnLoadingWorldComplite();
    ASSERT_TRUE(RunUntil(alice, bob, [&] { return server->Players().size() == 2; }));
    const int32_t aliceId = server->Player(1)->itemId;
    const int32_t bobId = server->Player(2)->itemId;

    // Alice's own robot: the local player with the generated visual, its rig
    // and state graph, and a real controller with its view on each filled mount.
    LevelObjects::Player* player = nullptr;
    LevelObjects::TankView* visual = nullptr;
    LevelObjects::WeaponController* ray = nullptr;
    ASSERT_TRUE(
        RunUntil(alice, bob,
                 [&] {
                     SceneObject* obj = alice.ObjectOf(aliceId);
                     player = obj ? obj->GetComponent<LevelObjects::Player>() : nullptr;
                     visual = player ? player->View() : nullptr;
                     auto* inventory = player ? player->Inventory() : nullptr;
                     if (!visual || !inventory) return false;
                     ray = dynamic_cast<LevelObjects::WeaponController*>(inventory->ControllerOf(kRaySlot));
                     auto* cannon =
                         dynamic_cast<LevelObjects::WeaponController*>(inventory->ControllerOf(kCannonSlot));
                     return ray && ray->View() && cannon && cannon->View();
                 }))
        << Lines(alice) << " player " << (player != nullptr) << " visual " << (visual != nullptr) << " ray "
        << (ray != nullptr);
    EXPECT_EQ(visual->Object().Name(), "Robot" + std::to_string(kVehicle));
    EXPECT_EQ(alice.rules->LocalPlayer(), player);
    auto* rig = visual->Object().GetComponent<LevelObjects::RoboIK>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->m_view, visual);
    ASSERT_NE(rig->m_leftFoot, nullptr);
    ASSERT_NE(rig->m_rightFoot, nullptr);
    EXPECT_EQ(rig->m_leftFoot->Target, rig->m_leftGround);
    ASSERT_NE(visual->m_animator, nullptr);
    EXPECT_NE(visual->m_animator->GetAnimator(), nullptr) << "the state graph was loaded";
    EXPECT_NE(visual->m_towerIK, nullptr);
    EXPECT_EQ(visual->m_footBones.size(), 2u);
    for (int32_t slot : {kRaySlot, kCannonSlot}) {
        auto* mount = visual->GetWeaponSlot(slot);
        ASSERT_NE(mount, nullptr) << slot;
        auto* c = dynamic_cast<LevelObjects::WeaponController*>(player->Inventory()->ControllerOf(slot));
        EXPECT_EQ(c->Object().GetTransform().Parent(), &ResourceManagment::ViewObject(*mount).GetTransform())
            << slot;
        EXPECT_EQ(c->Object().Name(),
                  "WeaponController" + std::to_string(slot == kRaySlot ? kRayWeapon : kCannonWeapon));
        EXPECT_NE(c->View(), nullptr) << slot;
    }

    // Bob on Alice's client: the plain item view bound to his avatar. The
    // remote robot view will load his visual itself; here the test asks.
    SceneObject* bobObj = nullptr;
    ASSERT_TRUE(RunUntil(alice, bob, [&] {
        bobObj = alice.ObjectOf(bobId);
        auto* view = bobObj ? bobObj->GetComponent<LevelObjects::ItemView>() : nullptr;
        return view && view->Storage() && view->Storage()->Vehicle();
    }));
    auto* bobView = bobObj->GetComponent<LevelObjects::ItemView>();
    EXPECT_EQ(bobObj->GetComponent<LevelObjects::Player>(), nullptr);
    {
        ClientContext::Scope s(*alice.ctx);
        bobView->ChangeView();
    }
    ASSERT_TRUE(RunUntil(alice, bob, [&] { return bobView->View() != nullptr; }));

    // The reticle follows the camera; the test aims the arm at Bob's body
    // (20 m off, whichever spawn point each took) and fires the ray through
    // the controller.
    visual->m_aimBones.clear();
    ASSERT_NE(bobView->View()->m_body, nullptr);
    const auto target = bobView->View()->m_body->Position();
    for (Client* c : clients) EXPECT_EQ(c->log->Count(Oradun::Engine::ELogType::Error), 0u) << Lines(*c);
    {
        ClientContext::Scope s(*alice.ctx);
        ray->SetRayTargetPoint(target, false);
        ray->BeginFire();
    }
    auto& mount = ResourceManagment::ViewObject(*visual->GetWeaponSlot(kRaySlot)).GetTransform();
    // Turns the mount so that the muzzle looks at the target.
    const auto aim = [&] {
        using Oradun::Engine::Quaternion;
        if (auto* spawn = ray->BulletSpawnPoint())
            mount.SetRotation(Quaternion::LookRotation(target - spawn->Position()) *
                              Quaternion::Inverse(spawn->Rotation()) * mount.Rotation());
    };
    aim();
    const bool hit = RunUntil(alice, bob, [&] {
        aim();
        return server->Player(2)->hp < kHp;
    });
    {
        ClientContext::Scope s(*alice.ctx);
        ray->EndFire(true);
    }
    ASSERT_TRUE(hit) << Lines(alice) << "rejected " << server->RejectedHits() << " refused "
                     << server->RefusedCount();
    EXPECT_EQ((kHp - server->Player(2)->hp) % kRayPower, 0);
    EXPECT_EQ(server->RejectedHits(), 0u);
    // Bob's client hears its hit points drop.
    ASSERT_TRUE(RunUntil(alice, bob, [&] {
        auto own = bob.Net().TryGetItem(Ev::EItemType::Avatar, bobId);
        return own && own->IntProperty("hp") < kHp;
    }));
    for (Client* c : clients) {
        for (const auto& l : c->log->Lines())
            EXPECT_EQ(l.message.find("Instantiation failed"), std::string::npos) << l.message;
        EXPECT_EQ(c->log->Count(Oradun::Engine::ELogType::Error), 0u);
    }
}

}  // namespace

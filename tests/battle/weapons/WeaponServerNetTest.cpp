// The weapon controller's requests at the test battle server, over
// 127.0.0.1: the client's battle (the fixture's peer) records what the
// controllers send, and a bare connection seated as the same player hands
// those bytes to the server, which checks the reported hits against the
// shooter's position, the weapon's reach and its walls before it applies
// damage. The client's level and the server's spawn points agree.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "client/ConnectionKey.h"
#include "client/game/MyItem.h"
#include "model/events/BattleEvents.h"
#include "model/events/EventDataReader.h"
#include "model/events/ItemEvents.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/ServerPeer.h"
#include "model/operations/OperationData.h"
#include "tests/support/battle/ControllerWorld.h"
#include "tests/support/net/BareClient.h"
#include "tests/support/server/BattleServer.h"

namespace {

using namespace RcWeaponsTest;
namespace Ev = MMO::Common::Events;
using MMO::Common::ReturnCode;

constexpr int32_t kRaySlot = 101;
constexpr int32_t kCannonSlot = 102;
constexpr int32_t kRayWeapon = 1;     // the Volcano: a ray, bullet power 125
constexpr int32_t kCannonWeapon = 6;  // the BC-76 cannon: a projectile, power 851
constexpr int32_t kHp = 2000;

using RcTest::BareClient;

// hp of item as the last change heard says, or -1.
int32_t LastHp(BareClient& c, int32_t itemId) {
    int32_t hp = -1;
    for (const auto& e : c.Events<Ev::ItemPropertiesChanged>())
        if (e->m_itemId == itemId) hp = e->m_newValues.GetInt("hp", hp);
    return hp;
}

struct ServerBattle {
    explicit ServerBattle(std::vector<RcTest::Obstacle> walls = {}) {
        RcTest::BattleConfig config;
        config.tickets = tickets;
        config.hp = kHp;
        config.scoreLimit = 0;
        config.spawnPoints = {{{0, 0, 0}, 0.0f}, {{0, 0, 20}, 180.0f}};
        config.obstacles = std::move(walls);
        server = RcTest::BattleServer::Start(config);
        for (int32_t account : {1, 2}) {
            RcTest::BattleTicket t;
            t.accountId = account;
            t.token = "tok" + std::to_string(account);
            t.name = "P" + std::to_string(account);
            t.team = account;
            t.robot = RcTest::MakeRobot(1, {{kRaySlot, kRayWeapon}, {kCannonSlot, kCannonWeapon}});
            EXPECT_TRUE(tickets->Issue(t));
        }
        Enter(alice, 1);
        Enter(bob, 2);
        aliceId = server->Player(1)->itemId;
        bobId = server->Player(2)->itemId;
    }
    void Enter(BareClient& c, int32_t account) {
        ASSERT_TRUE(c.Connect(server->Port()));
        Op::EnterToWorld::Request req;
        req.m_iAccountId = account;
        req.m_strToken = "tok" + std::to_string(account);
        ASSERT_TRUE(c.WaitOkBody(c.SendRaw(uint8_t(Op::EType::EnterToWorld), req.To())));
    }
    // Hands the client's recorded requests of code to the server as Alice;
    // the answers' bodies, in order.
    std::vector<std::vector<uint8_t>> Relay(ControllerWorld& f, Op::EType code) {
        std::vector<std::vector<uint8_t>> answers;
        for (const auto& s : f.w.peer().sent)
            if (s.code == uint8_t(code))
                if (auto a = alice.WaitOkBody(alice.SendRaw(s.code, s.body))) answers.push_back(*a);
        f.w.peer().sent.clear();
        return answers;
    }

    std::shared_ptr<RcTest::BattleTickets> tickets = std::make_shared<RcTest::BattleTickets>();
    std::unique_ptr<RcTest::BattleServer> server;
    BareClient alice, bob;
    int32_t aliceId = 0, bobId = 0;
};

bool Succeeded(const std::vector<uint8_t>& body) {
    return MMO::Common::OperationData::From<Op::TryAttack::Response>(body, 0)->m_bSuccess;
}

}  // namespace

// The controller's ray attack names Bob's body; the server takes the hit
// (power 125). Behind a wall the client's ray stops there and reports none.
TEST(WeaponServerNet, RayHitsReachTheServerAsReported) {
    ServerBattle b;
    ControllerWorld f(b.aliceId, b.bobId);
    auto* c = f.Controller(kRayWeapon, ControllerWorld::Ray(), nullptr, kRaySlot);
    c->SetRayTargetPoint({0, 1.5f, 20}, false);
    c->BeginFire();
    for (int i = 0; i < 16 && f.Attacks().empty(); ++i) f.Frame();
    c->EndFire(true);
    const auto sent = f.Attacks();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].m_hits.has_value());
    EXPECT_EQ((*sent[0].m_hits)[0].m_itemId, b.bobId);
    EXPECT_EQ(sent[0].m_slotId, kRaySlot);
    const auto answers = b.Relay(f, Op::EType::TryAttack);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Succeeded(answers[0]));
    EXPECT_TRUE(b.bob.Until([&] { return LastHp(b.bob, b.bobId) == kHp - 125; }));
    EXPECT_EQ(b.server->RejectedHits(), 0u);
}

TEST(WeaponServerNet, AWallStopsTheRayOnBothSides) {
    ServerBattle b({{{-2, 0, 9.75f}, {2, 4, 10.25f}}});
    ControllerWorld f(b.aliceId, b.bobId);
    f.Box({0, 2, 10}, {4, 4, 0.5f});
    auto* c = f.Controller(kRayWeapon, ControllerWorld::Ray(), nullptr, kRaySlot);
    c->SetRayTargetPoint({0, 1.5f, 20}, false);
    c->BeginFire();
    for (int i = 0; i < 16 && f.Attacks().empty(); ++i) f.Frame();
    const auto sent = f.Attacks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].m_hits.has_value());
    const auto answers = b.Relay(f, Op::EType::TryAttack);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Succeeded(answers[0]));
    EXPECT_EQ(b.server->Player(2)->hp, kHp);
}

// The cannon's attack carries muzzle and barrel direction; the server makes
// the projectile, and the owner's explosion report at Bob takes its power.
TEST(WeaponServerNet, ProjectileAttackAndItsExplosion) {
    ServerBattle b;
    ControllerWorld f(b.aliceId, b.bobId);
    auto* c = f.Controller(kCannonWeapon, R"([{"type": "WeaponController", "fields": {"m_shootType": 1}}])",
                           nullptr, kCannonSlot);
    c->OneShoot();
    if (f.Attacks().empty()) {  // a charged weapon launches after its delay
        for (int i = 0; i < 32 && f.Attacks().empty(); ++i) f.Frame();
    }
    const auto sent = f.Attacks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0].m_fSpawnDirZ, 1.0f, 1e-4);
    EXPECT_EQ(sent[0].m_slotId, kCannonSlot);
    const auto answers = b.Relay(f, Op::EType::TryAttack);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Succeeded(answers[0]));
    int32_t bulletId = -1;
    ASSERT_TRUE(b.alice.Until([&] {
        for (const auto& e : b.alice.Events<Ev::ItemSubscribed>())
            if (e->m_itemType == uint8_t(Ev::EItemType::Bullet)) bulletId = e->m_itemId;
        return bulletId >= 0;
    }));
    auto* mine = dynamic_cast<MMO::Client::Vantor::MyItem*>(f.own.get());
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->TryCreateExplosion({0, 1.5f, 19.5f}, bulletId, b.bobId, kCannonWeapon));
    b.Relay(f, Op::EType::CreateExplosion);
    EXPECT_TRUE(b.bob.Until([&] { return LastHp(b.bob, b.bobId) == kHp - 851; }));
}

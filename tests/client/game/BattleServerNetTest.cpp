// The test battle server at the wire, over 127.0.0.1, with bare client
// connections: admission by seat, the robots each player sees, relayed
// moves, hits, a kill and the respawn on the server's stepped clock, the end
// of the round, and joining through the reception test server.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/ConnectionKey.h"
#include "model/events/BattleEvents.h"
#include "model/events/EventEnums.h"
#include "model/events/GameEnd.h"
#include "model/events/ItemEvents.h"
#include "model/events/ReceptionEvents.h"
#include "model/events/SceneEvents.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/ServerPeer.h"
#include "model/operations/OperationData.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "model/operations/catalog/LoginOperations.h"
#include "model/operations/catalog/MatchOperations.h"
#include "model/world/Base.h"
#include "tests/support/net/BareClient.h"
#include "tests/support/reception/BattleJoin.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/server/BattleServer.h"

namespace {

namespace Ev = MMO::Common::Events;
namespace Op = MMO::Common::Operations;
using MMO::Common::ReturnCode;
using MMO::Common::Vec3;
using MMO::Common::World::Base;
using Op::EType;

// Notices a server that has gone within 1.5 s.
class BareClient : public RcTest::BareClient {
public:
    BareClient() : RcTest::BareClient(1500) {}
};

// Robot of the tests: the Volcano (weapon 1, a ray, bullet power 125,
// cooldown 0.3 s) in slot 101, the BC-76 cannon (weapon 6, a projectile,
// power 851) in slot 102.
constexpr int32_t kRaySlot = 101;
constexpr int32_t kCannonSlot = 102;
constexpr int32_t kRayWeapon = 1;
constexpr int32_t kCannonWeapon = 6;
// The tests compute expected hp from this, so it has to equal the damage the server deals for one
// Volcano ray: 250 - 125 = 125 after the first hit, 0 after the second.
constexpr int32_t kRayPower = 125;
constexpr int32_t kHp = 250;  // two ray hits

// One battle with its server and two clients. The constructor starts the server with no seats;
// Seat adds them later through the ticket store that both sides hold. Members are destroyed in
// reverse order, so the clients go before the server they are connected to, and the server before
// this fixture's share of the tickets.
struct Battle {
    explicit Battle(const std::function<void(RcTest::BattleConfig&)>& tune = nullptr) {
        RcTest::BattleConfig config;
        config.tickets = tickets;
        config.hp = kHp;
        config.spawnDelay = 3.0f;
        config.roundTime = 60;
        config.scoreLimit = 0;
        config.rulesObjectId = 7;
        // Runs after the defaults and before Start, so a test can override any setting above, the
        // tickets included, and the server still reads the final values.
        if (tune) tune(config);
        server = RcTest::BattleServer::Start(config);
    }
    // Token and name follow from the account id: account 2 gets "tok2" and "P2", which the tests
    // write out literally. A failed ASSERT here returns from Seat alone; the caller goes on, and
    // the missing seat then shows up when the account tries to enter.
    void Seat(int32_t accountId, int32_t team) {
        RcTest::BattleTicket t;
        t.accountId = accountId;
        t.token = "tok" + std::to_string(accountId);
        t.name = "P" + std::to_string(accountId);
        t.team = team;
        t.robot = RcTest::MakeRobot(1, {{kRaySlot, kRayWeapon}, {kCannonSlot, kCannonWeapon}});
        ASSERT_TRUE(tickets->Issue(t));
    }
    // Connects c and enters as accountId with token; the answer.
    std::optional<BareClient::Answer> Enter(BareClient& c, int32_t accountId, const std::string& token) {
        // An empty optional means there was no connection at all. A refusal by the server is an
        // Answer with its own code, so callers check for an answer first and for the code second.
        if (!c.Connect(server->Port())) return std::nullopt;
        Op::EnterToWorld::Request req;
        req.m_iAccountId = accountId;
        req.m_strToken = token;
        return c.WaitAnswer(c.Send(EType::EnterToWorld, req));
    }
    // Both seated on opposite teams and entered.
    void EnterBoth() {
        // The order of entry matters to the tests: alice enters first and stands at spawn point 0,
        // bob second at point 1, and the first respawn after that uses point 2.
        Seat(1, 1);
        Seat(2, 2);
        auto a = Enter(alice, 1, "tok1");
        ASSERT_TRUE(a && a->code == ReturnCode::Ok);
        alice.WaitEvents<Ev::Sv2Cl_CreateOwnerActor>();
        auto b = Enter(bob, 2, "tok2");
        ASSERT_TRUE(b && b->code == ReturnCode::Ok);
        // Waiting does not use events up: they stay in the client's record. After this each client
        // holds exactly one ItemSubscribed, the other's robot, so a test that fires a projectile
        // waits for two and takes index 1.
        ASSERT_EQ(bob.WaitEvents<Ev::ItemSubscribed>().size(), 1u);
        ASSERT_EQ(alice.WaitEvents<Ev::ItemSubscribed>().size(), 1u);
        // Item ids are given out by the server and are not the account ids. Requests and events
        // name robots by item id, while server->Player() takes the account id.
        aliceId = server->Player(1)->itemId;
        bobId = server->Player(2)->itemId;
    }
    // Where accountId's shots leave: its robot's centre, as the server has it.
    MMO::Common::Vec3 Muzzle(int32_t accountId) const {
        return server->Player(accountId)->position +
               MMO::Common::Vec3(0.0f, RcTest::BattleServer::kTargetCentreHeight, 0.0f);
    }
    void From(Op::TryAttack::Request& req, int32_t accountId) const {
        // Reads the position the server holds at this moment. A test that moves the robot first
        // must wait for the answer to the move, or the origin would be that of the old place.
        const auto m = Muzzle(accountId);
        req.m_fSpawnPosX = m.x;
        req.m_fSpawnPosY = m.y;
        req.m_fSpawnPosZ = m.z;
    }
    std::shared_ptr<Op::TryAttack::Response> RayAt(BareClient& c, int32_t targetItemId) {
        // Fires one ray from the shooter's own centre and reports one hit on targetItemId. The
        // account is found by comparing addresses, so c must be this fixture's alice or bob: any
        // other client would be taken for account 2. An attack the server turns down for cooldown
        // still gives a response, with m_bSuccess false, so callers check the pointer and the flag
        // separately.
        Op::TryAttack::Request req;
        From(req, &c == &alice ? 1 : 2);
        req.m_slotId = kRaySlot;
        req.m_spendingBullets = 1;
        req.m_hits = std::vector<Op::TryAttack::HitInfo>{{targetItemId, 0}};
        return c.WaitOk<Op::TryAttack::Response>(c.Send(EType::TryAttack, req));
    }
    // hp of item as the last change c heard says, or -1.
    static int32_t LastHp(BareClient& c, int32_t itemId) {
        // Goes through the changes in order of arrival, so the last one wins. The current value is
        // passed as the default of GetInt, so a change without "hp", such as one of another
        // property, leaves the result as it was. It looks at what has already arrived and does not
        // wait; callers poll it with Until.
        int32_t hp = -1;
        for (const auto& e : c.Events<Ev::ItemPropertiesChanged>())
            if (e->m_itemId == itemId) hp = e->m_newValues.GetInt("hp", hp);
        return hp;
    }

    std::shared_ptr<RcTest::BattleTickets> tickets = std::make_shared<RcTest::BattleTickets>();
    std::unique_ptr<RcTest::BattleServer> server;
    BareClient alice, bob;
    int32_t aliceId = 0, bobId = 0;
};

std::vector<std::shared_ptr<Ev::SceneObjectEvent>> RulesEvents(BareClient& c, int32_t eventId) {
    // Filters what c has received so far by the event's own id, since all notices of the rules
    // object share one event type. It does not wait, so the tests call it inside Until before they
    // index the result.
    std::vector<std::shared_ptr<Ev::SceneObjectEvent>> out;
    for (auto& e : c.Events<Ev::SceneObjectEvent>())
        if (e->m_eventId == eventId) out.push_back(e);
    return out;
}

}  // namespace

TEST(BattleServerNet, EachPlayerSeesItsOwnRobotAndTheOther) {
    Battle b;
    b.EnterBoth();
    // Own robot: at the first spawn point, with the seat's robot.
    auto own = b.alice.Events<Ev::Sv2Cl_CreateOwnerActor>();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->itemId, b.aliceId);
    ASSERT_TRUE(own[0]->position.has_value());
    EXPECT_EQ(*own[0]->position, RcTest::BattleConfig::DefaultSpawnPoints()[0].position);
    ASSERT_TRUE(own[0]->equip && own[0]->equip->m_vehicle && own[0]->equip->m_slots);
    EXPECT_EQ(own[0]->equip->m_vehicle->m_vehicleId, 1);
    EXPECT_EQ((*own[0]->equip->m_slots->Find(kCannonSlot))->m_weaponId, kCannonWeapon);
    // The rules object's fields come to each entering player.
    auto rules = b.alice.Events<Ev::SceneObjectReplication>();
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules[0]->m_id, 7);
    // The values come from the fixture's config, 3.0 and 60. The defaults of -1 make a field that
    // is absent fail the check, here and in the property checks below.
    EXPECT_EQ(rules[0]->m_properties.GetFloat(Base::SpawnDelay, -1.0f), 3.0f);
    EXPECT_EQ(rules[0]->m_properties.GetInt(Base::RoundTime, -1), 60);

    // Each hears of the other's robot, with its equipment, not of its own.
    auto seenByBob = b.bob.Events<Ev::ItemSubscribed>();
    EXPECT_EQ(seenByBob[0]->m_itemId, b.aliceId);
    EXPECT_EQ(seenByBob[0]->m_itemType, static_cast<uint8_t>(Ev::EItemType::Avatar));
    EXPECT_EQ(seenByBob[0]->m_avatarsItemId, b.aliceId);
    ASSERT_TRUE(seenByBob[0]->m_replication && seenByBob[0]->m_equipment);
    auto seenByAlice = b.alice.Events<Ev::ItemSubscribed>();
    EXPECT_EQ(seenByAlice[0]->m_itemId, b.bobId);
    EXPECT_EQ(seenByAlice[0]->m_positionZ, RcTest::BattleConfig::DefaultSpawnPoints()[1].position.z);

    // The whole property set on request; an unknown item has none.
    Op::GetProperties::Request get;
    get.m_itemId = b.bobId;
    auto ok = b.alice.WaitOk<Op::GetProperties::Response>(b.alice.Send(EType::GetProperties, get));
    ASSERT_TRUE(ok && ok->m_bSuccess);
    // The response just says whether the item was found; the properties themselves come as a
    // separate event, which has to be waited for on its own.
    auto props = b.alice.WaitEvents<Ev::ItemProperties>();
    ASSERT_EQ(props.size(), 1u);
    ASSERT_TRUE(props[0]->m_properties);
    const auto& p = *props[0]->m_properties;
    EXPECT_EQ(props[0]->m_itemId, b.bobId);
    EXPECT_EQ(p.GetStr("name", ""), "P2");
    EXPECT_EQ(p.GetInt(Base::Property_AccountId, -1), 2);
    EXPECT_EQ(p.GetInt(Base::Property_ItemTeam, -1), 2);
    EXPECT_EQ(p.GetInt("hp", -1), kHp);
    EXPECT_EQ(p.GetInt("hp.max", -1), kHp);
    EXPECT_EQ(p.GetInt(Base::Property_ItemKills, -1), 0);
    EXPECT_EQ(p.GetInt(Base::Property_ItemDeads, -1), 0);
    get.m_itemId = 424242;
    ok = b.alice.WaitOk<Op::GetProperties::Response>(b.alice.Send(EType::GetProperties, get));
    ASSERT_TRUE(ok);
    // The request for an unknown item is answered with Ok as its code, and the failure shows in
    // m_bSuccess alone.
    EXPECT_FALSE(ok->m_bSuccess);
}

TEST(BattleServerNet, MovesLooksAndJumpsReachTheOtherOnly) {
    Battle b;
    b.EnterBoth();
    Op::Move::Request move;
    move.m_pos = Vec3(3.0f, 0.5f, -7.0f);
    move.m_roll = 45.0f;
    move.m_dt = 0.1f;
    ASSERT_TRUE(b.alice.WaitOk<Op::Move::Response>(b.alice.Send(EType::Move, move, false)));
    Op::LookToPoint::Request look;
    look.m_itemId = b.aliceId;
    look.m_fTargetPosX = 1.0f;
    ASSERT_TRUE(b.alice.WaitOk<Op::LookToPoint::Response>(b.alice.Send(EType::LookToPoint, look, false)));
    ASSERT_TRUE(
        b.alice.WaitOk<Op::Cl2Sv_Jump::Response>(b.alice.Send(EType::Cl2Sv_Jump, Op::Cl2Sv_Jump::Request{})));

    // Bob's events are waited for because alice's answers say nothing about when the relayed
    // copies reach his connection.
    auto moved = b.bob.WaitEvents<Ev::ItemMoved>();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->m_itemId, b.aliceId);
    EXPECT_EQ(moved[0]->m_position, std::optional<Vec3>(Vec3(3.0f, 0.5f, -7.0f)));
    EXPECT_EQ(moved[0]->m_roll, 45.0f);
    auto looked = b.bob.WaitEvents<Ev::ItemLookToPoint>();
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_EQ(looked[0]->m_fTargetX, 1.0f);
    ASSERT_EQ(b.bob.WaitEvents<Ev::ItemJump>().size(), 1u);
    EXPECT_EQ(b.bob.Events<Ev::ItemJump>()[0]->m_itemId, b.aliceId);
    EXPECT_EQ(b.server->Player(1)->position, Vec3(3.0f, 0.5f, -7.0f));
    // The mover gets an answer to its request but no ItemMoved about itself.
    EXPECT_TRUE(b.alice.Events<Ev::ItemMoved>().empty());

    // What the server cannot use is refused and changes nothing.
    struct Case {
        // Sending is put off into a function so that each bad request goes out when the loop
        // reaches its row and is matched with its own answer.
        const char* what;
        std::function<int32_t()> send;
        ReturnCode code;
    };
    Op::Move::Request noPos;
    Op::Move::Request far;
    far.m_pos = Vec3(1e9f, 0.0f, 0.0f);
    // A copy of the request accepted above with just the item changed, so the refusal can come
    // from nothing but the item being someone else's.
    Op::LookToPoint::Request other = look;
    other.m_itemId = b.bobId;
    const Case cases[] = {
        {"move without a position", [&] { return b.alice.Send(EType::Move, noPos); },
         ReturnCode::InvalidOperationParameter},
        {"move off the world", [&] { return b.alice.Send(EType::Move, far); },
         ReturnCode::InvalidOperationParameter},
        {"look for another robot", [&] { return b.alice.Send(EType::LookToPoint, other); },
         ReturnCode::ItemAccessDenied},
    };
    for (const auto& c : cases) {
        auto a = b.alice.WaitAnswer(c.send());
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->code, c.code) << c.what;
    }
    EXPECT_EQ(b.server->Player(1)->position, Vec3(3.0f, 0.5f, -7.0f));
}

TEST(BattleServerNet, HitsKillAndTheRobotRespawnsAfterTheSpawnDelay) {
    Battle b;
    b.EnterBoth();
    // A hit lowers hp by the bullet row's power, for everybody.
    auto shot = b.RayAt(b.alice, b.bobId);
    ASSERT_TRUE(shot && shot->m_bSuccess);
    // Each client hears of the hit on its own connection at its own time, so both are polled. The
    // checks after the polling repeat the condition so that a timeout is reported as a wrong hp
    // value.
    b.bob.Until([&] { return Battle::LastHp(b.bob, b.bobId) == kHp - kRayPower; });
    b.alice.Until([&] { return Battle::LastHp(b.alice, b.bobId) == kHp - kRayPower; });
    EXPECT_EQ(Battle::LastHp(b.bob, b.bobId), kHp - kRayPower);
    EXPECT_EQ(Battle::LastHp(b.alice, b.bobId), kHp - kRayPower);
    auto dmg = b.bob.WaitEvents<Ev::Sv2Cl_DamageInfo>();
    ASSERT_EQ(dmg.size(), 1u);
    EXPECT_EQ(dmg[0]->casterItemId, b.aliceId);
    EXPECT_EQ(dmg[0]->damage, kRayPower);
    // Faster than the weapon's cooldown: refused, no damage.
    shot = b.RayAt(b.alice, b.bobId);
    // The server's clock moves with Step, and no step lies between the two shots: 0 s have passed
    // of the 0.3 s cooldown. The refusal leaves hp at 125.
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shot->m_bSuccess);
    EXPECT_EQ(b.server->Player(2)->hp, kHp - kRayPower);

    // 0.5 s is more than the cooldown of 0.3 s, so the next shot is accepted. Bob's record is
    // cleared before it, so that the counts of state changes and kill notices below start from the
    // fatal shot.
    b.server->Step(0.5);
    b.bob.Clear();
    // The second hit takes the remaining 125, which brings hp to exactly 0 and kills.
    shot = b.RayAt(b.alice, b.bobId);
    ASSERT_TRUE(shot && shot->m_bSuccess);
    // Death, then the kill notice and the counters.
    auto died = b.bob.WaitEvents<Ev::ItemChangeState>();
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0]->m_itemId, b.bobId);
    EXPECT_EQ(died[0]->m_iNewState, static_cast<int32_t>(Ev::EItemStates::Death));
    b.bob.Until([&] { return !RulesEvents(b.bob, static_cast<int32_t>(Base::EEvents::ON_KILL)).empty(); });
    auto kill = RulesEvents(b.bob, static_cast<int32_t>(Base::EEvents::ON_KILL));
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(kill[0]->m_id, 7);
    EXPECT_EQ(kill[0]->m_params.GetStr("killer", ""), "P1");
    EXPECT_EQ(kill[0]->m_params.GetStr("target", ""), "P2");
    EXPECT_EQ(kill[0]->m_params.GetInt("wid", -1), kRayWeapon);
    b.bob.Until([&] { return !RulesEvents(b.bob, 4).empty(); });  // ON_CHANGE_SCORE
    EXPECT_EQ(RulesEvents(b.bob, 4)[0]->m_params.GetInt("score1", -1), 1);
    EXPECT_EQ(b.server->Player(1)->kills, 1);
    EXPECT_EQ(b.server->Player(2)->deads, 1);
    EXPECT_EQ(b.server->TeamScores(), std::make_pair(1, 0));
    // The dead neither move nor are hit.
    b.server->Step(0.5);
    shot = b.RayAt(b.alice, b.bobId);
    ASSERT_TRUE(shot && shot->m_bSuccess);
    EXPECT_EQ(b.server->Player(2)->hp, 0);

    // Not before the spawn delay; then alive at the next spawn point, whole.
    b.server->Step(2.4);  // 2.9 s after the death
    EXPECT_EQ(b.server->Player(2)->state, static_cast<int32_t>(Ev::EItemStates::Death));
    b.server->Step(0.2);
    EXPECT_EQ(b.server->Player(2)->state, static_cast<int32_t>(Ev::EItemStates::Idle));
    // Two state changes since the Clear above: the death first, then the return to Idle. Waiting
    // for one would be satisfied by the death that is already recorded.
    b.bob.WaitEvents<Ev::ItemChangeState>(2);
    auto states = b.bob.Events<Ev::ItemChangeState>();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1]->m_iNewState, static_cast<int32_t>(Ev::EItemStates::Idle));
    auto tp = b.bob.WaitEvents<Ev::ItemTeleport>();
    ASSERT_EQ(tp.size(), 1u);
    EXPECT_EQ(tp[0]->m_itemId, b.bobId);
    // Points 0 and 1 were used when alice and bob entered, so the first respawn takes the third
    // point of the list.
    EXPECT_EQ(tp[0]->m_fTargetX, RcTest::BattleConfig::DefaultSpawnPoints()[2].position.x);
    b.bob.Until([&] { return Battle::LastHp(b.bob, b.bobId) == kHp; });
    EXPECT_EQ(Battle::LastHp(b.bob, b.bobId), kHp);
}

TEST(BattleServerNet, HitsCountOnEnemiesOnlyAndNoMoreThanTheWeaponFires) {
    Battle b([](RcTest::BattleConfig& c) {
        // Large enough that forty counted hits would not kill: 40 x 125 = 5000 would leave 5000,
        // while one counted hit leaves 9875, so a wrong count can be read from the hp. The
        // cooldown is off because the rows shoot one after another without a step.
        c.hp = 10000;
        c.enforceCooldown = false;
    });
    b.EnterBoth();
    // Carol sits on team 1, which is alice's, to be the team mate that must not be hurt.
    b.Seat(3, 1);
    BareClient carol;
    ASSERT_TRUE(b.Enter(carol, 3, "tok3"));
    const int32_t carolId = b.server->Player(3)->itemId;
    struct Case {
        const char* what;
        std::vector<Op::TryAttack::HitInfo> hits;
        // Expected hp after the row. All rows share one battle, so damage from one row would carry
        // into the next; the row that does damage therefore stands last.
        int32_t bobHp, carolHp, aliceHp;
    };
    // The Volcano fires one ray per attack: one hit counts.
    std::vector<Op::TryAttack::HitInfo> many(40, {0, 0});
    for (auto& h : many) h.m_itemId = b.bobId;
    const Case cases[] = {
        {"a team mate", {{carolId, 0}}, 10000, 10000, 10000},
        {"oneself", {{b.aliceId, 0}}, 10000, 10000, 10000},
        {"an unknown item", {{123456, 0}}, 10000, 10000, 10000},
        {"forty hits of one ray", many, 10000 - kRayPower, 10000, 10000},
    };
    for (const auto& c : cases) {
        Op::TryAttack::Request req;
        b.From(req, 1);
        req.m_slotId = kRaySlot;
        req.m_hits = c.hits;
        auto ok = b.alice.WaitOk<Op::TryAttack::Response>(b.alice.Send(EType::TryAttack, req));
        ASSERT_TRUE(ok && ok->m_bSuccess) << c.what;
        EXPECT_EQ(b.server->Player(2)->hp, c.bobHp) << c.what;
        EXPECT_EQ(b.server->Player(3)->hp, c.carolHp) << c.what;
        EXPECT_EQ(b.server->Player(1)->hp, c.aliceHp) << c.what;
    }
    // A slot the robot lacks fires nothing.
    Op::TryAttack::Request empty;
    // The refusal is again an Ok answer with m_bSuccess false, and bob keeps the 9875 left by the
    // last row above, although the request claims a hit on him.
    empty.m_slotId = 999;
    empty.m_hits = std::vector<Op::TryAttack::HitInfo>{{b.bobId, 0}};
    auto no = b.alice.WaitOk<Op::TryAttack::Response>(b.alice.Send(EType::TryAttack, empty));
    ASSERT_TRUE(no);
    EXPECT_FALSE(no->m_bSuccess);
    EXPECT_EQ(b.server->Player(2)->hp, 10000 - kRayPower);
}

// Clients decide what their rays hit; the server counts a reported hit only
// when it is one the shooter could have made.
TEST(BattleServerNet, AReportedHitCountsOnlyFromTheShooterInRangeAndInSight) {
    // A wall across the middle of the line from alice (z -20) to bob (z 20),
    // and one off to the side of it.
    const RcTest::Obstacle across{Vec3(-2.0f, 0.0f, -1.0f), Vec3(2.0f, 4.0f, 1.0f)};
    // The shot runs along x = 0. This wall begins at x = 10 and must not stop it, while the other
    // spans x from -2 to 2 and height 0 to 4, across the line at centre height.
    const RcTest::Obstacle aside{Vec3(10.0f, 0.0f, -1.0f), Vec3(12.0f, 4.0f, 1.0f)};
    struct Case {
        const char* what;
        std::vector<RcTest::Obstacle> walls;
        Vec3 aliceAt;       // where alice moved before shooting
        Vec3 originOffset;  // of the reported origin from her centre
        bool counts;
    };
    // Each refused row breaks one rule and keeps the others. The reported origin 30 units ahead
    // lies at z 10, with a clear line to bob and well in range, so just its distance from the
    // shooter can count against it. The accepted muzzle offset (1, 1, 2) is about 2.4 units long.
    const Case cases[] = {
        {"in the open", {aside}, Vec3(0.0f, 0.0f, -20.0f), Vec3(), true},
        {"from the muzzle a little off the centre",
         {},
         Vec3(0.0f, 0.0f, -20.0f),
         Vec3(1.0f, 1.0f, 2.0f),
         true},
        {"through a wall", {across}, Vec3(0.0f, 0.0f, -20.0f), Vec3(), false},
        {"from where the shooter is not", {}, Vec3(0.0f, 0.0f, -20.0f), Vec3(0.0f, 0.0f, 30.0f), false},
        // The Volcano reaches 400 units (speed 400 for 1 s).
        // With bob at z 20: 410 and 400 units away.
        {"beyond the weapon's range", {}, Vec3(0.0f, 0.0f, -390.0f), Vec3(), false},
        {"at the edge of the range", {}, Vec3(0.0f, 0.0f, -380.0f), Vec3(), true},
    };
    for (const auto& c : cases) {
        // Each row needs a battle of its own: the walls are fixed when the server starts, and
        // RejectedHits and bob's hp run on from shot to shot. The one shot of a row is thus judged
        // from zero, with a full 10000 hp.
        Battle b([&](RcTest::BattleConfig& config) {
            config.hp = 10000;
            config.obstacles = c.walls;
        });
        b.EnterBoth();
        // The server must have taken the new place before From reads it; the answer awaited below
        // ensures that. The origin then matches where alice stands, and the row's offset is added
        // to it.
        Op::Move::Request move;
        move.m_pos = c.aliceAt;
        ASSERT_TRUE(b.alice.WaitOk<Op::Move::Response>(b.alice.Send(EType::Move, move, false))) << c.what;
        Op::TryAttack::Request req;
        b.From(req, 1);
        req.m_fSpawnPosX += c.originOffset.x;
        req.m_fSpawnPosY += c.originOffset.y;
        req.m_fSpawnPosZ += c.originOffset.z;
        req.m_slotId = kRaySlot;
        req.m_hits = std::vector<Op::TryAttack::HitInfo>{{b.bobId, 2}};
        auto ok = b.alice.WaitOk<Op::TryAttack::Response>(b.alice.Send(EType::TryAttack, req));
        // The attack itself stands either way: only the hit is not counted.
        ASSERT_TRUE(ok && ok->m_bSuccess) << c.what;
        EXPECT_EQ(b.server->Player(2)->hp, c.counts ? 10000 - kRayPower : 10000) << c.what;
        EXPECT_EQ(b.server->RejectedHits(), c.counts ? 0u : 1u) << c.what;
    }
}

TEST(BattleServerNet, AnExplosionHurtsOnlyWithinItsBlastInSightOfItsProjectile) {
    // The cannon: blast radius 15, flies 500 units a second for 2 s.
    const RcTest::Obstacle wall{Vec3(-5.0f, 0.0f, 10.0f), Vec3(5.0f, 6.0f, 12.0f)};
    // Distances to bob's centre at z 20, against a radius of 15: z 18 is 2 away, z 12 is 8, z 9 is
    // 11 and z 40 is 20. So z 9 is near enough, and what refuses it is the wall from z 10 to 12; z
    // 12 lies on the wall's own face and is not blocked by it. The last row repeats the first with
    // another launch point, so the launch alone decides it.
    struct Case {
        const char* what;
        Vec3 launchOffset;  // of the launch from alice's centre
        Vec3 at;            // where the owner says it exploded
        bool counts;
    };
    // Bob's centre is (0, 1.5, 20).
    const Case cases[] = {
        {"next to the target", Vec3(), Vec3(0.0f, 1.5f, 18.0f), true},
        {"on the wall's face towards the target", Vec3(), Vec3(0.0f, 1.5f, 12.0f), true},
        {"behind the wall", Vec3(), Vec3(0.0f, 1.5f, 9.0f), false},
        {"too far for its blast", Vec3(), Vec3(0.0f, 1.5f, 40.0f), false},
        {"launched far from its shooter", Vec3(0.0f, 0.0f, 30.0f), Vec3(0.0f, 1.5f, 18.0f), false},
    };
    for (const auto& c : cases) {
        // A new battle for each row, as a counted explosion kills bob and raises the counters. The
        // hp stays at the fixture's 250, which one blast of power 851 brings to 0.
        Battle b([&](RcTest::BattleConfig& config) { config.obstacles = {wall}; });
        b.EnterBoth();
        Op::TryAttack::Request fire;
        b.From(fire, 1);
        fire.m_fSpawnPosX += c.launchOffset.x;
        fire.m_fSpawnPosY += c.launchOffset.y;
        fire.m_fSpawnPosZ += c.launchOffset.z;
        fire.m_slotId = kCannonSlot;
        fire.m_fSpawnDirZ = 1.0f;
        auto ok = b.alice.WaitOk<Op::TryAttack::Response>(b.alice.Send(EType::TryAttack, fire));
        // The attack succeeds in every row, the far launch included; that launch is held against
        // the explosion reported later, not against the shot.
        ASSERT_TRUE(ok && ok->m_bSuccess) << c.what;
        // The first ItemSubscribed is bob's robot from the entry, the second the projectile just
        // fired. Its item id is made by the server, and the explosion report has to name it.
        auto bullets = b.alice.WaitEvents<Ev::ItemSubscribed>(2);
        ASSERT_EQ(bullets.size(), 2u) << c.what;
        Op::CreateExplosion::Request boom;
        boom.m_itemId = b.aliceId;
        boom.m_bulletItemId = bullets[1]->m_itemId;
        boom.m_targetItemId = b.bobId;
        boom.m_weaponDbId = kCannonWeapon;
        boom.m_fPosX = c.at.x;
        boom.m_fPosY = c.at.y;
        boom.m_fPosZ = c.at.z;
        ASSERT_TRUE(b.alice.WaitOk<Op::CreateExplosion::Response>(b.alice.Send(EType::CreateExplosion, boom)))
            << c.what;
        // The report is answered Ok whether or not it hurts anyone. What tells the rows apart is
        // bob's hp and the server's count of rejected hits.
        EXPECT_EQ(b.server->Player(2)->hp, c.counts ? 0 : kHp) << c.what;
        EXPECT_EQ(b.server->RejectedHits(), c.counts ? 0u : 1u) << c.what;
    }
}

TEST(BattleServerNet, ABattleAdmitsAtMostItsPlayersAndProjectilesAreBounded) {
    Battle b([](RcTest::BattleConfig& c) {
        c.maxPlayers = 1;
        c.enforceCooldown = false;
    });
    // Both accounts get a seat, so bob's token is good and the full battle is the one reason left
    // to refuse him. That has its own code, InvalidOperation, where a bad seat or token gives
    // ItemAccessDenied.
    b.Seat(1, 1);
    b.Seat(2, 2);
    ASSERT_EQ(b.Enter(b.alice, 1, "tok1")->code, ReturnCode::Ok);
    auto full = b.Enter(b.bob, 2, "tok2");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->code, ReturnCode::InvalidOperation);
    Op::TryAttack::Request fire;
    fire.m_slotId = kCannonSlot;
    int fired = 0;
    // Three shots more than the limit, with the clock standing still and no explosion reported, so
    // no projectile leaves the battle meanwhile. The number accepted must be the limit exactly:
    // one less or one more fails the check.
    for (std::size_t i = 0; i < RcTest::BattleServer::kMaxBulletsPerPlayer + 3; ++i) {
        auto ok = b.alice.WaitOk<Op::TryAttack::Response>(b.alice.Send(EType::TryAttack, fire));
        ASSERT_TRUE(ok);
        fired += ok->m_bSuccess;
    }
    EXPECT_EQ(fired, static_cast<int>(RcTest::BattleServer::kMaxBulletsPerPlayer));
    // Once they have flown their life time (2 s) and the grace, there is room again.
    b.server->Step(2.0 + RcTest::BattleServer::kBulletGrace);
    auto ok = b.alice.WaitOk<Op::TryAttack::Response>(b.alice.Send(EType::TryAttack, fire));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->m_bSuccess);
}

TEST(BattleServerNet, ProjectilesAreTheServersAndOnlyTheirOwnerReportsThem) {
    Battle b;
    b.EnterBoth();
    Op::TryAttack::Request fire;
    b.From(fire, 1);
    fire.m_slotId = kCannonSlot;
    fire.m_fSpawnDirZ = 1.0f;
    // Hits claimed with a projectile weapon count for nothing.
    fire.m_hits = std::vector<Op::TryAttack::HitInfo>{{b.bobId, 0}};
    auto ok = b.alice.WaitOk<Op::TryAttack::Response>(b.alice.Send(EType::TryAttack, fire));
    ASSERT_TRUE(ok && ok->m_bSuccess);
    // Both players hear of a projectile, its owner too, unlike robots, where a player hears just
    // of the other's. Index 0 is alice's robot, index 1 the projectile.
    auto bullets = b.bob.WaitEvents<Ev::ItemSubscribed>(2);
    ASSERT_EQ(bullets.size(), 2u);
    // Refers into an event held by the vector above, which therefore has to live as long as bullet
    // is used, down to the end of the test.
    const auto& bullet = *bullets[1];
    EXPECT_EQ(bullet.m_itemType, static_cast<uint8_t>(Ev::EItemType::Bullet));
    EXPECT_EQ(bullet.m_avatarsItemId, b.aliceId);
    ASSERT_TRUE(bullet.m_replication);
    EXPECT_EQ(bullet.m_replication->m_casterId, b.aliceId);
    EXPECT_EQ(bullet.m_replication->m_weaponId, kCannonWeapon);
    EXPECT_EQ(bullet.m_replication->m_id, 6);
    EXPECT_EQ(b.alice.WaitEvents<Ev::ItemSubscribed>(2).size(), 2u);
    EXPECT_EQ(b.server->Player(2)->hp, kHp);

    Op::CreateExplosion::Request boom;
    boom.m_itemId = b.bobId;  // from a player who did not fire it
    boom.m_bulletItemId = bullet.m_itemId;
    boom.m_targetItemId = b.aliceId;
    boom.m_weaponDbId = kCannonWeapon;
    // Bob names his own robot as the owner, but the projectile was fired by alice, so the report
    // is refused. The projectile remains and alice can still report it below.
    auto refused = b.bob.WaitAnswer(b.bob.Send(EType::CreateExplosion, boom));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, ReturnCode::ItemAccessDenied);
    // The same request made valid: the owner is the one who fired, and the point is bob's centre,
    // so neither distance nor sight can stop the damage.
    boom.m_itemId = b.aliceId;
    boom.m_targetItemId = b.bobId;
    const auto atBob = b.Muzzle(2);
    boom.m_fPosX = atBob.x;
    boom.m_fPosY = atBob.y;
    boom.m_fPosZ = atBob.z;
    ASSERT_TRUE(b.alice.WaitOk<Op::CreateExplosion::Response>(b.alice.Send(EType::CreateExplosion, boom)));
    auto gone = b.bob.WaitEvents<Ev::ItemDestroyed>();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]->m_itemId, bullet.m_itemId);
    EXPECT_EQ(b.server->Player(2)->hp, 0);  // 851 against 250
    EXPECT_EQ(b.server->Player(2)->state, static_cast<int32_t>(Ev::EItemStates::Death));
    // The same victim once per projectile.
    ASSERT_TRUE(b.alice.WaitOk<Op::CreateExplosion::Response>(b.alice.Send(EType::CreateExplosion, boom)));
    // The repeated report is answered Ok as well, but bob's deaths stay at 1.
    EXPECT_EQ(b.server->Player(2)->deads, 1);
}

TEST(BattleServerNet, TheRoundEndsWithGameEndAndEachPlayersResult) {
    Battle b;
    b.EnterBoth();
    // Deals the damage on the server directly, with no shot from a client: account 2 loses its
    // whole hp to account 1. The kill gives team 1 the score of 1 that the results below show.
    ASSERT_TRUE(b.server->Damage(2, kHp, 1, kRayWeapon));
    // The round lasts 60 s: at 59 it still runs, and the next second ends it. The score is already
    // 1 to 0 here, so a score limit of 0 does not end the round.
    b.server->Step(59.0);
    EXPECT_FALSE(b.server->Ended());
    b.server->Step(1.0);
    EXPECT_TRUE(b.server->Ended());
    // Both clients get the same GameEnd with the results of both players, the better one first.
    // PlayerGameResult comes once to each and holds that player's own figures, checked after the
    // loop.
    for (auto* c : {&b.alice, &b.bob}) {
        auto end = c->WaitEvents<Ev::GameEnd>();
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(end[0]->m_winnerTeamId, 1);
        EXPECT_EQ(end[0]->m_scoreTeam1, 1);
        ASSERT_TRUE(end[0]->m_resultsV2);
        ASSERT_EQ(end[0]->m_resultsV2->size(), 2u);
        const auto& first = (*end[0]->m_resultsV2)[0];
        EXPECT_EQ(first.m_accountId, 1);
        EXPECT_EQ(first.m_kills, 1);
        EXPECT_TRUE(first.m_winner);
        EXPECT_EQ(first.m_place, 1);
        EXPECT_EQ((*end[0]->m_resultsV2)[1].m_death, 1);
        EXPECT_EQ(c->WaitEvents<Ev::PlayerGameResult>().size(), 1u);
    }
    EXPECT_EQ(b.alice.Events<Ev::PlayerGameResult>()[0]->m_kills, 1);
    EXPECT_EQ(b.alice.Events<Ev::PlayerGameResult>()[0]->m_place, 1);
    EXPECT_EQ(b.bob.Events<Ev::PlayerGameResult>()[0]->m_place, 2);
    // After the end nothing is hit any more.
    EXPECT_FALSE(b.server->Damage(1, 10));
}

TEST(BattleServerNet, TheScoreLimitEndsTheRound) {
    Battle b([](RcTest::BattleConfig& c) { c.scoreLimit = 1; });
    b.EnterBoth();
    ASSERT_TRUE(b.server->Damage(1, kHp, 2, kRayWeapon));
    // No Step comes before this check: the kill that reaches the limit ends the round at once,
    // inside Damage.
    EXPECT_TRUE(b.server->Ended());
    auto end = b.alice.WaitEvents<Ev::GameEnd>();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]->m_winnerTeamId, 2);
}

TEST(BattleServerNet, OnlyAnUnusedSeatWithItsTokenIsAdmitted) {
    Battle b;
    b.Seat(1, 1);
    struct Case {
        const char* what;
        int32_t account;
        std::string token;
    };
    // Each row has one thing wrong: a token in the right form but for another account, a good
    // token under an account without a seat, and no token at all.
    const Case refused[] = {
        {"wrong token", 1, "tok2"}, {"unknown account", 9, "tok1"}, {"empty token", 1, ""}};
    for (const auto& c : refused) {
        // A new connection for each row. The refusal does not close it: the request sent next is
        // still answered, with InvalidOperation.
        BareClient client;
        auto a = b.Enter(client, c.account, c.token);
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->code, ReturnCode::ItemAccessDenied) << c.what;
        // Not admitted: nothing about the world, and no other request served.
        Op::GetProperties::Request get;
        auto other = client.WaitAnswer(client.Send(EType::GetProperties, get));
        ASSERT_TRUE(other);
        EXPECT_EQ(other->code, ReturnCode::InvalidOperation) << c.what;
        EXPECT_TRUE(client.Events<Ev::Sv2Cl_CreateOwnerActor>().empty()) << c.what;
    }
    BareClient first, second;
    auto a = b.Enter(first, 1, "tok1");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->code, ReturnCode::Ok);
    a = b.Enter(second, 1, "tok1");  // a seat admits one connection
    ASSERT_TRUE(a);
    EXPECT_EQ(a->code, ReturnCode::ItemAccessDenied);
    EXPECT_EQ(b.server->Players().size(), 1u);
    // Counts refused requests of every kind, not just entries: three rows with two refusals each,
    // the entry and the GetProperties, make 6, and the second use of the seat makes 7.
    EXPECT_EQ(b.server->RefusedCount(), 7u);
}

TEST(BattleServerNet, APlayerJoinsThroughTheReceptionTestServer) {
    Battle b;
    RcTest::TestReceptionServer reception;
    RcTest::BattlePlace place;
    place.levelName = "arena";
    // The reception side is given the same ticket store that the battle server checks. That is the
    // whole link between the two: a seat issued here after matching can be redeemed there.
    RcTest::BattleJoin join(*reception.app, b.tickets, place);
    RcTest::TestAccount acc;
    acc.accessToken = "access-1";
    acc.accountId = 11;
    acc.name = "Eve";
    acc.robot = RcTest::MakeRobot(1, {{kRaySlot, kRayWeapon}});
    ASSERT_TRUE(join.AddAccount(acc));

    BareClient rc;
    ASSERT_TRUE(rc.Connect(reception.Port()));
    Op::Login::Request bad;
    // Sent over the connection that logs in afterwards, which also shows that a refused login does
    // not spoil it.
    bad.m_accessGuid = std::string("access-2");
    auto no = rc.WaitAnswer(rc.Send(EType::Login, bad));
    ASSERT_TRUE(no);
    EXPECT_EQ(no->code, ReturnCode::ItemAccessDenied);
    Op::Login::Request login;
    login.m_accessGuid = std::string("access-1");
    auto me = rc.WaitOk<Op::Login::Response>(rc.Send(EType::Login, login));
    ASSERT_TRUE(me && me->m_strConnectionToken);
    EXPECT_EQ(me->m_iAccontId, 11);
    // Logged in but not matched: no seat yet.
    BareClient early;
    // The same account and token are admitted further down, after GameRequest, so the seat comes
    // from the matching and not from the login. The refused try does not use the token up.
    auto a = b.Enter(early, 11, *me->m_strConnectionToken);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->code, ReturnCode::ItemAccessDenied);

    ASSERT_TRUE(
        rc.WaitOk<Op::GameRequest::Response>(rc.Send(EType::GameRequest, Op::GameRequest::Request{})));
    auto joined = rc.WaitEvents<Ev::Rc2Cl_JoinGame>();
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0]->m_host, "127.0.0.1");
    EXPECT_EQ(joined[0]->m_levelName, "arena");
    EXPECT_NE(joined[0]->m_token, *me->m_strConnectionToken);  // the connection token stays with the login

    BareClient game;
    a = b.Enter(game, 11, *me->m_strConnectionToken);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->code, ReturnCode::Ok);
    auto own = game.WaitEvents<Ev::Sv2Cl_CreateOwnerActor>();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(b.server->Player(11)->name, "Eve");
    EXPECT_EQ(b.server->Player(11)->team, 1);
}

TEST(BattleServerNet, ATestScriptPushesEventsAndLeaversDisappear) {
    Battle b;
    b.EnterBoth();
    // The push calls return how many players were reached: 1 for bob, 2 for everyone, and 0 for
    // account 99, which is not in the battle and causes no error.
    EXPECT_EQ(b.server->PushTo(2, Ev::Sv2Cl_ShowEmoji(b.aliceId, "smile")), 1);
    auto emoji = b.bob.WaitEvents<Ev::Sv2Cl_ShowEmoji>();
    ASSERT_EQ(emoji.size(), 1u);
    EXPECT_EQ(emoji[0]->m_emoji, "smile");
    EXPECT_TRUE(b.alice.Events<Ev::Sv2Cl_ShowEmoji>().empty());
    EXPECT_EQ(b.server->PushToAll(Ev::ItemJump(0, b.aliceId)), 2);
    EXPECT_EQ(b.server->PushTo(99, Ev::ItemJump(0, b.aliceId)), 0);
    // The server keeps a record of what it sent, by account and event code, so a test can check a
    // push without reading it from a client.
    bool recorded = false;
    for (const auto& s : b.server->Sent())
        recorded |= s.accountId == 2 && s.code == static_cast<uint8_t>(Ev::EDataType::Sv2Cl_ShowEmoji);
    EXPECT_TRUE(recorded);

    b.alice.Leave();
    auto gone = b.bob.WaitEvents<Ev::ItemDestroyed>();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]->m_itemId, b.aliceId);
    // The one who left keeps an entry on the server, marked as not connected, while the others see
    // the robot destroyed. Player(1) can therefore still be read here.
    EXPECT_FALSE(b.server->Player(1)->connected);
}

TEST(BattleServerNet, GarbageRequestsAreAnsweredAndChangeNothingThatMatters) {
    // Bob's garbage may have moved him anywhere: the hit checks are not what
    // this test is about.
    Battle b([](RcTest::BattleConfig& c) {
        c.enforceCooldown = false;
        c.checkHits = false;
    });
    b.EnterBoth();
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(35);
    const uint8_t codes[] = {1, 3, 4, 5, 6, 7, 8, 30, 33, 34, 35, 36, 38, 52, 53, 54, 57, 75, 9, 37, 200};
    std::vector<int32_t> ids;
    for (uint8_t code : codes)
        for (int i = 0; i < 8; ++i) {
            std::vector<uint8_t> body(rng() % 48);
            for (auto& byte : body) byte = static_cast<uint8_t>(rng());
            if (!body.empty() && i % 2 == 0) body[0] = 0;  // past the presence byte half the time
            // All 21 codes x 8 bodies = 168 requests go out before any answer is read, and the ids
            // kept here match the answers afterwards. What an answer says is not checked, just
            // that each request gets one.
            ids.push_back(b.bob.SendRaw(code, std::move(body)));
        }
    for (int32_t id : ids) ASSERT_TRUE(b.bob.WaitAnswer(id)) << "exchange " << id;
    // Whatever those said, the battle is as it was for everybody else.
    const auto alice = *b.server->Player(1);
    EXPECT_EQ(alice.hp, kHp);
    EXPECT_EQ(alice.state, static_cast<int32_t>(Ev::EItemStates::Idle));
    EXPECT_EQ(alice.position, RcTest::BattleConfig::DefaultSpawnPoints()[0].position);
    const auto bob = *b.server->Player(2);
    EXPECT_TRUE(bob.connected);
    EXPECT_TRUE(std::isfinite(bob.position.x) &&
                std::fabs(bob.position.x) <= RcTest::BattleServer::kMaxCoordinate);
    EXPECT_EQ(b.server->Players().size(), 2u);
    // Bob shoots after all his garbage, which shows that his connection still works and his robot
    // can still fire. The one hit leaves alice 250 - 125 = 125.
    auto shot = b.RayAt(b.bob, b.aliceId);
    ASSERT_TRUE(shot && shot->m_bSuccess);
    EXPECT_EQ(b.server->Player(1)->hp, kHp - kRayPower);
}

TEST(BattleServerConfig, SettingsOutOfRangeAreRefusedBeforeAPortOpens) {
    // Each row spoils one setting of a config that is otherwise valid. NaN has its own row because
    // every ordered comparison with it is false: a plain test for a delay below 0 would let it
    // through.
    const std::pair<const char*, std::function<void(RcTest::BattleConfig&)>> cases[] = {
        {"no tickets", [](auto& c) { c.tickets.reset(); }},
        {"no players", [](auto& c) { c.maxPlayers = 0; }},
        {"too many players", [](auto& c) { c.maxPlayers = RcTest::BattleConfig::kMaxPlayers + 1; }},
        {"min above max", [](auto& c) { c.minPlayers = c.maxPlayers + 1; }},
        {"negative spawn delay", [](auto& c) { c.spawnDelay = -1.0f; }},
        {"NaN spawn delay", [](auto& c) { c.spawnDelay = std::numeric_limits<float>::quiet_NaN(); }},
        {"zero round", [](auto& c) { c.roundTime = 0; }},
        {"negative score limit", [](auto& c) { c.scoreLimit = -1; }},
        {"spawn point off the world",
         [](auto& c) {
             c.spawnPoints = {{Vec3(1e9f, 0, 0), 0}};
         }},
        {"port", [](auto& c) { c.port = 70000; }},
    };
    for (const auto& [what, change] : cases) {
        RcTest::BattleConfig c;
        // Tickets are set first, since a config without them is refused for that alone and the
        // other rows would then prove nothing. The first row takes them away again.
        c.tickets = std::make_shared<RcTest::BattleTickets>();
        change(c);
        EXPECT_THROW(RcTest::BattleServer::Start(c), std::invalid_argument) << what;
    }
}

namespace {
// A ticket with only its account and token set.
RcTest::BattleTicket Ticket(int32_t accountId, std::string token) {
    // Name, team and robot stay at their defaults, as the store takes such a ticket too; the tests
    // below use the account, the token and the number of seats.
    RcTest::BattleTicket t;
    t.accountId = accountId;
    t.token = std::move(token);
    return t;
}
}  // namespace

TEST(BattleServerConfig, TicketsAreBoundedAndTakenOnce) {
    RcTest::BattleTickets t;
    EXPECT_FALSE(t.Issue(Ticket(0, "x")));
    EXPECT_FALSE(t.Issue(Ticket(1, "")));
    EXPECT_FALSE(t.Issue(Ticket(1, std::string(RcTest::BattleTickets::kMaxTokenLength + 1, 'a'))));
    // Fills the store to its limit with accounts 1 up to kMaxTickets. Account 100000 is then a new
    // seat with no room left, while account 1 already has one and may be replaced.
    for (int i = 1; i <= static_cast<int>(RcTest::BattleTickets::kMaxTickets); ++i)
        ASSERT_TRUE(t.Issue(Ticket(i, "t")));
    EXPECT_FALSE(t.Issue(Ticket(100000, "t")));
    EXPECT_TRUE(t.Issue(Ticket(1, "again")));  // replacing a seat needs no room
    // The replacement made the old token worthless. This failed try leaves the seat in place, so
    // the right token still works on the next line, and after that the seat is gone.
    EXPECT_FALSE(t.Redeem(1, "t"));
    EXPECT_TRUE(t.Redeem(1, "again"));
    EXPECT_FALSE(t.Redeem(1, "again"));
    EXPECT_NE(RcTest::BattleTickets::NewToken(), RcTest::BattleTickets::NewToken());
    EXPECT_EQ(RcTest::BattleTickets::NewToken().size(), 32u);
}

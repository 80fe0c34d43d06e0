// The bots' and turrets' AI on one or two clients: what each client sends
// while a bot patrols, finds, follows, attacks and loses its target; a
// turret's ownership by "aiowner"; the state table's edges.
#include <gtest/gtest.h>

#include "database/StaticDb.h"
#include "tests/support/battle/AiWorld.h"

namespace {

using namespace RcAiTest;
using EItemStates = MMO::Common::Events::EItemStates;
using MMO::Common::Vec3;

constexpr int32_t kBot = 20;

Ev::Sv2Cl_AiChangeState NavPoint(int32_t msg, Vec3 at) {
    return Ev::Sv2Cl_AiChangeState(kBot, msg, Ev::Sv2Cl_AiChangeState::NewNavPoint{7, at}, std::nullopt,
                                   std::nullopt, std::nullopt);
}
Ev::Sv2Cl_AiChangeState PathOf(int32_t msg, std::vector<Vec3> path) {
    return Ev::Sv2Cl_AiChangeState(kBot, msg, std::nullopt, std::nullopt,
                                   Ev::Sv2Cl_AiChangeState::NewPath{path}, std::nullopt);
}
Ev::Sv2Cl_AiChangeState TargetOf(int32_t msg, int32_t id) {
    return Ev::Sv2Cl_AiChangeState(kBot, msg, std::nullopt, Ev::Sv2Cl_AiChangeState::NewTarget{id},
                                   std::nullopt, std::nullopt);
}

// One client's whole bot story; the same decisions reach every client.
struct BotClient {
    BotClient() {
        w.OwnTr().SetPosition({48, 0, 28});
        w.own->Position = {48, 0, 28};
        bot = w.Remote<TestBot>(kBot, {12, 0, 12}, Ev::EAiType::SimplePlayer);
    }
    std::string State() {
        auto* a = bot->m_controller;
        for (const char* s : {"Idle", "Patrol", "MoveToTarget", "SimpleAttack", "Death"})
            if (a->GetCurrentAnimatorStateInfo(0).IsName(s)) return s;
        return "?";
    }
    AiWorld w;
    TestBot* bot = nullptr;
};

TEST(AiBot, PatrolsFindsFollowsAttacksAndLosesItsTargetOnTwoClients) {
    BotClient a, b;
    std::vector<BotClient*> clients{&a, &b};
    for (auto* c : clients) {
        ASSERT_NE(c->bot, nullptr);
        ASSERT_NE(c->bot->m_controller, nullptr);
        c->w.Run(1.25);
        EXPECT_EQ(c->State(), "Idle");
        // The server's point: the client answers with the mesh path to it.
        c->w.Decide(NavPoint(1, {30, 0, 20}));
    }
    for (auto* c : clients) {
        auto sent = c->w.Requests();
        ASSERT_FALSE(sent.empty());
        ASSERT_EQ(sent.back().m_type, uint8_t(EAiReqType::eSET_PATH));
        EXPECT_EQ(sent.back().m_messageId, 1);
        ASSERT_TRUE(sent.back().m_path.has_value());
        ASSERT_GE(sent.back().m_path->size(), 2u);
        EXPECT_NEAR(sent.back().m_path->back().x, 30.0f, 0.5f);
        // The bot waits in Idle until the server sends the path back.
        c->w.Run(0.5);
        EXPECT_EQ(c->State(), "Idle");
        c->w.Decide(PathOf(2, *sent.back().m_path));
        c->w.Run(0.25);
        EXPECT_EQ(c->State(), "Patrol");
    }
    // Walking; the own robot steps inside the bot's radius and sight.
    for (auto* c : clients) {
        c->w.Run(1.0);
        const Vector3 at = c->bot->GetTransform().Position();
        EXPECT_GT(at.x, 13.0f);
        c->w.OwnTr().SetPosition({at.x + 25, 0, 25});
        c->w.Run(1.25);
        auto sent = c->w.Requests();
        ASSERT_EQ(sent.back().m_type, uint8_t(EAiReqType::eNEW_TARGET));
        EXPECT_EQ(sent.back().m_targetItemId, 10);
        // Announced only: the server decides.
        EXPECT_EQ(c->bot->ActiveTarget(), nullptr);
        c->w.Decide(TargetOf(3, 10));
        c->w.Run(0.25);
        EXPECT_EQ(c->State(), "MoveToTarget");
    }
    for (auto* c : clients) {
        for (int i = 0; i < 160 && c->State() != "SimpleAttack"; ++i) c->w.Run(kFrame);
        ASSERT_EQ(c->State(), "SimpleAttack");
        for (int i = 0; i < 80 && !c->bot->weapon->IsInFire(); ++i) c->w.Run(kFrame);
        EXPECT_TRUE(c->bot->weapon->IsInFire());
        c->w.Run(0.25);
        // Lost: the target dies.
        c->w.own->State = EItemStates::Death;
        c->w.Run(0.25);
        EXPECT_EQ(c->State(), "Idle");
        c->w.Run(1.25);
    }
    const std::string expected =
        "eNEED_NEXT_NAV_POINT eSET_PATH eNEW_TARGET(10) eNEED_NEXT_NAV_POINT eATTACK_TARGET_BEGIN "
        "eNEW_TARGET(-1) eATTACK_TARGET_END eNEED_NEXT_NAV_POINT";
    for (auto* c : clients) {
        const auto sent = c->w.Requests();
        EXPECT_EQ(Folded(sent), expected);
        // Every request echoes the last decision heard and names the bot.
        int lastMsg = 0;
        for (const auto& r : sent) {
            EXPECT_EQ(r.m_itemId, kBot);
            EXPECT_GE(r.m_messageId, lastMsg);
            lastMsg = r.m_messageId;
        }
        EXPECT_EQ(sent.back().m_messageId, 3);
        // The attack is reported every frame it runs.
        size_t begins = 0;
        for (const auto& r : sent) begins += r.m_type == uint8_t(EAiReqType::eATTACK_TARGET_BEGIN);
        EXPECT_GE(begins, 4u);
    }
}

// A server position more than 5 units off moves the bot; 5 or less does not.
TEST(AiBot, ServerPositionBeyondFiveUnitsPlacesTheBot) {
    BotClient c;
    const Vector3 at = c.bot->GetTransform().Position();
    c.w.Decide(Ev::Sv2Cl_AiChangeState(kBot, 1, std::nullopt, std::nullopt, std::nullopt,
                                       Vec3{at.x + 4.9f, at.y, at.z}));
    c.w.Run(kFrame);
    EXPECT_NEAR(c.bot->GetTransform().Position().x, at.x, 0.3f);
    c.w.Decide(Ev::Sv2Cl_AiChangeState(kBot, 2, std::nullopt, std::nullopt, std::nullopt,
                                       Vec3{at.x + 8.0f, at.y, at.z + 3.0f}));
    c.w.Run(kFrame);
    EXPECT_NEAR(c.bot->GetTransform().Position().x, at.x + 8.0f, 0.3f);
    EXPECT_NEAR(c.bot->GetTransform().Position().z, at.z + 3.0f, 0.3f);
}

// A newTarget naming an item this client does not hold keeps the target.
TEST(AiBot, UnknownTargetLeavesTheCurrentOne) {
    BotClient c;
    c.w.OwnTr().SetPosition({20, 0, 14});
    c.w.Decide(TargetOf(1, 10));
    EXPECT_NE(c.bot->ActiveTarget(), nullptr);
    c.w.Decide(TargetOf(2, 4242));
    EXPECT_NE(c.bot->ActiveTarget(), nullptr);
    c.w.Decide(TargetOf(3, -1));
    EXPECT_EQ(c.bot->ActiveTarget(), nullptr);
}

// A human below the bot's npc row's min_player_hp is never chosen; at it he is.
TEST(AiBot, SparesWeakPlayersByItsNpcRow) {
    auto row = std::make_shared<MMO::DbProxy::StaticData::npc>();
    row->id = Zoz2Od::MakeInt(900200);
    row->min_player_hp = Zoz2Od::MakeInt(500);
    MMO::DbProxy::StaticDb::Instance().npc->Set(900200, row);
    BotClient c;
    c.bot->OnItemPropertyChanged("npcid", int32_t(900200));
    ASSERT_EQ(c.bot->m_npcRecord, row);
    for (int32_t hp : {499, 500}) {
        SCOPED_TRACE(hp);
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", 2);
        props.SetInt("hp", hp);
        c.w.v.w.Push(Ev::ItemProperties(0, 10, hp, props));
        c.w.OwnTr().SetPosition({20, 0, 14});
        c.w.v.w.peer().sent.clear();
        c.w.Run(1.25);
        bool announced = false;
        for (const auto& r : c.w.Requests())
            announced = announced || (r.m_type == uint8_t(EAiReqType::eNEW_TARGET) && r.m_targetItemId == 10);
        EXPECT_EQ(announced, hp >= 500);
    }
    // A row the table does not hold: none.
    c.bot->OnItemPropertyChanged("npcid", int32_t(900201));
    EXPECT_EQ(c.bot->m_npcDbId, 900201);
    EXPECT_EQ(c.bot->m_npcRecord, nullptr);
}

// ---- the state table ----------------------------------------------------------

// The attack fires below 10 degrees between the spawn point's forward and
// the target and ends fire at 10 degrees or more.
TEST(AiStates, SimpleAttackFiresBelowTenDegrees) {
    struct Case {
        float degrees;
        EAiReqType sent;
        bool fire;
    };
    for (const Case& k : {Case{9.9f, EAiReqType::eATTACK_TARGET_BEGIN, true},
                          Case{10.0f, EAiReqType::eATTACK_TARGET_END, false}}) {
        SCOPED_TRACE(k.degrees);
        BotClient c;
        c.w.Decide(TargetOf(1, 10));
        auto* spawn = c.bot->weapon->BulletSpawnPoint();
        ASSERT_NE(spawn, nullptr);
        // The target on a ray from the spawn point, `degrees` off its forward,
        // its aim point 1 above its position.
        const Vector3 from = spawn->Position();
        const Vector3 dir =
            Oradun::Engine::Quaternion::AngleAxis(k.degrees, Vector3::Up()) * spawn->Forward();
        c.w.OwnTr().SetPosition(from + dir * 10.0f - Vector3{0, 1, 0});
        c.w.v.w.peer().sent.clear();
        LevelObjects::AI::States::SimpleAttack state;
        c.bot->m_navAgent->SetEnabled(false);
        // The weapon off the robot: the body's turn leaves the spawn point.
        c.bot->weapon->GetTransform().SetParent(nullptr);
        auto& animator = *c.bot->m_controller;
        state.OnStateEnter(animator, {}, 0);
        state.OnStateUpdate(animator, {}, 0);
        const auto sent = c.w.Requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].m_type, uint8_t(k.sent));
        EXPECT_EQ(c.bot->weapon->IsInFire(), k.fire);
        state.OnStateExit(animator, {}, 0);
        const auto after = c.w.Requests();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[1].m_type, uint8_t(EAiReqType::eATTACK_TARGET_END));
    }
}

// Patrol on an empty path stops the agent, forgets the point and breaks at once.
TEST(AiStates, EmptyPathGivesBreak) {
    BotClient c;
    c.bot->CurrentTargetPointId = 7;
    auto& animator = *c.bot->m_controller;
    animator.SetRecording(true);
    LevelObjects::AI::States::Patrol state;
    state.OnStateEnter(animator, {}, 0);
    EXPECT_EQ(c.bot->CurrentTargetPointId, -1);
    EXPECT_TRUE(c.bot->m_navAgent->IsStopped());
    ASSERT_FALSE(animator.recordedWrites().empty());
    EXPECT_EQ(animator.recordedWrites().back().nameHash, LevelObjects::AiControll::PORT_Break);
    // Through the graph: the empty path's patrol is back in Idle.
    c.w.Decide(PathOf(1, {}));
    c.w.Run(0.25);
    EXPECT_EQ(c.State(), "Idle");
}

// Death from any state on "Death", back to Idle when alive again.
TEST(AiStates, DeathFromAnyStateAndBack) {
    BotClient c;
    auto avatar = c.w.v.Avatar(kBot);
    avatar->OnChangeState(EItemStates::Death, EItemStates::Idle);
    c.w.Run(0.25);
    EXPECT_EQ(c.State(), "Death");
    EXPECT_FALSE(c.bot->m_navAgent->Enabled());
    avatar->OnChangeState(EItemStates::Idle, EItemStates::Death);
    c.w.Run(0.25);
    EXPECT_EQ(c.State(), "Idle");
    EXPECT_TRUE(c.bot->m_navAgent->Enabled());
}

// ---- turrets ------------------------------------------------------------------

constexpr int32_t kTurret = 30;

// "aiowner" naming the local player makes the turret this client's, whether
// its properties arrive before or after the AI (and the visual) start.
TEST(AiTurret, BecomesThisClientsByAiOwner) {
    for (bool propertiesFirst : {false, true}) {
        SCOPED_TRACE(propertiesFirst);
        AiWorld w(true);
        w.OwnTr().SetPosition({40, 0, 20});
        TestTurret* turret = nullptr;
        if (propertiesFirst) {
            // The item's properties are there before its view's AI starts.
            w.v.w.Avatar(kTurret, Ev::EAiType::Turret);
            w.Team(kTurret, 1, 1, 10);
            auto* obj = w.v.w.ObjectOf(*w.v.Avatar(kTurret));
            ASSERT_NE(obj, nullptr);
            obj->GetTransform().SetPosition({20, 0, 20});
            w.view = obj->GetComponent<LevelObjects::ForeignPlayer>();
            w.Run(kFrame);
            turret = obj->GetComponent<TestTurret>();
            EXPECT_TRUE(turret->LocalControlled) << "applied when the AI registers";
            w.v.Avatar(kTurret)->InitEquip(w.v.Equipment());
            if (!w.view->View()) w.view->ChangeView();
            w.Run(kFrame);
            turret->weapon = w.Weapon(*w.view);
        } else {
            turret = w.Remote<TestTurret>(kTurret, {20, 0, 20}, Ev::EAiType::Turret, 10);
        }
        ASSERT_NE(turret, nullptr);
        EXPECT_TRUE(turret->LocalControlled);
        EXPECT_TRUE(w.v.Avatar(kTurret)->IsMine());
        w.Run(kFrame);
        EXPECT_NE(turret->m_tower, nullptr) << "the bones of a visual loaded later";
    }
}

// Owned by another player: only turned, never firing or reporting.
TEST(AiTurret, AnotherOwnersTurretOnlyTurns) {
    AiWorld w(true);
    auto* turret = w.Remote<TestTurret>(kTurret, {20, 0, 20}, Ev::EAiType::Turret, 77);
    ASSERT_NE(turret, nullptr);
    EXPECT_FALSE(turret->LocalControlled);
    EXPECT_FALSE(w.v.Avatar(kTurret)->IsMine());
    w.v.w.peer().sent.clear();
    turret->RequestLoock({30, 0, 20});
    w.Run(1.0);
    EXPECT_TRUE(w.Requests().empty());
    EXPECT_FALSE(turret->weapon->IsInFire());
    // Not this client's: the local player's hit boxes are among its weapon's targets.
    const auto localHits = Oradun::Physics::LayerMask(1u) << LevelObjects::WeaponLayers::kLocalHitBox;
    EXPECT_NE(turret->weapon->m_rayLayerMask & localHits, 0u);

    // Handed to this client: the weapon re-reads its ownership.
    const int before = turret->setCalls;
    w.Team(kTurret, 1, 2, 10);
    if (turret->setCalls == before) turret->OnItemSetProperty();
    EXPECT_TRUE(turret->LocalControlled);
    EXPECT_TRUE(w.v.Avatar(kTurret)->IsMine());
    EXPECT_EQ(turret->weapon->m_rayLayerMask & localHits, 0u);
    // And back to another player.
    w.Team(kTurret, 1, 3, 77);
    if (turret->setCalls == before + 1) turret->OnItemSetProperty();
    EXPECT_FALSE(turret->LocalControlled);
    EXPECT_NE(turret->weapon->m_rayLayerMask & localHits, 0u);
}

// A turret this client drives finds the remote robot, reports where it
// looks at most every 0.1 s and fires once its weapon points within 5 degrees.
TEST(AiTurret, ControlledTurretLooksAndFires) {
    AiWorld w(true);
    auto* turret = w.Remote<TestTurret>(kTurret, {20, 0, 20}, Ev::EAiType::Turret, 10);
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(turret->m_tower, nullptr);
    // The gun turns with the tower, on its axis.
    turret->weapon->GetTransform().SetParent(turret->m_tower);
    turret->weapon->GetTransform().SetLocalPosition({0, 0, 0.5f});
    turret->weapon->GetTransform().SetLocalRotation(Oradun::Engine::Quaternion::Identity());
    // An enemy robot of the other team on the "other player" layer.
    auto* enemy = w.Remote<TestTurret>(31, {30, 0, 20}, Ev::EAiType::Turret);
    ASSERT_NE(enemy, nullptr);
    w.Team(31, 2, 2);
    w.v.w.ObjectOf(*w.v.Avatar(31))->SetLayer(LevelObjects::AiTurret::kOtherPlayerLayer);
    w.v.w.peer().sent.clear();
    w.Run(4.0);
    EXPECT_NE(turret->ActiveTarget(), nullptr);
    const auto sent = w.Requests();
    ASSERT_FALSE(sent.empty());
    size_t looks = 0;
    for (const auto& r : sent)
        if (r.m_type == uint8_t(EAiReqType::eLOOK_AT) && r.m_itemId == kTurret) ++looks;
    // Found within the first second (its first search saw no robot on the
    // layer); at frames of 1/16 s a report every second frame at most.
    EXPECT_GE(looks, 3u * 8u);
    EXPECT_LE(looks, 4u * 8u);
    EXPECT_TRUE(turret->weapon->IsInFire());
}

}  // namespace

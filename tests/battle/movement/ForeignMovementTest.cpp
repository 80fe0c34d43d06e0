#include <gtest/gtest.h>

#include "engine/navigation/NavMeshAgent.h"
#include "model/events/ItemEvents.h"
#include "tests/battle/movement/MoveWorld.h"
#include "tests/support/game/ItemViews.h"

using namespace RcBattleMoveTest;
using LevelObjects::ForeignMovement;
using MMO::Common::Events::EItemStates;
using MMO::Common::Events::ItemMoved;

namespace {

// A remote robot (id 20) in the yard with a local player registered, its
// step player run each frame.
template <class Movement = ForeignMovement>
struct RemoteWorld {
    RemoteWorld() {
        auto& rulesObject = m.v.w.scene.CreateObject("Rules");
        auto& rules = rulesObject.AddComponent<RcTest::StandInRules>();
        m.Run(kFrame);
        rules.OnCreatePlayer(*m.view);
        m.v.w.Avatar(20);
        remote = m.v.Avatar(20);
        remote->State = EItemStates::Idle;
        view = m.v.ViewOf(*remote);
        view->GetTransform().SetPosition({20.0f, 0.0f, 20.0f});
        move.Init(view, nullptr);
        move.OnSpawn();
        hook = m.v.w.t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [this] { move.Update(); });
    }
    void Step(Vector3 to, float dt, float roll = 90.0f) {
        move.OnItemMoved(ItemMoved(20, MMO::Common::Vec3(to.x, to.y, to.z), roll, dt));
    }
    Vector3 Pos() { return view->GetTransform().Position(); }

    MoveWorld m;
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> remote;
    RcBattleViewsTest::TestAvatarView* view = nullptr;
    Movement move;
    Oradun::Engine::Subscription hook;
};

// A step is played at its own speed over its length; when the stream stops
// the robot keeps its velocity, and the next step takes over at once.
TEST(ForeignMovement, PlaysStepsAndExtrapolates) {
    RemoteWorld<> r;
    r.Step({22.0f, 0.0f, 20.0f}, 0.5f);
    r.m.Run(8 * kFrame);
    EXPECT_NEAR(r.Pos().x, 21.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.move.CurrSpeed().x, 4.0f);
    EXPECT_FLOAT_EQ(r.move.OldRequestMove(), 0.5f);
    EXPECT_NEAR(r.move.ServerMoveDir().x, 1.0f, 1e-6f);  // heading 90 degrees
    r.m.Run(8 * kFrame);
    EXPECT_NEAR(r.Pos().x, 22.0f, 1e-4f);
    EXPECT_EQ(r.move.Steps().size(), 1u);

    // The stream stopped: a step ends past progress 1 (one frame more at its
    // speed), then the robot goes on at 4 m/s.
    r.m.Run(9 * kFrame);
    EXPECT_TRUE(r.move.Steps().empty());
    ASSERT_TRUE(r.move.Current());
    EXPECT_TRUE(r.move.Current()->m_isExtropolation);
    EXPECT_NEAR(r.Pos().x, 22.0f + 4.0f * 9 * kFrame, 1e-3f);

    // A new step replaces the extrapolation from where the robot stands.
    const float x = r.Pos().x;
    r.Step({x, 0.0f, 21.0f}, 0.25f, 0.0f);
    r.m.Run(4 * kFrame);
    EXPECT_FALSE(r.move.Current()->m_isExtropolation);
    EXPECT_NEAR(r.Pos().x, x, 1e-4f);
    EXPECT_NEAR(r.Pos().z, 20.5f, 1e-4f);
}

// A backlog plays faster; more than 100 steps snap the robot to the last
// server position and empty the history.
TEST(ForeignMovement, BacklogCatchesUpAndSnaps) {
    struct Case {
        size_t n;
        float factor;
    };
    for (const Case c : {Case{1, 1.0f}, Case{3, 1.0f}, Case{4, 1.1f}, Case{10, 1.1f}, Case{11, 1.2f},
                         Case{20, 1.2f}, Case{21, 1.5f}, Case{100, 1.5f}})
        EXPECT_FLOAT_EQ(ForeignMovement::CatchUp(c.n), c.factor) << c.n;

    RemoteWorld<> r;
    for (int i = 1; i <= 5; ++i) r.Step({20.0f + float(i), 0.0f, 20.0f}, 0.5f);
    r.m.Run(kFrame);
    ASSERT_TRUE(r.move.Current());
    EXPECT_FLOAT_EQ(r.move.Current()->m_timeInStep, kFrame * 1.1f);

    for (int i = 0; i < 100; ++i) r.Step({40.0f, 0.0f, 25.0f}, 0.1f);
    ASSERT_GT(r.move.Steps().size(), 100u);
    r.m.Run(kFrame);
    EXPECT_TRUE(r.move.Steps().empty());
    EXPECT_FALSE(r.move.Current());
    EXPECT_EQ(r.Pos(), (Vector3{40.0f, 0.0f, 25.0f}));
}

// A step of no length is dropped without moving the robot; without a local
// player, or while the robot is not alive, a server position places it at
// once.
TEST(ForeignMovement, ZeroStepsAndPlacement) {
    RemoteWorld<> r;
    r.Step({30.0f, 0.0f, 20.0f}, 0.0f);
    r.m.Run(kFrame);
    EXPECT_TRUE(r.move.Steps().empty());
    EXPECT_EQ(r.Pos(), (Vector3{20.0f, 0.0f, 20.0f}));

    r.remote->State = EItemStates::Hide;
    r.Step({33.0f, 0.0f, 21.0f}, 0.5f);
    EXPECT_EQ(r.Pos(), (Vector3{33.0f, 0.0f, 21.0f}));
    EXPECT_TRUE(r.move.Steps().empty());

    r.remote->State = EItemStates::Idle;
    r.m.v.w.game.Rules->SetLocalPlayer(nullptr);
    r.Step({35.0f, 0.0f, 22.0f}, 0.5f);
    EXPECT_EQ(r.Pos(), (Vector3{35.0f, 0.0f, 22.0f}));
    EXPECT_TRUE(r.move.Steps().empty());
}

// A dead remote robot sinks to the ground below its replicated position.
TEST(ForeignMovement, DeadRobotGoesToTheGround) {
    RemoteWorld<> r;
    r.view->GetTransform().SetPosition({20.0f, 4.0f, 20.0f});
    r.remote->Position = MMO::Common::Vec3(20.0f, 4.0f, 20.0f);
    r.remote->State = EItemStates::Death;
    r.m.Run(3.0);
    EXPECT_NEAR(r.Pos().y, 0.0f, 0.2f);
    EXPECT_NEAR(r.Pos().x, 20.0f, 1e-4f);
}

// A bot driven by its navigation agent is moved by the agent alone: server
// positions within 5 m leave it, farther ones warp the agent.
TEST(AiForeignMovement, AgentOwnsThePosition) {
    RemoteWorld<LevelObjects::AiForeignMovement> r;
    auto& nav = r.m.v.w.t.ctx.Module<Oradun::Engine::NavScene>();
    nav.Load(r.m.level->NavMesh());
    auto& agent = r.view->Object().AddComponent<Oradun::Engine::NavMeshAgent>();
    r.m.Run(kFrame);
    ASSERT_NE(agent.Agent(), nullptr);
    const Vector3 start = r.Pos();

    r.Step(start + Vector3{3.0f, 0.0f, 0.0f}, 0.5f);
    r.m.Run(0.5);
    EXPECT_TRUE(r.move.Steps().empty());
    EXPECT_NEAR(r.Pos().x, start.x, 0.05f);

    r.Step({40.0f, 0.0f, 25.0f}, 0.5f);
    r.m.Run(kFrame * 2);
    EXPECT_NEAR(r.Pos().x, 40.0f, 0.1f);
    EXPECT_NEAR(r.Pos().z, 25.0f, 0.1f);

    // Without the agent the step player moves it again.
    agent.SetEnabled(false);
    r.Step({42.0f, 0.0f, 25.0f}, 0.5f);
    r.m.Run(0.25);
    EXPECT_NEAR(r.Pos().x, 41.0f, 0.1f);
}

}  // namespace

/*
 * Drives navigation agents over a small level and checks arrival, speed, stopping, replanning,
 * area masks and the refusal of bad input. Agents belong to a crowd that the fixture hooks into a
 * context's loop, so they advance when a test steps that loop. A new destination is pending, with
 * an infinite remaining distance, until a step has planned its path; arrival can be judged only
 * after that. The mesh is shared by the tests, while the context and crowd are new for each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavigationError.h"
#include "tests/support/engine/NavTestLevel.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFrame = 1.0f / 60.0f;

// Built at the first call and kept for the whole run. It is handed out as const, so no test can
// change it for the next.
const std::shared_ptr<const NavMesh>& Level() {
    static const std::shared_ptr<const NavMesh> mesh = NavMesh::Build(RcTest::MakeTestLevel());
    return mesh;
}

// Leaves height out, so that a difference between the agent's height and the target's does not
// count as distance.
float Flat(const Vector3& a, const Vector3& b) {
    return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
}

// A crowd stepped from the fixed phase of a context on virtual time.
struct NavAgentTest : ::testing::Test {
    // Declared before the crowd, so it is destroyed after it: the loop the crowd is attached to
    // outlives the crowd.
    RcTest::TestContext t;
    NavCrowd crowd{Level(), 8};

    NavAgentTest() { crowd.Attach(t.ctx); }

    // Frames until the agent reports arrival, at most `seconds` of them.
    bool RunUntilArrived(const NavAgent& a, float seconds) {
        // The time limit becomes a number of steps, about 1200 for 20 s, so an agent that never
        // arrives ends in a failed check and not in an endless loop.
        for (int i = 0; i < int(seconds / kFrame); ++i) {
            t.ctx.Loop().Step(kFrame);
            if (!a.PathPending() &&
                a.RemainingDistance() <= a.StoppingDistance() + NavAgent::kArrivalDistance)
                return true;
        }
        return false;
    }
};

TEST_F(NavAgentTest, ReachesItsDestinationAndStopsWithinTheStoppingDistance) {
    const struct { float stopping; } cases[] = {{0.0f}, {1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopping);
        // The agent lives for one pass of the loop, so the second case does not meet the first
        // one's agent in the crowd.
        NavAgent a(crowd, {-6, 0, -8});
        a.SetStoppingDistance(c.stopping);
        ASSERT_TRUE(a.SetDestination({6, 0, 8}));
        EXPECT_TRUE(a.PathPending());
        EXPECT_EQ(a.RemainingDistance(), std::numeric_limits<float>::infinity());
        ASSERT_TRUE(RunUntilArrived(a, 20.0f));
        const Vector3 at = a.Position();
        EXPECT_LE(Flat(at, {6, 0, 8}), c.stopping + 0.1f);
        // It has gone round the obstacle, not through it.
        EXPECT_GT(Flat(at, {-6, 0, -8}), 15.0f);
        // Another second of steps shows that the agent has settled and does not drift or circle
        // around its goal.
        t.ctx.Loop().RunFor(1.0, kFrame);
        EXPECT_LT(Vector3::Distance(a.Position(), at), 0.01f);
        EXPECT_LT(a.Velocity().Magnitude(), 0.01f);
        EXPECT_FALSE(a.PathPending());
    }
}

TEST_F(NavAgentTest, MovesOnlyInTheFixedStepAtItsSpeed) {
    NavAgent a(crowd, {-6, 0, -10});
    a.SetSpeed(2.0f);
    ASSERT_TRUE(a.SetDestination({6, 0, -10}));
    const Vector3 start = a.Position();
    t.ctx.Loop().RunFor(2.0, kFrame);
    const float moved = Flat(a.Position(), start);
    // At speed 2 for 2 s it can cover at most 4. The lower bound is loose because the agent has to
    // speed up first.
    EXPECT_GT(moved, 2.0f);
    EXPECT_LE(moved, 4.0f + 0.01f);
    EXPECT_LE(a.Velocity().Magnitude(), 2.0f + 0.01f);
    // Facing where it goes (+x is heading 90).
    EXPECT_NEAR(Vector3::Heading(a.Rotation() * Vector3::Forward()), 90.0f, 5.0f);
    // Without the hook nothing moves.
    crowd.Detach();
    const Vector3 held = a.Position();
    t.ctx.Loop().RunFor(1.0, kFrame);
    // The route runs along x, so x alone would show any movement.
    EXPECT_EQ(a.Position().x, held.x);
}

TEST_F(NavAgentTest, StopsWhenToldAndGoesOnWhenResumed) {
    NavAgent a(crowd, {-6, 0, -10});
    ASSERT_TRUE(a.SetDestination({8, 0, -10}));
    t.ctx.Loop().RunFor(1.0, kFrame);
    a.SetStopped(true);
    EXPECT_TRUE(a.IsStopped());
    // One step lets the stop take effect before the resting position is noted.
    t.ctx.Loop().Step(kFrame);
    const Vector3 held = a.Position();
    EXPECT_LT(a.Velocity().Magnitude(), 0.01f);
    t.ctx.Loop().RunFor(1.0, kFrame);
    EXPECT_LT(Vector3::Distance(a.Position(), held), 0.01f);
    EXPECT_TRUE(a.HasDestination());
    EXPECT_FALSE(a.PathPending());
    // Stopping keeps the destination and the planned path. The whole way is 14 long, so much of it
    // must be left after one second.
    EXPECT_GT(a.RemainingDistance(), 5.0f);
    // A new destination while stopped: planned only once resumed.
    ASSERT_TRUE(a.SetDestination({8, 0, -12}));
    t.ctx.Loop().RunFor(0.5, kFrame);
    EXPECT_LT(Vector3::Distance(a.Position(), held), 0.01f);
    EXPECT_TRUE(a.PathPending());
    EXPECT_EQ(a.RemainingDistance(), std::numeric_limits<float>::infinity());
    a.SetStopped(false);
    ASSERT_TRUE(RunUntilArrived(a, 10.0f));
    EXPECT_LE(Flat(a.Position(), {8, 0, -12}), 0.1f);
}

TEST_F(NavAgentTest, ReplansOnANewDestination) {
    NavAgent a(crowd, {-6, 0, -10});
    ASSERT_TRUE(a.SetDestination({8, 0, -10}));
    t.ctx.Loop().RunFor(1.0, kFrame);
    ASSERT_TRUE(a.SetDestination({-6, 0, 10}));
    // The old path no longer counts once a new destination is set, so the agent cannot seem to
    // have arrived by it.
    EXPECT_TRUE(a.PathPending());
    ASSERT_TRUE(RunUntilArrived(a, 15.0f));
    EXPECT_LE(Flat(a.Position(), {-6, 0, 10}), 0.1f);
    EXPECT_NEAR(a.Destination().z, 10.0f, 0.01f);
}

TEST_F(NavAgentTest, RefusesDestinationsOffTheMeshAndWhenDisabled) {
    NavAgent a(crowd, {-6, 0, -10});
    // This point lies beyond the edge of the level's floor, which ends at z = 20.
    EXPECT_FALSE(a.SetDestination({0, 0, 30}));
    EXPECT_FALSE(a.SetDestination({kNaN, 0, 0}));
    EXPECT_FALSE(a.HasDestination());
    // Takes the strip's area out of what the agent may use. The point tried next is in the middle
    // of the strip, so it is refused although the mesh covers it.
    ASSERT_TRUE(a.SetAreaMask(kNavAllAreas & ~NavAreaBit(RcTest::kStripArea)));
    EXPECT_FALSE(a.SetDestination({-12, 0, -5}));
    // Disabling takes the agent off the mesh. Enabling puts it back, and destinations are accepted
    // again.
    a.SetEnabled(false);
    EXPECT_FALSE(a.IsOnNavMesh());
    EXPECT_FALSE(a.SetDestination({6, 0, -10}));
    a.SetEnabled(true);
    EXPECT_TRUE(a.IsOnNavMesh());
    EXPECT_TRUE(a.SetDestination({6, 0, -10}));
}

TEST_F(NavAgentTest, KeepsOutOfAMaskedArea) {
    NavAgent a(crowd, {-17, 0, -5});
    ASSERT_TRUE(a.SetAreaMask(kNavAllAreas & ~NavAreaBit(RcTest::kStripArea)));
    // The strip lies straight between start and goal, from x = -14 to -10, and ends at z = 10. The
    // only way is round that end.
    ASSERT_TRUE(a.SetDestination({-7, 0, -5}));
    bool entered = false;
    for (int i = 0; i < int(30.0f / kFrame) && !entered; ++i) {
        t.ctx.Loop().Step(kFrame);
        const Vector3 p = a.Position();
        // The bounds are 0.1 inside the strip's edges, so walking along its border does not count
        // as entering.
        entered = p.x > -13.9f && p.x < -10.1f && p.z < 9.9f;
        if (!a.PathPending() && a.RemainingDistance() <= NavAgent::kArrivalDistance) break;
    }
    EXPECT_FALSE(entered);
    EXPECT_LE(Flat(a.Position(), {-7, 0, -5}), 0.1f);
}

TEST_F(NavAgentTest, ParametersAreClampedAndBadInputRefused) {
    NavAgent a(crowd, {-6, 0, -10});
    a.SetSpeed(1000.0f);
    EXPECT_EQ(a.Speed(), NavAgent::kMaxSpeed);
    a.SetSpeed(-1.0f);
    EXPECT_EQ(a.Speed(), 0.0f);
    // A stored NaN would fail the comparison, as NaN equals nothing.
    a.SetSpeed(kNaN);
    EXPECT_EQ(a.Speed(), 0.0f);
    a.SetStoppingDistance(-3.0f);
    EXPECT_EQ(a.StoppingDistance(), 0.0f);
    a.SetStoppingDistance(1e9f);
    EXPECT_EQ(a.StoppingDistance(), NavAgent::kMaxStoppingDistance);
    EXPECT_FALSE(a.Warp({0, kNaN, 0}));
    // Finite but enormous coordinates are refused as well as NaN.
    EXPECT_FALSE(a.Warp({1e30f, 0, 0}));
    EXPECT_FALSE(a.SetDestination({0, 0, -1e30f}));
    EXPECT_FALSE(a.Warp({0, 0, 40}));
    EXPECT_TRUE(a.Warp({-6, 0, 10}));
    // A warp moves the agent at once, with no step of the loop.
    EXPECT_LT(Flat(a.Position(), {-6, 0, 10}), 0.01f);
    // A constructor has no result to return, so here bad input is reported by an exception and not
    // by false.
    EXPECT_THROW(NavAgent(crowd, {kNaN, 0, 0}), NavigationError);
    EXPECT_THROW(NavAgent(crowd, {0, 0, 1e30f}), NavigationError);
    EXPECT_THROW(NavCrowd(nullptr), NavigationError);
    EXPECT_THROW(NavCrowd(Level(), 0), NavigationError);
    EXPECT_THROW(NavCrowd(Level(), NavCrowd::kMaxAgents + 1), NavigationError);
}

TEST_F(NavAgentTest, AFullCrowdRefusesAgentsAndADeadCrowdLeavesThemStanding) {
    auto small = std::make_unique<NavCrowd>(Level(), 1);
    auto a = std::make_unique<NavAgent>(*small, Vector3(-6, 0, -10));
    EXPECT_THROW(NavAgent(*small, {-6, 0, -8}), NavigationError);
    // The refused agent must not leave a slot taken behind it.
    EXPECT_EQ(small->AgentCount(), 1);
    // The crowd goes before its agent. From here on the agent must not reach into it: it keeps its
    // last position and refuses destinations.
    small.reset();
    EXPECT_FALSE(a->IsOnNavMesh());
    EXPECT_FALSE(a->SetDestination({6, 0, -10}));
    EXPECT_LT(Flat(a->Position(), {-6, 0, -10}), 0.01f);
}

}  // namespace

/*
 * Runs the physics world from the engine's frame loop, not by hand. RunInFixedStep hooks the world
 * into the fixed phase and returns a subscription that keeps it stepping; the first test drops a
 * ball, records the order and phase of the callbacks, then releases the subscription. The second
 * test checks that a refused call ends up as an error in the context's log.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineContext.h"
#include "engine/core/LogCapture.h"
#include "engine/physics/PhysicsWorld.h"

namespace Oradun::Physics {
namespace {

// The world steps from the frame loop's fixed phase, after the components'
// fixed work, and its events arrive inside that phase.
TEST(FixedStepTest, StepsFromTheLoopAndDeliversInTheFixedPhase) {
    Engine::EngineContext ctx;
    Engine::LogCapture capture(ctx.Log());
    PhysicsWorld world(ctx.Log());
    ColliderDesc ground;
    ground.size = {100, 1, 100};
    // A box 1 m high centred at -0.5 has its top at y = 0, so the ball must come to rest at 0.5.
    ground.pose.position = {0, -0.5f, 0};
    world.CreateCollider(ground);
    BodyId ball = world.CreateBody(BodyDesc{});
    ColliderDesc sphere;
    sphere.shape = ColliderShape::Sphere;
    sphere.body = ball;
    world.CreateCollider(sphere);
    world.SetBodyPose(ball, {0, 1.5f, 0}, Quaternion::Identity());

    std::vector<std::string> order;
    Engine::Subscription component = ctx.Loop().AddPhaseHook(
        Engine::EFramePhase::FixedUpdate, [&] { order.push_back("component"); }, 0);
    std::vector<Engine::EFramePhase> eventPhases;
    world.SetEventHandler([&](const PhysicsEvent&) {
        eventPhases.push_back(ctx.Loop().CurrentPhase());
        order.push_back("event");
    });
    Engine::Subscription physics = world.RunInFixedStep(ctx);
    // The 1 m fall takes about 0.45 s; the rest of the two seconds lets the ball settle.
    ctx.Loop().RunFor(2.0, 1.0f / 60.0f);

    EXPECT_NEAR(world.GetBodyPosition(ball)->y, 0.5f, 0.05f);
    ASSERT_EQ(eventPhases.size(), 2u);  // the landing, one event per side
    for (auto p : eventPhases) EXPECT_EQ(p, Engine::EFramePhase::FixedUpdate);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "component");
    EXPECT_EQ(capture.Count(Engine::ELogType::Error), 0u);

    // Dropping the subscription stops the stepping.
    physics.Reset();
    world.SetBodyPose(ball, {0, 5, 0}, Quaternion::Identity());
    ctx.Loop().RunFor(0.5, 1.0f / 60.0f);
    // An exact match: half a second of stepping would have dropped it by more than a metre.
    EXPECT_EQ(world.GetBodyPosition(ball)->y, 5.0f);
}

TEST(FixedStepTest, RefusalsGoToTheClientLog) {
    Engine::EngineContext ctx;
    Engine::LogCapture capture(ctx.Log());
    PhysicsWorld world(ctx.Log());
    EXPECT_FALSE(world.Simulate(-1));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].type, Engine::ELogType::Error);
    // The whole text is compared, prefix included, so rewording the message breaks this test.
    EXPECT_EQ(capture.Lines()[0].message, "Physics: Simulate: delta time must be in (0, 1] s");
}

}  // namespace
}  // namespace Oradun::Physics

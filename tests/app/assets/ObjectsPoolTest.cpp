/*
 * Runs the object pool against a real scene and asset store from PoolWorld, and checks which
 * instance a take returns, when a release takes effect and how the used count follows. Instances
 * come from templates given as JSON, and a released one goes back to its pool for the next take of
 * that template. Delayed and automatic releases depend on loop time, so those tests must run
 * frames before they look at the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/app/assets/PoolFixture.h"

using namespace Oradun::Engine;
using Battle::ObjectInPool;
using Battle::ObjectsPool;

namespace {

// The order of the members matters: the pool's initialiser reads the scene and store of w, so w
// has to be declared first.
struct ObjectsPoolTest : ::testing::Test {
    RcTest::PoolWorld w;
    std::shared_ptr<ObjectsPool> pool = std::make_shared<ObjectsPool>(w.scene, w.store);
};

TEST_F(ObjectsPoolTest, ThreeTakesMakeThreeAReleaseIsReusedCountsFollow) {
    auto shot = w.Pooled("Shot");
    std::vector<bool> awakes;
    ObjectInPool* a = pool->Instantiate(shot);
    // Added after the first take, so that take's own activation is not in the list checked at the
    // end.
    Subscription sub = a->onAwake.AddListener([&](bool on) { awakes.push_back(on); });
    ObjectInPool* b = pool->Instantiate(shot);
    ObjectInPool* c = pool->Instantiate(shot);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a != b && b != c && a != c);
    EXPECT_EQ(pool->Pool("Shot").size(), 3u);
    EXPECT_EQ(pool->ObjectsUsed(), 3);
    EXPECT_TRUE(b->Object().ActiveSelf());

    b->SetNoUse(0);
    EXPECT_FALSE(b->Object().ActiveSelf());
    EXPECT_EQ(pool->ObjectsUsed(), 2);
    // b is the only unused instance here, so the take must return it and the pool stays at 3.
    EXPECT_EQ(pool->Instantiate(shot), b);
    EXPECT_EQ(pool->Pool("Shot").size(), 3u);
    EXPECT_EQ(pool->ObjectsUsed(), 3);

    a->SetNoUse(0);
    a->SetNoUse(0);  // already unused: no count change, still raised
    EXPECT_EQ(pool->ObjectsUsed(), 2);
    EXPECT_EQ(pool->Instantiate(shot), a);
    // The two releases of a give false twice, and taking it again gives true.
    EXPECT_EQ(awakes, (std::vector<bool>{false, false, true}));
}

struct DelayCase {
    float delay;
    bool releasedAtOnce;
};

class ReleaseDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ReleaseDelay, AtOnceUpToOneHundredthElseAfterTheDelay) {
    RcTest::PoolWorld w;
    auto pool = std::make_shared<ObjectsPool>(w.scene, w.store);
    ObjectInPool* p = pool->Instantiate(w.Pooled("Fx"));
    p->SetNoUse(GetParam().delay);
    EXPECT_EQ(p->Used(), !GetParam().releasedAtOnce);
    // Three frames of 0.01 s make 0.03 s, enough for the 0.02 s case to run out.
    w.t.ctx.Loop().RunFrames(3, 0.01f);
    EXPECT_FALSE(p->Used());
    EXPECT_EQ(pool->ObjectsUsed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, ReleaseDelay,
                         ::testing::Values(DelayCase{0.0f, true}, DelayCase{0.01f, true},
                                           DelayCase{0.02f, false}));

TEST_F(ObjectsPoolTest, ByNameLoadsOnceAndAMissingNameIsLogged) {
    w.Pooled("Spark");
    // This template has no ObjectInPool component, so taking it by name yields null and two log
    // lines.
    w.Template(R"({"name": "Plain"})");
    const Vector3 at(1, 2, 3);
    ObjectInPool* p = pool->Instantiate("Spark", at, Quaternion::Identity());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Object().GetTransform().Position(), at);
    EXPECT_EQ(pool->FindPrefab("Spark"), pool->FindPrefab("Spark"));
    EXPECT_EQ(pool->Instantiate("Plain", at, Quaternion::Identity()), nullptr);
    EXPECT_TRUE(w.t.log.Contains("Cant find prefab 'Plain'"));
    EXPECT_TRUE(w.t.log.Contains("Cant find prefab:Plain"));
    EXPECT_EQ(pool->Instantiate(nullptr), nullptr);
    EXPECT_TRUE(w.t.log.Contains("Instantiate: prefab = null"));
}

TEST_F(ObjectsPoolTest, ReservedInstancesWaitUnusedAndCleanupDestroysThem) {
    auto shot = w.Pooled("Shot");
    pool->ReservePool(shot, 2);
    EXPECT_EQ(pool->Pool("Shot").size(), 2u);
    EXPECT_EQ(pool->ObjectsUsed(), 0);
    ObjectInPool* p = pool->Instantiate(shot);
    // The handle is kept because p must not be used once Cleanup has destroyed its object.
    const ObjectHandle h = p->Object().Handle();
    EXPECT_EQ(pool->Pool("Shot").size(), 2u);
    pool->Cleanup();
    EXPECT_EQ(w.scene.Find(h), nullptr);
    EXPECT_TRUE(pool->Pool("Shot").empty());
}

TEST_F(ObjectsPoolTest, AutoReleaseAfterItsTimeAndFollowsItsTransformParent) {
    auto fx = w.Pooled("Fx", 2.0f);
    SceneObject& holder = w.scene.CreateObject("holder");
    holder.GetTransform().SetPosition(Vector3(5, 0, 0));
    ObjectInPool* p = pool->Instantiate(fx);
    p->SetTransformParent(&holder.GetTransform(), true);
    w.RunFor(1.0);
    EXPECT_EQ(p->Object().GetTransform().Position(), Vector3(5, 0, 0));
    w.RunFor(1.0);
    EXPECT_TRUE(p->Used());  // exactly 2 s is not more than 2 s
    // One more step of 1/8 s brings the time to 2.125 s, past the limit of 2 s.
    w.RunFor(0.125);
    EXPECT_FALSE(p->Used());
}

}  // namespace

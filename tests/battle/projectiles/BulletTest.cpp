// Projectiles over the test peer: robots are remote robot views with
// kinematic bodies and hit boxes on layer 18, scenery boxes on layer 0; the
// explosions the client reports are read back from what the peer got.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/assets/ObjectInPool.h"
#include "app/assets/ObjectsPool.h"
#include "app/game/GameRules.h"
#include "app/helpers/UpdateQueue.h"
#include "battle/projectiles/Bullet.h"
#include "battle/remote/ForeignPlayer.h"
#include "client/game/AvatarItem.h"
#include "client/game/Bullet.h"
#include "database/StaticDb.h"
#include "engine/core/EngineContext.h"
#include "engine/core/LogCapture.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "tests/support/game/GameFixture.h"

namespace {

namespace Op = MMO::Common::Operations;
namespace SD = MMO::DbProxy::StaticData;
namespace Ev = MMO::Common::Events;
using LevelObjects::ForeignPlayer;
using LevelObjects::Bullets::Bullet;
using LevelObjects::Bullets::BulletMLRS;
using Oradun::Engine::Quaternion;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;

// Our rows: type, trajectory, speed, life time, radius.
constexpr int32_t kLine = 900300, kGrenade = 900301, kHoming = 900302, kNuke = 900303, kMorta = 900304,
                  kRocket = 900305, kMine = 900306;

// The static tables belong to a singleton that outlives each test. Every ShotWorld stores the same
// seven ids again with equal values, so the order of the tests does not matter.
void AddRow(int32_t id, int type, int trajectory, float speed, float life, float radius) {
    auto b = std::make_shared<SD::bullet>();
    b->id = Zoz2Od::MakeInt(id);
    b->bullet_type_id = Zoz2Od::MakeInt(type);
    b->trajectory_id = Zoz2Od::MakeInt(trajectory);
    b->speed = Zoz2Od::MakeFloat(speed);
    b->life_time = Zoz2Od::MakeFloat(life);
    b->explosion_radius = Zoz2Od::MakeFloat(radius);
    MMO::DbProxy::StaticDb::Instance().bullet->Set(id, b);
}

class Rules : public GameRules {};

// One client in a battle with a test peer. Component types are registered before the templates
// that name them, and the templates are there before the factory and the pool use them. The own
// avatar is item 10 of team 2, which makes team 1 the enemy in every test. Fire launches
// projectiles, Run advances time, and Reports and Victims read back what the client sent.
struct ShotWorld {
    ShotWorld() {
        // 40 units a second for 2 s: a shot that meets nothing ends 80 units from its start.
        AddRow(kLine, 1, 0, 40.0f, 2.0f, 0.0f);
        // Speed 0 keeps the grenade in place, so the centre of its 8 unit blast is the point given
        // to Fire.
        AddRow(kGrenade, 1, 4, 0.0f, 0.5f, 8.0f);
        AddRow(kHoming, 1, 1, 20.0f, 4.0f, 0.0f);
        AddRow(kNuke, 1, 2, 100.0f, 4.0f, 0.0f);
        AddRow(kMorta, 1, 3, 20.0f, 8.0f, 0.0f);
        AddRow(kRocket, 1, 5, 10.0f, 1.0f, 0.0f);
        AddRow(kMine, 2, 0, 0.0f, 30.0f, 0.0f);
        auto& types = w.scene.Types();
        Bullet::Register(types);
        Oradun::Physics::RegisterPhysicsComponents(types);
        ForeignPlayer::Register(types);
        // Shared by all three projectile templates. It holds layer 18 for the robots' hit boxes
        // and layer 0 for the scenery; without them a shot would pass through what the tests put
        // in its way.
        const std::string mask = R"("m_mask": "0,8,17,18,31")";
        w.Template(
            R"({"name": "Shot", "components": [{"type": "ObjectInPool"}, {"type": "Bullet", "fields": {)" +
            mask + "}}]}");
        w.Template(R"({"name": "Grenade", "components": [{"type": "ObjectInPool"},
                       {"type": "Rigidbody", "fields": {"useGravity": false}},
                       {"type": "Bullet", "fields": {)" +
                   mask + "}}]}");
        // The gravity delay of 100 is far longer than the 1 s life in the kRocket row, so the
        // flight stays level for the whole test.
        w.Template(R"({"name": "Rocket", "components": [{"type": "ObjectInPool"},
                       {"type": "Rigidbody", "fields": {"useGravity": false}},
                       {"type": "BulletMLRS", "fields": {)" +
                   mask + R"(, "m_gravityDelayTime": 100}}]})");
        // The hit box is 2 high with its centre at y = 1, so it reaches from the robot's feet to y
        // = 2. Shots fired at height 1 meet it in the middle.
        w.Template(
            R"({"name": "Remote", "components": [{"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}},
                       {"type": "ForeignPlayer"}],
                       "children": [{"name": "Body", "layer": 18, "position": [0, 1, 0],
                                     "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 1]}}]}]})");
        w.factory.Load(R"({"m_arObjects": [{"m_strName": "ForeignPlayer", "m_prefab": "Remote"},
                                           {"m_strName": "AiForeignPlayer", "m_prefab": "Remote"}]})");
        w.Connect();
        // The context has to be current before the update queue is required on the next line, and
        // it stays so until the members are destroyed.
        scope = std::make_unique<Oradun::Engine::CurrentContextScope>(w.t.ctx);
        Utils::UpdateQueue::Require();
        w.Push(Ev::Sv2Cl_CreateOwnerActor(10, MMO::Common::Vec3{0, 0, 0}, 0.0f, nullptr));
        Team(10, 2);
        rules = &w.scene.CreateObject("Rules").AddComponent<Rules>();
        ownView = &w.scene.CreateObject("Own").AddComponent<LevelObjects::ItemView>();
        // The avatar is found by its id, so this has to come after the event that creates item 10.
        ownView->AttachTo(w.Find(Ev::EItemType::Avatar, 10));
        pool = std::make_shared<Battle::ObjectsPool>(w.scene, w.store);
        w.RunFor(0.125);
        rules->SetLocalPlayer(ownView);
    }
    // The projectiles go while this client is current, so they leave its queue.
    ~ShotWorld() {
        // The destructor body runs before any member is destroyed, so scope still keeps the
        // context current here. The queue is released last because the pooled projectiles still
        // have to leave it.
        pool->Cleanup();
        Utils::UpdateQueue::Release();
    }

    // Sends the team as a property event from the server, the same way for the own avatar and for
    // the robots.
    void Team(int32_t id, int32_t team) {
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", team);
        w.Push(Ev::ItemProperties(0, id, 1, props));
    }
    Oradun::Physics::PhysicsScene& physics() { return w.t.ctx.Module<Oradun::Physics::PhysicsScene>(); }
    // A remote robot of that team standing at `at`: 1 x 2 x 1 hit box.
    ForeignPlayer* Robot(int32_t id, int32_t team, Vector3 at) {
        w.Avatar(id);
        Team(id, team);
        // The view object is made while frames run, not by the event itself. Without this wait
        // ObjectOf below could find nothing, and the helper would throw.
        w.RunFor(0.125);
        auto* root = w.ObjectOf(*w.Find(Ev::EItemType::Avatar, id));
        if (!root) throw std::runtime_error("no robot object");
        root->GetTransform().SetPosition(at);
        // The transform was set directly, so the physics scene is told at once; otherwise a shot
        // fired next could be tested against the old place of the hit box.
        physics().SyncTransforms();
        return root->GetComponent<ForeignPlayer>();
    }
    // The size is the full extent. A box at x = -2.5 that is 0.5 wide covers x from -2.75 to
    // -2.25.
    SceneObject& Box(Vector3 at, Vector3 size) {
        auto& box = w.scene.CreateObject("Box");
        box.GetTransform().SetPosition(at);
        box.AddComponent<Oradun::Physics::BoxCollider>().SetSize(size);
        physics().SyncTransforms();
        return box;
    }
    // A projectile of row `row` from the pool's template, fired by caster.
    Bullet* Fire(const std::string& tmpl, int32_t row, Vector3 from, Vector3 dir, int32_t caster = 10,
                 int32_t target = -1) {
        Ev::ItemReplicationSnapshot snap;
        // This is the row in the static table, not the id of the item. The item gets its own id
        // from ids below, the first one being 501.
        snap.m_id = row;
        snap.m_casterId = caster;
        snap.m_weaponId = 77;
        snap.m_targetId = target;
        snap.m_forward = MMO::Common::Vec3{dir.x, dir.y, dir.z};
        auto item = std::make_shared<MMO::Client::Vantor::Items::Bullet>(++ids, Ev::EItemType::Bullet,
                                                                         w.net(), caster, snap);
        // Kept for the whole test, so the item outlives the flight and its id can be compared with
        // the one in a report.
        items.push_back(item);
        auto* pooled = pool->Instantiate(w.store.LoadTemplate(tmpl), from, Quaternion::Identity(), true);
        // Asking for the base type also finds a BulletMLRS, so one helper serves all three
        // templates.
        auto* view = pooled->Object().GetComponent<Bullet>();
        // Attached last: the object already stands at its starting point when the item's row and
        // direction reach the view.
        view->AttachTo(item);
        return view;
    }
    // Decodes every explosion request the peer has got since the world was made. Nothing is
    // cleared between calls, so the counts of several shots in one test add up.
    std::vector<Op::CreateExplosion::Request> Reports() {
        std::vector<Op::CreateExplosion::Request> out;
        for (const auto& s : w.peer().sent)
            if (s.code == uint8_t(Op::EType::CreateExplosion))
                out.push_back(*MMO::Common::OperationData::From<Op::CreateExplosion::Request>(s.body, 0));
        return out;
    }
    // A value of -1 is a report that names no robot. A straight shot that hits one also reports
    // -1; robot ids come from area explosions.
    std::vector<int32_t> Victims() {
        std::vector<int32_t> out;
        for (const auto& r : Reports()) out.push_back(r.m_targetItemId);
        return out;
    }
    // A step of 1/32 s is exact in binary, so half a second is 16 whole steps. A kLine shot moves
    // 1.25 units in each, which is why expected places carry a tolerance.
    void Run(double seconds) { w.t.ctx.Loop().RunFor(seconds, 1.0f / 32.0f); }

    // Declared first and so destroyed last: scope, the pool and the two raw pointers below all
    // refer to its context or scene.
    RcGameAppTest::GameWorld w;
    std::unique_ptr<Oradun::Engine::CurrentContextScope> scope;
    Rules* rules = nullptr;
    LevelObjects::ItemView* ownView = nullptr;
    std::shared_ptr<Battle::ObjectsPool> pool;
    std::vector<std::shared_ptr<MMO::Client::Vantor::Items::Bullet>> items;
    int32_t ids = 500;
};

TEST(Bullet, AStraightShotHitsTheRobotInItsWayAndReportsOnce) {
    ShotWorld s;
    s.Robot(20, 1, {0, 0, 20});
    Bullet* shot = s.Fire("Shot", kLine, {0, 1, 0}, {0, 0, 1});
    s.Run(1.0);
    EXPECT_TRUE(shot->m_bExplosion);
    const auto reports = s.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_targetItemId, -1);
    EXPECT_EQ(reports[0].m_bulletItemId, s.items[0]->Id());
    EXPECT_EQ(reports[0].m_weaponDbId, 77);
    // The robot stands at z = 20 with a box 1 deep, so its near face is at 19.5. At 40 units a
    // second the shot is there after about 0.49 s.
    EXPECT_NEAR(reports[0].m_fPosZ, 19.5f, 0.2f);
    // Exploded: it moves no further and reports nothing more.
    const Vector3 at = shot->GetTransform().Position();
    s.Run(1.0);
    EXPECT_EQ(shot->GetTransform().Position(), at);
    EXPECT_EQ(s.Reports().size(), 1u);
}

TEST(Bullet, AShotNeverHitsItsShooter) {
    ShotWorld s;
    // The shooter's own hit box in the way, the enemy behind it.
    auto& box = s.w.scene.CreateObject("OwnBox", &s.ownView->GetTransform());
    // The same layer as the enemy's hit box, so the mask cannot tell the two apart. What differs
    // is that this box hangs under the shooter's own view. It covers z from 2 to 4, well before
    // the enemy's face at 19.5.
    box.SetLayer(18);
    box.GetTransform().SetLocalPosition({0, 1, 3});
    box.AddComponent<Oradun::Physics::BoxCollider>().size = {2, 2, 2};
    s.physics().SyncTransforms();
    s.Robot(20, 1, {0, 0, 20});
    s.Fire("Shot", kLine, {0, 1, 0}, {0, 0, 1});
    s.Run(1.0);
    ASSERT_EQ(s.Reports().size(), 1u);
    EXPECT_NEAR(s.Reports()[0].m_fPosZ, 19.5f, 0.2f);
}

TEST(Bullet, AMissExplodesWhereItsLifeEnds) {
    ShotWorld s;
    s.Robot(20, 1, {0, 0, 20});
    Bullet* shot = s.Fire("Shot", kLine, {0, 1, 0}, {1, 0, 0});
    // After 1.5 s the shot has flown 60 of its 80 units and must still be whole. The next second
    // takes it past the end of its life at 2 s.
    s.Run(1.5);
    EXPECT_FALSE(shot->m_bExplosion);
    s.Run(1.0);
    ASSERT_EQ(s.Victims(), std::vector<int32_t>{-1});
    EXPECT_NEAR(s.Reports()[0].m_fPosX, 80.0f, 2.0f);
}

TEST(Bullet, AnotherClientsShotReportsNothing) {
    ShotWorld s;
    s.Robot(20, 1, {0, 0, 20});
    s.Robot(21, 2, {5, 0, 0});
    Bullet* shot = s.Fire("Shot", kLine, {5, 1, 20}, {0, 0, -1}, 20);
    // A shot of another caster must be able to meet this client's own player, so the bit of that
    // layer has to be in its mask.
    EXPECT_NE(shot->FlightMask() & (1u << Bullet::kLocalHitBoxLayer), 0u);
    // Longer than the 2 s life, so the shot has exploded whether or not it hit robot 21, and the
    // empty list is not just a report still to come.
    s.Run(3.0);
    EXPECT_TRUE(shot->m_bExplosion);
    EXPECT_TRUE(s.Reports().empty());
}

// The grenade stands where it was thrown and goes off after half a second.
TEST(Bullet, AnAreaExplosionReportsTheRobotsItReaches) {
    ShotWorld s;
    s.Robot(20, 1, {3, 0, 0});   // in the open
    s.Robot(22, 1, {-5, 0, 0});  // behind the wall at x = -2.5
    s.Robot(23, 1, {0, 0, 5});   // a wall right behind it, still in range
    s.Robot(24, 2, {0, 0, -3});  // an ally
    s.Robot(25, 1, {20, 0, 0});  // out of range
    s.Box({-2.5f, 1, 0}, {0.5f, 4, 4});
    s.Box({0, 1, 6}, {4, 4, 0.5f});
    s.Fire("Grenade", kGrenade, {0, 1, 0}, {0, 0, 1});
    s.Run(1.0);
    // The whole list is compared in order: one report for each victim, and no extra -1 once there
    // is a victim. Robot 23 counts because the wall at z = 6 stands behind it, not between it and
    // the blast.
    EXPECT_EQ(s.Victims(), (std::vector<int32_t>{20, 23}));
}

TEST(Bullet, AnAreaExplosionWithoutVictimsReportsOnce) {
    ShotWorld s;
    s.Robot(22, 1, {-5, 0, 0});
    s.Box({-2.5f, 1, 0}, {0.5f, 4, 4});
    s.Fire("Grenade", kGrenade, {0, 1, 0}, {0, 0, 1});
    s.Run(1.0);
    // The one robot in range is covered by the wall. The explosion must still be reported, once
    // and without a target.
    EXPECT_EQ(s.Victims(), std::vector<int32_t>{-1});
}

TEST(Bullet, AHomingShotFindsItsTarget) {
    ShotWorld s;
    s.Robot(20, 1, {8, 0, 10});
    // Fired along +z while the target stands at x = 8, so it can only arrive by turning. The way
    // is about 12.8 units, well under a second at speed 20.
    Bullet* shot = s.Fire("Shot", kHoming, {0, 1, 0}, {0, 0, 1}, 10, 20);
    s.Run(3.0);
    EXPECT_TRUE(shot->m_bExplosion);
    ASSERT_EQ(s.Reports().size(), 1u);
    EXPECT_NEAR(s.Reports()[0].m_fPosX, 8.0f, 1.0f);
    EXPECT_NEAR(s.Reports()[0].m_fPosZ, 10.0f, 1.0f);
}

TEST(Bullet, AHomingShotWhoseTargetIsGoneStopsAndExplodesAtItsEnd) {
    ShotWorld s;
    ForeignPlayer* target = s.Robot(20, 1, {8, 0, 10});
    Bullet* shot = s.Fire("Shot", kHoming, {0, 1, 0}, {0, 0, 1}, 10, 20);
    // Destroys the view object before the first step; no event removes the avatar item. The shot
    // therefore starts with a target id that has no object behind it.
    s.w.scene.Destroy(target->Object());
    s.Run(0.5);
    const Vector3 at = shot->GetTransform().Position();
    s.Run(1.0);
    EXPECT_EQ(shot->GetTransform().Position(), at);
    // 4.5 s have now passed in all, more than the 4 s life, so the end comes from the clock and
    // not from a hit.
    s.Run(3.0);
    EXPECT_EQ(s.Victims(), std::vector<int32_t>{-1});
}

TEST(Bullet, ANukeJumpsAboveItsTargetAndFallsOnIt) {
    ShotWorld s;
    s.Robot(20, 1, {30, 0, 30});
    Bullet* shot = s.Fire("Shot", kNuke, {0, 1, 0}, {0, 0, 1}, 10, 20);
    // A single step is enough for the jump. At speed 100 the fall covers about 3.1 units in a
    // step, which the tolerance of 5 on the height allows for.
    s.Run(1.0 / 32.0);
    EXPECT_NEAR(shot->GetTransform().Position().y, 140.0f, 5.0f);
    EXPECT_FLOAT_EQ(shot->GetTransform().Position().x, 30.0f);
    // Falling some 140 units at speed 100 takes about 1.4 s. The life of 4 s is not over by then,
    // so the report must come from the landing.
    s.Run(2.0);
    ASSERT_EQ(s.Reports().size(), 1u);
    EXPECT_NEAR(s.Reports()[0].m_fPosX, 30.0f, 0.01f);
    EXPECT_LT(s.Reports()[0].m_fPosY, 10.0f);
}

TEST(Bullet, AMortarShellClimbsThenComesDownOnTheTarget) {
    ShotWorld s;
    s.Robot(20, 1, {0, 0, 40});
    Bullet* shot = s.Fire("Shot", kMorta, {0, 1, 0}, {0, 0, 1}, 10, 20);
    s.Run(0.5);
    EXPECT_GT(shot->GetTransform().Position().y, 3.0f);
    // 7.5 s in all, still short of the 8 s life: a shell that merely ran out of time would not
    // have reported yet.
    s.Run(7.0);
    ASSERT_EQ(s.Reports().size(), 1u);
    EXPECT_NEAR(s.Reports()[0].m_fPosZ, 40.0f, 3.0f);
}

TEST(Bullet, ARocketWithoutTargetIsMovedByItsBodyAlone) {
    ShotWorld s;
    Bullet* rocket = s.Fire("Rocket", kRocket, {0, 1, 0}, {0, 0, 1});
    ASSERT_NE(dynamic_cast<BulletMLRS*>(rocket), nullptr);
    s.Run(0.5);
    // 10 units a second for half a second gives 5; the tolerance is about two steps of 0.31.
    EXPECT_NEAR(rocket->GetTransform().Position().z, 5.0f, 0.7f);
    s.Run(1.0);
    // Its end is an area report: nobody there.
    EXPECT_EQ(s.Victims(), std::vector<int32_t>{-1});
}

TEST(Bullet, AnEnemyMineStaysHiddenWhereItWasLaid) {
    ShotWorld s;
    s.Robot(20, 1, {5, 0, 5});
    // Laid by robot 20 of team 1, an enemy of the local player. Half a second is far inside the 30
    // s life, so the mine is hidden, not ended.
    Bullet* mine = s.Fire("Shot", kMine, {5, 0.2f, 5}, {0, 0, 1}, 20);
    s.Run(0.5);
    EXPECT_FALSE(mine->Object().ActiveSelf());
    EXPECT_EQ(mine->GetTransform().Position(), (Vector3{5, 0.2f, 5}));
}

TEST(Bullet, ARemovedProjectileExplodesAndGoesBackToItsPool) {
    ShotWorld s;
    Bullet* shot = s.Fire("Shot", kLine, {0, 1, 0}, {1, 0, 0});
    s.Run(0.25);
    auto* pooled = shot->Object().GetComponent<Battle::ObjectInPool>();
    // Only 0.25 s of the 2 s life is used up. Taking the item away sets off the explosion within
    // this call, as the checks below run without another step.
    shot->AttachTo(nullptr);
    EXPECT_TRUE(shot->m_bExplosion);
    EXPECT_EQ(s.Victims(), std::vector<int32_t>{-1});
    // The object is still in use 0.5 s later and free after 1.5 s, so the delay must lie between
    // the two.
    pooled->SetNoUse(shot->DestroyDelay());
    s.Run(0.5);
    EXPECT_TRUE(pooled->Used());
    s.Run(1.0);
    EXPECT_FALSE(pooled->Used());
    EXPECT_EQ(s.pool->ObjectsUsed(), 0);
    // Taken again: the same object, launched afresh.
    Bullet* again = s.Fire("Shot", kLine, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(again, shot);
    EXPECT_FALSE(again->m_bExplosion);
    s.Run(3.0);
    // One report from the removal and one from the second flight, which met nothing and ran out
    // its life.
    EXPECT_EQ(s.Victims(), (std::vector<int32_t>{-1, -1}));
}

}  // namespace

// The level objects as the battle reaches them: pushed events go through the
// connection and the scene registry, which decides by the level's age
// whether an update is the initial state, routes events by id, replays what
// arrived before the local avatar when it spawns, and forgets destroyed
// objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/game/world/Scene.h"
#include "client/game/world/UniqueId.h"
#include "client/game/world/objects/Destroyable.h"
#include "client/game/world/objects/DominationPoint.h"
#include "client/game/world/objects/LevelMaterial.h"
#include "client/game/world/objects/TeamFlag.h"
#include "model/events/BattleEvents.h"
#include "model/events/ItemEvents.h"
#include "model/events/SceneEvents.h"
#include "tests/client/game/world/LevelTestSupport.h"

using namespace MMO::Client::Vantor::World::Objects;
using MMO::Client::Vantor::Item;
using MMO::Common::ItemCustomProperties;
using MMO::Common::Vec3;
using MMO::Server::World::Objects::DominationPoint;
using Oradun::Engine::Color;
using Oradun::Engine::ObjectHandle;
using Oradun::Engine::SceneObject;
namespace Ev = MMO::Common::Events;
namespace World = MMO::Client::Vantor::World;

namespace {

// A level with a wall (id 10), a flag (11), a domination point (12) and a
// second wall (13), on a connection that takes pushed events.
struct Battle {
    RcLevelTest::LevelFixture f;
    std::shared_ptr<RcGameTest::FakePeer> peer = std::make_shared<RcGameTest::FakePeer>(f.game.get());
    SceneObject& root = f.Node("Arena");
    World::Scene& registry = root.AddComponent<World::Scene>();
    Destroyable& wall = Add<Destroyable>("wall", 10);
    TeamFlag& flag = Add<TeamFlag>("flag", 11);
    DominationPoint& point = Add<DominationPoint>("point", 12);
    Destroyable& other = Add<Destroyable>("other wall", 13);
    SceneObject& flagView = f.Node("flag view");
    SceneObject& friendly = f.Node("friend", &point.Object());
    SceneObject& enemy = f.Node("enemy", &point.Object());
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> sparks = f.Template(R"({"name": "Sparks"})");

    Battle() {
        f.game->Init(peer);
        f.game->OnStatusChanged(MMO::Network::StatusCode::Connect);
        registry.SetGame(f.game.get());
        for (Destroyable* d : {&wall, &other}) {
            d->m_eDamageAnimMode = EDamageAnimMode::FRAMES;
            for (int i = 0; i < 3; ++i)
                d->m_hpFrames.push_back(f.Node("frame" + std::to_string(i), &d->Object()).Handle());
            d->m_damageEffect = sparks;
        }
        flag.m_view = flagView.Handle();
        point.m_frendPoint = friendly.Handle();
        point.m_enamyPoint = enemy.Handle();
        point.Object().AddComponent<RenderedMesh>();
        f.Frame();  // the level starts: game time 0.25 s
    }
    ~Battle() {
        if (!root.Destroyed()) f.scene.Destroy(root);
    }
    // 5.25 s of game time after the start.
    void PastTheWindow() {
        for (int i = 0; i < 21; ++i) f.Frame();
    }
    template <class T>
    T& Add(const std::string& name, int32_t id) {
        SceneObject& node = f.Node(name, &root);
        node.AddComponent<UniqueId>().id = id;
        return node.AddComponent<T>();
    }
    template <class E>
    void Push(const E& record) {
        auto body = record.To();
        MMO::Network::Packets::EventData e(static_cast<uint8_t>(record.Type()),
                                           std::make_shared<const std::vector<uint8_t>>(std::move(body)), 0);
        f.game->OnEvent(e);
    }
    void Replicate(int32_t id, const std::string& name, int32_t value) {
        ItemCustomProperties p;
        p.SetInt(name, value);
        Push(Ev::SceneObjectReplication(id, p, {}));
    }
    std::string Frames(const Destroyable& d) {
        std::string s;
        for (ObjectHandle h : d.m_hpFrames) s += f.scene.Find(h)->ActiveSelf() ? '1' : '0';
        return s;
    }
};

}  // namespace

TEST(LevelThroughScene, UpdatesOfTheFirstFiveSecondsPlayNoEffects) {
    Battle b;
    ASSERT_EQ(b.f.game->Scene(), &b.registry);
    const std::string untouched = b.Frames(b.other);
    b.Replicate(10, "hp", 1);
    EXPECT_EQ(b.Frames(b.wall), "010");
    EXPECT_TRUE(b.f.pool.spawned.empty());
    EXPECT_FALSE(b.wall.InReplication);

    b.PastTheWindow();
    b.Replicate(10, "hp", 2);
    EXPECT_EQ(b.Frames(b.wall), "001");
    ASSERT_EQ(b.f.pool.spawned.size(), 1u);
    EXPECT_EQ(b.f.pool.spawned[0].tmpl, b.sparks.get());
    // Routed by id: the other wall heard nothing.
    EXPECT_EQ(b.Frames(b.other), untouched);
}

TEST(LevelThroughScene, AFlagPositionEventReachesItsFlagByIdAndNamesTheCarrier) {
    Battle b;
    auto carrier = b.f.Avatar(7, 1);
    std::vector<std::shared_ptr<Item>> attached;
    auto sub =
        b.flag.onAttachToItem.AddListener([&](const std::shared_ptr<Item>& i) { attached.push_back(i); });
    ItemCustomProperties p;
    p.SetVec3("pos", Vec3{1, 2, 3});
    p.SetInt("itemid", 7);
    b.Push(Ev::SceneObjectEvent(11, 0, p));
    const auto at = b.flagView.GetTransform().Position();
    EXPECT_NEAR(at.x, 1.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_NEAR(at.z, 3.0f, 1e-4f);
    EXPECT_EQ(attached, std::vector<std::shared_ptr<Item>>{carrier});
    // The same event for an id the level lacks moves nothing.
    p.SetVec3("pos", Vec3{9, 9, 9});
    b.Push(Ev::SceneObjectEvent(99, 0, p));
    EXPECT_NEAR(b.flagView.GetTransform().Position().x, 1.0f, 1e-4f);
    EXPECT_TRUE(b.f.listener.errors.empty());
}

TEST(LevelThroughScene, DominationColoursOfBeforeTheSpawnAreShownWhenTheLocalAvatarLoads) {
    Battle b;
    b.Replicate(12, "teamId", 2);
    EXPECT_EQ(b.point.ColorizeMaterial()->values.GetColor("_FirstColor"), (Color{1, 1, 1, 1}));
    // The own avatar of team 2: its first full set spawns it, and the
    // registry hands the spawn on to the point.
    b.Push(Ev::Sv2Cl_CreateOwnerActor(5, Vec3{0, 0, 0}, 0.0f, nullptr));
    EXPECT_EQ(b.point.ColorizeMaterial()->values.GetColor("_FirstColor"), (Color{1, 1, 1, 1}));
    ItemCustomProperties props;
    props.SetInt("team", 2);
    b.Push(Ev::ItemProperties(0, 5, 1, props));
    EXPECT_EQ(b.point.ColorizeMaterial()->values.GetColor("_FirstColor"), (Color{0, 1, 0, 1}));
    EXPECT_TRUE(b.friendly.ActiveSelf());
    EXPECT_FALSE(b.enemy.ActiveSelf());
}

TEST(LevelThroughScene, ADestroyedObjectReceivesNothing) {
    Battle b;
    b.PastTheWindow();
    const ObjectHandle frame = b.other.m_hpFrames[1];
    b.f.scene.Destroy(b.other.Object());
    b.f.Frame();
    b.Replicate(13, "hp", 1);
    b.Push(Ev::SceneObjectEvent(13, 0, {}));
    EXPECT_EQ(b.registry.FindObject(13), nullptr);
    EXPECT_EQ(b.f.scene.Find(frame), nullptr);
    EXPECT_TRUE(b.f.pool.spawned.empty());
    EXPECT_TRUE(b.f.listener.errors.empty());
    // The rest of the level still hears its updates.
    b.Replicate(10, "hp", 1);
    EXPECT_EQ(b.f.pool.spawned.size(), 1u);
}

// With several clients in one process a level serves its own client's
// connection, not the current client's.
TEST(LevelThroughScene, ALevelServesTheConnectionOfItsOwnClient) {
    RcLevelTest::LevelFixture f;  // its client is current, its NetGame the client's
    auto& registry = f.Add<World::Scene>("Arena");
    auto& wall = f.Add<Destroyable>("wall", &registry.Object());
    MMO::Client::Vantor::ClientContext other{RcLevelTest::VirtualTime()};
    MMO::Client::Vantor::ClientContext::Scope s(other);
    RcGameTest::RecordingListener listener;
    MMO::Client::Vantor::NetGame otherGame(other.Engine(), &listener, {});
    ASSERT_EQ(MMO::Client::Vantor::NetGame::TryInstance(), &otherGame);
    EXPECT_EQ(registry.Game(), f.game.get());
    EXPECT_EQ(RcLevelTest::W(wall).Game(), f.game.get());
    // A level of a context that belongs to no client has none.
    RcTest::TestContext bare;
    auto& lone = bare.ctx.Module<Oradun::Engine::Scene>().CreateObject("lone").AddComponent<World::Scene>();
    EXPECT_EQ(lone.Game(), nullptr);
}

// The scene registry on the engine's scene module: registration, rules
// pruning per mode, the replication window, compounds, scene events,
// interactors, the local-spawn fan-out and the messages without a scene.
#include <gtest/gtest.h>

#include "client/game/world/CompoundReplication.h"
#include "model/events/BattleEvents.h"
#include "model/events/ItemEvents.h"
#include "model/events/SceneEvents.h"
#include "tests/client/game/world/WorldTestSupport.h"

using namespace RcWorldTest;
namespace Ev = MMO::Common::Events;
using MMO::Common::ItemCustomProperties;
using MMO::Common::PropertyTable;
using World::Objects::SceneObjectWrapper;

namespace {

Ev::SceneObjectReplication Replication(int32_t id, const PropertyTable& props) {
    return Ev::SceneObjectReplication(id, ItemCustomProperties(props), {});
}

std::vector<int32_t> RegisteredIds(const World::Scene& s) {
    std::vector<int32_t> ids;
    for (const auto& [id, obj] : s.m_arObjects) ids.push_back(id);
    return ids;
}

}  // namespace

TEST(Scene, StartRegistersAndPrunesTheOtherModes) {
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        LevelFixture f(static_cast<EGameRules>(mode));
        f.FiveModes();
        Probe& first = f.Add<Probe>("pair", 2);
        Probe& second = first.Object().AddComponent<Probe>();  // same node, same UniqueId
        f.Add<Probe>("no id", -1);
        std::vector<Oradun::Engine::ObjectHandle> handles;
        for (auto* r : f.rules) handles.push_back(r->Object().Handle());
        f.Start();

        EXPECT_EQ(f.game->Scene(), f.registry);
        EXPECT_EQ(RegisteredIds(*f.registry), (std::vector<int32_t>{100 + mode, 200 + mode, 1, 2}));
        EXPECT_EQ(f.registry->FindObject(2), &first);
        EXPECT_NE(f.registry->FindObject(2), &second);
        ASSERT_NE(f.registry->RulesImpl(), nullptr);
        EXPECT_EQ(f.registry->RulesImpl()->GameRules(), static_cast<EGameRules>(mode));
        EXPECT_EQ(f.registry->Rules(), f.registry->RulesImpl());
        for (int other = 0; other < 5; ++other) {
            EXPECT_EQ(f.engineScene.Find(handles[other]) == nullptr, other != mode);
            EXPECT_EQ(f.registry->m_rules[other] != nullptr, other == mode);
        }
        // Only the objects that live report their start; the pruned never do.
        for (int other = 0; other < 5; ++other) {
            EXPECT_EQ(f.log.Count("object:" + std::to_string(100 + other)), other == mode ? 1u : 0u);
            EXPECT_EQ(f.log.Count("object:" + std::to_string(200 + other)), other == mode ? 1u : 0u);
        }
        // A message for a pruned object reaches nothing, now and after the free.
        const int32_t pruned = 200 + (mode + 1) % 5;
        f.t.ctx.Loop().Step(0.25f);
        f.log.lines.clear();
        f.Push(Ev::SceneObjectEvent(pruned, 0, {}));
        f.Push(Replication(pruned, {{"hp", int32_t(1)}}));
        EXPECT_TRUE(f.log.lines.empty());
        EXPECT_TRUE(f.listener.errors.empty());
    }
}

TEST(Scene, TheFirstFiveSecondsAreTheInitialState) {
    // Started at 0.25 s; 4.9 s later the update is the initial state, 5.0 s
    // later it is live.
    for (const float last : {0.15f, 0.25f}) {
        LevelFixture f;
        f.FiveModes();
        // No fixed step in the first frame: the level starts in the update
        // pass, at the frame's time (a fixed step would give its own).
        f.t.ctx.Clock().SetFixedDeltaTime(1.0f);
        f.Start();
        ASSERT_EQ(f.registry->m_fSceneStartTime, 0.25);
        for (int i = 0; i < 19; ++i) f.t.ctx.Loop().Step(0.25f);
        f.t.ctx.Loop().Step(last);
        f.log.lines.clear();
        f.Push(Replication(1, {{"hp", int32_t(5)}, {"label", std::string("x")}}));
        const std::string when = last < 0.2f ? "(initial)" : "(live)";
        EXPECT_EQ(f.log.lines, (std::vector<std::string>{"1:hp" + when, "1:label" + when})) << last;
        EXPECT_EQ(f.common->hp, 5);
        EXPECT_FALSE(f.common->InReplication);
    }
}

TEST(Scene, ReplicationByNameUnknownNamesAndWrongKinds) {
    LevelFixture f;
    f.FiveModes();
    f.Start();
    f.log.lines.clear();
    // "$enabled" with the current state changes nothing; unknown names are
    // skipped; the fields that follow still apply.
    f.Push(Replication(1, {{"$enabled", true}, {"score1", int32_t(3)}, {"hp", int32_t(7)}}));
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"1:hp(initial)"});
    f.Push(Replication(1, {{"$enabled", false}}));
    EXPECT_FALSE(f.common->Enabled());
    EXPECT_EQ(f.log.Count("1:enabled"), 1u);
    // A wrong kind ends that message: what came before stays, nothing after
    // it applies, and the dispatcher logs it.
    f.log.lines.clear();
    f.Push(Replication(1, {{"hp", int32_t(8)}, {"speed", int32_t(2)}, {"label", std::string("after")}}));
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"1:hp(initial)"});
    EXPECT_EQ(f.common->label, "probe");
    EXPECT_FALSE(f.common->InReplication);
    ASSERT_EQ(f.listener.errors.size(), 1u);
    EXPECT_EQ(f.listener.errors[0],
              "NET: Event SceneObjectReplication failed: Probe.speed: Single expected, got Int32");
    // Unknown ids are dropped without a line.
    f.Push(Replication(999, {{"hp", int32_t(1)}}));
    f.Push(Ev::SceneObjectEvent(999, 1, {}));
    EXPECT_EQ(f.listener.errors.size(), 1u);
}

TEST(Scene, CompoundReplicationAppliesEachObjectOrNone) {
    LevelFixture f;
    f.FiveModes();
    f.Start();
    f.log.lines.clear();
    auto bag = World::EncodeCompound({{203, {{"hp", int32_t(4)}}}, {1, {{"label", std::string("c")}}}});
    f.Push(Ev::SceneObjectReplication(-1, {}, bag));
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"203:hp(initial)", "1:label(initial)"}));
    // One bad name: nothing of the compound applies, one error line.
    f.log.lines.clear();
    bag.SetInt("hp", 1);
    f.Push(Ev::SceneObjectReplication(-1, {}, bag));
    EXPECT_TRUE(f.log.lines.empty());
    ASSERT_EQ(f.listener.errors.size(), 1u);
    EXPECT_EQ(f.listener.errors[0], "Malformed compound scene replication: bad entry name \"hp\"");
}

TEST(Scene, CompoundNames) {
    struct Case {
        const char* name;
        bool ok;
        int32_t id;
        const char* property;
    };
    const Case cases[] = {
        {"12.hp", true, 12, "hp"},
        {"0.hp", true, 0, "hp"},
        {"7.hp.max", true, 7, "hp.max"},
        {"2147483647.x", true, 2147483647, "x"},
        {"12.$enabled", true, 12, "$enabled"},
        {"hp", false, 0, ""},
        {"12.", false, 0, ""},
        {".hp", false, 0, ""},
        {"-1.hp", false, 0, ""},
        {"+1.hp", false, 0, ""},
        {"012.hp", false, 0, ""},
        {"2147483648.x", false, 0, ""},
        {"1 2.hp", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        ItemCustomProperties bag;
        bag.SetInt(c.name, 1);
        auto r = World::DecodeCompound(bag);
        ASSERT_EQ(std::holds_alternative<std::vector<World::CompoundEntry>>(r), c.ok) << c.name;
        if (!c.ok) continue;
        const auto& entries = std::get<std::vector<World::CompoundEntry>>(r);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].id, c.id);
        EXPECT_EQ(entries[0].properties.EntryAt(0).first, c.property);
    }
    // A name under two kinds cannot become one table; a long bad name is
    // quoted to a short prefix.
    ItemCustomProperties twice;
    twice.SetInt("1.hp", 1);
    twice.SetFloat("1.hp", 1.0f);
    EXPECT_TRUE(std::holds_alternative<std::string>(World::DecodeCompound(twice)));
    ItemCustomProperties longName;
    longName.SetInt(std::string(1000, 'x'), 1);
    const auto error = std::get<std::string>(World::DecodeCompound(longName));
    EXPECT_LT(error.size(), 80u);
    // Objects in order of their first entry, entries in the bag's order.
    ItemCustomProperties mixed;
    mixed.SetFloat("5.speed", 2.0f);
    mixed.SetInt("3.hp", 1);
    mixed.SetInt("5.hp", 2);
    const auto entries = std::get<std::vector<World::CompoundEntry>>(World::DecodeCompound(mixed));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 5);
    EXPECT_EQ(entries[0].properties.size(), 2u);
    EXPECT_EQ(entries[1].id, 3);
}

TEST(Scene, SceneEventsAndLocalSpawnFanOut) {
    LevelFixture f;
    f.FiveModes();
    f.Start();
    f.log.lines.clear();
    f.Push(Ev::SceneObjectEvent(203, 4, {}));
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"203:event4"});

    // The own avatar: its first full set spawns it once, the listener
    // first, then every registered object in registry order.
    f.log.lines.clear();
    f.Push(Ev::Sv2Cl_CreateOwnerActor(10, MMO::Common::Vec3(1, 2, 3), 0.0f, nullptr));
    f.Push(Ev::ItemProperties(0, 10, 1, ItemCustomProperties()));
    f.Push(Ev::ItemProperties(0, 10, 2, ItemCustomProperties()));
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"added:10", "spawn:10", "203:spawn10", "1:spawn10"}));
}

TEST(Scene, InteractorsGoToTheFirstKnownAvatarOnce) {
    LevelFixture f;
    f.FiveModes();
    f.Start();
    for (int32_t id : {3, 4})
        f.Push(Ev::ItemSubscribed(id, 0, {0, 0, 0}, 0.0f, 0, id, std::nullopt, nullptr));
    std::vector<std::string> heard;
    std::vector<Oradun::Engine::Subscription> subs;
    for (int32_t id : {3, 4}) {
        auto item = f.game->TryGetItem(Ev::EItemType::Avatar, id);
        subs.push_back(item->AddInteractor.AddListener([&heard](Item& i, int32_t kind, int32_t inst) {
            heard.push_back("add:" + std::to_string(i.Id()) + ":" + std::to_string(kind) + ":" +
                            std::to_string(inst));
        }));
        subs.push_back(item->Message2Interactor.AddListener([&heard](Item& i, int32_t inst, int32_t msg) {
            heard.push_back("msg:" + std::to_string(i.Id()) + ":" + std::to_string(inst) + ":" +
                            std::to_string(msg));
        }));
        subs.push_back(item->RemoveInteractor.AddListener([&heard](Item& i, int32_t inst) {
            heard.push_back("remove:" + std::to_string(i.Id()) + ":" + std::to_string(inst));
        }));
    }
    f.Push(Ev::CreateInteractor(7, 50, std::vector<int32_t>{99, 3, 4}));  // 99 is unknown
    f.Push(Ev::CreateInteractor(8, 50, std::vector<int32_t>{4}));         // instance seen: nothing
    f.Push(Ev::CreateInteractor(8, 51, std::nullopt));                    // no avatars: nothing
    f.Push(Ev::Sv2Cl_InteractorSynch(3, 50, 2));
    f.Push(Ev::Sv2Cl_InteractorSynch(3, 51, 2));  // unknown instance
    f.Push(Ev::Sv2Cl_InteractorSynch(9, 50, 2));  // unknown avatar
    f.Push(Ev::DestroyInteractor(50));
    f.Push(Ev::DestroyInteractor(50));  // the entry stays
    f.Push(Ev::DestroyInteractor(51));
    EXPECT_EQ(heard, (std::vector<std::string>{"add:3:7:50", "msg:3:50:2", "remove:3:50", "remove:3:50"}));
    EXPECT_TRUE(f.listener.errors.empty());
}

TEST(Scene, MessagesWithoutAnActiveSceneAreDroppedAndLogged) {
    LevelFixture f;  // the level never starts
    f.Push(Ev::SceneObjectEvent(1, 0, {}));
    f.Push(Replication(1, {{"hp", int32_t(1)}}));
    f.Push(Ev::CreateInteractor(1, 1, std::vector<int32_t>{1}));
    f.Push(Ev::DestroyInteractor(1));
    f.Push(Ev::Sv2Cl_InteractorSynch(1, 1, 1));
    ASSERT_EQ(f.listener.errors.size(), 5u);
    EXPECT_EQ(f.listener.errors[0], "NET: no active scene for event SceneObjectEvent");
    EXPECT_EQ(f.listener.errors[4], "NET: no active scene for event Sv2Cl_InteractorSynch");
}

TEST(Scene, TheLevelLeavingEndsTheActiveScene) {
    LevelFixture f;
    f.FiveModes();
    f.Start();
    Probe* common = f.common;
    f.engineScene.Destroy(common->Object());
    EXPECT_EQ(f.registry->FindObject(1), nullptr);
    f.log.lines.clear();
    f.Push(Replication(1, {{"hp", int32_t(1)}}));
    EXPECT_TRUE(f.log.lines.empty());
    f.engineScene.Destroy(*f.root);
    EXPECT_EQ(f.game->Scene(), nullptr);
}

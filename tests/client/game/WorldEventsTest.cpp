// Pushed item events on the connected state: subscriptions, the own avatar,
// damage reports, and events for items not cached.
#include <gtest/gtest.h>

#include "client/game/Bullet.h"
#include "client/game/ForeignItem.h"
#include "client/game/MyItem.h"
#include "database/StaticDb.h"
#include "model/events/BattleEvents.h"
#include "tests/support/game/GameTestSupport.h"

using namespace MMO::Client::Vantor;
using MMO::Common::Events::EItemType;
using RcGameTest::GameFixture;
namespace Ev = MMO::Common::Events;

namespace {

// Drives a connected NetGame with server events and checks what reaches the item cache, the items,
// the outgoing requests and the listener. WorldFixture builds the game around a recording listener
// and a fake peer and then reports the connection as up; after that a test pushes events and reads
// the results. The listener keeps ids in call order, so comparing a vector checks both how often
// and in which order a callback came. PropertyRequests counts over the whole life of a fixture, so
// a test that prepares the cache first has to compare differences.
class SpawnListener : public RcGameTest::RecordingListener {
public:
    void OnSpawnLocalPlayer(NetGame&, Item& item, const std::string& name,
                            const MMO::Common::Vec3&) override {
        spawned.push_back(item.Id());
        names.push_back(name);
    }
    void OnItemAdded(NetGame&, const std::shared_ptr<Item>& item) override { added.push_back(item->Id()); }
    void OnItemRemoved(NetGame&, const std::shared_ptr<Item>& item) override {
        removed.push_back(item->Id());
    }
    // The pointer is stored as it came, null included, so a test can tell a report without a
    // caster from no report at all. It does not keep the item alive.
    void OnPlayerDamageInfo(Item* caster, const Ev::Sv2Cl_DamageInfo&) override { casters.push_back(caster); }
    std::vector<int32_t> spawned, added, removed;
    std::vector<std::string> names;
    std::vector<Item*> casters;
};

struct WorldFixture : GameFixture {
    // The spawn member exists before this body runs, so its address can go to the NetGame built
    // here. The order matters: the peer takes the game's pointer, Init hands the peer to the game,
    // and the connect status comes last, when there is a peer to send through.
    WorldFixture() : GameFixture(false) {
        game = std::make_unique<NetGame>(t.ctx, &spawn, GameConnectionSettings("127.0.0.1"));
        peer = std::make_shared<RcGameTest::FakePeer>(game.get());
        game->Init(peer);
        game->OnStatusChanged(MMO::Network::StatusCode::Connect);
    }
    size_t PropertyRequests() const {
        size_t n = 0;
        for (const auto& s : peer->sent)
            n += s.code == uint8_t(MMO::Common::Operations::EType::GetProperties);
        return n;
    }
    SpawnListener spawn;
};

// Shortens the event to the values the tests vary: x goes on the first axis, rotation is 0 and
// there is no equipment. The type is the raw byte, 0 for an avatar and 1 for a bullet.
Ev::ItemSubscribed Subscribed(int32_t id, uint8_t type, float x, int32_t revision, int32_t owner,
                              Ev::ItemReplicationSnapshot snap = {}) {
    return Ev::ItemSubscribed(id, type, {x, 0, 0}, 0.0f, revision, owner, snap, nullptr);
}

}  // namespace

TEST(WorldEvents, SubscriptionOfAForeignAvatar) {
    WorldFixture f;
    f.Push(Subscribed(3, 0, 1.0f, 7, 3));
    auto item = f.game->TryGetItem(EItemType::Avatar, 3);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Position.x, 1.0f);
    EXPECT_EQ(f.PropertyRequests(), 1u);
    EXPECT_EQ(f.spawn.added, std::vector<int32_t>{3});
    // Same revision as held (-1): teleport only; another: one request.
    f.Push(Subscribed(3, 0, 2.0f, -1, 3));
    EXPECT_EQ(item->Position.x, 2.0f);
    EXPECT_EQ(f.PropertyRequests(), 1u);
    // The item still holds -1 because no property set has arrived; revision 7 of the first
    // subscription was not stored. So 8 differs and a second request goes out, while the item is
    // not added again.
    f.Push(Subscribed(3, 0, 3.0f, 8, 3));
    EXPECT_EQ(f.PropertyRequests(), 2u);
    EXPECT_EQ(f.spawn.added.size(), 1u);
    // Unsubscribed: removed and destroyed; a second time nothing.
    f.Push(Ev::ItemUnsubscribed(0, 3, 0));
    EXPECT_TRUE(item->IsDestroyed);
    EXPECT_EQ(f.spawn.removed, std::vector<int32_t>{3});
    f.Push(Ev::ItemDestroyed(3, 0));
    EXPECT_EQ(f.spawn.removed.size(), 1u);
    EXPECT_TRUE(f.spawn.errors.empty());
}

TEST(WorldEvents, OwnAvatarSpawnsOnItsFirstFullSet) {
    WorldFixture f;
    f.Push(Ev::Sv2Cl_CreateOwnerActor(10, MMO::Common::Vec3(1, 2, 3), 45.0f, nullptr));
    ASSERT_TRUE(f.game->Avatar());
    EXPECT_EQ(f.game->Avatar()->Id(), 10);
    EXPECT_EQ(f.PropertyRequests(), 1u);
    MMO::Common::ItemCustomProperties props;
    props.SetInt("team", 1);
    f.Push(Ev::ItemProperties(0, 10, 1, props));
    // The second set has a newer revision, yet the spawn callback is not raised again. The props
    // hold just a team, and the recorded name is an empty string.
    f.Push(Ev::ItemProperties(0, 10, 2, props));
    EXPECT_EQ(f.spawn.spawned, std::vector<int32_t>{10});
    EXPECT_EQ(f.spawn.names, std::vector<std::string>{""});

    // An own projectile already cached: nothing happens on a new subscription.
    Ev::ItemReplicationSnapshot snap;
    snap.m_id = static_cast<int32_t>(MMO::DbProxy::StaticDb::Instance().bullet->EntryAt(0).first);
    snap.m_casterId = 10;
    snap.m_targetId = -1;
    f.Push(Subscribed(50, 1, 1.0f, 0, 10, snap));
    auto bullet = f.game->TryGetItem(EItemType::Bullet, 50);
    ASSERT_TRUE(bullet);
    EXPECT_TRUE(bullet->IsMine());
    const size_t requests = f.peer->sent.size();
    // For a foreign avatar the new position and revision would mean a teleport and a request. An
    // own projectile keeps x at 1 and sends nothing.
    f.Push(Subscribed(50, 1, 9.0f, 5, 10, snap));
    EXPECT_EQ(bullet->Position.x, 1.0f);
    EXPECT_EQ(f.peer->sent.size(), requests);
    // The last projectile removed drops the projectile map.
    f.Push(Ev::ItemDestroyed(50, 1));
    // The outer key is the type, so a count of 0 means the entry for bullets is gone, not that an
    // empty map stays behind.
    EXPECT_EQ(f.game->Items().count(EItemType::Bullet), 0u);
}

TEST(WorldEvents, DamageWithoutCasterAndEventsForUnknownItems) {
    WorldFixture f;
    Ev::Sv2Cl_DamageInfo damage;
    // With -1 as caster the listener is still told about the damage, but with a null pointer, so
    // an implementation of OnPlayerDamageInfo has to accept null.
    damage.casterItemId = -1;
    f.Push(damage);
    ASSERT_EQ(f.spawn.casters.size(), 1u);
    EXPECT_EQ(f.spawn.casters[0], nullptr);
    f.Push(Ev::ItemMoved(99, MMO::Common::Vec3(1, 1, 1), 0, 0));
    f.Push(Ev::ItemJump(0, 99));
    f.Push(Ev::ItemWeaponChangeState(99, 1, 1, 0, 0));
    EXPECT_TRUE(f.spawn.errors.empty());
}

// Members that arrive absent are no values: no move to the origin, no empty
// property table, no placement of the own avatar at the origin.
TEST(WorldEvents, AbsentMembersChangeNothing) {
    WorldFixture f;
    // Sends a hand-written body through OnEvent, so the event is decoded from exactly these bytes,
    // absent members included.
    auto pushBytes = [&](Ev::EDataType code, std::vector<uint8_t> body) {
        f.game->OnEvent(MMO::Network::Packets::EventData(
            uint8_t(code), std::make_shared<const std::vector<uint8_t>>(std::move(body)), 0));
    };
    f.Push(Subscribed(7, 0, 3.0f, 0, 7));
    auto item = f.game->TryGetItem(EItemType::Avatar, 7);
    ASSERT_TRUE(item);
    int moves = 0;
    auto sub = item->Moved.AddListener([&](Item&, const Ev::ItemMoved&) { ++moves; });

    // Item 7, no position, roll 0.5, dt 0.03125.
    pushBytes(Ev::EDataType::ItemMoved, {0x00, 0x0E, 0x01, 0xBF, 0xBD});
    EXPECT_EQ(item->Position, MMO::Common::Vec3(3, 0, 0));
    EXPECT_EQ(moves, 0);
    // The same step with position (1, 0, -2).
    pushBytes(Ev::EDataType::ItemMoved, {0x00, 0x0E, 0x00, 0x02, 0x80, 0x3F, 0x80, 0x01, 0xC0, 0xBF, 0xBD});
    EXPECT_EQ(item->Position, MMO::Common::Vec3(1, 0, -2));
    EXPECT_EQ(moves, 1);

    MMO::Common::ItemCustomProperties props;
    props.SetInt("team", 2);
    f.Push(Ev::ItemProperties(0, 7, 4, props));
    ASSERT_EQ(item->Team(), 2);
    int sets = 0;
    auto setSub = item->SetProperty.AddListener([&](Item&) { ++sets; });
    // An absent set leaves the team, the revision and the listeners alone. Keeping revision 4
    // matters: a later subscription with revision 5 still differs from the held one and asks for
    // the properties.
    f.Push(Ev::ItemProperties(0, 7, 5, std::nullopt));
    EXPECT_EQ(item->Team(), 2);
    EXPECT_EQ(item->PropertyRevision, 4);
    EXPECT_EQ(sets, 0);

    // Bot orders without the server's position reach the avatar as such.
    std::optional<bool> hadPosition;
    auto avatar = std::dynamic_pointer_cast<AvatarItem>(item);
    ASSERT_TRUE(avatar);
    auto aiSub = avatar->onAiChangeState.AddListener(
        [&](const Ev::Sv2Cl_AiChangeState& e) { hadPosition = e.svPos.has_value(); });
    f.Push(Ev::Sv2Cl_AiChangeState(7, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(hadPosition, false);

    // The own avatar without a start position enters unplaced: its rotation
    // is not taken either, since no teleport happens.
    f.Push(Ev::Sv2Cl_CreateOwnerActor(10, std::nullopt, 45.0f, nullptr));
    ASSERT_TRUE(f.game->Avatar());
    EXPECT_EQ(f.game->Avatar()->Id(), 10);
    EXPECT_EQ(f.game->Avatar()->Rotation, 0.0f);
    EXPECT_EQ(f.spawn.added, (std::vector<int32_t>{7, 10}));
    EXPECT_TRUE(f.spawn.errors.empty());
}

// The subscription rules as a table: what a subscription does to the cache,
// the position and the property requests.
TEST(WorldEvents, SubscriptionTable) {
    const auto vehicleId = int32_t(MMO::DbProxy::StaticDb::Instance().vehicle->EntryAt(0).first);
    auto equipment = std::make_shared<Ev::ItemVehicleStorageInitData>();
    equipment->m_vehicle = std::make_shared<MMO::Common::Inventory::SItemInfo>();
    equipment->m_vehicle->m_id = 1;
    equipment->m_vehicle->m_vehicleId = vehicleId;
    equipment->m_slots.emplace();

    // The fields up to withEquipment are input, the rest is the expected outcome. Example: with
    // revision 4 held and 5 announced, the item moves from x 1 to 5 and one request goes out; with
    // 4 announced it moves and sends none.
    struct Case {
        const char* what;
        int32_t cachedRevision;  // -2: nothing cached; -3: the own avatar cached
        uint8_t type;
        int32_t revision;
        bool withEquipment;
        bool cachedAfter;
        float xAfter;
        size_t requests;
        bool storage;
    };
    const Case cases[] = {
        {"own avatar cached", -3, 0, 9, false, true, 1.0f, 0, false},
        {"foreign, same revision", 4, 0, 4, false, true, 5.0f, 0, false},
        {"foreign, other revision", 4, 0, 5, false, true, 5.0f, 1, false},
        {"new avatar with equipment", -2, 0, 0, true, true, 5.0f, 1, true},
        {"new avatar without equipment", -2, 0, 0, false, true, 5.0f, 1, false},
        {"unknown type", -2, 7, 0, false, false, 0.0f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorldFixture f;
        if (c.cachedRevision == -3) {
            f.Push(Ev::Sv2Cl_CreateOwnerActor(3, MMO::Common::Vec3(1, 0, 0), 0.0f, nullptr));
        } else if (c.cachedRevision >= 0) {
            // A subscription alone leaves the held revision at -1. The property set that follows
            // brings it to cachedRevision, which the tested subscription is then compared with.
            f.Push(Subscribed(3, c.type, 1.0f, c.cachedRevision, 3));
            MMO::Common::ItemCustomProperties props;
            props.SetInt("team", 1);
            f.Push(Ev::ItemProperties(c.type, 3, c.cachedRevision, props));
        }
        // Preparing the cache sends requests and adds items itself, so both counts are taken here
        // and subtracted below.
        const size_t before = f.PropertyRequests();
        const size_t addedBefore = f.spawn.added.size();
        f.Push(Ev::ItemSubscribed(3, c.type, {5, 0, 0}, 0.0f, c.revision, 3, std::nullopt,
                                  c.withEquipment ? equipment : nullptr));
        auto item = f.game->TryGetItem(static_cast<EItemType>(c.type), 3);
        ASSERT_EQ(item != nullptr, c.cachedAfter);
        EXPECT_EQ(f.PropertyRequests() - before, c.requests);
        EXPECT_EQ(f.spawn.added.size() - addedBefore, c.cachedRevision == -2 && c.cachedAfter ? 1u : 0u);
        if (!item) {
            // The unknown type leaves no entry at all, not even an empty map under type 7.
            EXPECT_TRUE(f.game->Items().empty());
            continue;
        }
        EXPECT_EQ(item->Position.x, c.xAfter);
        if (auto avatar = std::dynamic_pointer_cast<AvatarItem>(item)) {
            EXPECT_EQ(avatar->Storage() != nullptr, c.storage);
        }
        EXPECT_TRUE(f.spawn.errors.empty());
    }
}

// The own actor announced again under an id still cached (a respawn, or an
// id the server first announced as foreign): the old item leaves through
// RemoveItem, so its view is released and the local player stays.
TEST(WorldEvents, OwnActorUnderACachedIdReplacesTheOldOne) {
    WorldFixture f;
    f.Push(Subscribed(10, 0, 1.0f, 0, 10));
    auto foreign = f.game->TryGetItem(EItemType::Avatar, 10);
    ASSERT_TRUE(foreign);
    f.Push(Ev::Sv2Cl_CreateOwnerActor(10, MMO::Common::Vec3(1, 2, 3), 0.0f, nullptr));
    auto own = f.game->Avatar();
    ASSERT_TRUE(own);
    EXPECT_EQ(f.game->TryGetItem(EItemType::Avatar, 10), own);
    EXPECT_TRUE(foreign->IsDestroyed);
    EXPECT_EQ(f.spawn.removed, std::vector<int32_t>{10});
    // An empty property set still counts as a full set: it is present, just without entries, and
    // triggers the spawn.
    f.Push(Ev::ItemProperties(0, 10, 1, MMO::Common::ItemCustomProperties()));
    EXPECT_EQ(f.spawn.spawned, std::vector<int32_t>{10});

    // Once more: the first own avatar goes, the new one spawns once.
    f.Push(Ev::Sv2Cl_CreateOwnerActor(10, MMO::Common::Vec3(4, 0, 0), 0.0f, nullptr));
    // The pointer own keeps the first avatar alive, so its address cannot be reused and unequal
    // pointers really mean a new object.
    EXPECT_NE(f.game->Avatar(), own);
    EXPECT_TRUE(own->IsDestroyed);
    EXPECT_EQ(f.game->TryGetItem(EItemType::Avatar, 10), f.game->Avatar());
    EXPECT_EQ(f.game->Avatar()->Position.x, 4.0f);
    f.Push(Ev::ItemProperties(0, 10, 1, MMO::Common::ItemCustomProperties()));
    f.Push(Ev::ItemProperties(0, 10, 2, MMO::Common::ItemCustomProperties()));
    EXPECT_EQ(f.spawn.spawned, (std::vector<int32_t>{10, 10}));
    EXPECT_EQ(f.spawn.added, (std::vector<int32_t>{10, 10, 10}));
    EXPECT_EQ(f.spawn.removed, (std::vector<int32_t>{10, 10}));
    // The old avatar's late full set spawns nothing.
    own->OnSetPropertiesFromSv({}, 5);
    EXPECT_EQ(f.spawn.spawned.size(), 2u);
    EXPECT_TRUE(f.spawn.errors.empty());
}

// Three reports go through one reused event object: a cached caster, an id with no item, and -1.
// The last two both arrive as null, so a listener cannot tell them apart by the pointer.
TEST(WorldEvents, DamageCaster) {
    WorldFixture f;
    f.Push(Subscribed(3, 0, 1.0f, 0, 3));
    Ev::Sv2Cl_DamageInfo damage;
    damage.casterItemId = 3;
    f.Push(damage);
    damage.casterItemId = 4;  // not cached
    f.Push(damage);
    damage.casterItemId = -1;
    f.Push(damage);
    ASSERT_EQ(f.spawn.casters.size(), 3u);
    EXPECT_EQ(f.spawn.casters[0], f.game->TryGetItem(EItemType::Avatar, 3).get());
    EXPECT_EQ(f.spawn.casters[1], nullptr);
    EXPECT_EQ(f.spawn.casters[2], nullptr);

    EXPECT_TRUE(f.spawn.errors.empty());
}

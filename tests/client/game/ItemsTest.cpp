// Replicated items: revision rules of full sets and merges, the reload
// multiplier, the active-slot report, projectiles and the readers.
#include <gtest/gtest.h>

#include "client/game/Bullet.h"
#include "client/game/ForeignItem.h"
#include "client/game/MyItem.h"
#include "client/game/Weapon.h"
#include "database/StaticDb.h"
#include "tests/support/game/GameTestSupport.h"

using namespace MMO::Client::Vantor;
using MMO::Common::PropertyTable;
using MMO::Common::Vec3;
using MMO::Common::Events::EItemType;
using RcGameTest::GameFixture;

namespace {

// The C++ type of each literal decides the kind of the stored value, so 1 goes in as an integer
// and 1.5f as a float. The tests below rely on that to send a key with the wrong kind.
PropertyTable Table(std::initializer_list<std::pair<const char*, MMO::Common::PropertyValue>> entries) {
    PropertyTable t;
    for (const auto& [k, v] : entries) t.Set(k, v);
    return t;
}

// Any bullet row of the built-in database.
int32_t SomeBulletId() {
    // The key of the first row serves as the id, so the tests depend on the table having at least
    // one row but not on which one it is.
    return static_cast<int32_t>(MMO::DbProxy::StaticDb::Instance().bullet->EntryAt(0).first);
}

}  // namespace

// Own items take only newer revisions; foreign ones take every full set;
// merges never move the revision.
TEST(Items, RevisionTable) {
    GameFixture f;
    struct Step {
        bool full;     // full set, else merge
        int revision;  // of the event
        bool applied;
        int revisionAfter;
    };
    // The repeated 5 is refused because it is equal, not newer. Once 6 is in, merges of 5 and 6
    // are refused too. The merge of 7 is applied yet leaves the revision at 6, so merges are
    // measured against the last full set.
    const Step own[] = {{true, 5, true, 5},   {true, 5, false, 5},  {true, 6, true, 6},
                        {false, 5, false, 6}, {false, 6, false, 6}, {false, 7, true, 6}};
    // The full set of 3 is older than the 9 before it, but it is taken and pulls the revision back
    // to 3. The merge of 1 and the repeated 3 are applied as well, since nothing is compared.
    const Step foreign[] = {{true, 9, true, 9}, {true, 3, true, 3}, {false, 1, true, 3}, {true, 3, true, 3}};
    auto run = [&](Item& item, const Step* steps, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            int announced = 0;
            // A full set announces through SetProperty and a merge through PropertyChanged, so
            // both listeners feed one counter. The counter and the subscriptions are new in each
            // step, which makes the expected value 1 or 0 and not a running total.
            auto s1 = item.SetProperty.AddListener([&](Item&) { ++announced; });
            auto s2 = item.PropertyChanged.AddListener(
                [&](Item&, const std::string&, const auto&) { ++announced; });
            // A different value in each step tells an applied table from a refused one. In the own
            // run, step 1 sends 101 and is refused, so Xp still reads 100 from step 0.
            const int32_t marker = int32_t(100 + i);
            if (steps[i].full)
                item.OnSetPropertiesFromSv(Table({{"xp", marker}}), steps[i].revision);
            else
                item.OnChangePropertiesFromSv(Table({{"xp", marker}}), steps[i].revision);
            EXPECT_EQ(announced, steps[i].applied ? 1 : 0);
            EXPECT_EQ(item.Xp() == marker, steps[i].applied);
            EXPECT_EQ(item.PropertyRevision, steps[i].revisionAfter);
        }
    };
    MyItem mine(1, EItemType::Avatar, *f.game);
    run(mine, own, std::size(own));
    ForeignItem other(2, EItemType::Avatar, Item::EAiType::None, *f.game, 2, std::nullopt);
    run(other, foreign, std::size(foreign));
    EXPECT_FALSE(other.IsMine());
}

TEST(Items, FullSetReplacesTheTableAndMergeAddsKeys) {
    GameFixture f;
    ForeignItem item(2, EItemType::Avatar, Item::EAiType::None, *f.game, 2, std::nullopt);
    item.OnSetPropertiesFromSv(Table({{"team", 1}, {"name", std::string("bob")}}), 1);
    EXPECT_EQ(item.Team(), 1);
    EXPECT_EQ(item.Name(), "bob");
    item.OnSetPropertiesFromSv(Table({{"kills", 3}}), 2);
    // The second table holds only "kills", and a full set keeps nothing of the first, so the
    // getters fall back to their values for an absent key.
    EXPECT_EQ(item.Team(), -1);
    EXPECT_EQ(item.Name(), "");
    EXPECT_EQ(item.KillsStats(), 3);
    // Unlike the full set above, this leaves "kills" at 3 beside the new "deads". An "ai" of 1
    // makes the item a user's AI and not the server's.
    item.OnChangePropertiesFromSv(Table({{"deads", 4}, {"ai", 1}}), 3);
    EXPECT_EQ(item.KillsStats(), 3);
    EXPECT_EQ(item.DeathStats(), 4);
    EXPECT_TRUE(item.IsAiUser());
    EXPECT_FALSE(item.IsServerAiUser());
    // Integer keys holding another kind read as absent.
    item.OnChangePropertiesFromSv(Table({{"team", 1.5f}, {"xp", std::string("9")}, {"name", 5}}), 4);
    // The float 1.5 is not cut to 1 and the text "9" is not parsed. The value for absent depends
    // on the getter: -1 for the team, 0 for the xp, an empty text for the name.
    EXPECT_EQ(item.Team(), -1);
    EXPECT_EQ(item.Xp(), 0);
    EXPECT_EQ(item.Name(), "");
}

// "attack_cd" moves the multiplier by merge only; a value of another kind
// is ignored and the merge goes on.
TEST(Items, AttackCooldownByMergeOnly) {
    GameFixture f;
    ForeignItem item(2, EItemType::Avatar, Item::EAiType::None, *f.game, 2, std::nullopt);
    item.OnSetPropertiesFromSv(Table({{"attack_cd", 500}}), 1);
    // Had the full set counted, 500 would have given 0.5 here.
    EXPECT_EQ(item.WeaponReloadMult, 1.0f);
    // The value is in thousandths: 750 / 1000 = 0.75. All the merges here carry revision 1, the
    // same as the full set, which a foreign item accepts.
    item.OnChangePropertiesFromSv(Table({{"attack_cd", 750}}), 1);
    EXPECT_FLOAT_EQ(item.WeaponReloadMult, 0.75f);
    // The float leaves the multiplier at its last good value instead of resetting it to 1. "team"
    // travels in the same table to show that the other keys still get through.
    item.OnChangePropertiesFromSv(Table({{"attack_cd", 2.5f}, {"team", 2}}), 1);
    EXPECT_FLOAT_EQ(item.WeaponReloadMult, 0.75f);
    EXPECT_EQ(item.Team(), 2);
}

TEST(Items, ActiveWeaponSlotFromAFullSetAndAMerge) {
    GameFixture f;
    ForeignItem item(2, EItemType::Avatar, Item::EAiType::None, *f.game, 2, std::nullopt);
    std::vector<int32_t> slots;
    auto sub = item.onChangeActiveWeaponSlot.AddListener([&](int32_t s) { slots.push_back(s); });
    // The key is recognised behind a prefix such as "p.", and the other key in the table causes no
    // report.
    item.OnSetPropertiesFromSv(Table({{"team", 1}, {"p.$wpn_atv", 2}}), 1);
    EXPECT_EQ(slots, std::vector<int32_t>{2});
    // The prefixed key holds a text and is not reported, while the bare key holds an integer and
    // is. That gives one new entry, 4, and no 3.
    item.OnChangePropertiesFromSv(Table({{"a.$wpn_atv", std::string("3")}, {"$wpn_atv", 4}}), 2);
    EXPECT_EQ(slots, (std::vector<int32_t>{2, 4}));
}

TEST(Items, MovesTeleportsAndStates) {
    GameFixture f;
    ForeignItem item(2, EItemType::Avatar, Item::EAiType::None, *f.game, 2, std::nullopt);
    // The teleport comes before the listener is attached, so the counter sees calls of Move alone.
    // Its position becomes the PreviousPosition of the first move.
    item.Teleport({1, 2, 3}, 45.0f);
    int moves = 0;
    auto sub = item.Moved.AddListener([&](Item&, const auto&) { ++moves; });
    item.Move(MMO::Common::Events::ItemMoved(2, Vec3(4, 5, 6), 90.0f, 0.1f));
    EXPECT_EQ(item.PreviousPosition.x, 1.0f);
    EXPECT_EQ(item.Position.z, 6.0f);
    EXPECT_EQ(item.Rotation, 45.0f);  // a move leaves the heading to the listeners
    // A step without a position is no step to the origin: nothing changes.
    item.Move(MMO::Common::Events::ItemMoved(2, std::nullopt, 10.0f, 0.1f));
    EXPECT_EQ(item.Position, Vec3(4, 5, 6));
    EXPECT_EQ(item.PreviousPosition, Vec3(1, 2, 3));
    // Two calls of Move but one announcement: the step without a position does not raise Moved
    // either.
    EXPECT_EQ(moves, 1);
    // The new state is the first argument and the old one the second; swapping them would leave
    // the item in Idle.
    item.OnChangeState(Item::EItemStates::Death, Item::EItemStates::Idle);
    EXPECT_EQ(item.State, Item::EItemStates::Death);
}

// A projectile whose caster is not cached: mine by its avatar item id, no
// team, no caster; its type is Bullet whatever was passed.
TEST(Items, ProjectileWithoutCachedCaster) {
    GameFixture f;
    auto me = std::make_shared<MyItem>(10, EItemType::Avatar, *f.game);
    // The avatar's item id, 10, is what the projectiles' ownership is compared with below.
    f.game->SetAvatar(me);
    MMO::Common::Events::ItemReplicationSnapshot snap;
    snap.m_id = SomeBulletId();
    snap.m_casterId = 77;
    snap.m_targetId = -1;
    Items::Bullet mine(1, EItemType::Avatar, *f.game, 10, snap);
    EXPECT_EQ(mine.Type(), EItemType::Bullet);
    EXPECT_TRUE(mine.IsMine());
    EXPECT_EQ(mine.Team(), -1);
    EXPECT_EQ(mine.Caster(), nullptr);
    EXPECT_EQ(mine.TargetItemId, -1);
    // Only the avatar item id differs in a way that matters: 11 is not the id of the local avatar,
    // and caster 77 is still not in the cache to decide otherwise.
    Items::Bullet theirs(2, EItemType::Bullet, *f.game, 11, snap);
    EXPECT_FALSE(theirs.IsMine());

    // With the caster cached: its team and its ownership.
    auto caster =
        std::make_shared<ForeignItem>(77, EItemType::Avatar, Item::EAiType::None, *f.game, 10, std::nullopt);
    // The caster was built with owner 10, the local avatar. It needs its team before the
    // projectile is made, as the projectile's team is expected to come from it.
    caster->OnSetPropertiesFromSv(Table({{"team", 2}}), 0);
    f.game->AddItem(caster);
    snap.m_targetId = 77;
    // The 11 passed here made the earlier projectile foreign. The cached caster, owned by avatar
    // 10, now outweighs it.
    Items::Bullet cast(3, EItemType::Bullet, *f.game, 11, snap);
    EXPECT_TRUE(cast.IsMine());
    EXPECT_EQ(cast.Team(), 2);
    // Target is a weak reference, so it has to be locked; it leads to the very object in the
    // cache, not to a copy.
    EXPECT_EQ(cast.Target.lock(), caster);

    // A projectile needs its row in the bullet table, and an id without one makes the constructor
    // throw.
    snap.m_id = -12345;
    EXPECT_ANY_THROW(Items::Bullet(4, EItemType::Bullet, *f.game, 11, snap));
}

TEST(Items, CacheDropsEmptyTypesAndRaisesDestroy) {
    GameFixture f;
    auto item =
        std::make_shared<ForeignItem>(5, EItemType::Avatar, Item::EAiType::None, *f.game, 5, std::nullopt);
    int destroyed = 0;
    auto sub = item->OnDestroy.AddListener([&](Item&) { ++destroyed; });
    f.game->AddItem(item);
    // A second add of the same type and id throws and leaves the first entry in place, as the
    // successful removal after it shows.
    EXPECT_THROW(f.game->AddItem(item), std::invalid_argument);
    EXPECT_TRUE(f.game->RemoveItem(item));
    // The result tells whether the item was still held. The second removal finds nothing and
    // raises no second OnDestroy, so the counter stays at 1.
    EXPECT_FALSE(f.game->RemoveItem(item));
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(f.game->Items().empty());
    EXPECT_EQ(f.game->TryGetItem(EItemType::Avatar, 5), nullptr);
}

// Levels from experience, friend tags, battle and kill rewards, the pickup
// pools and the damage curve.
#include <gtest/gtest.h>

#include "database/StaticDb.h"
#include "database/rules/BonusDb.h"
#include "database/rules/DamageFunc.h"
#include "database/rules/PlayerUtils.h"
#include "tests/database/rules/RulesFixture.h"

namespace {

using namespace RulesFixture;
using Oradun::Vorb::KeyNotFoundError;
using SD::Player::PlayerUtils;
using SD::Player::TagFormatError;
using SD::Player::TagOverflowError;

// Checks the player rules: levels, friend tags, battle and kill rewards, bonus pools and the
// damage curve. Several rules come in two forms, one over the built-in rows and one taking a
// container, and the tests use the second to build rows that the built-in data does not offer.
// Those containers are filled through Put, and the order of the Put calls matters where a rule
// walks a table. A key without a row is expected to surface as KeyNotFoundError.
TEST(PlayerUtils, Xp2LevelBuiltin) {
    struct Case {
        // Thresholds are inclusive: 799 is still level 1 and 800 is level 2. Negative experience
        // stays at level 1, and anything past the last threshold stays at 7.
        int32_t xp, level;
    } cases[] = {{0, 1},      {799, 1},     {800, 2}, {3199, 2},      {3200, 3},     {99999, 6},
                 {100000, 7}, {5000000, 7}, {-10, 1}, {INT32_MIN, 1}, {INT32_MAX, 7}};
    for (const Case& c : cases) EXPECT_EQ(PlayerUtils::Xp2Level(c.xp), c.level) << c.xp;
}

TEST(PlayerUtils, Xp2LevelTakesTheLastQualifyingRowInTableOrder) {
    SD::Data d;
    auto level = [&](int32_t id, int32_t xp) {
        Put(d.levelup, id, [&](SD::levelup& r) {
            r.id = I(id);
            r.xp = I(xp);
        });
    };
    level(1, 0);
    // Row 3 goes in before row 2 on purpose. With 600 experience rows 1, 3 and 2 all qualify, and
    // the last of them in table order is 2; adding them sorted by id would give 3 and hide the
    // rule.
    level(3, 500);
    level(2, 100);
    level(4, 5000);
    EXPECT_EQ(PlayerUtils::Xp2Level(d, 50), 1);
    EXPECT_EQ(PlayerUtils::Xp2Level(d, 600), 2);  // not 3: row 2 comes later
    EXPECT_EQ(PlayerUtils::Xp2Level(d, 6000), 4);

    SD::Data empty;
    // With no rows there is no level to fall back on, so the lookup throws instead of returning 1.
    EXPECT_THROW(PlayerUtils::Xp2Level(empty, 10), KeyNotFoundError);
}

TEST(PlayerUtils, Tags) {
    struct Case {
        // These pairs must hold in both directions. The id is written as unsigned 32-bit hex in
        // upper case without leading zeros, so -1 becomes FFFFFFFF.
        int32_t id;
        const char* tag;
    } both[] = {{0, "0"},
                {255, "FF"},
                {48879, "BEEF"},
                {-1, "FFFFFFFF"},
                {INT32_MIN, "80000000"},
                {INT32_MAX, "7FFFFFFF"},
                {0x1A2B3C, "1A2B3C"}};
    for (const Case& c : both) {
        EXPECT_EQ(PlayerUtils::Id2Tag(c.id), c.tag);
        EXPECT_EQ(PlayerUtils::Tag2Id(c.tag), c.id) << c.tag;
    }

    // These go one way, since Id2Tag would not give the same text back. Outer whitespace and
    // letter case are ignored, and leading zeros do not count towards overflow: fourteen digits
    // still give 255.
    struct Typed {
        const char* text;
        int32_t id;
    } typed[] = {{" beef ", 48879}, {"\tBeEf\r\n", 48879}, {"000000000000ff", 255}, {"ffffffff", -1}};
    for (const Typed& c : typed) EXPECT_EQ(PlayerUtils::Tag2Id(c.text), c.id) << c.text;

    // The last literal is split because a hex escape takes in all hex digits that follow, so 10
    // would become part of it. Its two bytes are a UTF-8 no-break space, which is not trimmed as
    // whitespace.
    for (const char* bad : {"", "   ", "0x10", "+10", "-1", "1 2", "g", "12h",
                            "\xc2\xa0"
                            "10"})
        EXPECT_THROW(PlayerUtils::Tag2Id(bad), TagFormatError) << bad;
    // 100000000 is 2 to the power 32, the first value that does not fit. The last text has 19 hex
    // digits and would overflow 64 bits too, so the limit has to hold for long input as well.
    for (const char* big : {"100000000", "FFFFFFFFF", "123456789ABCDEF0123"})
        EXPECT_THROW(PlayerUtils::Tag2Id(big), TagOverflowError) << big;
    // A bad character wins over a long value.
    EXPECT_THROW(PlayerUtils::Tag2Id("123456789ABCZ"), TagFormatError);
}

TEST(PlayerUtils, BattleRewardsBuiltin) {
    EXPECT_EQ(PlayerUtils::CalcWinnerExp(3), 128);
    EXPECT_EQ(PlayerUtils::CalcLooserExp(3), 32);
    EXPECT_EQ(PlayerUtils::CalcWinnerGold(7), 320);
    EXPECT_EQ(PlayerUtils::CalcLooserGold(1), 80);
    EXPECT_THROW(PlayerUtils::CalcWinnerExp(8), KeyNotFoundError);

    // The killer's level comes first and the target's second. The result is the multiplier from
    // the killer's row times the target's experience.
    EXPECT_EQ(PlayerUtils::CalcRewardMult(2, 1), 17.0f);
    EXPECT_EQ(PlayerUtils::CalcRewardMult(1, 7), 7.0f * 34.0f);
    EXPECT_EQ(PlayerUtils::CalcRewardMult(6, 2), 0.05f * 34.0f);
    // Target level 12 reads no kill row, but exp_info has no level 12.
    EXPECT_THROW(PlayerUtils::CalcRewardMult(1, 12), KeyNotFoundError);
    // A killer level without a kill row.
    EXPECT_THROW(PlayerUtils::CalcRewardMult(12, 1), KeyNotFoundError);
    // Target 4 lies in the range where the experience form reads the killer's row, yet killer
    // level 99 still gets a figure: gold does not depend on that row.
    EXPECT_EQ(PlayerUtils::CalcRewardMultGold(99, 4), 85.0f);
}

TEST(PlayerUtils, KillRewardColumnsAndOutOfRangeTargets) {
    SD::Data d;
    // Just the first and last target columns are filled, so an index shifted by one would miss
    // them.
    Put(d.level2killxp, 3, [](SD::level2killxp& r) {
        r.caster_level = I(3);
        r.target_level_1 = F(0.5f);
        r.target_level_11 = F(2.5f);
    });
    // Targets 0, 12 and -1 get rows too. Without them the out-of-range calls below would throw for
    // the missing experience row before the multiplier could be seen.
    for (int32_t lvl : {0, 1, 11, 12, -1}) {
        Put(d.exp_info, lvl, [&](SD::exp_info& r) {
            r.id = I(lvl);
            r.exp = I(10);
            r.gold = I(7);
        });
    }
    // 10 experience times 0.5 from the first column; the next line is 10 times 2.5 from the
    // eleventh.
    EXPECT_EQ(PlayerUtils::CalcRewardMult(d, 3, 1), 5.0f);
    EXPECT_EQ(PlayerUtils::CalcRewardMult(d, 3, 11), 25.0f);
    // Outside 1..11 the multiplier is 1 and the kill row is not read.
    EXPECT_EQ(PlayerUtils::CalcRewardMult(d, 99, 12), 10.0f);
    EXPECT_EQ(PlayerUtils::CalcRewardMult(d, 99, 0), 10.0f);
    EXPECT_EQ(PlayerUtils::CalcRewardMult(d, 99, -1), 10.0f);
    EXPECT_EQ(PlayerUtils::CalcRewardMultGold(d, 99, 12), 7.0f);
}

TEST(BonusDb, Pools) {
    SD::Data d;
    // The seven flags follow the column order below, and the three consumables columns feed the
    // GRENATE pools. A weapon belongs to a pool when its flag is exactly 1.
    auto loot = [&](int32_t id, int32_t weaponId, std::array<int32_t, 7> f) {
        Put(d.weapon_loot, id, [&](SD::weapon_loot& r) {
            r.id = I(id);
            r.weapon_id = I(weaponId);
            r.low = I(f[0]);
            r.medium = I(f[1]);
            r.hight = I(f[2]);
            r.epic = I(f[3]);
            r.consumables_low = I(f[4]);
            r.consumables_medium = I(f[5]);
            r.consumables_hight = I(f[6]);
        });
    };
    // Weapon ids fall while row ids rise, so the expected {30, 20} proves that pools keep table
    // order and are not sorted by weapon.
    loot(1, 30, {1, 1, 0, 0, 0, 0, 1});
    loot(2, 20, {1, 2, 0, 0, 0, 0, 1});  // 2 is no member flag
    loot(3, 10, {0, 0, 0, 1, 0, -1, 0});
    Put(d.weapon_loot, 4, [](SD::weapon_loot& r) { r.low = I(1); });  // no weapon: skipped

    using SD::Bonuses::BonusDb;
    using SD::Bonuses::EBonusType;
    BonusDb pools(d);
    // An ASSERT, since the entries read below by position must exist.
    ASSERT_EQ(pools.m_type2bouse.Count(), 7u);
    EXPECT_EQ(pools.m_type2bouse.EntryAt(0).first, EBonusType::LOW);
    EXPECT_EQ(pools.m_type2bouse.EntryAt(6).first, EBonusType::GRENATE_HIGHT);
    EXPECT_EQ(pools.m_type2bouse.At(EBonusType::LOW), (std::vector<int32_t>{30, 20}));
    EXPECT_EQ(pools.m_type2bouse.At(EBonusType::MEDIUM), (std::vector<int32_t>{30}));
    EXPECT_EQ(pools.m_type2bouse.At(EBonusType::EPIC), (std::vector<int32_t>{10}));
    EXPECT_EQ(pools.m_type2bouse.At(EBonusType::GRENATE_HIGHT), (std::vector<int32_t>{30, 20}));
    // Row 3 has -1 in this column, which is not 1, so the pool exists but stays empty.
    EXPECT_TRUE(pools.m_type2bouse.At(EBonusType::GRENATE_MEDIUM).empty());
    EXPECT_TRUE(pools.m_bonuses.empty());

    // The braces keep this from being parsed as a function declaration. The temporary container is
    // gone after this statement, so the pools are read after their source has ended.
    BonusDb none{SD::Data()};
    EXPECT_EQ(none.m_type2bouse.Count(), 7u);
    // The seven pools exist even without loot rows, so At on a pool does not need a row to have
    // named it.
    for (const auto& [type, list] : none.m_type2bouse) EXPECT_TRUE(list.empty());

    // Built-in: weapon 1 in the low pool only.
    const BonusDb& live = BonusDb::Instance();
    EXPECT_EQ(live.m_type2bouse.At(EBonusType::LOW), (std::vector<int32_t>{1}));
    EXPECT_TRUE(live.m_type2bouse.At(EBonusType::HIGHT).empty());
}

TEST(DamageFunc, Points) {
    const auto& p = SD::DamageFunc::DEFAULT_POINTS;
    // Stops the test before the fixed indexes below could run past the end.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[0].x, 0.0f);
    EXPECT_EQ(p[0].y, 1.0f);
    EXPECT_EQ(p[3].x, 0.5f);
    EXPECT_EQ(p[3].y, 0.7f);
    EXPECT_EQ(p[6].x, 1.0f);
    EXPECT_EQ(p[6].y, 0.2f);
    // Compares neighbours from the second point on: x must rise and y must fall strictly, so equal
    // neighbours fail too.
    for (size_t i = 1; i < p.size(); ++i) {
        EXPECT_LT(p[i - 1].x, p[i].x);
        EXPECT_GT(p[i - 1].y, p[i].y);
    }
}

}  // namespace

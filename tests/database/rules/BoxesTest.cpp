// The shop boxes' loot and prices, the daily chest's run and its roll.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "database/StaticDb.h"
#include "database/rules/BoxesInfo.h"
#include "database/rules/DailyBox.h"
#include "database/rules/StdRandomSource.h"
#include "tests/database/rules/RulesFixture.h"

namespace {

using namespace RulesFixture;
using Oradun::Vorb::DateTime;
using Oradun::Vorb::KeyNotFoundError;
using SD::Boxes::BoxesInfo;
using SD::Boxes::DailyBox;

// -------- BoxesInfo

TEST(BoxesInfo, BuiltinLoot) {
    // GetByBoxId reads the list that the last InitBoxList call installed. That list outlives a
    // test, so each test that reads it installs its own first.
    BoxesInfo::InitBoxList();
    auto b1 = BoxesInfo::GetByBoxId(1);
    ASSERT_TRUE(b1);
    EXPECT_EQ(b1->m_goldMin, 68);
    EXPECT_EQ(b1->m_goldMax, 136);
    EXPECT_EQ(b1->m_moneyMin, 0);
    EXPECT_EQ(b1->m_moneyMax, 3);
    EXPECT_EQ(b1->m_weaponsMin, 1);
    EXPECT_EQ(b1->m_weaponsMax, 2);
    ASSERT_EQ(b1->m_weapons.size(), 7u);
    EXPECT_EQ(b1->m_weapons[0].m_weaponId, 36);
    EXPECT_EQ(b1->m_weapons[6].m_weaponId, 93);
    EXPECT_EQ(b1->m_weapons[3].m_chance, 1.0f);

    auto b2 = BoxesInfo::GetByBoxId(2);
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->m_vehicles.m_commonCount, 5);
    EXPECT_EQ(b2->m_customItems.m_commonCount, 3);
    EXPECT_EQ(b2->m_customItems.m_rareCount, 2);

    auto b6 = BoxesInfo::GetByBoxId(6);
    ASSERT_TRUE(b6);
    EXPECT_EQ(b6->m_goldMax, 2720);
    EXPECT_EQ(b6->m_vehicles.m_legendaryCount, 60);
    EXPECT_EQ(b6->m_customItems.m_rareCount, 90);
    EXPECT_EQ(b6->m_weapons[1].m_weaponId, 65);

    // 7 and 12 do have rows in the built-in box table, as ChestOfAStep checks, but they are daily
    // chests and not part of this list. An unknown id gives a null pointer, not an exception.
    for (int32_t id : {0, 7, 12, -1, 101}) EXPECT_EQ(BoxesInfo::GetByBoxId(id), nullptr) << id;

    // Built-in levels all have a gold multiplier of 1.
    EXPECT_EQ(b1->CalcGoldMin(1), 68);
    EXPECT_EQ(b6->CalcGoldMax(7), 2720);
    // Level 8 has no levelup row. A missing level throws instead of falling back to a multiplier
    // of 1.
    EXPECT_THROW(b1->CalcGoldMin(8), KeyNotFoundError);
}

// Makes boxes 1 to the given count, with gold 10 and 100 times the id, so box 3 holds 30 to 300.
// Levels 2 to 4 have a multiplier and level 1 has no row, which the test uses for the
// missing-level case.
SD::Data BoxContainer(int32_t boxes) {
    SD::Data d;
    for (int32_t id = 1; id <= boxes; ++id)
        Put(d.box, id, [&](SD::box& r) {
            r.id = I(id);
            r.gold_min = I(10 * id);
            r.gold_max = I(100 * id);
        });
    Put(d.levelup, 2, [](SD::levelup& r) { r.box_gold_mult = F(1.5f); });
    Put(d.levelup, 3, [](SD::levelup& r) { r.box_gold_mult = F(0.3f); });
    Put(d.levelup, 4, [](SD::levelup& r) { r.box_gold_mult = F(1e30f); });
    return d;
}

TEST(BoxesInfo, GoldScalesByLevelAndTheListKeepsItsGold) {
    SD::Data d = BoxContainer(6);
    BoxesInfo::InitBoxList(d);
    auto b3 = BoxesInfo::GetByBoxId(3);
    ASSERT_TRUE(b3);
    EXPECT_EQ(b3->m_goldMin, 30);
    // 30 * 1.5 = 45, and for the maximum 300 * 1.5 = 450. The multiplier is read from the
    // container passed in, while the base gold comes from the installed list.
    EXPECT_EQ(b3->CalcGoldMin(d, 2), 45);
    EXPECT_EQ(b3->CalcGoldMax(d, 2), 450);
    EXPECT_EQ(b3->CalcGoldMin(d, 3), 9);          // 0.3f * 30 = 9.0000004 truncates to 9
    EXPECT_EQ(b3->CalcGoldMax(d, 4), INT32_MAX);  // saturates instead of overflowing
    EXPECT_THROW(b3->CalcGoldMin(d, 1), KeyNotFoundError);

    // A list that cannot be built whole leaves the installed one.
    EXPECT_THROW(BoxesInfo::InitBoxList(BoxContainer(5)), KeyNotFoundError);
    // BoxContainer(5) lacks box 6, so the call above throws. Box 6 still answering with 60 shows
    // that the new list replaces the old one after it is complete and not row by row.
    ASSERT_TRUE(BoxesInfo::GetByBoxId(6));
    EXPECT_EQ(BoxesInfo::GetByBoxId(6)->m_goldMin, 60);

    // Puts the built-in list back so that later tests don't see the gold of this container; box 3
    // goes from 30 back to 204.
    BoxesInfo::InitBoxList();
    EXPECT_EQ(BoxesInfo::GetByBoxId(3)->m_goldMin, 204);
}

// The price is the cost scaled by the share of time left: 18 * 1800 / 3600 = 9. A box that takes
// time to open costs at least 1, so 100 seconds left (0.5) and an overdue box both give 1. More
// time left than the open time raises the price, 7200 giving 36, and a product too large for an
// int32_t saturates. An open time of 0 makes the box free whatever is left.
TEST(BoxesInfo, OpeningPrice) {
    auto boxRow = [](int32_t openTime, int32_t cost) {
        SD::box r;
        r.open_time = I(openTime);
        r.open_cost = I(cost);
        return r;
    };
    struct Case {
        int32_t openTime, cost, left, price;
    } cases[] = {
        {0, 18, 100, 0},     {0, 18, -5, 0},       {3600, 18, 3600, 18},
        {3600, 18, 1800, 9}, {3600, 18, 100, 1},   {3600, 18, 0, 1},
        {3600, 18, -100, 1}, {3600, 18, 7200, 36}, {1, INT32_MAX, INT32_MAX, INT32_MAX},
        {-60, 10, 30, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxesInfo::CaclPrice(c.left, boxRow(c.openTime, c.cost)), c.price)
            << c.openTime << " " << c.cost << " " << c.left;
    // A row whose open_time was not set counts as 0 and doesn't throw.
    EXPECT_EQ(BoxesInfo::CaclPrice(50, SD::box{}), 0);  // no open_time: opens at once

    // The built-in boxes all open at once.
    for (const auto& [id, row] : *MMO::DbProxy::StaticDb::Instance().box)
        EXPECT_EQ(BoxesInfo::CaclPrice(1000, *row), 0) << id;
}

// -------- DailyBox: chest and run

TEST(DailyBox, ChestOfAStep) {
    // The chest changes at steps 3, 7, 14, 21 and 28. The cases take the last step before a change
    // and the first one after it, such as 13 and 14, so that a limit moved by one shows up. Steps
    // of 0 and below get the first chest, steps past 28 keep the last.
    struct Case {
        int32_t step, box;
    } cases[] = {{INT32_MIN, 7}, {0, 7},   {1, 7},   {2, 7},   {3, 8},   {6, 8},   {7, 9},
                 {13, 9},        {14, 10}, {20, 10}, {21, 11}, {27, 11}, {28, 12}, {100, 12}};
    DailyBox daily;
    for (const Case& c : cases) EXPECT_EQ(daily.GetCurrentBoxId(c.step), c.box) << c.step;
    // Every chest has its box row.
    for (const Case& c : cases) EXPECT_TRUE(MMO::DbProxy::StaticDb::Instance().box->ContainsKey(c.box));
}

DateTime Utc(int y, int mo, int d, int h, int mi) {
    DateTime t = DateTime::FromDate(y, mo, d, DateTime::Kind::Utc);
    // The product is made in 64 bits because the ticks of a few hours already exceed an int32_t.
    t.ticks += (int64_t(h) * 60 + mi) * 60 * DateTime::TicksPerSecond;
    return t;
}

// The run depends on the difference of the two day numbers: 1 adds a step, 0 or less keeps the
// step, and 2 or more starts again at 1. Hours don't matter: 23:59 to 00:00 two dates later is
// little over a day but counts as two.
TEST(DailyBox, RunAtLogin) {
    struct Case {
        const char* what;
        // The offset is in minutes and is added to both times before the day is taken. With 180,
        // 20:00 on the 10th stays on the 10th at 23:00, but 22:00 on the 11th becomes 01:00 on the
        // 12th, so two days have passed and the run restarts.
        int32_t step, offset;
        DateTime last, now;
        int32_t result;
    } cases[] = {
        {"next day", 4, 0, Utc(2023, 5, 10, 12, 0), Utc(2023, 5, 11, 9, 0), 5},
        {"same day", 4, 0, Utc(2023, 5, 10, 0, 0), Utc(2023, 5, 10, 23, 59), 4},
        {"two days", 4, 0, Utc(2023, 5, 10, 23, 59), Utc(2023, 5, 12, 0, 0), 1},
        {"offset moves both", 9, 180, Utc(2023, 5, 10, 20, 0), Utc(2023, 5, 11, 22, 0), 1},
        {"offset same local day", 9, 180, Utc(2023, 5, 10, 22, 0), Utc(2023, 5, 11, 20, 0), 9},
        {"west of UTC", 9, -300, Utc(2023, 5, 11, 3, 0), Utc(2023, 5, 11, 6, 0), 10},
        {"new year", 27, 0, Utc(2023, 12, 31, 20, 0), Utc(2024, 1, 1, 8, 0), 28},
        {"leap new year", 2, 0, Utc(2024, 12, 31, 23, 59), Utc(2025, 1, 1, 0, 0), 3},
        {"new year by offset", 5, 120, Utc(2023, 12, 31, 21, 0), Utc(2023, 12, 31, 22, 30), 6},
        {"absence over the year end", 14, 0, Utc(2023, 12, 20, 10, 0), Utc(2024, 1, 2, 10, 0), 1},
        {"a year later, same day of year", 14, 0, Utc(2023, 3, 1, 10, 0), Utc(2024, 2, 29, 10, 0), 1},
        {"clock went back", 6, 0, Utc(2023, 5, 12, 10, 0), Utc(2023, 5, 10, 10, 0), 6},
        {"step at its end", INT32_MAX, 0, Utc(2023, 5, 10, 10, 0), Utc(2023, 5, 11, 10, 0), INT32_MAX},
        {"year one", 3, -600, Utc(1, 1, 1, 5, 0), Utc(1, 1, 1, 12, 0), 4},
    };
    // Days are counted from year 1 and not within a year: 1 March 2023 and 29 February 2024 are
    // both day 60 of their year, yet the run must restart. In the year one case the shifted times
    // fall on days -1 and 0; rounding towards zero would make them the same day and lose the step.
    DailyBox daily;
    for (const Case& c : cases)
        EXPECT_EQ(daily.GetDayStepOnLogin(c.step, c.offset, c.last, c.now), c.result) << c.what;

    // The machine's clock: a connection long ago starts again, one in the
    // future keeps the run.
    EXPECT_EQ(daily.GetDayStepOnLogin(8, 0, Utc(2000, 1, 1, 0, 0)), 1);
    // The overload without a current time reads the clock, so the dates lie far enough away for
    // the result not to depend on when the test runs.
    EXPECT_EQ(daily.GetDayStepOnLogin(8, 0, Utc(9000, 1, 1, 0, 0)), 8);
}

TEST(DailyBox, DayNumbers) {
    EXPECT_EQ(DailyBox::DayNumber(Utc(1, 1, 1, 0, 0), 0), 0);
    // One minute before the first midnight belongs to day -1, so the division has to round down
    // and not towards zero.
    EXPECT_EQ(DailyBox::DayNumber(Utc(1, 1, 1, 0, 0), -1), -1);
    EXPECT_EQ(DailyBox::DayNumber(Utc(1, 1, 2, 0, 0), 0), 1);
    EXPECT_EQ(DailyBox::DayNumber(Utc(2024, 1, 1, 0, 0), 0) - DailyBox::DayNumber(Utc(2023, 1, 1, 0, 0), 0),
              365);
    EXPECT_EQ(DailyBox::DayNumber(Utc(2023, 5, 10, 23, 0), 60),
              DailyBox::DayNumber(Utc(2023, 5, 11, 0, 0), 0));
    // Tick counts outside the calendar, as a damaged stored time may hold.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kTicksPerDay = DateTime::TicksPerDay;
    // Here the offset and the ticks can't simply be added in 64 bits: at these limits the sum
    // would overflow, so these cases fix the result for the largest offsets as well.
    EXPECT_EQ(DailyBox::DayNumber({kMax, DateTime::Kind::Utc}, 0), kMax / kTicksPerDay);
    EXPECT_EQ(DailyBox::DayNumber({kMax, DateTime::Kind::Utc}, INT32_MAX),
              kMax / kTicksPerDay + 1491308);  // 2^31 - 1 minutes: 1491308 days and some
    // C++ division cuts kMin / kTicksPerDay towards zero, while the day number rounds down. The
    // offset of -2^31 minutes is 1491308 whole days and a part, and rounding the combined
    // leftovers down takes one day more, hence 1491309.
    EXPECT_EQ(DailyBox::DayNumber({kMin, DateTime::Kind::Utc}, INT32_MIN), kMin / kTicksPerDay - 1491309);
    DailyBox daily;
    // The difference between the two extreme days is huge and positive, so the run restarts; with
    // the times swapped it is negative and the step stays.
    EXPECT_EQ(daily.GetDayStepOnLogin(3, INT32_MIN, {kMin, DateTime::Kind::Utc}, {kMax, DateTime::Kind::Utc}),
              1);
    EXPECT_EQ(daily.GetDayStepOnLogin(3, INT32_MAX, {kMax, DateTime::Kind::Utc}, {kMin, DateTime::Kind::Utc}),
              3);
    // EXPECT_EQ allows floats no tolerance. A formula that is equal on paper but rounds
    // differently may fail here, and may also move the slot counts in RouletteWeights by one.
    EXPECT_EQ(DailyBox::Lerp(0.2f, 0.6f, 1.0f), 0.6f);
    EXPECT_EQ(DailyBox::Lerp(2.0f, 4.0f, 0.5f), 3.0f);
}

// -------- DailyBox: roll

// Answers a script of values and records every range asked for.
class RecordingRandom : public SD::IRandomSource {
public:
    explicit RecordingRandom(std::vector<int32_t> answers = {}) : m_answers(std::move(answers)) {}
    int32_t Next(int32_t minValue, int32_t maxValue) override {
        // Recorded before the answer is chosen, so the range is kept even when the scripted answer
        // lies outside it and the caller throws.
        m_calls.emplace_back(minValue, maxValue);
        if (m_next < m_answers.size()) return m_answers[m_next++];
        // Once the script is used up the lower bound is returned, which is a valid answer for a
        // range that isn't empty.
        return minValue;
    }
    std::vector<std::pair<int32_t, int32_t>> m_calls;

private:
    std::vector<int32_t> m_answers;
    size_t m_next = 0;
};

// Filled by position in the tests: id, box, the three chances, then weapon, vehicle, custom item
// and gold. An id of 0 means that the column stays unset, so zeros are needed as fillers to reach
// a later field, as in {3, 7, 0.5f, 0.5f, 0.5f, 0, 0, 0, true}.
struct BoxItem {
    int32_t id, box;
    float chanceMin, chance, chanceMax;
    int32_t weapon = 0, vehicle = 0, customItem = 0;
    bool gold = false;
};

struct RollFixture {
    SD::Data d;
    DailyBox daily;

    RollFixture() {
        // Boxes 7 and 8 exist from the start, even without items. Box 9 is left out so that the
        // unknown box can be tested.
        for (int32_t id : {7, 8}) Put(d.box, id, [&](SD::box& r) { r.id = I(id); });
        // A vehicle needs 10 parts and a custom item 20. The two numbers differ so that a count
        // compared with the wrong table would show up in OwnedItemsAreExcluded.
        Put(d.vehicle, 2, [](SD::vehicle& r) { r.parts_to_craft = I(10); });
        Put(d.custom_item, 30, [](SD::custom_item& r) { r.parts_to_craft = I(20); });
        Put(d.weapon, 3, [](SD::weapon& r) { r.is_consumable = I(0); });
        Put(d.weapon, 4, [](SD::weapon& r) { r.is_consumable = I(1); });
    }
    void Add(const BoxItem& b) {
        Put(d.box_item, b.id, [&](SD::box_item& r) {
            r.id = I(b.id);
            r.box_id = I(b.box);
            r.chance_min = F(b.chanceMin);
            r.chance = F(b.chance);
            r.chance_max = F(b.chanceMax);
            // Written conditionally because a column set to 0 is not the same as one left unset,
            // and a row should carry the reward it stands for and no other.
            if (b.weapon) r.weapon_id = I(b.weapon);
            if (b.vehicle) r.vehicle_id = I(b.vehicle);
            if (b.customItem) r.custom_item_id = I(b.customItem);
            if (b.gold) r.add_gold = I(100);
            r.count = I(1);
        });
    }
    // Turns the roulette into pairs of box item id and slot count, in roulette order, so that a
    // test can compare it whole with a literal.
    std::vector<std::pair<int32_t, int32_t>> Slots(
        float happy, int32_t box, std::span<const std::shared_ptr<const SD::item>> items = {}) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& e : daily.BuildRoulette(d, happy, box, items))
            out.emplace_back(e.m_boxItemId, e.m_slots);
        return out;
    }
};

using Slots = std::vector<std::pair<int32_t, int32_t>>;

// One id is normally given and the others are 0, which leaves their columns unset. The count means
// parts for vehicles and custom items.
std::shared_ptr<const SD::item> Owned(int32_t weapon, int32_t vehicle, int32_t customItem, int32_t count) {
    auto r = std::make_shared<SD::item>();
    if (weapon) r->weapon_id = I(weapon);
    if (vehicle) r->vehicle_id = I(vehicle);
    if (customItem) r->custom_item_id = I(customItem);
    r->count = I(count);
    return r;
}

TEST(DailyBox, RouletteWeights) {
    RollFixture f;
    f.Add({1, 7, 0.1f, 0.3f, 0.6f, 3});
    f.Add({2, 7, 0.5f, 0.7f, 0.9f});
    f.Add({3, 7, 0.5f, 0.5f, 0.5f, 0, 0, 0, true});  // gold: never rolled
    f.Add({4, 8, 0.5f, 0.5f, 0.5f});                 // another box
    f.Add({5, 7, 0.00009f, 0.00009f, 0.00009f});     // below one slot
    f.Add({6, 7, 0.0001f, 0.0001f, 0.0001f});        // exactly one slot

    // A slot is one ten-thousandth of chance, and fractions of a slot are cut. At 0.5 the middle
    // chance applies: 0.3 gives 3000 slots, while 0.00009 would be 0.9 of a slot and drops the
    // row.
    EXPECT_EQ(f.Slots(0.5f, 7), (Slots{{1, 3000}, {2, 7000}, {6, 1}}));
    // Unhappy: towards chance_max; happy: towards chance_min.
    EXPECT_EQ(f.Slots(0.0f, 7), (Slots{{1, 6000}, {2, 9000}, {6, 1}}));
    // In single precision (0.1f - 0.3f) + 0.3f is 0.09999999, 999 slots; so
    // is 0.7f + 0.1f below 0.8.
    EXPECT_EQ(f.Slots(1.0f, 7), (Slots{{1, 999}, {2, 5000}, {6, 1}}));
    // 0.25 is halfway between chance_max at 0 and chance at 0.5. Row 1 gets (0.6 + 0.3) / 2 =
    // 0.45, so 4500 slots.
    EXPECT_EQ(f.Slots(0.25f, 7), (Slots{{1, 4500}, {2, 7999}, {6, 1}}));
    // A NaN happiness makes each chance NaN, which leaves no candidate rather than a slot count
    // from an undefined conversion.
    EXPECT_EQ(f.Slots(std::numeric_limits<float>::quiet_NaN(), 7), Slots{});
    EXPECT_EQ(f.Slots(0.5f, 8), (Slots{{4, 5000}}));

    RollFixture g;
    // The lower and middle chances are equal here while the upper one differs, so the upper half
    // must still be scaled by itself: at 0 the row gets 6000 slots.
    g.Add({1, 7, 0.2f, 0.2f, 0.6f});
    EXPECT_EQ(g.Slots(0.0f, 7), (Slots{{1, 6000}}));
}

// The slots lie end to end in row order: row 1 owns 0 to 2999 and row 2 owns 3000 to 9999. The
// draws are the first and last slot of each.
TEST(DailyBox, RollDrawsFromTheRoulette) {
    RollFixture f;
    f.Add({1, 7, 0.3f, 0.3f, 0.3f});
    f.Add({2, 7, 0.7f, 0.7f, 0.7f});
    struct Case {
        int32_t drawn, id;
    } cases[] = {{0, 1}, {2999, 1}, {3000, 2}, {9999, 2}};
    for (const Case& c : cases) {
        RecordingRandom rnd({c.drawn});
        // Starts at a value the roll doesn't produce, so the check below proves that the roll
        // wrote it.
        float missing = -1.0f;
        EXPECT_EQ(f.daily.RollOpenBox(f.d, 0.5f, 7, rnd, missing), c.id) << c.drawn;
        // Slots serves here as a plain list of pairs, and the pair is the range asked for. One
        // draw is made, with the upper bound exclusive, as the total of 10000 slots is one past
        // the last valid slot.
        EXPECT_EQ(rnd.m_calls, (Slots{{0, 10000}}));
        EXPECT_EQ(missing, 1.0f);
    }
    // A source that answers outside the range is refused.
    for (int32_t bad : {-1, 10000}) {
        RecordingRandom rnd({bad});
        float missing = 0.0f;
        EXPECT_THROW(f.daily.RollOpenBox(f.d, 0.5f, 7, rnd, missing), std::out_of_range);
    }
    // A real generator stays within the candidates.
    SD::StdRandomSource real(12345);
    for (int i = 0; i < 50; ++i) {
        float missing = 0.0f;
        auto id = f.daily.RollOpenBox(f.d, 0.5f, 7, real, missing);
        // Must be an ASSERT, because the next line dereferences the result and an empty roulette
        // would give nullopt.
        ASSERT_TRUE(id);
        EXPECT_TRUE(*id == 1 || *id == 2);
    }
}

TEST(DailyBox, MissingChanceAndEmptyRoulette) {
    RollFixture f;
    f.Add({1, 7, 0.3f, 0.3f, 0.3f});
    f.Add({2, 7, 0.5f, 0.5f, 0.5f, 0, 0, 0, true});
    RecordingRandom rnd({5});
    float missing = -1.0f;
    EXPECT_EQ(f.daily.RollOpenBox(f.d, 0.5f, 7, rnd, missing), 1);
    // The value is the slot total divided by 10000 once the total reaches 10000, and 0 below that.
    // The gold row adds nothing to the total, which stays at 3000 and not 8000.
    EXPECT_EQ(missing, 0.0f);  // below 10000 slots
    EXPECT_EQ(rnd.m_calls, (Slots{{0, 3000}}));

    // Only gold in box 8, and nothing at all in an empty box 7 of another
    // container: no candidate, and no draw.
    f.Add({3, 8, 0.5f, 0.5f, 0.5f, 0, 0, 0, true});
    RecordingRandom none;
    missing = -1.0f;
    EXPECT_EQ(f.daily.RollOpenBox(f.d, 0.5f, 8, none, missing), std::nullopt);
    EXPECT_EQ(missing, 0.0f);
    // A draw from an empty range has no valid answer, so the roll has to return before it asks the
    // source.
    EXPECT_TRUE(none.m_calls.empty());

    // Unknown box.
    EXPECT_THROW(f.daily.RollOpenBox(f.d, 0.5f, 9, none, missing), KeyNotFoundError);
    // The built-in box 1 holds one row of chance 0: no candidate.
    EXPECT_EQ(f.daily.RollOpenBox(0.5f, 1, none, missing), std::nullopt);
}

TEST(DailyBox, RouletteLimits) {
    // One huge chance saturates at the int range and still draws.
    RollFixture f;
    // 1e6 * 10000 is 1e10 slots, far above INT32_MAX, so the count is held at INT32_MAX.
    f.Add({1, 7, 1e6f, 1e6f, 1e6f});
    // The upper bound is exclusive, which makes INT32_MAX - 1 the highest slot that can be drawn.
    RecordingRandom rnd({INT32_MAX - 1});
    float missing = 0.0f;
    EXPECT_EQ(f.daily.RollOpenBox(f.d, 0.5f, 7, rnd, missing), 1);
    EXPECT_EQ(rnd.m_calls, (Slots{{0, INT32_MAX}}));
    EXPECT_EQ(missing, float(INT32_MAX) / 10000.0f);

    // Two of them are more slots than a draw can address.
    f.Add({2, 7, 1e6f, 1e6f, 1e6f});
    // Each row holds INT32_MAX slots and the two together pass what an int32_t bound can express.
    // The roll throws, because capping the total would leave the second row out of reach.
    EXPECT_THROW(f.daily.RollOpenBox(f.d, 0.5f, 7, rnd, missing), std::length_error);

    // Non-finite and negative chances take no part; a finite huge one
    // saturates.
    RollFixture g;
    g.Add({1, 7, INFINITY, INFINITY, INFINITY});
    g.Add({2, 7, NAN, NAN, NAN});
    g.Add({3, 7, -1.0f, -1.0f, -1.0f});
    g.Add({4, 7, 1e30f, 1e30f, 1e30f});
    // Leaving out rows 1 to 3 doesn't disturb the one after them: row 4 keeps its own id and its
    // saturated count.
    EXPECT_EQ(g.Slots(0.5f, 7), (Slots{{4, INT32_MAX}}));
}

// A vehicle or custom item leaves the roulette once the owned count reaches its parts_to_craft: 9
// of 10 stays, 10 of 10 goes, and so does 25 of 20. A weapon that isn't consumable goes as soon as
// it is owned, while a consumable one stays at whatever count.
TEST(DailyBox, OwnedItemsAreExcluded) {
    RollFixture f;
    f.Add({1, 7, 0.1f, 0.1f, 0.1f, 0, 2});      // vehicle 2, 10 parts
    f.Add({2, 7, 0.1f, 0.1f, 0.1f, 0, 0, 30});  // custom item 30, 20 parts
    f.Add({3, 7, 0.1f, 0.1f, 0.1f, 3});         // weapon 3, not consumable
    f.Add({4, 7, 0.1f, 0.1f, 0.1f, 4});         // weapon 4, consumable
    const Slots all{{1, 1000}, {2, 1000}, {3, 1000}, {4, 1000}};
    EXPECT_EQ(f.Slots(0.5f, 7), all);

    struct Case {
        const char* what;
        // May contain null pointers, which are skipped; the last case has one.
        std::vector<std::shared_ptr<const SD::item>> items;
        Slots slots;
    } cases[] = {
        {"no items", {}, all},
        {"robot parts short", {Owned(0, 2, 0, 9)}, all},
        {"robot complete", {Owned(0, 2, 0, 10)}, {{2, 1000}, {3, 1000}, {4, 1000}}},
        {"custom item complete", {Owned(0, 0, 30, 25)}, {{1, 1000}, {3, 1000}, {4, 1000}}},
        {"weapons owned", {Owned(3, 0, 0, 1), Owned(4, 0, 0, 5)}, {{1, 1000}, {2, 1000}, {4, 1000}}},
        // The first matching item decides.
        {"first match", {Owned(0, 2, 0, 1), Owned(0, 2, 0, 50)}, all},
        {"other things", {Owned(9, 0, 0, 1), Owned(0, 8, 31, 99), nullptr}, all},
    };
    // The remaining rows keep their 1000 slots. An excluded row's share isn't spread over the
    // others, so owning more makes the total smaller.
    for (const Case& c : cases) EXPECT_EQ(f.Slots(0.5f, 7, c.items), c.slots) << c.what;

    // An owned non-consumable weapon never comes out of a real roll.
    std::vector<std::shared_ptr<const SD::item>> weapon3{Owned(3, 0, 0, 1)};
    SD::StdRandomSource real(7);
    // The three rows left have 3000 slots. Were weapon 3 still among four equal rows, 200 rolls
    // would miss it with a chance of 0.75^200, about 1e-25, so this loop would catch it.
    for (int i = 0; i < 200; ++i) {
        float missing = 0.0f;
        EXPECT_NE(f.daily.RollOpenBox(f.d, 0.5f, 7, real, missing, weapon3), 3);
    }

    // An owned item naming a row the tables lack.
    f.Add({5, 7, 0.1f, 0.1f, 0.1f, 0, 77});
    // The item matches box item 5, but vehicle 77 has no row and so no parts_to_craft to compare
    // the count with. The roll throws rather than guess whether the vehicle is complete.
    std::vector<std::shared_ptr<const SD::item>> ghost{Owned(0, 77, 0, 1)};
    RecordingRandom rnd;
    float missing = 0.0f;
    EXPECT_THROW(f.daily.RollOpenBox(f.d, 0.5f, 7, rnd, missing, ghost), KeyNotFoundError);
}

}  // namespace

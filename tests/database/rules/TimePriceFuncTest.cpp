// The finish-price curve.
#include <gtest/gtest.h>

#include <climits>

#include "database/rules/TimePriceFunc.h"

namespace {

using MMO::DbProxy::StaticData::TimePriceFunc;

// Checks the price for finishing a timer early, as a function of the seconds left. Times under a
// minute, negative ones included, cost 1, and from the last point on the price stays at 3600.
// Between points the price is interpolated and cut down: 86399 gives 99 and 86400 gives 100.
TEST(TimePriceFunc, Curve) {
    struct Case {
        int32_t left;
        int32_t price;
    } cases[] = {
        {-5, 1},          {0, 1},           {1, 1},           {30, 1},
        {59, 1},          {60, 2},          {90, 2},          {120, 3},
        {1000, 5},        {1799, 6},        {1800, 7},        {2700, 8},
        {3599, 9},        {3600, 10},       {43200, 53},      {86399, 99},
        {86400, 100},     {129600, 125},    {604800, 275},    {1512000, 487},
        {20000000, 2853}, {29030399, 3600}, {29030400, 3600}, {1000000000, 3600},
        {INT_MIN, 1},     {INT_MAX, 3600},
    };
    for (const Case& c : cases) EXPECT_EQ(TimePriceFunc::CalcEndPrice(c.left), c.price) << c.left;
}

TEST(TimePriceFunc, ElapsedTimer) {
    // The full duration comes first and the elapsed time second: 600 - 900 leaves -300 and costs
    // 1, while 3700 - 100 leaves 3600 and costs 10.
    EXPECT_EQ(TimePriceFunc::CalcEndPrice(600, 900), 1);
    EXPECT_EQ(TimePriceFunc::CalcEndPrice(3700, 100), 10);
    EXPECT_EQ(TimePriceFunc::CalcEndPrice(86400, 43200), 53);
    // A difference outside the int range neither wraps nor traps.
    EXPECT_EQ(TimePriceFunc::CalcEndPrice(INT_MAX, INT_MIN), 3600);
    // Wrapped to 32 bits this difference would be 1, which also costs 1. The case above tells
    // more: its wrap to -1 would give 1 instead of 3600.
    EXPECT_EQ(TimePriceFunc::CalcEndPrice(INT_MIN, INT_MAX), 1);
}

TEST(TimePriceFunc, Points) {
    ASSERT_EQ(TimePriceFunc::POINTS.size(), 14u);
    EXPECT_EQ(TimePriceFunc::POINTS[2].time, 60);
    EXPECT_EQ(TimePriceFunc::POINTS[7].price, 100);
    EXPECT_EQ(TimePriceFunc::POINTS[13].time, 29030400);
    EXPECT_EQ(TimePriceFunc::POINTS[13].price, 3600);
    for (size_t i = 1; i < TimePriceFunc::POINTS.size(); ++i)
        EXPECT_LT(TimePriceFunc::POINTS[i - 1].time, TimePriceFunc::POINTS[i].time);
}

}  // namespace

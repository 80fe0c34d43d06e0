/*
 * Checks that a generator repeats its sequence for a given seed, that its ranges keep to their
 * bounds, and that each context draws from its own source. Seeds are fixed, so a failure repeats
 * on the next run.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

TEST(Random, OneSeedGivesOneSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const auto x = a.NextUInt();
        EXPECT_EQ(x, b.NextUInt());
        // Two seeds may agree on a single draw, so one difference in a hundred is enough.
        differs |= x != c.NextUInt();
    }
    EXPECT_TRUE(differs);
    a.InitState(7);
    b.InitState(7);
    EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000));
}

struct IntCase {
    int32_t lo, hi;
};

TEST(Random, IntegerRangesExcludeTheUpperBound) {
    Random r(1);
    // The bonus draw's range of type HIGHT with a pool of 4 is [-4, 4).
    for (const IntCase c : {IntCase{0, 1}, IntCase{0, 3}, IntCase{-4, 4}, IntCase{2, 5}, IntCase{0, 100}}) {
        std::set<int32_t> seen;
        for (int i = 0; i < 5000; ++i) {
            const int32_t v = r.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            seen.insert(v);
        }
        // With at most 100 values and 5000 draws, a reachable value is practically certain to turn
        // up, so the count shows gaps as well as strays.
        EXPECT_EQ(int(seen.size()), c.hi - c.lo) << c.lo << ".." << c.hi;
    }
    // An empty or reversed integer range returns its first argument.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    // The width, 2^32 - 1, does not fit in an int32_t.
    const int32_t wide = r.Range(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(Random, FloatRangesStayInsideBothEnds) {
    Random r(3);
    // Started at the wrong ends so the first draw replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = r.Range(1.0f, 3.0f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 3.0f);
        const float u = r.Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        // Unlike integers, reversed float bounds still span the range between them.
        const float rev = r.Range(1.0f, -1.0f);
        ASSERT_GE(rev, -1.0f);
        ASSERT_LE(rev, 1.0f);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST(Random, EachContextHasItsOwnSource) {
    RcTest::TestContext a(9), b(9);
    const int32_t x = a.ctx.Rand().Range(0, 1 << 30);
    a.ctx.Rand().Range(0, 10);  // drawing from a leaves b alone
    EXPECT_EQ(b.ctx.Rand().Range(0, 1 << 30), x);
}

}  // namespace

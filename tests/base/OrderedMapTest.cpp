// The insertion-ordered map: order, lookups and refusals, including key sets
// that crowd a flat index (patterned integers, many removals).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/OrderedMap.h"

namespace {

using Oradun::Vorb::DuplicateKeyError;
using Oradun::Vorb::KeyNotFoundError;
using Oradun::Vorb::OrderedMap;

template <class K, class V>
std::vector<K> Keys(const OrderedMap<K, V>& m) {
    std::vector<K> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

TEST(OrderedMap, OrderLookupsAndRefusals) {
    OrderedMap<std::string, int> m;
    EXPECT_EQ(m.Find("a"), nullptr);
    EXPECT_THROW(m.At("a"), KeyNotFoundError);
    m.Add("b", 1);
    m.Add("a", 2);
    m.Add("c", 3);
    EXPECT_THROW(m.Add("a", 9), DuplicateKeyError);
    EXPECT_FALSE(m.TryAdd("c", 9));
    EXPECT_TRUE(m.TryAdd("d", 4));
    m.Set("a", 20);  // replaced in place
    m.Set("e", 5);   // added at the end
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"b", "a", "c", "d", "e"}));
    EXPECT_EQ(m.At("a"), 20);
    int out = 0;
    EXPECT_TRUE(m.TryGetValue("d", out));
    EXPECT_EQ(out, 4);
    EXPECT_FALSE(m.TryGetValue("z", out));
    EXPECT_EQ(m.EntryAt(2).first, "c");
    EXPECT_THROW(m.EntryAt(5), std::out_of_range);

    EXPECT_TRUE(m.Remove("a"));
    EXPECT_FALSE(m.Remove("a"));
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_EQ(m.At("e"), 5);  // later entries still found after the shift

    OrderedMap<std::string, int> copy = m;
    copy.Add("f", 6);
    EXPECT_FALSE(m.ContainsKey("f"));
    EXPECT_TRUE(copy.ContainsKey("b"));

    m.Clear();
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(m.ContainsKey("b"));
    m.Add("b", 7);  // a cleared map takes the same keys again
    EXPECT_EQ(m.At("b"), 7);
}

// Keys that share their low bits (multiples of 4096, negatives, the ends of
// the range) and removals in every position: each key stays found and the
// order stays the insertion order.
TEST(OrderedMap, PatternedKeysAndRemovals) {
    std::vector<int64_t> keys;
    for (int64_t i = 0; i < 600; ++i) keys.push_back(i * 4096);
    for (int64_t i = 1; i < 300; ++i) keys.push_back(-i * 1000);
    keys.push_back(INT64_MAX);
    keys.push_back(INT64_MIN);
    OrderedMap<int64_t, int64_t> m;
    m.Reserve(10);  // grows past its reservation
    for (int64_t k : keys) m.Add(k, k / 2);
    ASSERT_EQ(m.Count(), keys.size());
    EXPECT_EQ(Keys(m), keys);
    for (int64_t k : keys) {
        const int64_t* v = m.Find(k);
        ASSERT_NE(v, nullptr) << k;
        EXPECT_EQ(*v, k / 2);
    }
    EXPECT_FALSE(m.ContainsKey(1));
    EXPECT_FALSE(m.ContainsKey(4096 * 600));

    std::vector<int64_t> kept;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i % 3 == 0)
            EXPECT_TRUE(m.Remove(keys[i]));
        else
            kept.push_back(keys[i]);
    }
    EXPECT_EQ(Keys(m), kept);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(m.ContainsKey(keys[i]), i % 3 != 0) << keys[i];
    EXPECT_THROW(m.Add(kept.front(), 0), DuplicateKeyError);
}

}  // namespace

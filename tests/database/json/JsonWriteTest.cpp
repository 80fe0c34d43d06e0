// The written form: every kind of member, member order, left-out members,
// numbers in the C locale and floats that read back to the same bits.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "base/EnumList.h"
#include "base/OrderedMap.h"
#include "database/json/JSON.h"

namespace JsonWriteTest {

using MMO::DbProxy::JSON;
using Oradun::Vorb::DateTime;
using Oradun::Vorb::NString;
using Oradun::Vorb::OrderedMap;

// The list has names for 1 and 2 alone, so EColour(7) in Every below is a valid enum value without
// a name and exercises the fallback to its number.
#define RC_COLOUR_LIST(X) X(Red, 1) X(Green, 2)
RC_ENUM(EColour, int32_t, RC_COLOUR_LIST)

struct Inner {
    int32_t m_n = 0;
    VORB_RECORD(Inner, m_n)
};

// The order of VORB_RECORD sets the order of the written text, so a member added or moved here
// must be added or moved in the expected string of EveryKindOfMember too.
struct Every {
    bool m_flag = true;
    uint8_t m_byte = 200;
    int32_t m_int = -5;
    int64_t m_long = 1234567890123;
    uint32_t m_unsigned = 4000000000u;
    float m_float = 0.1f;
    double m_double = 2.5;
    std::string m_text = "a\"b";
    // A default NString is absent rather than empty. As a record member it is left out of the
    // text, key included, as are the empty optional m_maybe and the null m_none.
    NString m_absent;
    NString m_present = "x";
    DateTime m_when;
    EColour m_colour = EColour::Green;
    EColour m_unnamed = EColour(7);
    std::optional<int32_t> m_maybe;
    std::optional<int32_t> m_some = 7;
    std::vector<int32_t> m_list = {1, 2};
    // An absent element inside a list is written as "null" and not dropped, since dropping it
    // would shift the positions of the elements after it.
    std::vector<NString> m_texts = {NString("a"), std::nullopt};
    std::vector<uint8_t> m_bytes = {0, 255};
    // Key 2 goes in before key 1 to show that the text follows insertion order and not key order.
    OrderedMap<int32_t, NString> m_map = {{2, "two"}, {1, std::nullopt}};
    std::optional<Inner> m_inner = Inner{9};
    std::shared_ptr<Inner> m_none;
    std::shared_ptr<const Inner> m_shared = std::make_shared<const Inner>(Inner{-1});
    VORB_RECORD(Every, m_flag, m_byte, m_int, m_long, m_unsigned, m_float, m_double, m_text, m_absent,
                m_present, m_when, m_colour, m_unnamed, m_maybe, m_some, m_list, m_texts, m_bytes, m_map,
                m_inner, m_none, m_shared)
};

// Properties listed first in the member list are still written after the
// fields; an ignored member is left out.
struct WithProperty {
    int32_t m_count = 5;
    NString m_name;
    // Holds a value on purpose: were it absent it would be left out anyway, and the ignore mark
    // would prove nothing.
    int32_t m_cache = 3;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }
    VORB_MEMBERS(WithProperty, VORB_PROP(Enabled, Enabled, SetEnabled), VORB_FIELD(m_count),
                 VORB_FIELD(m_name), VORB_FIELD(m_cache))
    RC_JSON_IGNORE(m_cache)

private:
    bool m_enabled = true;
};

TEST(JsonWrite, EveryKindOfMember) {
    Every e;
    e.m_when = DateTime::FromDate(2021, 3, 19);
    // Adds 17:59:06 and 1234567 ticks to midnight. The text ends in .1234, so the fraction has
    // four digits and the rest is cut, not rounded.
    e.m_when.ticks += (17 * 3600 + 59 * 60 + 6) * DateTime::TicksPerSecond + 1234567;
    EXPECT_EQ(JSON::Serialize(e),
              R"({"m_flag":"True","m_byte":"200","m_int":"-5","m_long":"1234567890123",)"
              R"("m_unsigned":"4000000000","m_float":"0.1","m_double":"2.5","m_text":"a\"b",)"
              R"("m_present":"x","m_when":"2021-03-19 17:59:06.1234","m_colour":"Green","m_unnamed":"7",)"
              R"("m_some":"7","m_list":["1","2"],"m_texts":["a","null"],)"
              R"("m_bytes":["0","255"],"m_map":{"2":"two","1":"null"},)"
              R"("m_inner":{"m_n":"9","__class":"Inner"},"m_shared":{"m_n":"-1","__class":"Inner"},)"
              R"("__class":"Every"})");
}

TEST(JsonWrite, FieldsThenPropertiesThenTag) {
    // m_name is missing from the text because it is absent, m_cache because it is ignored. Enabled
    // is declared first yet comes after m_count, and the class tag closes the object.
    EXPECT_EQ(JSON::Serialize(WithProperty{}),
              R"({"m_count":"5","Enabled":"True","__class":"WithProperty"})");
}

TEST(JsonWrite, TopLevelScalarsAndAbsent) {
    EXPECT_EQ(JSON::Serialize(12), R"("12")");
    // Fixed arrays have no wire form, so they stand only outside records.
    EXPECT_EQ(JSON::Serialize(std::array<int64_t, 2>{3, 4}), R"(["3","4"])");
    EXPECT_EQ(JSON::Serialize(false), R"("False")");
    // With no enclosing record there is no member to leave out, so an absent value at the top
    // level has to be written as "null".
    EXPECT_EQ(JSON::Serialize(NString()), R"("null")");
    EXPECT_EQ(JSON::Serialize(std::shared_ptr<Inner>()), R"("null")");
    EXPECT_EQ(JSON::Serialize(std::string("\xff")), "\"\xEF\xBF\xBD\"");  // bad UTF-8 printed as U+FFFD
    EXPECT_EQ(JSON::Serialize(DateTime::MinValue()), R"("0001-01-01 00:00:00.0000")");
    EXPECT_EQ(JSON::Serialize(DateTime::MaxValue()), R"("9999-12-31 23:59:59.9999")");
    // One tick before MinValue has no calendar date, so writing it throws instead of printing a
    // wrong one.
    EXPECT_THROW(JSON::Serialize(DateTime{-1}), MMO::DbProxy::JsonError);
}

// The values sit at the edges of the format: smallest denormal, smallest normal, largest finite,
// the neighbour of 1 and both infinities. 16777217 is 2^24 + 1, which a float can't hold, so the
// literal itself becomes 16777216.
TEST(JsonWrite, FloatsReadBackToTheSameBits) {
    const float floats[] = {0.1f,
                            1.0f / 3.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            std::nextafter(1.0f, 2.0f),
                            16777217.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float f : floats) {
        std::string text = JSON::Serialize(f);
        auto back = JSON::Parse<float>(text);
        ASSERT_TRUE(back) << text;
        // Compares bits because -0.0f == 0.0f is true, so a lost sign would pass a plain
        // comparison.
        EXPECT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(f)) << text;
    }
    const double doubles[] = {
        0.1,  1.0 / 3.0, -0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
        1e300};
    for (double d : doubles) {
        std::string text = JSON::Serialize(d);
        auto back = JSON::Parse<double>(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(std::bit_cast<uint64_t>(*back), std::bit_cast<uint64_t>(d)) << text;
    }
    // NaN is unequal to itself and its payload bits are not promised to survive, so it stands
    // outside the loop and is checked with isnan.
    auto nan = JSON::Parse<float>(JSON::Serialize(std::numeric_limits<float>::quiet_NaN()));
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

// A comma-decimal locale, as a user's desktop may have: neither the global
// C++ locale nor the C locale may reach the machine-readable text.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    // The string holds group sizes as character values: "\3" means groups of three, while "3"
    // would mean groups of 51. A stream using this facet would print 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

TEST(JsonWrite, NumbersIgnoreTheUsersLocale) {
    // The locale owns the new facet and deletes it with its last user, so there is no delete here.
    // A locale built from a single facet has no name, and installing it leaves the C locale alone,
    // hence the separate setlocale call below.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // Only present where the locale data is installed; the C++ locale above
    // is always there.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(JSON::Serialize(1234.5f), R"("1234.5")");
    EXPECT_EQ(JSON::Serialize(1234567), R"("1234567")");
    EXPECT_EQ(JSON::Parse<double>(std::string(R"("2.25")")), 2.25);
    // The result is 0 and not 2: the text is refused as a whole rather than read up to the comma,
    // and Parse still returns a value.
    EXPECT_EQ(JSON::Parse<float>(std::string(R"("2,25")")), 0.0f);  // no number in the C locale
    // Both locales are process-wide and must be put back, or later tests would run with the comma.
    // The checks above are EXPECT and not ASSERT, so a failing one can't return before this point.
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    std::locale::global(before);
}

TEST(JsonWrite, FormatReprintsIndented) {
    // Absent and empty input come back unchanged; broken text such as a lone brace throws.
    EXPECT_EQ(JSON::Format(std::nullopt), std::nullopt);
    EXPECT_EQ(JSON::Format(std::string()), std::string());
    EXPECT_EQ(JSON::Format(std::string(R"({"a":["1"]})")),
              std::string("{\n    \"a\": [\n        \"1\"\n    ]\n}"));
    EXPECT_THROW(JSON::Format(std::string("{")), MMO::DbProxy::JsonError);
}

TEST(JsonWrite, DefaultValues) {
    EXPECT_EQ(JSON::GetDefaultValue<int32_t>(), 0);
    EXPECT_EQ(JSON::GetDefaultValue<DateTime>(), DateTime{});
    // Types that can be absent, and records such as Inner, have no default value here, while plain
    // values such as int32_t and DateTime give their zero value.
    EXPECT_EQ(JSON::GetDefaultValue<std::string>(), std::nullopt);
    EXPECT_EQ(JSON::GetDefaultValue<std::optional<int32_t>>(), std::nullopt);
    EXPECT_FALSE(JSON::GetDefaultValue<Inner>().has_value());
}

}  // namespace JsonWriteTest

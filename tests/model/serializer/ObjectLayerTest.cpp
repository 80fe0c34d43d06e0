// Records, presence bytes, containers and the payload-end rules, checked
// against byte tables written by hand.
#include <gtest/gtest.h>

#include "model/serializer/VorbSerializer.h"
#include "model/world/Vec3.h"
#include "tests/model/serializer/TestBytes.h"

using namespace Oradun::Vorb;
using MMO::Common::Vec3;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

// The optional position sits between plain members, so the tests show how an absent record in the
// middle affects the bytes after it.
struct ItemMoved {
    int32_t m_itemId = 0;
    std::optional<Vec3> m_position;
    float m_roll = 0.0f;
    float m_dt = 0.0f;
    VORB_RECORD(ItemMoved, m_itemId, m_position, m_roll, m_dt)
};

// Optional, so that a null list and an empty one can be told apart in the bytes.
struct WithList {
    std::optional<std::vector<int32_t>> m_list;
    VORB_RECORD(WithList, m_list)
};

struct WithMap {
    OrderedMap<std::string, int32_t> m_map;
    VORB_RECORD(WithMap, m_map)
};

struct Point {
    int32_t a = 0;
    int32_t b = 0;
    VORB_VALUE_RECORD(Point, a, b)
};

struct WithPoint {
    Point m_p;
    int32_t m_after = 0;
    VORB_RECORD(WithPoint, m_p, m_after)
};

struct Nullables {
    std::optional<int32_t> m_int;
    std::optional<bool> m_bool;
    std::optional<float> m_float;
    VORB_RECORD(Nullables, m_int, m_bool, m_float)
};

// The non-zero defaults of m_b and m_c let a test tell a member that was never read from one that
// was read as zero or empty.
struct Defaults {
    int32_t m_a = 0;
    int32_t m_b = 77;
    std::string m_c = "unset";
    VORB_RECORD(Defaults, m_a, m_b, m_c)
};

struct Base : DynamicRecord {
    int32_t m_base = 0;
    VORB_RECORD(Base, m_base)
};
struct Derived : Base {
    int32_t m_extra = 0;
    NString m_text;
    VORB_RECORD(Derived, m_extra, m_text)
};
struct HoldsBase {
    std::shared_ptr<Base> m_value;
    VORB_RECORD(HoldsBase, m_value)
};

// A record whose members are accessors, written properties first.
class Column {
public:
    // SetValue also clears m_isNull, so Value has to come before IsNull in the member list. In the
    // other order, reading a null column would set the flag and then lose it.
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t v) {
        m_value = v;
        m_isNull = false;
        ++m_sets;
    }
    bool GetIsNull() const { return m_isNull; }
    void SetIsNull(bool v) { m_isNull = v; }
    // Counts SetValue calls. It is not in the member list, so it is never part of the bytes.
    int m_sets = 0;
    VORB_MEMBERS(Column, VORB_PROP(Value, GetValue, SetValue), VORB_PROP(IsNull, GetIsNull, SetIsNull))

private:
    int32_t m_value = 0;
    bool m_isNull = true;
};

VorbSerializer S;

template <class T>
std::string Enc(const T& v) {
    return ToHex(S.Serialize(v));
}
template <class T>
T Dec(const char* hex) {
    auto b = Hex(hex);
    return S.Deserialize<T>(b);
}

}  // namespace

// Bytes in order: 00 record present, 0E id 7 in zigzag, 00 position present, then x, y, z, roll
// and dt. A float whose low three bytes are zero and whose sign is clear takes one byte, its top
// byte plus 80: 0.5 is 3F000000, so BF. 1.0 is 3F800000 and needs count 02 with 80 3F; -2.0 has
// its sign set, so it takes 01 C0.
TEST(ObjectLayer, MovementEvent) {
    ItemMoved m;
    m.m_itemId = 7;
    m.m_position = Vec3(1.0f, 0.0f, -2.0f);
    m.m_roll = 0.5f;
    m.m_dt = 0.03125f;
    EXPECT_EQ(Enc(m), "00 0E 00 02 80 3F 80 01 C0 BF BD");
    // An absent position shrinks to the single byte 01, and roll and dt follow at once.
    m.m_position.reset();
    EXPECT_EQ(Enc(m), "00 0E 01 BF BD");

    auto back = Dec<ItemMoved>("00 0E 00 02 80 3F 80 01 C0 BF BD");
    EXPECT_EQ(back.m_itemId, 7);
    ASSERT_TRUE(back.m_position);
    EXPECT_EQ(*back.m_position, Vec3(1.0f, 0.0f, -2.0f));
    EXPECT_EQ(back.m_roll, 0.5f);
    EXPECT_EQ(back.m_dt, 0.03125f);
    EXPECT_FALSE(Dec<ItemMoved>("00 0E 01 BF BD").m_position);
}

// After the record's 00, the list has its own presence byte, then a zigzag count: 06 means three
// elements. Empty is 00 00, null is 01.
TEST(ObjectLayer, ListsAndMaps) {
    WithList l;
    l.m_list = std::vector<int32_t>{1, 2, 3};
    EXPECT_EQ(Enc(l), "00 00 06 02 04 06");
    l.m_list = std::vector<int32_t>{};
    EXPECT_EQ(Enc(l), "00 00 00");
    l.m_list.reset();
    EXPECT_EQ(Enc(l), "00 01");
    EXPECT_EQ(*Dec<WithList>("00 00 06 02 04 06").m_list, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(Dec<WithList>("00 01").m_list);
    // A count of 0 or less gives an empty list.
    EXPECT_TRUE(Dec<WithList>("00 00 01").m_list->empty());

    // A bare list: count 3, then 1, -1, 2 (zigzag).
    const auto bare = Hex("06 02 01 04");
    VorbReader r(bare);
    EXPECT_EQ(VorbSerializer{}.ReadIListImpl<std::vector<int32_t>>(r), (std::vector<int32_t>{1, -1, 2}));
    EXPECT_TRUE(r.AtEnd());
    // The count promises three elements but only one follows, so the read throws instead of
    // returning a shorter list.
    const auto cut = Hex("06 02");
    VorbReader shortList(cut);
    EXPECT_THROW(VorbSerializer{}.ReadIListImpl<std::vector<int32_t>>(shortList), EndOfStreamError);

    WithMap m;
    m.m_map.Add("hp", 100);
    // The map is not optional, yet it still carries a presence byte. Then 02 is one entry, 42 a
    // text of length 2, and C8 01 is 100 in zigzag (200 = 1 * 128 + 72).
    EXPECT_EQ(Enc(m), "00 00 02 42 68 70 C8 01");
    auto back = Dec<WithMap>("00 00 02 42 68 70 C8 01");
    EXPECT_EQ(back.m_map.At("hp"), 100);
    // Two entries with the same key "hp": a duplicate is an error, and the later value does not
    // win.
    EXPECT_THROW(Dec<WithMap>("00 00 04 42 68 70 02 42 68 70 04"), ArgumentError);
}

TEST(ObjectLayer, PresenceBytesPerKind) {
    WithPoint p;
    p.m_p = {1, 2};
    p.m_after = 3;
    EXPECT_EQ(Enc(p), "00 02 04 06");  // value record: no presence byte

    Nullables n;
    // Null markers differ by type: 80 for the integer, 01 for the bool and the float.
    EXPECT_EQ(Enc(n), "00 80 01 01");
    n.m_int = 5;
    n.m_bool = true;
    n.m_float = 0.5f;
    // 5 fits in the marker itself, 40 + 5 = 45. The bool and the float each have a 00 presence
    // byte before their value.
    EXPECT_EQ(Enc(n), "00 45 00 01 00 7F");
    n.m_int = 300;
    // 300 is too large for the marker, so 00 announces the full form: zigzag 600 = 4 * 128 + 88,
    // giving D8 04. The first 11 characters are the first four bytes.
    EXPECT_EQ(Enc(n).substr(0, 11), "00 00 D8 04");
    auto back = Dec<Nullables>("00 45 00 01 00 7F");
    EXPECT_EQ(back.m_int, 5);
    EXPECT_EQ(back.m_bool, true);
    EXPECT_EQ(back.m_float, 0.5f);
}

TEST(ObjectLayer, PayloadEndRules) {
    // Cut between members: later members keep their constructor values.
    auto d = Dec<Defaults>("00 02");
    EXPECT_EQ(d.m_a, 1);
    EXPECT_EQ(d.m_b, 77);
    EXPECT_EQ(d.m_c, "unset");
    // Trailing bytes after the top-level value are ignored.
    auto t = Dec<Defaults>("00 02 04 41 7A FF FF FF");
    // 02, 04 and 41 7A fill the three members, so the FF bytes are never reached.
    EXPECT_EQ(t.m_c, "z");
    // A cut inside a list fails where a single byte is missing.
    EXPECT_THROW(Dec<WithList>("00 00 06 02 04"), EndOfStreamError);
    // A cut inside text gives the shorter text.
    EXPECT_EQ(Dec<Defaults>("00 02 04 45 61 62").m_c, "ab");
    // Over-long integers.
    EXPECT_THROW(Dec<Defaults>("00 80 80 80 80 80 00"), FormatError);
    // Huge counts fail without reserving room.
    EXPECT_THROW(Dec<WithList>("00 00 FE FF FF FF 0F 02"), EndOfStreamError);
}

// The writer goes by the object's runtime type, not the pointer's declared one, while the reader
// only knows Base. So 02, written as m_extra = 1, comes back as m_base = 1, and 41 61 is left over
// as trailing bytes.
TEST(ObjectLayer, DerivedWrittenUnderBase) {
    auto d = std::make_shared<Derived>();
    d->m_base = 9;  // a base member: not written, the derived class's own members are
    d->m_extra = 1;
    d->m_text = "a";
    HoldsBase h;
    h.m_value = d;
    EXPECT_EQ(Enc(h), "00 00 02 41 61");
    auto back = Dec<HoldsBase>("00 00 02 41 61");
    ASSERT_TRUE(back.m_value);
    EXPECT_EQ(back.m_value->m_base, 1);  // read as the base class
}

TEST(ObjectLayer, PropertiesThroughSetters) {
    Column c;
    c.SetValue(3);
    EXPECT_EQ(Enc(c), "00 06 00");
    auto back = Dec<Column>("00 06 00");
    EXPECT_EQ(back.GetValue(), 3);
    EXPECT_FALSE(back.GetIsNull());
    // One call shows that the value came in through the setter, and only once.
    EXPECT_EQ(back.m_sets, 1);
    // Stream cut after Value: IsNull keeps what the setter left.
    auto cut = Dec<Column>("00 06");
    EXPECT_FALSE(cut.GetIsNull());
}

// Null is an error only at the top level; a null member is simply written as absent.
TEST(ObjectLayer, AbsentTopLevel) {
    std::shared_ptr<Defaults> none;
    try {
        S.Serialize(none);
        FAIL();
    } catch (const ArgumentNullError& e) {
        EXPECT_STREQ(e.what(), "Object cannot be null.");
        EXPECT_EQ(e.ParamName(), "obj");
    }
}

// The item property bag: golden bytes, set/get rules and the table conversions.
#include <gtest/gtest.h>

#include "model/events/ItemCustomProperties.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Common;
using Oradun::Vorb::DuplicateKeyError;
using Oradun::Vorb::VorbSerializer;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

// Wraps a bag as a member of another record, so the tests can see that a nested bag keeps its own
// presence byte after the holder's.
struct BagHolder {
    ItemCustomProperties m_bag;
    VORB_RECORD(BagHolder, m_bag)
};

TEST(ItemCustomPropertiesTest, EmptyBagIsFifteenZeroBytes) {
    VorbSerializer s;
    // Presence byte, then presence and count 0 for each of the seven maps.
    EXPECT_EQ(ToHex(s.Serialize(ItemCustomProperties{})), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The holder puts its own presence byte in front of the bag's fifteen, hence 16.
    EXPECT_EQ(ToHex(s.Serialize(BagHolder{})), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

// "hp" sits in the ints map, the second on the wire. The size adds up as 1 presence byte, 2 for
// the empty floats map, 7 for the ints map and 2 for each of the five empty maps after it: 1 + 2 +
// 7 + 10 = 20.
TEST(ItemCustomPropertiesTest, OneIntGoldenBytes) {
    ItemCustomProperties bag;
    bag.SetInt("hp", 100);
    VorbSerializer s;
    // Signed integers are zigzag varints: the count 1 becomes 02, and 100 becomes 200, which is
    // split into C8 01. The name is a length byte, 42 for two characters, and then its text.
    auto want = Hex("00  00 00  00 02 42 68 70 C8 01  00 00  00 00  00 00  00 00  00 00");
    EXPECT_EQ(want.size(), 20u);
    EXPECT_EQ(ToHex(s.Serialize(bag)), ToHex(want));
    ItemCustomProperties back = s.Deserialize<ItemCustomProperties>(want);
    EXPECT_EQ(back.GetInt("hp", 0), 100);
    EXPECT_EQ(back, bag);
}

// The maps carry no name or tag on the wire, so their position is what identifies them. Exchanging
// two of them in the record would make a reader take one map's bytes for another's. Vec4 comes
// before Vec3 here, while the table conversion has them the other way round.
TEST(ItemCustomPropertiesTest, MapsInWireOrder) {
    // One entry in each map, written by hand: floats, ints, strings, Vec4, Vec3, bytes, bools.
    auto bytes =
        Hex("00"
            "00 02 41 66 BF"                    // f -> 0.5
            "00 02 41 69 03"                    // i -> -2
            "00 02 41 73 41 78"                 // s -> "x"
            "00 02 41 71 00 80 80 80 02 80 3F"  // q -> (0,0,0,1)
            "00 02 41 76 00 C0 80 80"           // v -> (2,0,0)
            "00 02 41 62 FF"                    // b -> 255
            "00 02 41 74 01");                  // t -> true
    ItemCustomProperties bag;
    bag.SetFloat("f", 0.5f);
    bag.SetInt("i", -2);
    bag.SetString("s", "x");
    bag.SetVec4("q", Vec4(0, 0, 0, 1));
    bag.SetVec3("v", Vec3(2, 0, 0));
    bag.SetByte("b", 255);
    bag.SetBool("t", true);
    VorbSerializer s;
    EXPECT_EQ(ToHex(s.Serialize(bag)), ToHex(bytes));
    // Reading the hand-written bytes, not the serializer's own output, keeps an error made alike
    // in both directions from passing.
    EXPECT_EQ(s.Deserialize<ItemCustomProperties>(bytes), bag);
}

// An absent map is a single 01 without a count, so this input has 1 + 2 + 1 + 5 * 2 = 14 bytes
// where an empty bag has 15.
TEST(ItemCustomPropertiesTest, AbsentMapReadsEmptyAndHostileCountsFail) {
    VorbSerializer s;
    // The ints map arrives absent: the bag reads with that map empty.
    auto absent = Hex("00 00 00 01 00 00 00 00 00 00 00 00 00 00");
    // The oversized count below, FE FF FF FF 07, decodes to 1073741823 entries for the floats map
    // with no bytes left to hold them. In the duplicate case the count 04 means two entries, both
    // named "a" with the value 0.
    ItemCustomProperties bag = s.Deserialize<ItemCustomProperties>(absent);
    EXPECT_TRUE(bag.m_ints.empty());
    // A count far beyond the remaining bytes fails before any allocation.
    EXPECT_THROW(s.Deserialize<ItemCustomProperties>(Hex("00 00 FE FF FF FF 07")), Oradun::Vorb::VorbError);
    // The same name twice in one map is refused.
    EXPECT_ANY_THROW(s.Deserialize<ItemCustomProperties>(Hex("00 00 04 41 61 80 41 61 80")));
}

// Setting a name again must overwrite its entry. The sizes show that no second entry was added,
// and the getters show that the later value won.
TEST(ItemCustomPropertiesTest, SetReplacesWithinEachMap) {
    ItemCustomProperties bag;
    // The comma operator runs the left call first, so the second value is the one that must
    // remain.
    bag.SetFloat("k", 1.0f), bag.SetFloat("k", 2.0f);
    bag.SetInt("k", 1), bag.SetInt("k", 2);
    bag.SetString("k", "a"), bag.SetString("k", "b");
    bag.SetVec3("k", Vec3(1, 1, 1)), bag.SetVec3("k", Vec3(2, 2, 2));
    bag.SetVec4("k", Vec4(1, 1, 1, 1)), bag.SetVec4("k", Vec4(2, 2, 2, 2));
    bag.SetByte("k", 1), bag.SetByte("k", 2);
    bag.SetBool("k", false), bag.SetBool("k", true);
    EXPECT_EQ(bag.m_floats.size(), 1u);
    EXPECT_EQ(bag.m_ints.size(), 1u);
    EXPECT_EQ(bag.m_strings.size(), 1u);
    EXPECT_EQ(bag.m_vec3.size(), 1u);
    EXPECT_EQ(bag.m_vec4.size(), 1u);
    EXPECT_EQ(bag.m_bytes.size(), 1u);
    EXPECT_EQ(bag.m_bools.size(), 1u);
    EXPECT_EQ(bag.GetFloat("k", 0), 2.0f);
    EXPECT_EQ(bag.GetInt("k", 0), 2);
    EXPECT_EQ(bag.GetStr("k", ""), "b");
    EXPECT_EQ(bag.GetVec3("k"), Vec3(2, 2, 2));
    EXPECT_EQ(bag.GetVec4("k"), Vec4(2, 2, 2, 2));
    EXPECT_EQ(bag.GetByte("k", 0), 2);
    EXPECT_EQ(bag.GetBool("k", false), true);
}

// A getter searches just the map of its own kind. An "hp" stored as an int is therefore unknown to
// GetStr and GetFloat, which return the caller's default.
TEST(ItemCustomPropertiesTest, MissingNamesGiveDefaults) {
    ItemCustomProperties bag;
    bag.SetInt("hp", 5);
    EXPECT_EQ(bag.GetStr("name", "nobody"), "nobody");
    EXPECT_EQ(bag.GetStr("hp", "x"), "x");  // maps are independent
    EXPECT_EQ(bag.GetFloat("hp", 7.5f), 7.5f);
    EXPECT_EQ(bag.GetInt("HP", -1), -1);  // names are case-sensitive
    EXPECT_EQ(bag.GetByte("b", 9), 9);
    EXPECT_EQ(bag.GetBool("b", true), true);
    // The vector getters take no default and answer ZERO for an unknown name.
    EXPECT_EQ(bag.GetVec3("pos"), Vec3::ZERO);
    EXPECT_EQ(bag.GetVec4("c"), Vec4::ZERO);
}

// A name is unique within one map, not across the bag. The table has a single set of keys, so a
// bag using "hp" for both an int and a float cannot be converted and throws, while the wire form
// keeps the maps apart.
TEST(ItemCustomPropertiesTest, SameNameInTwoMaps) {
    ItemCustomProperties bag;
    bag.SetInt("hp", 1);
    bag.SetFloat("hp", 2.0f);
    EXPECT_EQ(bag.GetInt("hp", 0), 1);
    EXPECT_EQ(bag.GetFloat("hp", 0), 2.0f);
    EXPECT_THROW(bag.ToHashtable(), DuplicateKeyError);
    // Still valid on the wire.
    VorbSerializer s;
    EXPECT_EQ(s.Deserialize<ItemCustomProperties>(s.Serialize(bag)), bag);
}

TEST(ItemCustomPropertiesTest, TableRoundTripKeepsKinds) {
    PropertyTable table;
    // The cast fixes the stored kind, because the kind of the value decides which map receives the
    // entry.
    table.Add("hp", int32_t(1));
    table.Add("ai", true);
    ItemCustomProperties bag(table);
    EXPECT_EQ(bag.m_ints.size(), 1u);
    EXPECT_EQ(bag.m_ints.At("hp"), 1);
    EXPECT_EQ(bag.m_bools.At("ai"), true);
    PropertyTable back = bag.ToHashtable();
    ASSERT_EQ(back.size(), 2u);
    // PropertyValue equality covers the kind as well as the number, so an int that came back as
    // another integer width would fail here.
    EXPECT_EQ(back.At("hp"), PropertyValue(int32_t(1)));
    EXPECT_EQ(back.At("ai"), PropertyValue(true));
}

// The setters run in exactly the reverse of the expected order, which shows that the table's order
// comes from the map sequence in ToHashtable and not from the order of the calls.
TEST(ItemCustomPropertiesTest, ToHashtableOrderAndKinds) {
    ItemCustomProperties bag;
    bag.SetBool("t", true);
    bag.SetByte("b", 7);
    bag.SetVec4("q", Vec4::ONE);
    bag.SetVec3("v", Vec3::ONE);
    bag.SetString("s", "x");
    bag.SetInt("i", 3);
    bag.SetFloat("f", 1.5f);
    PropertyTable t = bag.ToHashtable();
    const char* order[] = {"f", "i", "s", "v", "q", "b", "t"};  // Vec3 before Vec4
    // Stops the test on a wrong size, since the loop below reads entries 0 to 6 by position.
    ASSERT_EQ(t.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t.EntryAt(i).first, order[i]);
    EXPECT_EQ(t.At("b"), PropertyValue(uint8_t(7)));
    EXPECT_EQ(t.At("f"), PropertyValue(1.5f));
    EXPECT_EQ(t.At("v"), PropertyValue(Vec3::ONE));
    EXPECT_EQ(t.At("q"), PropertyValue(Vec4::ONE));
    EXPECT_EQ(ItemCustomProperties(t), bag);
}

// The kinds must match exactly: a double is not narrowed to float, and the other integer widths
// are not converted to int32 or byte. A null value is refused as well.
TEST(ItemCustomPropertiesTest, FromHashtableRefusesOtherKinds) {
    struct Case {
        PropertyValue value;
        const char* message;
    } cases[] = {
        {2.0, "unknown property type! TYPE:Double"},
        {int64_t(1), "unknown property type! TYPE:Int64"},
        {int16_t(1), "unknown property type! TYPE:Int16"},
        {int8_t(1), "unknown property type! TYPE:SByte"},
        {std::monostate{}, "unknown property type! TYPE:null"},
    };
    for (const auto& c : cases) {
        PropertyTable table;
        table.Add("first", int32_t(4));
        table.Add("bad", c.value);
        table.Add("after", int32_t(5));
        // The bag is built first and filled by FromHashtable, because a throwing constructor would
        // leave no object whose partial content could be checked.
        ItemCustomProperties bag;
        try {
            bag.FromHashtable(table);
            // Reached when the conversion accepts the value. The message tells which case it was,
            // as the cases share this one loop.
            ADD_FAILURE() << c.message;
        } catch (const UnknownPropertyTypeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Entries before the failing one stay; those after it are not taken.
        EXPECT_EQ(bag.GetInt("first", 0), 4);
        // The table holds 5 under "after", so the default 0 shows that the walk stopped at "bad".
        EXPECT_EQ(bag.GetInt("after", 0), 0);
    }
}

}  // namespace

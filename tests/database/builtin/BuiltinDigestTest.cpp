// The replicated tables' wire encoding: hand-written leading bytes and one
// digest of the whole record, so that any later change to a replicated row
// shows. The digest was fixed after every row had been checked against the
// content tables a second time, independently of the data file.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/serializer/VorbSerializer.h"
#include "tests/database/builtin/BuiltinFixture.h"

namespace {

using namespace BuiltinTest;

uint64_t Fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

std::vector<uint8_t> ReplicatedBytes() {
    SD::Data::ReplicateTables rt = Builtin().GetReplicationTables();
    // The built-in content's version, whatever other tests set since.
    rt.m_version = "19.03.2021 17:59:06";
    return Oradun::Vorb::VorbSerializer().Serialize(rt);
}

TEST(BuiltinDigest, LeadingBytesByHand) {
    const std::vector<uint8_t> want = {
        0x00,  // the record is present
        0x53, '1',  '9',  '.',  '0',  '3', '.', '2', '0', '2',  '1',
        ' ',  '1',  '7',  ':',  '5',  '9', ':', '0', '6', 0x00, 0x26,  // bullet: present, 19 rows
        0x02, 0x00,                                                    // key 1, row present
        0x00, 0x02, 0x00,                                              // id 1
        0x00, 0x47, 'V',  'o',  'l',  'c', 'a', 'n', 'o', 0x00,        // name
        0x00, 0x06, 0x00,                                              // bullet_type_id 3
        0x00, 0x02, 0xC8, 0x43, 0x00,                                  // speed 400
        0x00, 0x80, 0x00,                                              // explosion_radius 0
        0x00, 0x02, 0x80, 0x3F, 0x00,                                  // life_time 1
        0x00, 0x80, 0x00,                                              // life_time_random 0
        0x00, 0x02, 0xC8, 0x42, 0x00,                                  // armor_penetration 100
        0x00, 0x02, 0x00,                                              // interactor_id 1
        0x00, 0x80, 0x00,                                              // interactor_time 0
        0x00, 0x02, 0xFA, 0x42, 0x00,                                  // power 125
        0x01,                                                          // interactor2_id absent
        0x00, 0x80, 0x00,                                              // power2 0
        0x00, 0x80, 0x00,                                              // interactor2_time 0
        0x00, 0x00, 0x00,                                              // trajectory_id 0
        0x04, 0x00,                                                    // key 2, row present
    };
    const auto bytes = ReplicatedBytes();
    ASSERT_GE(bytes.size(), want.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(want.size())), want);
}

TEST(BuiltinDigest, WholeReplicatedRecord) {
    const auto bytes = ReplicatedBytes();
    EXPECT_EQ(bytes.size(), 12319u);
    EXPECT_EQ(Fnv1a64(bytes), 0xAA7A96723CC69D24ull);
    // The box_item_drop table: present and empty, between box_item and
    // vehicle_upgrade.
    EXPECT_EQ(Builtin().box_item_drop->Count(), 0u);
}

TEST(BuiltinDigest, RoundTripKeepsEveryRow) {
    const auto bytes = ReplicatedBytes();
    auto back = SD::Data::ReplicateTables::ReadOverride(bytes);
    EXPECT_EQ(back.weapon_upgrade->Count(), 158u);
    EXPECT_EQ(Keys(*back.box), Keys(*Builtin().box));
    EXPECT_EQ(Oradun::Vorb::VorbSerializer().Serialize(back), bytes);
}

}  // namespace

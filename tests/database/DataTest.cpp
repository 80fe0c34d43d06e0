// The container: maps, lookups, the upgrade indexes and the replicated-tables
// record with its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "database/Data.h"
#include "model/serializer/VorbSerializer.h"

namespace {

namespace SD = MMO::DbProxy::StaticData;
using Oradun::Vorb::VorbSerializer;
using SD::Data;
using Zoz2Od::MakeInt;
using Bytes = std::vector<uint8_t>;

// Builds a row with just the columns the indexes and tests look at. Columns are pointers, and
// those not set stay null, meaning absent. The map key is given separately to Add, so callers
// repeat the id there.
std::shared_ptr<const SD::weapon_upgrade> WeaponUpgrade(int id, int weaponId, int level) {
    auto r = std::make_shared<SD::weapon_upgrade>();
    r->id = MakeInt(id);
    r->weapon_id = MakeInt(weaponId);
    r->upgrade_level = MakeInt(level);
    return r;
}

std::shared_ptr<const SD::vehicle_upgrade> VehicleUpgrade(int id, int vehicleId, int level) {
    auto r = std::make_shared<SD::vehicle_upgrade>();
    r->id = MakeInt(id);
    r->vehicle_id = MakeInt(vehicleId);
    r->level = MakeInt(level);
    return r;
}

TEST(Data, FreshContainerHasEmptyDistinctMaps) {
    Data d;
    size_t n = 0;
    std::vector<const void*> seen;
// The macro is applied to every name in the table list, so a table added to that list is checked
// without touching this body, except for the expected total below.
#define RC_CHECK(name)                   \
    ASSERT_NE(d.name, nullptr) << #name; \
    EXPECT_EQ(d.name->Count(), 0u);      \
    seen.push_back(d.name.get());        \
    ++n;
    RC_STATIC_DATA_TABLES(RC_CHECK)
#undef RC_CHECK
    EXPECT_EQ(n, 52u);
    // std::unique only finds equal neighbours, so the addresses are sorted first. Two tables
    // sharing one map would then shorten the range.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(d.weapon_upgrade_4IDweapon_id.Count(), 0u);
    EXPECT_EQ(d.vehicle_upgrade_4IDvehicle_id.Count(), 0u);
}

TEST(Data, LookupsAndDuplicates) {
    Data d;
    auto a = std::make_shared<SD::text>();
    a->key = Zoz2Od::MakeString("A");
    d.text->Add(30, a);
    d.text->Add(10, std::make_shared<SD::text>());
    EXPECT_THROW(d.text->Add(30, std::make_shared<SD::text>()), Oradun::Vorb::DuplicateKeyError);
    EXPECT_EQ(d.text->At(30), a);  // the refused insert left the first row
    EXPECT_THROW(d.text->At(11), Oradun::Vorb::KeyNotFoundError);
    EXPECT_EQ(d.text->Find(11), nullptr);
    std::shared_ptr<const SD::text> out;
    EXPECT_TRUE(d.text->TryGetValue(30, out));
    EXPECT_EQ(out, a);
    EXPECT_FALSE(d.text->TryGetValue(11, out));
    EXPECT_TRUE(d.text->ContainsKey(10));
    EXPECT_EQ(d.text->Count(), 2u);
    // Insertion order, not key order.
    std::vector<int64_t> keys;
    for (const auto& [k, row] : *d.text) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int64_t>{30, 10}));
    // Clear has to forget the old positions as well as the rows: key 10 was second before and
    // comes first now.
    d.text->Clear();
    d.text->Add(10, a);
    d.text->Add(5, a);
    keys.clear();
    for (const auto& [k, row] : *d.text) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int64_t>{10, 5}));
}

TEST(Data, IndexesListRowsInTableOrder) {
    Data d;
    // The keys 11, 3, 12 are out of order on purpose and belong to weapons 2, 1, 2, so an index
    // sorted by key or by weapon would differ from one in table order.
    d.weapon_upgrade->Add(11, WeaponUpgrade(11, 2, 1));
    d.weapon_upgrade->Add(3, WeaponUpgrade(3, 1, 1));
    d.weapon_upgrade->Add(12, WeaponUpgrade(12, 2, 2));
    d.weapon_upgrade->Add(13, std::make_shared<SD::weapon_upgrade>());  // no weapon_id: left out
    d.vehicle_upgrade->Add(1, VehicleUpgrade(1, 4, 1));
    d.IndexUpgradeTables();
    // Weapons 2 and 1 give two entries. Row 13 has no weapon_id and makes none.
    ASSERT_EQ(d.weapon_upgrade_4IDweapon_id.Count(), 2u);
    EXPECT_EQ(d.weapon_upgrade_4IDweapon_id.EntryAt(0).first, 2);  // first seen first
    const auto& two = d.weapon_upgrade_4IDweapon_id.At(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], d.weapon_upgrade->At(11));  // the same row objects as the table
    EXPECT_EQ(two[1], d.weapon_upgrade->At(12));
    EXPECT_EQ(d.vehicle_upgrade_4IDvehicle_id.At(4).size(), 1u);
    // Not cleared first: a second pass appends.
    d.IndexUpgradeTables();
    // The two rows of weapon 2 are listed twice, giving four. Code that refills a table must clear
    // the index before indexing again.
    EXPECT_EQ(d.weapon_upgrade_4IDweapon_id.At(2).size(), 4u);
}

TEST(Data, ReplicationTablesShareTheLiveMaps) {
    Data d;
    // DATA_VERSION is static and shared by every Data in the process, so it is put back for the
    // tests that follow.
    std::string saved = Data::DATA_VERSION;
    Data::DATA_VERSION = "first";
    // The version text is copied when the record is made, so the later change does not reach a.
    // The maps, in contrast, are shared pointers to the live ones.
    auto a = d.GetReplicationTables();
    Data::DATA_VERSION = "second";
    auto b = d.GetReplicationTables();
    Data::DATA_VERSION = saved;
    EXPECT_EQ(a.m_version, "first");
    EXPECT_EQ(b.m_version, "second");
#define RC_CHECK(name)                  \
    EXPECT_EQ(a.name, d.name) << #name; \
    EXPECT_EQ(b.name, d.name) << #name;
    RC_REPLICATED_TABLES(RC_CHECK)
#undef RC_CHECK
    a.weapon->Add(1, std::make_shared<SD::weapon>());
    // The row was added through the record and shows up in the container: the record is a view of
    // the live tables and not a snapshot.
    EXPECT_EQ(d.weapon->Count(), 1u);

    Data::ReplicateTables fresh;
    // A record made on its own takes the current version but has empty maps of its own, tied to no
    // container.
    EXPECT_EQ(fresh.m_version, Data::DATA_VERSION);
    EXPECT_NE(fresh.bullet, nullptr);
    EXPECT_EQ(fresh.bullet->Count(), 0u);
}

TEST(Data, OverrideInstallsNewMapsAndRebuildsIndexes) {
    Data d;
    d.weapon_upgrade->Add(1, WeaponUpgrade(1, 1, 1));
    d.vehicle_upgrade->Add(1, VehicleUpgrade(1, 1, 1));
    d.IndexUpgradeTables();
    auto oldWeapon = d.weapon;
    auto oldText = d.text;

    Data::ReplicateTables rt;
    // All three rows belong to weapon 5, so the rebuilt index should have one list of three, and
    // nothing left of weapon 1.
    rt.weapon_upgrade->Add(7, WeaponUpgrade(7, 5, 1));
    rt.weapon_upgrade->Add(8, WeaponUpgrade(8, 5, 2));
    rt.weapon_upgrade->Add(9, WeaponUpgrade(9, 5, 3));
    rt.vehicle_upgrade->Add(4, VehicleUpgrade(4, 2, 1));
    rt.OwerrideDbTables(d);
// The map pointers themselves are compared, so from here on d and rt share the same maps and no
// rows have been copied.
#define RC_CHECK(name) EXPECT_EQ(d.name, rt.name) << #name;
    RC_REPLICATED_TABLES(RC_CHECK)
#undef RC_CHECK
    EXPECT_NE(d.weapon, oldWeapon);
    EXPECT_EQ(d.text, oldText);  // not replicated
    // The indexes follow the installed tables.
    EXPECT_FALSE(d.weapon_upgrade_4IDweapon_id.ContainsKey(1));
    ASSERT_TRUE(d.weapon_upgrade_4IDweapon_id.ContainsKey(5));
    // Indexing only appends, so three rows and no entry for weapon 1 mean that the old index was
    // cleared before the rebuild.
    EXPECT_EQ(d.weapon_upgrade_4IDweapon_id.At(5).size(), 3u);
    EXPECT_EQ(d.weapon_upgrade_4IDweapon_id.At(5).back(), rt.weapon_upgrade->At(9));
    EXPECT_FALSE(d.vehicle_upgrade_4IDvehicle_id.ContainsKey(1));
    EXPECT_EQ(d.vehicle_upgrade_4IDvehicle_id.At(2).size(), 1u);

    // A record with an absent map installs nothing.
    Data::ReplicateTables broken;
    broken.levelup = nullptr;
    auto before = d.bullet;
    // The absent map has to be found before the first table is assigned. Otherwise bullet would
    // already be replaced when the error is thrown, leaving the container half old and half new.
    EXPECT_THROW(broken.OwerrideDbTables(d), std::invalid_argument);
    EXPECT_EQ(d.bullet, before);
    EXPECT_EQ(d.weapon_upgrade_4IDweapon_id.At(5).size(), 3u);
}

// A small record with keys out of order, its bytes written by hand:
// presence byte, version text, then per table presence, zigzag count and
// zigzag key + row per entry.
Bytes HandBytes() {
    // The first 00 says the record is present, and 42 is 40 plus the text length 2. The 14 tables
    // then follow in a fixed order with no names in the stream, so one wrong byte shifts
    // everything after it.
    Bytes b = {0x00, 0x42, 'v', '1'};
    // bullet: 2 rows, keys 9 then 2.
    b.insert(b.end(), {0x00, 0x04});
    // 12 is 18, the zigzag form of 9, first as the key and then as the id. Between them stand the
    // presence bytes of the row and of the id column, and the last 00 is the id's IsNull flag,
    // written after the value.
    b.insert(b.end(), {0x12, 0x00, 0x00, 0x12, 0x00});  // key 9, row with id 9
    b.insert(b.end(), 14, 0x01);                        // the other 14 columns absent
    b.insert(b.end(), {0x04, 0x00});                    // key 2, row with every column absent
    b.insert(b.end(), 15, 0x01);
    b.insert(b.end(), {0x00, 0x00});  // interactor: empty
    b.insert(b.end(), {0x00, 0x00});  // vehicle: empty
    // weapon: key -1, row with name "A" only.
    b.insert(b.end(), {0x00, 0x02, 0x01, 0x00, 0x01, 0x00, 0x41, 'A', 0x00});
    // One absent column before the name, the name itself and these 27 make 29 columns. The name is
    // written as presence 00, head 41 for length 1, the letter and IsNull 00.
    b.insert(b.end(), 27, 0x01);
    for (int i = 0; i < 3; ++i) b.insert(b.end(), {0x00, 0x00});  // exp_info, levelup, weapon_upgrade
    // box: key 300 (zigzag 600 = D8 04), row with open_cost NULL 0
    b.insert(b.end(), {0x00, 0x02, 0xD8, 0x04, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x01});
    // Three absent columns come before open_cost and five after it. The column itself is 00 00 01:
    // present, value 0, IsNull set.
    b.insert(b.end(), 5, 0x01);
    for (int i = 0; i < 2; ++i) b.insert(b.end(), {0x00, 0x00});  // bundles, box_item
    b.insert(b.end(), {0x00, 0x04, 0x06, 0x00, 0x02, 0x00});      // box_item_drop: keys 3, 1
    for (int i = 0; i < 3; ++i)
        b.insert(b.end(), {0x00, 0x00});  // vehicle_upgrade, vehicle_shop_item, vehicle_slots
    return b;
}

// The same content as HandBytes, built through the row types. The two have to be changed together,
// as the tests compare one with the other.
Data::ReplicateTables HandRecord() {
    Data::ReplicateTables rt;
    rt.m_version = "v1";
    auto b9 = std::make_shared<SD::bullet>();
    b9->id = MakeInt(9);
    rt.bullet->Add(9, b9);
    rt.bullet->Add(2, std::make_shared<SD::bullet>());
    auto w = std::make_shared<SD::weapon>();
    w->name = Zoz2Od::MakeString("A");
    rt.weapon->Add(-1, w);
    auto box = std::make_shared<SD::box>();
    // Present but null is a different state from absent: the column object exists and its IsNull
    // flag is set, while an absent column is a null pointer.
    box->open_cost = Zoz2Od::MakeVariant<int32_t>(0, true);
    rt.box->Add(300, box);
    rt.box_item_drop->Add(3, std::make_shared<SD::box_item_drop>());
    rt.box_item_drop->Add(1, std::make_shared<SD::box_item_drop>());
    return rt;
}

TEST(ReplicateTables, HandBuiltRecordBytes) {
    VorbSerializer s;
    EXPECT_EQ(s.Serialize(HandRecord()), HandBytes());

    auto back = s.Deserialize<Data::ReplicateTables>(HandBytes());
    EXPECT_EQ(back.m_version, "v1");
    ASSERT_EQ(back.bullet->Count(), 2u);
    EXPECT_EQ(back.bullet->EntryAt(0).first, 9);  // stream order kept
    EXPECT_EQ(back.bullet->EntryAt(1).first, 2);
    EXPECT_EQ(back.bullet->At(9)->id->Value(), 9);
    EXPECT_FALSE(back.bullet->At(2)->name);
    EXPECT_EQ(back.weapon->At(-1)->name->Value(), "A");
    EXPECT_TRUE(back.box->At(300)->open_cost->IsNull());
    EXPECT_EQ(back.box_item_drop->EntryAt(0).first, 3);
    // Writing the decoded record again gives the same bytes, so the order of the rows and the
    // difference between null and absent survive the round trip.
    EXPECT_EQ(s.Serialize(back), HandBytes());

    auto strict = Data::ReplicateTables::ReadOverride(HandBytes());
    EXPECT_EQ(s.Serialize(strict), HandBytes());
}

TEST(ReplicateTables, StreamEndingAfterVersion) {
    // The plain decoder keeps the constructor's empty maps (the event path);
    // the override reader refuses such content.
    VorbSerializer s;
    Bytes cut = {0x00, 0x42, 'v', '2'};
    auto rt = s.Deserialize<Data::ReplicateTables>(cut);
    EXPECT_EQ(rt.m_version, "v2");
    EXPECT_NE(rt.vehicle_slots, nullptr);
    EXPECT_EQ(rt.vehicle_slots->Count(), 0u);
    EXPECT_THROW(Data::ReplicateTables::ReadOverride(cut), Oradun::Vorb::VorbError);
}

TEST(ReplicateTables, OverrideReaderRefusesEveryCutAndBadContent) {
    Bytes whole = HandBytes();
    // The cuts run from empty input to the record lacking only its last byte, so a stream that
    // ends exactly between two tables is covered too.
    for (size_t n = 0; n < whole.size(); ++n) {
        Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        EXPECT_ANY_THROW(Data::ReplicateTables::ReadOverride(cut)) << "cut at " << n;
    }
    Bytes trailing = whole;
    trailing.push_back(0x77);  // bytes after the record: not an override file
    EXPECT_THROW(Data::ReplicateTables::ReadOverride(trailing), Oradun::Vorb::FormatError);

    // What the re-encoding check says: a value in a form the writer never
    // gives (IsNull 0x02 reads as true, written 0x01), and bytes beyond the record.
    auto message = [](const Bytes& b) {
        try {
            Data::ReplicateTables::ReadOverride(b);
        } catch (const Oradun::Vorb::FormatError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    Bytes oddFlag = whole;
    // Guards the fixed index. Four header bytes, two for the table, the key, the row's presence,
    // the id's presence and its value put the flag at offset 10. If HandBytes changes, this fails
    // first and not the check on the message.
    ASSERT_EQ(oddFlag[10], 0x00);  // bullet 9, IsNull of id
    oddFlag[10] = 0x02;
    EXPECT_EQ(message(oddFlag), "override content is cut short or malformed");
    trailing.push_back(0x00);
    // The 77 pushed earlier and this 00 make the two bytes that the message counts.
    EXPECT_EQ(message(trailing), "override content has 2 bytes after the record");

    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes absentTable = whole;
    // The sum walks to offset 42: 4 header bytes, 2 for the bullet table, 5 and 14 for row 9, then
    // 2 and 15 for row 2. The next byte is the interactor table's presence.
    absentTable[4 + 2 + 5 + 14 + 2 + 15] = 0x01;  // interactor absent: the rest shifts, still refused
    Bytes absentRow = {0x00, 0x42, 'v', '1', 0x00, 0x02, 0x02, 0x01};  // bullet key 1, row absent
    // The other 13 tables are written as present and empty, so the absent row is the only thing
    // wrong with this input.
    for (int i = 0; i < 13; ++i) absentRow.insert(absentRow.end(), {0x00, 0x00});
    // The count 04 means two rows, and both carry the key byte 02, which is key 1.
    Bytes dupKey = {0x00, 0x42, 'v', '1', 0x00, 0x04, 0x02, 0x00};
    dupKey.insert(dupKey.end(), 15, 0x01);
    dupKey.insert(dupKey.end(), {0x02, 0x00});
    dupKey.insert(dupKey.end(), 15, 0x01);
    for (int i = 0; i < 13; ++i) dupKey.insert(dupKey.end(), {0x00, 0x00});
    // The five count bytes decode to FFFFFFFE, which zigzag turns into 2147483647 rows, and no row
    // follows.
    Bytes hugeCount = {0x00, 0x42, 'v', '1', 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F};
    // Zigzag 03 is -2, a count that no table can have.
    Bytes negativeCount = {0x00, 0x42, 'v', '1', 0x00, 0x03};
    for (int i = 0; i < 13; ++i) negativeCount.insert(negativeCount.end(), {0x00, 0x00});
    Bytes absentVersion = {0x00, 0x80};
    for (int i = 0; i < 14; ++i) absentVersion.insert(absentVersion.end(), {0x00, 0x00});
    Bytes absentRecord = {0x01};
    const std::vector<Case> cases = {
        {"absent table", absentTable},     {"absent row", absentRow},         {"duplicate key", dupKey},
        {"huge count", hugeCount},         {"absent version", absentVersion}, {"absent record", absentRecord},
        {"negative count", negativeCount},
    };
    for (const auto& c : cases) EXPECT_ANY_THROW(Data::ReplicateTables::ReadOverride(c.bytes)) << c.what;
}

// The override reader keeps a table's rows in one shared block: every row,
// lookup and column state is what the plain decoder gives, and a row held
// after the record is gone still reads.
TEST(ReplicateTables, OverrideRowsAnswerAsDecodedRowsAndOutliveTheRecord) {
    Data::ReplicateTables source;
    source.m_version = "v3";
    for (int i = 0; i < 300; ++i) {
        // The sign alternates and the step is 4096, so the keys run 0, -4096, 8192 and on to
        // -1224704. All of them have twelve zero low bits, which would crowd a lookup that relied
        // on those bits alone.
        const int64_t key = (i % 2 ? -1 : 1) * int64_t(i) * 4096;  // keys sharing their low bits
        auto u = std::make_shared<SD::weapon_upgrade>();
        u->id = MakeInt(i);
        // With this line and the next, rows come with either column, with both or with neither.
        // Rows 0 and 15, for example, have both.
        if (i % 3 == 0) u->weapon_id = MakeInt(i / 3);
        if (i % 5 == 0) u->power = Zoz2Od::MakeVariant<float>(0.5f, true);
        source.weapon_upgrade->Add(key, u);
    }
    auto name = std::make_shared<SD::vehicle_slots>();
    // The long text needs storage of its own outside the string object, which must also stay alive
    // for a row held after the record.
    name->name = Zoz2Od::MakeString("a slot name longer than the short text room");
    source.vehicle_slots->Add(1, name);
    const Bytes bytes = VorbSerializer().Serialize(source);

    const auto plain = VorbSerializer().Deserialize<Data::ReplicateTables>(bytes);
    std::shared_ptr<const SD::weapon_upgrade> held;
    std::shared_ptr<const SD::vehicle_slots> heldSlot;
    {
        // The inner block ends the record's life, and only the two row pointers taken from it
        // remain for the checks after it.
        const auto rt = Data::ReplicateTables::ReadOverride(bytes);
        ASSERT_EQ(rt.weapon_upgrade->Count(), 300u);
        for (size_t i = 0; i < 300; ++i) {
            const auto& [key, row] = rt.weapon_upgrade->EntryAt(i);
            EXPECT_EQ(key, plain.weapon_upgrade->EntryAt(i).first);
            // Walking by position and looking up by key must lead to the same row object.
            ASSERT_EQ(rt.weapon_upgrade->At(key), row);
            EXPECT_EQ(VorbSerializer().Serialize(*row),
                      VorbSerializer().Serialize(*plain.weapon_upgrade->At(key)));
        }
        EXPECT_EQ(VorbSerializer().Serialize(rt), bytes);
        // This is the row of i = 299. It is divisible by neither 3 nor 5, so its weapon_id and
        // power must read as absent below.
        held = rt.weapon_upgrade->At(-299 * 4096);
        heldSlot = rt.vehicle_slots->At(1);
    }
    EXPECT_EQ(held->id->Value(), 299);
    EXPECT_FALSE(held->weapon_id);
    EXPECT_TRUE(held->power == nullptr);
    EXPECT_EQ(heldSlot->name->Value(), "a slot name longer than the short text room");
}

TEST(ReplicateTables, MutatedContentNeverCrashes) {
    // Fixed seed: flip, drop and insert bytes of a valid record; every result
    // either reads as whole content or is refused with an error.
    std::mt19937 rng(12345);
    const Bytes whole = HandBytes();
    for (int i = 0; i < 3000; ++i) {
        Bytes b = whole;
        int edits = 1 + int(rng() % 4);
        // Each input gets one to four edits. The check for empty matters because the position is
        // taken modulo the size, which must not be zero.
        for (int e = 0; e < edits && !b.empty(); ++e) {
            size_t at = rng() % b.size();
            switch (rng() % 3) {
                case 0:
                    b[at] = uint8_t(rng());
                    break;
                case 1:
                    b.erase(b.begin() + std::ptrdiff_t(at));
                    break;
                default:
                    b.insert(b.begin() + std::ptrdiff_t(at), uint8_t(rng()));
                    break;
            }
        }
        try {
            auto rt = Data::ReplicateTables::ReadOverride(b);
            // An input that is still accepted after its edits has to be whole, so it must at least
            // carry a version.
            EXPECT_TRUE(rt.m_version.has_value());
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

TEST(ReplicateTables, OverrideReaderRefusesOversizedContentAndLongVersions) {
    // One byte over the limit. Zeros would be refused as a record anyway, so the message is
    // checked for "exceeds" to show that it was the size that was refused.
    Bytes huge(Data::ReplicateTables::kMaxOverrideBytes + 1, 0x00);
    try {
        Data::ReplicateTables::ReadOverride(huge);
        ADD_FAILURE() << "accepted";
    } catch (const Oradun::Vorb::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("exceeds"), std::string::npos) << e.what();
    }

    struct Case {
        std::size_t length;
        bool accepted;
    };
    // The limit is inclusive: a version of exactly kMaxVersionLength characters is read, and one
    // more is refused.
    for (const Case& c : {Case{Data::ReplicateTables::kMaxVersionLength, true},
                          Case{Data::ReplicateTables::kMaxVersionLength + 1, false}, Case{100000, false}}) {
        Data::ReplicateTables rt;
        rt.m_version = std::string(c.length, 'v');
        // The plain writer accepts a version of any length used here, so the refusal comes from
        // the override reader alone.
        const Bytes bytes = VorbSerializer().Serialize(rt);
        if (c.accepted)
            EXPECT_NO_THROW(Data::ReplicateTables::ReadOverride(bytes)) << c.length;
        else
            EXPECT_THROW(Data::ReplicateTables::ReadOverride(bytes), Oradun::Vorb::FormatError) << c.length;
    }
}

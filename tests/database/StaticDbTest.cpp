// The process-wide container: one build, the file override and the database
// event, and what holders of the old maps see.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "database/StaticDataPostProcess.h"
#include "database/StaticDb.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/support/database/SavedStaticDb.h"

namespace {

namespace SD = MMO::DbProxy::StaticData;
using MMO::DbProxy::StaticDb;
using Oradun::Vorb::VorbSerializer;
using SD::Data;
using Zoz2Od::MakeInt;
using Bytes = std::vector<uint8_t>;

std::shared_ptr<const SD::weapon> Weapon(int id, const char* name) {
    auto w = std::make_shared<SD::weapon>();
    w->id = MakeInt(id);
    w->name = Zoz2Od::MakeString(name);
    return w;
}

// Each test starts from the built container whatever its rows are.
class LiveDb : public ::testing::Test {
protected:
    void SetUp() override { m_contents = VorbSerializer().Serialize(m_db.saved); }
    // Override-file bytes holding the given weapon rows and nothing else.
    static Bytes FileWith(const std::string& version,
                          std::initializer_list<std::shared_ptr<const SD::weapon>> rows) {
        Data::ReplicateTables rt;
        rt.m_version = version;
        for (const auto& r : rows) rt.weapon->Add(r->id->Value(), r);
        return VorbSerializer().Serialize(rt);
    }
    RcTest::SavedStaticDb m_db;
    const Data::ReplicateTables& m_saved = m_db.saved;
    const std::string& m_version = m_db.version;
    const SD::UpgradeIndex<SD::weapon_upgrade>& m_wIndex = m_db.weaponIndex;
    Bytes m_contents;
};

TEST(StaticDbBuild, OneContainerAcrossThreads) {
    std::vector<Data*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &StaticDb::Instance(); });
    for (auto& t : threads) t.join();
    for (Data* d : seen) EXPECT_EQ(d, &StaticDb::Instance());
}

// A container of its own fills and indexes itself, and leaves the
// process-wide one as it was.
TEST(StaticDbBuild, InitFillsTheContainerItIsGiven) {
    Data& live = StaticDb::Instance();
    const auto liveRows = live.weapon_upgrade->Count();
    const auto liveIndexed = live.weapon_upgrade_4IDweapon_id.Count();
    Data own;
    own.Init();
    EXPECT_EQ(own.weapon_upgrade->Count(), liveRows);
    EXPECT_EQ(own.weapon_upgrade_4IDweapon_id.Count(), liveIndexed);
    EXPECT_GT(own.vehicle_upgrade_4IDvehicle_id.Count(), 0u);
    EXPECT_NE(own.weapon_upgrade, live.weapon_upgrade);
    EXPECT_EQ(live.weapon_upgrade_4IDweapon_id.Count(), liveIndexed);
    // Indexing twice would double the lists: the live ones keep their length.
    const auto* firstList = live.weapon_upgrade_4IDweapon_id.begin()->second.size() > 0
                                ? &live.weapon_upgrade_4IDweapon_id.begin()->second
                                : nullptr;
    ASSERT_NE(firstList, nullptr);
    EXPECT_EQ(own.weapon_upgrade_4IDweapon_id.begin()->second.size(), firstList->size());
}

TEST(StaticDbBuild, InstantiateVehicleRecord) {
    size_t rows = StaticDb::Instance().vehicle->Count();
    auto a = StaticDb::InstantiateVehicleRecord();
    auto b = StaticDb::InstantiateVehicleRecord();
    EXPECT_NE(a, b);
    for (const auto* col : {&a->speed, &a->hardness, &a->attackspeed, &a->damage}) {
        ASSERT_TRUE(*col);
        EXPECT_EQ((*col)->Value(), 0);
        EXPECT_FALSE((*col)->IsNull());
    }
    EXPECT_NE(a->speed.get(), b->speed.get());
    EXPECT_FALSE(a->id);
    EXPECT_FALSE(a->name);
    EXPECT_FALSE(a->armored_weapon_sec_id);
    EXPECT_EQ(StaticDb::Instance().vehicle->Count(), rows);
}

// The two replacement paths side by side: a holder of the old weapon map
// sees the event's refill (same object) but not a file override (new object).
TEST_F(LiveDb, EventRefillsInPlaceFileOverrideReplaces) {
    Data& db = StaticDb::Instance();
    auto held = db.weapon;
    auto heldText = db.text;
    auto heldLevelup = db.levelup;

    Data::ReplicateTables event;
    event.m_version = "event version";
    event.weapon->Add(40, Weapon(40, "forty"));
    event.weapon->Add(20, Weapon(20, "twenty"));
    event.levelup->Add(1, std::make_shared<SD::levelup>());
    StaticDb::RefillFromEvent(event);
    EXPECT_EQ(db.weapon, held);
    ASSERT_EQ(held->Count(), 2u);
    EXPECT_EQ(held->EntryAt(0).first, 40);  // received order
    EXPECT_EQ(db.weapon->At(20)->name->Value(), "twenty");
    EXPECT_EQ(db.weapon->At(20), event.weapon->At(20));
    EXPECT_EQ(db.bullet->Count(), 0u);   // refilled from an empty received map
    EXPECT_EQ(db.levelup, heldLevelup);  // not one of the four
    EXPECT_EQ(db.levelup->Count(), m_saved.levelup->Count());
    EXPECT_EQ(Data::DATA_VERSION, m_version);

    ASSERT_TRUE(StaticDb::LoadOverride(FileWith("file version", {Weapon(7, "seven")})));
    EXPECT_NE(db.weapon, held);
    EXPECT_EQ(held->Count(), 2u);  // the old holder keeps the old rows
    EXPECT_TRUE(held->ContainsKey(40));
    ASSERT_EQ(db.weapon->Count(), 1u);
    EXPECT_EQ(db.weapon->At(7)->name->Value(), "seven");
    EXPECT_EQ(db.levelup->Count(), 0u);
    EXPECT_EQ(db.text, heldText);
    EXPECT_EQ(Data::DATA_VERSION, "file version");
    EXPECT_EQ(db.GetReplicationTables().m_version, "file version");
}

TEST_F(LiveDb, EventKeepsIndexesAndRefusesAbsentRows) {
    Data& db = StaticDb::Instance();
    Data::ReplicateTables event;
    event.weapon_upgrade->Add(1, std::make_shared<SD::weapon_upgrade>());
    event.vehicle = nullptr;  // absent: the live map stays as it is
    auto liveVehicle = db.vehicle;
    size_t vehicles = db.vehicle->Count();
    StaticDb::RefillFromEvent(event);
    EXPECT_EQ(db.vehicle, liveVehicle);
    EXPECT_EQ(db.vehicle->Count(), vehicles);
    EXPECT_EQ(db.weapon_upgrade, m_saved.weapon_upgrade);
    EXPECT_EQ(db.weapon_upgrade_4IDweapon_id.Count(), m_wIndex.Count());

    db.weapon->Add(5, Weapon(5, "kept"));
    Data::ReplicateTables bad;
    bad.bullet->Add(1, std::make_shared<SD::bullet>());
    bad.weapon->Add(2, nullptr);
    EXPECT_THROW(StaticDb::RefillFromEvent(bad), std::invalid_argument);
    EXPECT_TRUE(db.weapon->ContainsKey(5));  // nothing changed
    EXPECT_FALSE(db.bullet->ContainsKey(1));

    // Refilling from the live tables themselves changes nothing.
    StaticDb::RefillFromEvent(db.GetReplicationTables());
    EXPECT_TRUE(db.weapon->ContainsKey(5));
}

TEST_F(LiveDb, PostProcessReachesTheBuiltContainer) {
    // Exec goes through StaticDb and appends without clearing.
    Data& db = StaticDb::Instance();
    size_t lists = db.weapon_upgrade_4IDweapon_id.Count();
    size_t indexed = 0;
    for (const auto& [k, list] : db.weapon_upgrade_4IDweapon_id) indexed += list.size();
    MMO::DbProxy::StaticDataPostProcess::Exec();
    EXPECT_EQ(db.weapon_upgrade_4IDweapon_id.Count(), lists);
    size_t after = 0;
    for (const auto& [k, list] : db.weapon_upgrade_4IDweapon_id) after += list.size();
    EXPECT_EQ(after, 2 * indexed);
}

TEST_F(LiveDb, FileOverrideRebuildsIndexes) {
    Data::ReplicateTables rt;
    rt.m_version = "with upgrades";
    for (int lvl = 1; lvl <= 3; ++lvl) {
        auto u = std::make_shared<SD::weapon_upgrade>();
        u->id = MakeInt(900 + lvl);
        u->weapon_id = MakeInt(77);
        u->upgrade_level = MakeInt(lvl);
        u->price = MakeInt(lvl * 100);
        rt.weapon_upgrade->Add(900 + lvl, u);
    }
    auto v = std::make_shared<SD::vehicle_upgrade>();
    v->id = MakeInt(1);
    v->vehicle_id = MakeInt(66);
    v->level = MakeInt(9);
    rt.vehicle_upgrade->Add(1, v);
    ASSERT_TRUE(StaticDb::LoadOverride(VorbSerializer().Serialize(rt)));
    Data& db = StaticDb::Instance();
    EXPECT_EQ(db.weapon_upgrade_4IDweapon_id.Count(), 1u);
    ASSERT_EQ(db.weapon_upgrade_4IDweapon_id.At(77).size(), 3u);
    EXPECT_EQ(db.weapon_upgrade_4IDweapon_id.At(77).back()->upgrade_level->Value(), 3);
    EXPECT_EQ(db.weapon_upgrade_4IDweapon_id.At(77)[1], db.weapon_upgrade->At(902));
    EXPECT_EQ(db.vehicle_upgrade_4IDvehicle_id.Count(), 1u);
    EXPECT_EQ(db.vehicle_upgrade_4IDvehicle_id.At(66).back()->level->Value(), 9);
}

TEST_F(LiveDb, FailedOverrideChangesNothing) {
    Data& db = StaticDb::Instance();
    Bytes good = FileWith("never installed", {Weapon(1, "a"), Weapon(2, "b")});
    std::vector<Bytes> inputs;
    for (size_t n = 0; n < good.size(); ++n)
        inputs.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n));
    inputs.push_back({0x00, 0x42, 'x', 'y'});              // ends after the version
    inputs.push_back({0x00, 0x42, 'x', 'y', 0x00, 0x7F});  // count beyond the bytes
    inputs.push_back({0xFF, 0xFF, 0xFF});
    Bytes flipped = good;
    flipped[2 + 15 + 1] = 0x01;  // after the version and bullet's presence byte: a count of -1
    inputs.push_back(flipped);
    for (const auto& in : inputs) {
        std::string error;
        EXPECT_FALSE(StaticDb::LoadOverride(in, &error)) << in.size();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Data::DATA_VERSION, m_version);
        EXPECT_EQ(VorbSerializer().Serialize(db.GetReplicationTables()), m_contents);
#define RC_CHECK(name) EXPECT_EQ(db.name, m_saved.name) << #name;
        RC_REPLICATED_TABLES(RC_CHECK)
#undef RC_CHECK
    }
}

}  // namespace

namespace {

TEST_F(LiveDb, LiveContentPassesTheOverrideReader) {
    // Whatever rows the container was built with, their own encoding is whole content.
    auto rt = Data::ReplicateTables::ReadOverride(m_contents);
    EXPECT_EQ(VorbSerializer().Serialize(rt), m_contents);
    EXPECT_EQ(rt.weapon->Count(), m_saved.weapon->Count());
    ASSERT_TRUE(StaticDb::LoadOverride(m_contents));
    EXPECT_NE(StaticDb::Instance().weapon, m_saved.weapon);
    EXPECT_EQ(StaticDb::Instance().weapon_upgrade_4IDweapon_id.Count(), m_wIndex.Count());
}

TEST_F(LiveDb, DamagedContentInstallsWholeOrNothing) {
    // Seeded damage to the whole live content: overwritten, inserted and
    // dropped bytes, and cuts. Each input either installs exactly what it
    // encodes or changes nothing; none may crash or hang the reader.
    std::mt19937 rng(20240517u);
    for (int round = 0; round < 200; ++round) {
        Bytes in = m_contents;
        for (int n = 1 + int(rng() % 6); n > 0; --n) {
            size_t at = rng() % in.size();
            switch (rng() % 3) {
                case 0:
                    in[at] = uint8_t(rng());
                    break;
                case 1:
                    in.insert(in.begin() + std::ptrdiff_t(at), uint8_t(rng()));
                    break;
                default:
                    in.erase(in.begin() + std::ptrdiff_t(at));
                    break;
            }
        }
        if (rng() % 4 == 0) in.resize(rng() % in.size());
        Data& db = StaticDb::Instance();
        std::string versionBefore = Data::DATA_VERSION;
        Bytes before = VorbSerializer().Serialize(db.GetReplicationTables());
        std::string error;
        if (StaticDb::LoadOverride(in, &error)) {
            Bytes now = VorbSerializer().Serialize(db.GetReplicationTables());
            ASSERT_LE(now.size(), in.size()) << round;
            EXPECT_TRUE(std::equal(now.begin(), now.end(), in.begin())) << round;
        } else {
            EXPECT_FALSE(error.empty()) << round;
            EXPECT_EQ(Data::DATA_VERSION, versionBefore) << round;
            EXPECT_EQ(VorbSerializer().Serialize(db.GetReplicationTables()), before) << round;
        }
    }
}

}  // namespace

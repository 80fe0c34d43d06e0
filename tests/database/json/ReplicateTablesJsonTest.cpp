// The JSON text of the replicated tables: the built-in tables and every state
// of a column survive JSON -> tables with the same wire bytes as before.
#include <gtest/gtest.h>

#include <cmath>

#include "database/StaticDb.h"
#include "database/json/JSON.h"
#include "database/json/ReplicateTablesJson.h"
#include "model/serializer/VorbSerializer.h"

namespace {

namespace SD = MMO::DbProxy::StaticData;
using MMO::DbProxy::JSON;
using MMO::DbProxy::StaticDb;
using Oradun::Vorb::VorbSerializer;
using SD::Data;
using Bytes = std::vector<uint8_t>;

TEST(ReplicateTablesJson, BuiltInTablesRoundTripToTheSameWireBytes) {
    const Data& db = StaticDb::Instance();
    const Data::ReplicateTables rt = db.GetReplicationTables();
    const Bytes before = VorbSerializer().Serialize(rt);
    const std::string text = SD::ToJSON(rt);
    EXPECT_EQ(SD::GetReplicationTables2Json(db), text);

    // The first built-in bullet row: "Volcano", bullet type 3, speed 400.
    const std::string head = R"({"m_version":"19.03.2021 17:59:06","bullet":{"1":{)"
                             R"("id":{"Value":"1","IsNull":"False","__class":"Variant"},)"
                             R"("name":{"Value":"Volcano","IsNull":"False","__class":"Variant"},)"
                             R"("bullet_type_id":{"Value":"3","IsNull":"False","__class":"Variant"},)"
                             R"("speed":{"Value":"400","IsNull":"False","__class":"Variant"},)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const JSON::Node tree = JSON::Parse(text);
    EXPECT_FALSE(tree["bullet"]["1"].contains("interactor2_id"));  // an absent column is left out
    EXPECT_EQ(tree["__class"], "ReplicateTables");
    EXPECT_EQ(tree.size(), 16u);  // version, 14 tables, tag

    auto back = JSON::Parse<Data::ReplicateTables>(text);
    ASSERT_TRUE(back);
    const Bytes after = VorbSerializer().Serialize(*back);
    EXPECT_EQ(after, before);
    EXPECT_NO_THROW(Data::ReplicateTables::ReadOverride(after));
    EXPECT_EQ(JSON::ParseAndSkipErrors<Data::ReplicateTables>(text).has_value(), true);
}

TEST(ReplicateTablesJson, EveryColumnStateRoundTrips) {
    Data::ReplicateTables rt;
    rt.m_version = "1.2";
    auto b = std::make_shared<SD::bullet>();
    b->id = Zoz2Od::MakeInt(7);
    b->name = Zoz2Od::MakeVariant<Oradun::Vorb::NString>(std::nullopt, true);  // NULL, no text
    b->bullet_type_id = Zoz2Od::MakeVariant<int32_t>(3, true);                 // NULL with a stale value
    b->speed = Zoz2Od::MakeFloat(-0.0f);
    b->life_time = Zoz2Od::MakeFloat(std::nextafter(0.3f, 1.0f));
    b->power = Zoz2Od::MakeFloat(std::numeric_limits<float>::denorm_min());
    rt.bullet->Add(7, b);
    rt.bullet->Add(8, nullptr);  // an absent row
    auto v = std::make_shared<SD::vehicle>();
    v->name = Zoz2Od::MakeString("");
    rt.vehicle->Add(-1, v);
    auto w = std::make_shared<SD::weapon>();
    w->name = Zoz2Od::MakeString("null");
    w->description = Zoz2Od::MakeString("\"quoted\"\r\n\xD0\x96");
    rt.weapon->Add(2, w);

    const Bytes before = VorbSerializer().Serialize(rt);
    auto back = JSON::Parse<Data::ReplicateTables>(SD::ToJSON(rt));
    ASSERT_TRUE(back);
    EXPECT_EQ(VorbSerializer().Serialize(*back), before);
}

TEST(ReplicateTablesJson, LeftOutMembersReadAsTheirConstructorValues) {
    // An absent version or table is not written; reading gives what a new
    // record holds: the current DATA_VERSION and an empty table.
    Data::ReplicateTables rt;
    rt.m_version.reset();
    rt.box = nullptr;
    const std::string text = SD::ToJSON(rt);
    EXPECT_EQ(text.find("m_version"), std::string::npos);
    EXPECT_EQ(text.find("\"box\""), std::string::npos);
    auto back = JSON::Parse<Data::ReplicateTables>(text);
    ASSERT_TRUE(back && back->box);
    EXPECT_EQ(back->m_version, Data::DATA_VERSION);
    EXPECT_EQ(back->box->Count(), 0u);
}

TEST(ReplicateTablesJson, FaultyRowsAreSkippedOrFail) {
    const std::string text =
        R"({"m_version":"v","bullet":{"1":{"id":{"Value":"1","__class":"Variant"},"__class":"bullet"},)"
        R"("2":{"__class":"weapon"},"x":{"__class":"bullet"},"3":"null"},"__class":"ReplicateTables"})";
    EXPECT_THROW(JSON::Parse<Data::ReplicateTables>(text), MMO::DbProxy::JsonError);
    auto skipped = JSON::ParseAndSkipErrors<Data::ReplicateTables>(text);
    ASSERT_TRUE(skipped);
    // Row 2 names another table's row and key "x" is no 64-bit key: both are
    // dropped. Row 3 is an absent row.
    ASSERT_EQ(skipped->bullet->Count(), 2u);
    EXPECT_EQ(skipped->bullet->At(1)->id->Value(), 1);
    EXPECT_FALSE(skipped->bullet->At(1)->id->IsNull());  // setting Value clears IsNull
    EXPECT_TRUE(skipped->bullet->ContainsKey(3));
    EXPECT_EQ(skipped->bullet->At(3), nullptr);
}

}  // namespace

// The published worked examples of records, events and operation payloads:
// each decodes and encodes back to exactly its bytes, absent members
// included. Bytes written by hand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "model/events/EventCatalogue.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"
#include "model/inventory/SItemInfo.h"
#include "model/inventory/StorageInitData.h"
#include "model/net/MessageFrames.h"
#include "model/operations/catalog/OperationCatalogue.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Common;
using namespace MMO::Common::Events;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

using Bytes = std::vector<uint8_t>;

template <class E>
std::shared_ptr<E> DecodeEvent(const Bytes& body) {
    return std::dynamic_pointer_cast<E>(EventDataReader::From(body, uint8_t(E::kType), 0));
}

template <class E>
Bytes EventAgain(const Bytes& body) {
    auto e = DecodeEvent<E>(body);
    if (!e) throw std::runtime_error("no record");
    return e->To();
}

template <class T>
Bytes RecordAgain(const Bytes& bytes) {
    Oradun::Vorb::VorbSerializer s;
    return s.Serialize(s.Deserialize<T>(bytes));
}

template <class R>
Bytes OperationAgain(const Bytes& bytes) {
    return OperationData::From<R>(bytes, 0)->To();
}

struct Example {
    const char* what;
    const char* hex;
    std::function<Bytes(const Bytes&)> again;
};

namespace Op = MMO::Common::Operations;

const Example kExamples[] = {
    // Item 7 at (1, 0, -2), roll 0.5, dt 0.03125; then the same without a position.
    {"ItemMoved", "00 0E 00 02 80 3F 80 01 C0 BF BD", EventAgain<ItemMoved>},
    {"ItemMoved without a position", "00 0E 01 BF BD", EventAgain<ItemMoved>},
    {"ItemDestroyed", "00 0E 00", EventAgain<ItemDestroyed>},
    // The list examples as the interactor's avatar list (kind 0, instance 0).
    {"list of 1, 2, 3", "00 00 00 00 06 02 04 06", EventAgain<CreateInteractor>},
    {"empty list", "00 00 00 00 00", EventAgain<CreateInteractor>},
    {"no list", "00 00 00 01", EventAgain<CreateInteractor>},
    // The map example hp -> 100 inside the bag holding it, and a new bag.
    {"bag with hp 100", "00 00 00 00 02 42 68 70 C8 01 00 00 00 00 00 00 00 00 00 00",
     RecordAgain<ItemCustomProperties>},
    {"new bag", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", RecordAgain<ItemCustomProperties>},
    // Only the target set: no nav point, target 3, no path, the zero position.
    {"AiChangeState with only the target", "00 08 12 01 00 06 01 00 80 80 80",
     EventAgain<Sv2Cl_AiChangeState>},
    {"AiChangeState without svPos", "00 08 12 01 00 06 01 01", EventAgain<Sv2Cl_AiChangeState>},
    {"ClanEvent with only the money part", "00 01 00 C8 01 0E 01 01 01", EventAgain<Rc2Cl_ClanEvent>},
    {"account item", "00 01 0A 00 00 72 00 02 01 01 00", RecordAgain<std::shared_ptr<Inventory::SItemInfo>>},
    {"slot record", "00 0A 72 02 00 01 01 00 00",
     RecordAgain<std::shared_ptr<Inventory::ItemEquipmentSlotInfo>>},
    // The export's robot slots after an absent item list: slot 0 holds item 3.
    {"storage robot slots", "00 01 00 0E 00 06 01 01 02 01 03 01 04 01 05 01 06 01",
     RecordAgain<Inventory::StorageInitData>},
    {"TryChangeName request", "00 43 61 62 63", OperationAgain<Op::Cl2Rc_TryChangeName::Request>},
    {"Jump request", "00", OperationAgain<Op::Cl2Sv_Jump::Request>},
    {"TrySpawn request", "00 04", OperationAgain<Op::Cl2Sv_TrySpawn::Request>},
    {"GetTop request", "00 A4 13 4D 67 6C 6F 62 61 6C 2E 74 6F 70 31 30 30",
     OperationAgain<Op::Cl2St_GetTop::Request>},
    {"clan level purchase", "00 01 01 00 01", OperationAgain<Op::Cl2Rc_ClanChangeSettings::Request>},
};

TEST(WorkedExamplesRoundTrip, EachDecodesAndEncodesBackToItsBytes) {
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.what);
        const Bytes bytes = Hex(e.hex);
        Bytes again;
        ASSERT_NO_THROW(again = e.again(bytes));
        EXPECT_EQ(ToHex(again), ToHex(bytes));
    }
}

// What the absent members read as: absent, not the record's default.
TEST(WorkedExamplesRoundTrip, AbsentMembersReadAsAbsent) {
    auto still = DecodeEvent<ItemMoved>(Hex("00 0E 01 BF BD"));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->m_itemId, 7);
    EXPECT_FALSE(still->m_position);
    EXPECT_EQ(still->m_roll, 0.5f);
    EXPECT_EQ(still->m_dt, 0.03125f);
    auto moved = DecodeEvent<ItemMoved>(Hex("00 0E 00 02 80 3F 80 01 C0 BF BD"));
    ASSERT_TRUE(moved && moved->m_position);
    EXPECT_EQ(*moved->m_position, Vec3(1.0f, 0.0f, -2.0f));
    EXPECT_EQ(ToHex(ItemMoved(7, Vec3(1.0f, 0.0f, -2.0f), 0.5f, 0.03125f).To()),
              "00 0E 00 02 80 3F 80 01 C0 BF BD");
    EXPECT_EQ(ToHex(ItemMoved(7, std::nullopt, 0.5f, 0.03125f).To()), "00 0E 01 BF BD");

    EXPECT_FALSE(DecodeEvent<CreateInteractor>(Hex("00 00 00 01"))->m_objects);
    EXPECT_FALSE(DecodeEvent<Sv2Cl_AiChangeState>(Hex("00 08 12 01 00 06 01 01"))->svPos);
    // Id 1, type 0, revision 2, no table.
    auto props = DecodeEvent<ItemProperties>(Hex("00 02 00 04 01"));
    ASSERT_TRUE(props);
    EXPECT_FALSE(props->m_properties);
    EXPECT_EQ(ToHex(props->To()), "00 02 00 04 01");
    // Id 3, no position, rotation 0.5, no equipment.
    auto actor = DecodeEvent<Sv2Cl_CreateOwnerActor>(Hex("00 06 01 BF 01"));
    ASSERT_TRUE(actor);
    EXPECT_FALSE(actor->position);
    EXPECT_EQ(actor->rotation, 0.5f);
    EXPECT_EQ(ToHex(actor->To()), "00 06 01 BF 01");
    // Version "v" and no tables record.
    auto push = DecodeEvent<Rc2Cl_UpdateStaticDb>(Hex("00 41 76 01"));
    ASSERT_TRUE(push);
    EXPECT_FALSE(push->m_replication);
    EXPECT_EQ(ToHex(push->To()), "00 41 76 01");

    // A result whose name is absent stays so; the default is absent too.
    EXPECT_FALSE(GameEndPlayerResult{}.m_name);
    GameEnd end(1, 3, 2);
    end.m_resultsV2 = std::vector<GameEndPlayerResult>{GameEndPlayerResult{}};
    const Bytes withResult = end.To();
    ASSERT_FALSE(withResult.empty());
    EXPECT_EQ(withResult.back(), 0x80);  // the name's absent form
    auto back = DecodeEvent<GameEnd>(withResult);
    ASSERT_TRUE(back && back->m_resultsV2 && back->m_resultsV2->size() == 1);
    EXPECT_FALSE(back->m_resultsV2->front().m_name);
    EXPECT_EQ(back->To(), withResult);
}

// Bodies that end early still take the defaults: a present zero position,
// a present empty table.
TEST(WorkedExamplesRoundTrip, ShortBodiesKeepPresentDefaults) {
    auto moved = DecodeEvent<ItemMoved>(Hex("00"));
    ASSERT_TRUE(moved && moved->m_position);
    EXPECT_EQ(*moved->m_position, Vec3::ZERO);
    auto props = DecodeEvent<ItemProperties>(Hex("00 02 00 04"));
    ASSERT_TRUE(props && props->m_properties);
    EXPECT_EQ(*props->m_properties, ItemCustomProperties{});
    EXPECT_EQ(DecodeEvent<CreateInteractor>(Hex("00"))->m_objects, std::vector<int32_t>{});
    EXPECT_EQ(DecodeEvent<Sv2Cl_AiChangeState>(Hex("00"))->svPos, Vec3::ZERO);
    EXPECT_EQ(DecodeEvent<Sv2Cl_CreateOwnerActor>(Hex("00"))->position, Vec3::ZERO);
}

// The request frame of the name change with exchange id 1 reads back to its
// header and the same payload.
TEST(WorkedExamplesRoundTrip, RequestFrame) {
    namespace MF = MMO::Network::MessageFrames;
    const Bytes frame = Hex("6F 0D 01 00 00 00 00 43 61 62 63");
    const auto header = MF::ReadRequestHeader(frame);
    EXPECT_EQ(header.OperationCode, uint8_t(Op::Cl2Rc_TryChangeName::kType));
    EXPECT_EQ(header.UniqId, 1);
    const Bytes body(frame.begin() + MF::kRequestHeaderSize, frame.end());
    const Bytes again = OperationAgain<Op::Cl2Rc_TryChangeName::Request>(body);
    EXPECT_EQ(ToHex(MF::WriteRequest(header.OperationCode, header.UniqId, again)), ToHex(frame));
}

}  // namespace

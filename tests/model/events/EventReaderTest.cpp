// The code table, the reader and the handlers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "model/events/EventCatalogue.h"
#include "model/events/EventHandler.h"
#include "model/events/IEventDataDb.h"
#include "model/serializer/VorbErrors.h"
#include "tests/model/serializer/TestBytes.h"
#include "tests/support/net/CapturingLogger.h"

using namespace MMO::Common::Events;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

// Handles ItemDestroyed only, counting what it is asked and what it runs.
class DestroyedRegistry : public IEventDataDb {
public:
    std::vector<EDataType> asked;
    std::vector<int32_t> handled;

    // Records the code before judging it, so refused codes are kept in order too. The returned
    // handler captures this registry, which must therefore outlive it; running the handler appends
    // the item id to handled.
    std::shared_ptr<IEventHandler> Instance(EDataType type) override {
        asked.push_back(type);
        if (type != EDataType::ItemDestroyed) return nullptr;
        return std::make_shared<EventHandler<ItemDestroyed>>(
            [this](const ItemDestroyed& e) { handled.push_back(e.m_itemId); });
    }
};

// Hands out a handler of one fixed record class for every code.
template <class T>
class FixedRegistry : public IEventDataDb {
public:
    // Ignoring the code lets a test pair it with a record class that does not belong to it, or
    // answer for a code without a record.
    std::shared_ptr<IEventHandler> Instance(EDataType) override {
        return std::make_shared<EventHandler<T>>([](const T&) {});
    }
};

// The first loop checks each row against the code that indexes it: the created record must report
// that code and the row must carry the enum's name, so a misplaced row fails. Of the 49 codes, 18
// and 19 are reserved, which leaves 47 records.
TEST(EventCatalogueTest, TableHoldsEveryRecordOnceUnderItsCode) {
    EXPECT_TRUE(CheckEventCatalogue().empty());
    std::size_t records = 0;
    for (std::size_t code = 0; code < kEventCodeCount; ++code) {
        const auto& entry = kEventTable[code];
        if (IsReservedCode(EDataType(code))) {
            EXPECT_FALSE(entry.HasRecord()) << code;
            continue;
        }
        ASSERT_TRUE(entry.HasRecord()) << code;
        ++records;
        auto record = entry.create();
        EXPECT_EQ(record->EventDataId(), code);
        EXPECT_EQ(entry.name, EnumName(EDataType(code)));
    }
    EXPECT_EQ(records, 47u);
    // Codes a client connection handles all carry a record; the stats
    // records and the reserved codes are handled by none.
    for (std::size_t code = 0; code < kEventCodeCount; ++code) {
        // The rule runs one way: a client handler implies a record, but a record may have no
        // client handler, as ItemSynchPos shows.
        if (ClientHandlerOf(EDataType(code)) != EEventClientHandler::None) {
            EXPECT_TRUE(kEventTable[code].HasRecord()) << code;
        }
    }
    for (auto code : {EDataType::Rc2St_BattleStart, EDataType::Rc2Sv_AddPlayer,
                      EDataType::Cl2Rc_StartRevardedAds, EDataType::ItemSynchPos})
        EXPECT_EQ(ClientHandlerOf(code), EEventClientHandler::None);
    EXPECT_EQ(kEventCodeCount, 49u);
    // Code 49 is the first past the table. EventEntry answers it with an entry without a record,
    // where indexing kEventTable directly would read out of bounds.
    EXPECT_FALSE(EventEntry(49).HasRecord());
    EXPECT_FALSE(EventEntry(255).HasRecord());
}

// Every default record's body starts with 00 and reads back to the same
// bytes; a body of only 00 gives the default record.
TEST(EventCatalogueTest, EveryRecordRoundTripsItsDefaults) {
    for (std::size_t code = 0; code < kEventCodeCount; ++code) {
        const auto& entry = kEventTable[code];
        if (!entry.HasRecord()) continue;
        SCOPED_TRACE(entry.name);
        auto body = entry.create()->To();
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body[0], 0x00);
        auto back = std::dynamic_pointer_cast<Data>(EventDataReader::From(body, uint8_t(code), 0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->EventDataId(), code);
        EXPECT_EQ(ToHex(back->To()), ToHex(body));
        // The body ends right after the presence byte, so the members keep their defaults.
        // Encoding the result must give the full default body, which shows that the reader and a
        // freshly created record agree on those defaults.
        auto fromPresence =
            std::dynamic_pointer_cast<Data>(EventDataReader::From(Hex("00"), uint8_t(code), 0));
        EXPECT_EQ(ToHex(fromPresence->To()), ToHex(body));
    }
}

TEST(EventReaderTest, CodesWithoutRecordFail) {
    for (int code : {18, 19, 49, 200, 255})
        EXPECT_THROW(EventDataReader::From(Hex("00"), uint8_t(code), 0), UnknownEventCodeError) << code;
}

TEST(EventReaderTest, FromReadsAtTheOffsetAndChecksIt) {
    const auto frame = Hex("65 01 00 0E 02");  // 'e', ItemDestroyed, body
    auto record = std::dynamic_pointer_cast<ItemDestroyed>(EventDataReader::From(frame, 1, 2));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_itemId, 7);
    EXPECT_EQ(record->m_itemType, 2);
    // The frame is five bytes long, so 6 and -1 lie outside it. Offset 5 equals the length and
    // passes the range check; reading the presence byte is what fails then.
    EXPECT_THROW(EventDataReader::From(frame, 1, 6), Oradun::Vorb::ArgumentOutOfRangeError);
    EXPECT_THROW(EventDataReader::From(frame, 1, -1), Oradun::Vorb::ArgumentOutOfRangeError);
    // A body that holds nothing past the offset is no record at all.
    EXPECT_THROW(EventDataReader::From(frame, 1, 5), Oradun::Vorb::EndOfStreamError);
}

TEST(EventReaderTest, ReadDataRunsTheRegistrysHandler) {
    DestroyedRegistry registry;
    auto handler = EventDataReader::ReadData(registry, 1, Hex("65 01 00 0E 00"), 2, nullptr);
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->GetData(), nullptr);
    // ReadData only attaches the decoded record. The callback runs here, which is why handled
    // holds a single 7.
    EXPECT_TRUE(handler->Exec());
    EXPECT_EQ(registry.handled, std::vector<int32_t>{7});
}

TEST(EventReaderTest, ReadDataWithAnUnhandledCodeDecodesNothing) {
    DestroyedRegistry registry;
    const uint8_t code = uint8_t(EDataType::Rc2Cmd_Message);
    // Serializers are made on demand and outlive a single test, so an earlier test may already
    // have made this one. Comparing with the state before the call keeps the result independent of
    // test order.
    const bool madeBefore = EventDataReader::HasSerializer(code);
    // Not even a readable body: nothing may look at it.
    EXPECT_EQ(EventDataReader::ReadData(registry, code, Hex("00 FF FF FF FF FF FF"), 0, nullptr), nullptr);
    // Code 18 has no record, yet nothing is thrown: the registry is asked first, and its null
    // answer ends the call.
    EXPECT_EQ(EventDataReader::ReadData(registry, 18, Hex("00"), 0, nullptr), nullptr);
    EXPECT_EQ(EventDataReader::HasSerializer(code), madeBefore);
    EXPECT_EQ(registry.asked,
              (std::vector<EDataType>{EDataType::Rc2Cmd_Message, EDataType::Cl2Rc_StartRevardedAds}));
}

TEST(EventReaderTest, AbsentRecordIsDroppedWithOneLine) {
    DestroyedRegistry registry;
    RcTest::CapturingLogger log;
    // The registry does offer a handler for code 1, but presence byte 01 means no record, so the
    // result is null and the warning is the only trace.
    EXPECT_EQ(EventDataReader::ReadData(registry, 1, Hex("01"), 0, &log), nullptr);
    EXPECT_TRUE(registry.handled.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("warn", "ItemDestroyed (1)"));
}

TEST(EventReaderTest, ErrorsPropagate) {
    DestroyedRegistry registry;
    // Over-long integer: six bytes with the continuation bit.
    EXPECT_THROW(EventDataReader::ReadData(registry, 1, Hex("00 FF FF FF FF FF FF"), 0, nullptr),
                 Oradun::Vorb::FormatError);
    FixedRegistry<ItemMoved> wrong;
    // Code 1 decodes as ItemDestroyed while the handler takes ItemMoved. The mismatch must surface
    // as an exception, since a null result would look like an unhandled code.
    EXPECT_THROW(EventDataReader::ReadData(wrong, 1, Hex("00 0E 00"), 0, nullptr),
                 Oradun::Vorb::InvalidCastError);
    // A registry that answers a code without a record.
    EXPECT_THROW(EventDataReader::ReadData(wrong, 19, Hex("00"), 0, nullptr), UnknownEventCodeError);
}

TEST(EventHandlerTest, MissingPayloadNeverReachesTheCallback) {
    int calls = 0;
    EventHandler<ItemJump> handler([&](const ItemJump&) { ++calls; });
    handler.SetData(nullptr);
    EXPECT_EQ(handler.GetData(), nullptr);
    EXPECT_FALSE(handler.Exec());
    handler.SetData(std::make_shared<ItemJump>(uint8_t(0), 4));
    EXPECT_TRUE(handler.Exec());
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(handler.SetData(std::make_shared<ItemMoved>()), Oradun::Vorb::InvalidCastError);
    EXPECT_EQ(handler.m_data->m_itemId, 4);  // a refused payload leaves the last one
}

TEST(EventDataTest, MadeFromARecordForSending) {
    auto data = MakeEventData(DestroyInteractor(5));
    EXPECT_EQ(data.Code(), uint8_t(EDataType::DestroyInteractor));
    EXPECT_EQ(data.DataOffset(), 0);
    ASSERT_NE(data.Parameters(), nullptr);
    // The buffer holds the body alone: presence 00, then 5 as zigzag 10. The event code travels
    // beside it, so decoding starts at offset 0.
    EXPECT_EQ(ToHex(*data.Parameters()), "00 0A");
}

// Readers on several threads share the per-code serializers.
TEST(EventReaderTest, ConcurrentReadersOfEveryCode) {
    std::vector<std::vector<uint8_t>> bodies(kEventCodeCount);
    for (std::size_t code = 0; code < kEventCodeCount; ++code)
        if (kEventTable[code].HasRecord()) bodies[code] = Hex("00");
    std::atomic<int> decoded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < kEventCodeCount; ++i) {
                // Each thread visits all 49 codes once, starting seven further on than the
                // previous thread and wrapping at the end: thread 3 begins at 21 and finishes at
                // 20. Different serializers are thus reached first by different threads.
                std::size_t code = (i + std::size_t(t) * 7) % kEventCodeCount;
                if (bodies[code].empty()) continue;
                if (EventDataReader::From(bodies[code], uint8_t(code), 0)) ++decoded;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(decoded.load(), 6 * 47);
    for (std::size_t code = 0; code < kEventCodeCount; ++code)
        EXPECT_EQ(EventDataReader::HasSerializer(uint8_t(code)), kEventTable[code].HasRecord()) << code;
}

}  // namespace

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "model/operations/OperationData.h"
#include "tests/model/operations/TestOperations.h"

using MMO::Common::OperationData;
using TestOps::EchoMode;
using TestOps::EchoRequest;

namespace {

struct OtherRecord : MMO::Common::OperationRecord<OtherRecord> {
    int32_t m_a = 0;
    VORB_RECORD(OtherRecord, m_a)
};

}  // namespace

// Bytes written by hand: presence 00, zigzag 300 = D8 04, mode 3 -> 06,
// zigzag -1 -> 01, then the text's length form and bytes.
TEST(OperationData, ToWritesTheRecordWithItsPresenceByte) {
    EchoRequest req;
    req.m_value = 300;
    req.m_mode = EchoMode::Close;
    req.m_delayUs = -1;
    req.m_text = "";
    const auto bytes = req.To();
    ASSERT_GE(bytes.size(), 5u);
    const std::vector<uint8_t> head = {0x00, 0xD8, 0x04, 0x06, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), head);
}

TEST(OperationData, FromReadsAtTheOffsetToTheEnd) {
    EchoRequest req;
    req.m_value = -7;
    req.m_text = "hello";
    auto body = req.To();
    std::vector<uint8_t> frame = {0x6F, 22, 1, 0, 0, 0};
    frame.insert(frame.end(), body.begin(), body.end());
    auto back = OperationData::From<EchoRequest>(frame, 6);
    EXPECT_EQ(back->m_value, -7);
    EXPECT_EQ(back->m_text, "hello");
}

struct EmptyRecord : MMO::Common::OperationRecord<EmptyRecord> {
    VORB_RECORD(EmptyRecord)
};

TEST(OperationData, EmptyRecordIsOnePresenceByte) {
    EXPECT_EQ(EmptyRecord{}.To(), std::vector<uint8_t>{0x00});
}

TEST(OperationData, BadOffsetsAndTruncatedBodiesFailCleanly) {
    const std::vector<uint8_t> data = {0x00, 0x0A};
    EXPECT_THROW(OperationData::From<EchoRequest>(data, -1), Oradun::Vorb::ArgumentOutOfRangeError);
    EXPECT_THROW(OperationData::From<EchoRequest>(data, 3), Oradun::Vorb::ArgumentOutOfRangeError);
    // Nothing at all after the offset: the presence byte is missing.
    EXPECT_THROW(OperationData::From<EchoRequest>(data, 2), Oradun::Vorb::VorbError);
    // A body that ends early keeps the remaining members at their defaults.
    auto partial = OperationData::From<EchoRequest>(data, 0);
    EXPECT_EQ(partial->m_value, 5);
    EXPECT_EQ(partial->m_mode, EchoMode::Echo);
    EXPECT_EQ(partial->m_text, "");
    // A hostile text length fails or yields what remains, never reads past.
    const std::vector<uint8_t> hostile = {0x00, 0x02, 0x00, 0x00, 0x7F, 0x41};
    EXPECT_NO_FATAL_FAILURE({
        try {
            OperationData::From<EchoRequest>(hostile, 0);
        } catch (const Oradun::Vorb::VorbError&) {
        }
    });
}

TEST(OperationData, ReadSameTypeKeepsTheRunTimeType) {
    EchoRequest req;
    req.m_value = 9;
    const auto bytes = req.To();
    const OperationData& base = req;
    auto read = base.ReadSameType(bytes, 0);
    auto typed = std::dynamic_pointer_cast<EchoRequest>(read);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->m_value, 9);
}

TEST(OperationData, OneSerializerPerTypeAcrossThreads) {
    std::vector<const Oradun::Vorb::VorbSerializer*> seen(16);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] { seen[i] = &OperationData::GetSerializer<OtherRecord>(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<const Oradun::Vorb::VorbSerializer*>(seen.begin(), seen.end()).size(), 1u);
    const auto count = OperationData::CachedSerializerCount();
    (void)OtherRecord{}.To();
    EXPECT_EQ(OperationData::CachedSerializerCount(), count);
    EXPECT_NE(&OperationData::GetSerializer<OtherRecord>(), &OperationData::GetSerializer<EchoRequest>());
}

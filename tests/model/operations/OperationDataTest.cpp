/*
 * Checks how records turn into bytes and back, and which record object a handler fills when it
 * reads. To writes a presence byte followed by the members in order, and From reads them back from
 * an offset to the end of the buffer. Expected bytes are spelled out by hand, so a change of
 * format shows even if writing and reading still agree with each other. The later tests cover the
 * shared serializer per type and the rule for reusing a handler's record.
 */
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

// Gives the serializer test a record type of its own, to be compared with the serializer of
// EchoRequest.
struct OtherRecord : MMO::Common::OperationRecord<OtherRecord> {
    int32_t m_a = 0;
    VORB_RECORD(OtherRecord, m_a)
};

}  // namespace

// Bytes written by hand: presence 00, zigzag 300 = D8 04, mode 3 -> 06,
// zigzag -1 -> 01, then the text's length form and bytes.
TEST(OperationData, ToWritesTheRecordWithItsPresenceByte) {
    EchoRequest req;
    // Zigzag turns 300 into 600. Its low seven bits are 58, written as D8 with the continuation
    // bit set, and the rest is 4.
    req.m_value = 300;
    req.m_mode = EchoMode::Close;
    req.m_delayUs = -1;
    req.m_text = "";
    const auto bytes = req.To();
    // The check ends before the text, whose length form is left open; the size is asserted first
    // because the iterator range below needs five bytes.
    ASSERT_GE(bytes.size(), 5u);
    const std::vector<uint8_t> head = {0x00, 0xD8, 0x04, 0x06, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), head);
}

TEST(OperationData, FromReadsAtTheOffsetToTheEnd) {
    EchoRequest req;
    req.m_value = -7;
    req.m_text = "hello";
    auto body = req.To();
    // Six bytes stand ahead of the record, so reading starts at offset 6. Reading from 0 would
    // take 6F for the presence byte.
    std::vector<uint8_t> frame = {0x6F, 22, 1, 0, 0, 0};
    frame.insert(frame.end(), body.begin(), body.end());
    auto back = OperationData::From<EchoRequest>(frame, 6);
    EXPECT_EQ(back->m_value, -7);
    EXPECT_EQ(back->m_text, "hello");
}

// With no members to write, the presence byte is all that remains.
struct EmptyRecord : MMO::Common::OperationRecord<EmptyRecord> {
    VORB_RECORD(EmptyRecord)
};

TEST(OperationData, EmptyRecordIsOnePresenceByte) {
    EXPECT_EQ(EmptyRecord{}.To(), std::vector<uint8_t>{0x00});
}

TEST(OperationData, BadOffsetsAndTruncatedBodiesFailCleanly) {
    const std::vector<uint8_t> data = {0x00, 0x0A};
    // For two bytes the offsets 0 to 2 are in range, and 2 is the empty rest. -1 and 3 fall
    // outside and raise the range error.
    EXPECT_THROW(OperationData::From<EchoRequest>(data, -1), Oradun::Vorb::ArgumentOutOfRangeError);
    EXPECT_THROW(OperationData::From<EchoRequest>(data, 3), Oradun::Vorb::ArgumentOutOfRangeError);
    // Nothing at all after the offset: the presence byte is missing.
    EXPECT_THROW(OperationData::From<EchoRequest>(data, 2), Oradun::Vorb::VorbError);
    // A body that ends early keeps the remaining members at their defaults.
    auto partial = OperationData::From<EchoRequest>(data, 0);
    // 0A is 10, the zigzag form of 5; the data ends there.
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
    // The call goes through a base reference, so the type to create has to come from the object
    // itself and not from the static type.
    auto read = base.ReadSameType(bytes, 0);
    auto typed = std::dynamic_pointer_cast<EchoRequest>(read);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->m_value, 9);
}

TEST(OperationData, OneSerializerPerTypeAcrossThreads) {
    std::vector<const Oradun::Vorb::VorbSerializer*> seen(16);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, so the writes need no lock.
    // The joins come before the results are read.
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] { seen[i] = &OperationData::GetSerializer<OtherRecord>(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<const Oradun::Vorb::VorbSerializer*>(seen.begin(), seen.end()).size(), 1u);
    // Taken once the serializer exists, so writing another record of that type must find it and
    // leave the count alone.
    const auto count = OperationData::CachedSerializerCount();
    (void)OtherRecord{}.To();
    EXPECT_EQ(OperationData::CachedSerializerCount(), count);
    EXPECT_NE(&OperationData::GetSerializer<OtherRecord>(), &OperationData::GetSerializer<EchoRequest>());
}

namespace {

class ServerReader : public MMO::Common::SvBaseOperationHandler<EchoRequest, TestOps::EchoResponse, int> {
public:
    ServerReader() : SvBaseOperationHandler(0) {}
};
class ClientReader : public MMO::Common::ClBaseOperationHandler<EchoRequest, TestOps::EchoResponse> {
public:
    using ClBaseOperationHandler::ClBaseOperationHandler;
};

}  // namespace

// A handler reads the peer's record into the one it holds when nobody else
// holds it, and into a new one otherwise, so a record the caller kept never
// changes under it; a failed read leaves the record as it was.
TEST(HandlerRecords, ReadIntoTheHandlersOwnRecordOnly) {
    EchoRequest req;
    req.m_value = 41;
    req.m_text = "forty-one";
    const auto request = req.To();
    {
        ServerReader fresh;
        // A raw pointer on purpose: a shared_ptr kept here would be a second holder and would make
        // the handler read into a new record.
        const auto* before = fresh.Request().get();
        fresh.Start(request, 0);
        EXPECT_EQ(fresh.Request().get(), before);
        EXPECT_EQ(fresh.Request()->m_value, 41);
        EXPECT_EQ(fresh.Request()->m_text, "forty-one");
    }
    {
        ServerReader shared;
        // This copy is the second holder. The handler therefore reads into a new record, and the
        // held one keeps its default 0.
        const auto held = shared.Request();
        shared.Start(request, 0);
        EXPECT_EQ(held->m_value, 0);
        EXPECT_NE(shared.Request(), held);
        EXPECT_EQ(shared.Request()->m_value, 41);
    }
    {
        ServerReader failing;
        failing.Start(request, 0);
        // One past the end is out of range, so the read throws, and the 41 from the first Start
        // must still be there.
        EXPECT_THROW(failing.Start(request, static_cast<int32_t>(request.size()) + 1),
                     Oradun::Vorb::ArgumentOutOfRangeError);
        EXPECT_EQ(failing.Request()->m_value, 41);
    }

    TestOps::EchoResponse resp;
    resp.m_value = 7;
    resp.m_text = "seven";
    const auto answer = resp.To();
    {
        ClientReader fresh;
        const auto* before = fresh.Response().get();
        fresh.Start(answer, 0);
        EXPECT_EQ(fresh.Response().get(), before);
        EXPECT_EQ(fresh.Response()->m_value, 7);
        EXPECT_EQ(fresh.Response()->m_text, "seven");
    }
    {
        // The response comes from the caller, who still holds it, so the answer lands in a new
        // record and mine stays at 0.
        auto mine = std::make_shared<TestOps::EchoResponse>();
        ClientReader callers(nullptr, mine);
        callers.Start(answer, 0);
        EXPECT_EQ(mine->m_value, 0);
        EXPECT_EQ(callers.Response()->m_value, 7);
    }
}

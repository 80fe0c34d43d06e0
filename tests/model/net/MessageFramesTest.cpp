// Golden bytes written by hand from the frame tables in docs/PROTOCOL.md.
#include <gtest/gtest.h>

#include <vector>

#include "model/net/ILogger.h"
#include "model/net/MessageFrames.h"

namespace {

using MMO::Common::ReturnCode;
using namespace MMO::Network;
using Bytes = std::vector<uint8_t>;

// One request and its whole expected frame: 0x6F, the code, the id in four bytes with the lowest
// first, then the body unchanged.
struct RequestCase {
    const char* name;
    uint8_t code;
    int32_t id;
    Bytes body;
    Bytes golden;
};

TEST(MessageFramesTest, RequestFramesMatchTheTable) {
    // The ids show byte order and sign: 0x12345678 is written as 78 56 34 12, and -1 as four FF
    // bytes.
    const RequestCase cases[] = {
        {"id 1, empty body", 0x05, 1, {}, {0x6F, 0x05, 0x01, 0x00, 0x00, 0x00}},
        {"id spans bytes", 0x56, 0x12345678, {0xAA, 0xBB}, {0x6F, 0x56, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB}},
        {"id -1", 0xFF, -1, {0x00}, {0x6F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {"largest id", 0x00, 0x7FFFFFFF, {}, {0x6F, 0x00, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageFrames::WriteRequest(c.code, c.id, c.body), c.golden) << c.name;
        // Into a vector that held a longer frame: nothing of it is left.
        Bytes reused(40, 0xEE);
        // This overload fills the caller's vector. Its 40 old bytes are more than the longest
        // frame here, so a missing resize would leave EE bytes at the end.
        MessageFrames::WriteRequest(reused, c.code, c.id, c.body);
        EXPECT_EQ(reused, c.golden) << c.name;
        // Reads the handwritten bytes, not the writer's output, so an error made alike in writer
        // and reader cannot cancel out.
        const auto header = MessageFrames::ReadRequestHeader(c.golden);
        EXPECT_EQ(header.OperationCode, c.code) << c.name;
        EXPECT_EQ(header.UniqId, c.id) << c.name;
    }
}

// A response has the return code between the kind byte and the operation code, which makes its
// header 7 bytes against a request's 6. The body is what the writer is given; the golden frame may
// lack it.
struct ResponseCase {
    const char* name;
    ReturnCode rc;
    uint8_t code;
    int32_t id;
    Bytes body;
    Bytes golden;
};

TEST(MessageFramesTest, ResponseFramesMatchTheTable) {
    // Only Ok carries a body: the failure case passes 0x99 to the writer, and its frame still ends
    // after the id.
    const ResponseCase cases[] = {
        {"ok with body",
         ReturnCode::Ok,
         0x0A,
         7,
         {0x01, 0x02, 0x03},
         {0x6F, 0x00, 0x0A, 0x07, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03}},
        {"ok, empty body", ReturnCode::Ok, 0x0A, 2, {}, {0x6F, 0x00, 0x0A, 0x02, 0x00, 0x00, 0x00}},
        {"failure drops the body",
         ReturnCode::OperationNotSupported,
         0x0B,
         3,
         {0x99},
         {0x6F, 0x34, 0x0B, 0x03, 0x00, 0x00, 0x00}},
        {"close connect",
         ReturnCode::CloseConnect,
         0x01,
         0x01020304,
         {},
         {0x6F, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01}},
        {"server-started exchange",
         ReturnCode::Ok,
         0x20,
         -1,
         {0x42},
         {0x6F, 0x00, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x42}},
        {"item not found", ReturnCode::ItemNotFound, 0x02, 9, {}, {0x6F, 0x68, 0x02, 0x09, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageFrames::WriteResponse(c.rc, c.code, c.id, c.body), c.golden) << c.name;
        Bytes reused(40, 0xEE);
        MessageFrames::WriteResponse(reused, c.rc, c.code, c.id, c.body);
        EXPECT_EQ(reused, c.golden) << c.name;
        const auto header = MessageFrames::ReadResponseHeader(c.golden);
        EXPECT_EQ(header.ReturnCode, c.rc) << c.name;
        EXPECT_EQ(header.OperationCode, c.code) << c.name;
        EXPECT_EQ(header.UniqId, c.id) << c.name;
    }
}

// Events have no id: the header is the kind byte and the event code, and the body starts at the
// third byte.
TEST(MessageFramesTest, EventFramesMatchTheTable) {
    EXPECT_EQ(MessageFrames::WriteEvent(0x30, Bytes{0x01, 0x80}), (Bytes{0x65, 0x30, 0x01, 0x80}));
    EXPECT_EQ(MessageFrames::WriteEvent(0x00, Bytes{}), (Bytes{0x65, 0x00}));
    EXPECT_EQ(MessageFrames::ReadEventHeader(Bytes{0x65, 0x2A}).EventCode, 0x2A);
}

// Each of the first three is one byte short of its header: 5 of 6, 6 of 7 and 1 of 2. The empty
// frame must throw as well, not be read.
TEST(MessageFramesTest, HeadersShorterThanTheirTableThrow) {
    EXPECT_THROW(MessageFrames::ReadRequestHeader(Bytes{0x6F, 0x01, 0x00, 0x00, 0x00}), FrameError);
    EXPECT_THROW(MessageFrames::ReadResponseHeader(Bytes{0x6F, 0x00, 0x01, 0x00, 0x00, 0x00}), FrameError);
    EXPECT_THROW(MessageFrames::ReadEventHeader(Bytes{0x65}), FrameError);
    EXPECT_THROW(MessageFrames::ReadEventHeader(Bytes{}), FrameError);
}

// 0xC8 is 200, a return code without a name. The reader keeps the value and does not reject the
// frame, and ToString prints it as a number.
TEST(MessageFramesTest, UnnamedReturnCodeBytesSurvive) {
    const auto header = MessageFrames::ReadResponseHeader(Bytes{0x6F, 0xC8, 0x01, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(static_cast<int>(header.ReturnCode), 200);
    EXPECT_STREQ(MMO::Common::ToString(header.ReturnCode), "200");
    // The text must match the member's spelling letter for letter.
    EXPECT_STREQ(MMO::Common::ToString(ReturnCode::OnNoResponce), "OnNoResponce");
}

TEST(ComposeTest, NumberedPlaceholders) {
    using MMO::Common::Utils::ILogger;
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    // An index may repeat or come in any order, and doubled braces stand for single ones. Width
    // and format after the index are accepted but have no effect, so {0,5} and {0:D3} both give 7.
    // A placeholder without an argument, or one that is not a number, stays in the text as
    // written.
    const Case cases[] = {
        {"Connection reject! Max connection:{0}/{1}", {"2", "2"}, "Connection reject! Max connection:2/2"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{{0}} {0}", {"x"}, "{0} x"},
        {"{0,5} {0:D3}", {"7"}, "7 7"},
        {"missing {2}", {"a"}, "missing {2}"},
        {"broken {x} {", {"a"}, "broken {x} {"},
        {"no args", {}, "no args"},
    };
    for (const auto& c : cases) EXPECT_EQ(ILogger::Compose(c.format, c.args), c.expected) << c.format;
}

}  // namespace

// Edge cases and failures of the value forms: lenient reads where the format
// allows them, exact error texts where it does not.
#include <gtest/gtest.h>

#include "model/serializer/PrimitivesConvertion.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/serializer/TestBytes.h"

using namespace Oradun::Vorb;
using TestBytes::Hex;
using TestBytes::ToHex;
using P = PrimitivesConvertion;

namespace {

template <class F>
auto ReadHex(const char* hex, F f) {
    auto b = Hex(hex);
    VorbReader r(b);
    return f(r);
}

template <class F>
std::string ErrorOf(const char* hex, F f) {
    try {
        ReadHex(hex, f);
    } catch (const VorbError& e) {
        return e.what();
    }
    return "no error";
}

// Bytes written by f, read after the writer has flushed.
template <class F>
std::vector<uint8_t> Written(F f) {
    std::vector<uint8_t> out;
    VorbWriter w(out);
    f(w);
    w.Flush();
    return out;
}

}  // namespace

TEST(ValueEdges, SteppedIntegerLimits) {
    EXPECT_EQ(ReadHex("FE FF FF FF 0F", P::ReadInt32Zigzag), 2147483647);
    EXPECT_EQ(ErrorOf("80 80 80 80 80 00", P::ReadInt32Zigzag), "Invalid integer value in the input stream.");
    // The extra byte is consumed before the failure.
    {
        auto b = Hex("80 80 80 80 80 00 7F");
        VorbReader r(b);
        EXPECT_THROW(P::ReadUInt32Stepped(r), FormatError);
        EXPECT_EQ(r.Position(), 6u);
    }
    EXPECT_EQ(ReadHex("FF FF FF FF FF FF FF FF FF 01", P::ReadUInt64Stepped), ~0ull);
    EXPECT_EQ(ErrorOf("80 80 80 80 80 80 80 80 80 80 00", P::ReadInt64Zigzag),
              "Invalid integer long in the input stream.");
    // Bits beyond the width are dropped.
    EXPECT_EQ(ReadHex("FF FF FF FF 7F", P::ReadUInt32Stepped), 0xFFFFFFFFu);
    EXPECT_THROW(ReadHex("80", P::ReadInt32Zigzag), EndOfStreamError);
}

TEST(ValueEdges, NullableMarkers) {
    // 0x01..0x3F before a 32-bit integer reads like 0x00: the full form follows.
    EXPECT_EQ(ReadHex("3F 80 01", P::ReadVarInt32Nullable), 64);
    EXPECT_EQ(ReadHex("C5", P::ReadVarInt32Nullable), std::nullopt);
    // For floats 0x00 also means no value; for decimals it is zero.
    EXPECT_EQ(ReadHex("00", P::ReadVarSingleNullable), std::nullopt);
    EXPECT_EQ(ReadHex("00", P::ReadVarDoubleNullable), std::nullopt);
    EXPECT_EQ(ReadHex("00", P::ReadVarDecimalNullable), Decimal{});
    EXPECT_EQ(ReadHex("45", P::ReadVarDecimalNullable), Decimal::FromInt(5));
    // Nullable 16-bit: 100 takes a count byte.
    auto out = Written([](VorbWriter& w) {
        P::WriteVarInt(w, std::optional<int16_t>(100));
        P::WriteVarInt(w, std::optional<uint32_t>(63));
        P::WriteVarInt(w, std::optional<uint64_t>(64));
    });
    EXPECT_EQ(ToHex(out), "01 64 7F 00 40");
}

TEST(ValueEdges, CountedRunsAtTheEnd) {
    // A count beyond the width fails; a run cut short is zero-filled.
    EXPECT_EQ(ErrorOf("03 01 02 03", P::ReadVarInt16), "Invalid byte count in the input stream.");
    EXPECT_THROW(ReadHex("05 00 00 00 00 00", P::ReadVarSingle), FormatError);
    EXPECT_THROW(ReadHex("09", P::ReadVarDouble), FormatError);
    EXPECT_THROW(ReadHex("11", P::ReadVarDecimal), FormatError);
    EXPECT_EQ(ReadHex("02 2C", P::ReadVarInt16), 0x2C);
    // Count 2 places bytes at offsets 2 and 3; only offset 2 arrives.
    EXPECT_EQ(std::bit_cast<uint32_t>(ReadHex("02 80", P::ReadVarSingle)), 0x00800000u);
    // Text and byte arrays: a length past the end gives what remains.
    EXPECT_EQ(ReadHex("45 61 62", VorbSerializer::ReadString), std::string("ab"));
    EXPECT_EQ(ReadHex("0A 01 02", VorbSerializer::ReadBytes), (std::vector<uint8_t>{1, 2}));
    EXPECT_THROW(ReadHex("00 01", VorbSerializer::ReadString), FormatError);  // negative length
    EXPECT_THROW(ReadHex("01", VorbSerializer::ReadBytes), FormatError);
}

TEST(ValueEdges, DateTimeRules) {
    // One tick reads back as the maximum; the kind of min and max is dropped.
    auto out = Written([](VorbWriter& w) {
        VorbSerializer::WriteDateTime(w, DateTime{1, DateTime::Kind::Local});
    });
    EXPECT_EQ(ToHex(out), "02 02");
    EXPECT_EQ(ReadHex("02 02", VorbSerializer::ReadDateTime), DateTime::MaxValue());
    EXPECT_EQ(ReadHex("01 00", VorbSerializer::ReadDateTime), DateTime::MinValue());
    EXPECT_THROW(ReadHex("03 04", VorbSerializer::ReadDateTime), FormatError);  // kind 3
    EXPECT_THROW(ReadHex("00 03", VorbSerializer::ReadDateTime), FormatError);  // ticks -2
    // Ticks above the maximum: zigzag of 3155378976000000000.
    auto big = Written([](VorbWriter& w) {
        w.Write(0);
        P::WriteIntZigzag(w, int64_t(3155378976000000000LL));
    });
    VorbReader br(big);
    EXPECT_THROW(VorbSerializer::ReadDateTime(br), FormatError);

    EXPECT_EQ(DateTime::FromDate(2020, 1, 1).ticks, 637134336000000000LL);
    EXPECT_EQ(
        VorbSerializer::ConvertDateTimeToEpochTime(DateTime{DateTime::FromDate(1970, 1, 2).ticks + 5, {}}),
        86400);
    EXPECT_EQ(VorbSerializer::ConvertToDateTimeFromEpoch(86400).ticks, DateTime::FromDate(1970, 1, 2).ticks);
}

TEST(ValueEdges, OffsetsGuidsDecimalsVersions) {
    // Offset +3:30 is 210 minutes: count 1, then D2; then the clock ticks.
    auto out = Written([](VorbWriter& w) {
        VorbSerializer::WriteDateTimeOffset(w, DateTimeOffset{DateTime::FromDate(2020, 1, 1).ticks, 210});
    });
    EXPECT_EQ(ToHex(out), "01 D2 80 80 E0 B7 B1 93 C7 D7 11");
    VorbReader r(out);
    EXPECT_EQ(VorbSerializer::ReadDateTimeOffset(r).offsetMinutes, 210);
    EXPECT_THROW(ReadHex("02 60 09 00", VorbSerializer::ReadDateTimeOffset), FormatError);  // 2400 minutes
    // Ticks at the 64-bit limit must not overflow the offset arithmetic.
    EXPECT_THROW(ReadHex("01 3C FF FF FF FF FF FF FF FF FF 01", VorbSerializer::ReadDateTimeOffset),
                 FormatError);
    // A local time that is in range but whose UTC instant is not.
    EXPECT_THROW(ReadHex("01 3C 00", VorbSerializer::ReadDateTimeOffset), FormatError);

    auto g = *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    out = Written([&](VorbWriter& w) { VorbSerializer::WriteGuid(w, g); });
    EXPECT_EQ(ToHex(out), "20 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF");
    VorbReader gr(out);
    EXPECT_EQ(VorbSerializer::ReadGuid(gr).ToString(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_THROW(ReadHex("10 01 02", VorbSerializer::ReadGuid), FormatError);  // length 8
    EXPECT_THROW(ReadHex("20 01 02", VorbSerializer::ReadGuid), FormatError);  // cut short

    // Flags with bits outside scale and sign, or scale above 28.
    EXPECT_THROW(ReadHex("10 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00", P::ReadVarDecimal),
                 FormatError);
    EXPECT_THROW(ReadHex("10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1D 00", P::ReadVarDecimal),
                 FormatError);
    Decimal scaled{15, 0, 0, 0x80010000u};  // -1.5
    out = Written([&](VorbWriter& w) { P::WriteVarDecimal(w, scaled); });
    VorbReader dr(out);
    EXPECT_EQ(P::ReadVarDecimal(dr), scaled);

    out = Written([](VorbWriter& w) { VorbSerializer::WriteVersion(w, Version{1, 2, 3, -1}); });
    EXPECT_EQ(ToHex(out), "45 31 2E 32 2E 33");
    EXPECT_THROW(ReadHex("43 31 2E 78", VorbSerializer::ReadVersion), FormatError);
    EXPECT_THROW(ReadHex("41 31", VorbSerializer::ReadVersion), FormatError);
    EXPECT_THROW(ReadHex("80", VorbSerializer::ReadVersion), FormatError);
}

TEST(ValueEdges, InvalidUtf8BecomesReplacement) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"41 FF 42",
         "A\xEF\xBF\xBD"
         "B"},
        {"C3", "\xEF\xBF\xBD"},                                // cut two-byte form
        {"E2 82", "\xEF\xBF\xBD"},                             // cut three-byte form: one replacement
        {"C0 80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
        {"ED A0 80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"F0 9F 98 80", "\xF0\x9F\x98\x80"},                   // valid four-byte form
    };
    for (const auto& c : cases) {
        auto b = Hex(c.in);
        EXPECT_EQ(VorbSerializer::DecodeUtf8(b), c.out) << c.in;
    }
}

TEST(ValueEdges, AuxiliaryHelpers) {
    auto out = Written([](VorbWriter& w) {
        P::WriteIntFlagged(w, int32_t(300));
        P::WriteIntFlagged(w, int32_t(-1));
        P::WriteIntFlagged(w, int64_t(-1));
        P::WriteInt(w, uint32_t(0));
        P::WriteDecimal(w, 0.5f);  // never the one-byte form
        P::WriteNullableObjectIndicator(w);
    });
    EXPECT_EQ(ToHex(out), "02 2C 01 04 FF FF FF FF 08 FF FF FF FF FF FF FF FF 01 00 01 3F FF");

    auto b = Hex("2C 01");
    VorbReader r(b);
    EXPECT_EQ(P::ReadInt32Flagged(r, 2), 300);
    auto buf = Hex("01 02 03 04 05 06 07 08");
    EXPECT_EQ(P::ReadInt32(buf, 4), 0x08070605);
    EXPECT_EQ(P::ReadUInt64(buf), 0x0807060504030201ull);
    EXPECT_THROW(P::ReadInt32(buf, 6), ArgumentOutOfRangeError);

    auto ind = Hex("07 FF");
    VorbReader ir(ind);
    EXPECT_FALSE(P::ReadNullableObjectIndicator(ir, true));
    EXPECT_EQ(ir.Position(), 0u);
    EXPECT_FALSE(P::ReadNullableObjectIndicator(ir, false));
    EXPECT_TRUE(P::ReadNullableObjectIndicator(ir, true));
    VorbReader noSeek(ind.data(), ind.size(), false);
    try {
        P::ReadNullableObjectIndicator(noSeek, true);
        FAIL();
    } catch (const NotSupportedError& e) {
        EXPECT_STREQ(e.what(), "Readers' base stream doesn't support seeking back/forward.");
    }
}

TEST(ValueEdges, RoundTripsPerKind) {
    // Writers and readers agree over a spread of values of each kind.
    const int64_t i64s[] = {0, 1, -1, 63, 64, -64, -65, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
    const float floats[] = {
        0.0f, -0.0f, 1e-30f, 3.5f, -123.25f, 1e30f, std::numeric_limits<float>::infinity()};
    for (int64_t v : i64s) {
        auto out = Written([v](VorbWriter& w) {
            P::WriteIntZigzag(w, v);
            P::WriteUIntStepped(w, uint64_t(v));
            P::WriteVarInt(w, std::optional<int64_t>(v));
            P::WriteVarInt(w, int16_t(v));
            P::WriteVarInt(w, std::optional<int16_t>(int16_t(v)));
            P::WriteVarDecimal(w, double(v));
        });
        VorbReader r(out);
        EXPECT_EQ(P::ReadInt64Zigzag(r), v);
        EXPECT_EQ(P::ReadUInt64Stepped(r), uint64_t(v));
        EXPECT_EQ(P::ReadVarInt64Nullable(r), v);
        EXPECT_EQ(P::ReadVarInt16(r), int16_t(v));
        EXPECT_EQ(P::ReadVarInt16Nullable(r), int16_t(v));
        EXPECT_EQ(P::ReadVarDouble(r), double(v));
        EXPECT_TRUE(r.AtEnd());
    }
    for (float f : floats) {
        auto out = Written([f](VorbWriter& w) {
            P::WriteVarDecimal(w, f);
            P::WriteVarDecimal(w, std::optional<float>(f));
        });
        VorbReader r(out);
        float a = P::ReadVarSingle(r);
        auto b = P::ReadVarSingleNullable(r);
        EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(f));
        ASSERT_TRUE(b);
        EXPECT_EQ(std::bit_cast<uint32_t>(*b), std::bit_cast<uint32_t>(f));
    }
}

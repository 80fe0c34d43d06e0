/*
 * Turns numbers into short byte sequences and back over a VorbWriter and a VorbReader. The
 * trimmed, compact and nullable forms open with a byte whose top bits tell a value held in that
 * byte from a count or marker with more bytes behind it. The same byte can mean different things
 * in different forms, so each writer must be paired with the reader of its own form. Writers strip
 * zero bytes with the private helpers and then pick the shortest form; readers check a count
 * before copying. Nothing is kept between calls except the stream's position.
 */
#pragma once
// The value forms of the wire format: stepped and zigzag integers, the compact
// 16-bit form, trimmed floating-point and decimal forms, and their nullable
// variants with a marker byte. All multi-byte quantities are little-endian.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "model/serializer/VorbErrors.h"
#include "model/serializer/VorbStream.h"
#include "model/serializer/VorbValues.h"

namespace Oradun::Vorb {

// The bytes of a value in one of the trimmed or compact forms.
struct VarBinary {
    // Sixteen bytes hold the widest value, a Decimal's four 32-bit words.
    uint8_t bytes[16] = {};
    // How many bytes from the start are in use. Integers and floating point give at least 1; a
    // Decimal with all four words zero gives 0.
    int count = 0;
};

struct PrimitivesConvertion {
    static constexpr uint8_t NoflagNoNumInByte = 0;
    // The largest value that fits in the six bits below the two marker bits.
    static constexpr uint8_t NullableMaxNumInByte = 63;
    // Tested as a bit, so any marker from 128 to 255 reads as absent, not just 128.
    static constexpr uint8_t NullableFlagNullNum = 128;
    static constexpr uint8_t NullableFlagNullMask = 127;
    static constexpr uint8_t NullableFlagInsideNum = 64;
    static constexpr uint8_t NullableFlagInsideMask = 191;
    static constexpr uint8_t ActualMaxNumInByte = 127;
    // The same number as NullableFlagNullNum with another meaning: byte 0x80 is an inline zero in
    // the plain forms and an absent value in the nullable ones.
    static constexpr uint8_t ActualFlagInsideNum = 128;
    static constexpr uint8_t ActualFlagInsideMask = 127;
    static constexpr uint8_t NullableObjectIndicator = 255;

    static constexpr const char* kInvalidInt = "Invalid integer value in the input stream.";
    static constexpr const char* kInvalidLong = "Invalid integer long in the input stream.";
    static constexpr const char* kInvalidCount = "Invalid byte count in the input stream.";
    static constexpr const char* kInvalidDecimal = "Invalid decimal value in the input stream.";

    // ---- zigzag maps ----
    static constexpr uint32_t ZigZagInt32(int32_t n) { return (uint32_t(n) << 1) ^ uint32_t(n >> 31); }
    // The low bit carries the sign: 0u - 1u gives all ones and flips every bit, 0 leaves them. For
    // u = 3, 1 ^ 0xFFFFFFFF is 0xFFFFFFFE, which is -2. The subtraction is unsigned so that it
    // wraps by definition.
    static constexpr int32_t UnZigZagInt32(uint32_t u) { return int32_t((u >> 1) ^ (0u - (u & 1u))); }
    static constexpr uint64_t ZigZagInt64(int64_t n) { return (uint64_t(n) << 1) ^ uint64_t(n >> 63); }
    static constexpr int64_t UZigZagInt64(uint64_t u) { return int64_t((u >> 1) ^ (0ull - (u & 1ull))); }

    // ---- stepped integers ----
    static void WriteUIntStepped(VorbWriter& w, uint32_t v) { WriteStepped(w, uint64_t(v), 5); }
    // Ten 7-bit groups are needed to cover 64 bits; five cover 32. The number is the space
    // reserved, so it must not be smaller than the longest output.
    static void WriteUIntStepped(VorbWriter& w, uint64_t v) { WriteStepped(w, v, 10); }
    static void WriteIntZigzag(VorbWriter& w, int32_t v) { WriteUIntStepped(w, ZigZagInt32(v)); }
    static void WriteIntZigzag(VorbWriter& w, int64_t v) { WriteUIntStepped(w, ZigZagInt64(v)); }

    // Collects 7-bit groups, lowest first, until a byte has bit 7 clear. For AC 02 the first byte
    // gives 0x2C = 44 and the second adds 2 << 7 = 256, making 300.
    static uint32_t ReadUInt32Stepped(VorbReader& r) {
        uint8_t first = r.ReadByte();
        if (!(first & 0x80)) return first;  // small values: one byte
        uint32_t result = first & 0x7F;
        for (int i = 1, shift = 7; i < 5; ++i, shift += 7) {
            uint8_t b = r.ReadByte();
            result |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return result;
        }
        // Reached when five bytes all had bit 7 set. One more byte is consumed before the throw,
        // so the reader does not stand at the start of the bad value afterwards.
        r.ReadByte();
        throw FormatError(kInvalidInt);
    }
    static uint64_t ReadUInt64Stepped(VorbReader& r) {
        uint8_t first = r.ReadByte();
        if (!(first & 0x80)) return first;
        uint64_t result = first & 0x7F;
        // Same scheme with up to ten bytes; the tenth is shifted by 63, so just its lowest bit
        // lands in the result.
        for (int i = 1, shift = 7; i < 10; ++i, shift += 7) {
            uint8_t b = r.ReadByte();
            result |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return result;
        }
        r.ReadByte();
        throw FormatError(kInvalidLong);
    }
    static int32_t ReadInt32Zigzag(VorbReader& r) { return UnZigZagInt32(ReadUInt32Stepped(r)); }
    static int64_t ReadInt64Zigzag(VorbReader& r) { return UZigZagInt64(ReadUInt64Stepped(r)); }

    // ---- building blocks ----
    // Little-endian bytes without zero high-order bytes (at least one);
    // negative signed values keep their full width.
    static VarBinary ConvertToVarBinary(int16_t v) {
        // A negative value has the top bit set and so no zero high byte to drop: -1 becomes FF FF
        // with count 2, while 5 becomes 05 with count 1. Readers depend on this full width, since
        // they do not extend the sign.
        return v < 0 ? Le(uint16_t(v), 2) : Trim(uint16_t(v), 2);
    }
    static VarBinary ConvertToVarBinary(uint16_t v) { return Trim(v, 2); }
    static VarBinary ConvertToVarBinary(int32_t v) {
        return v < 0 ? Le(uint32_t(v), 4) : Trim(uint32_t(v), 4);
    }
    static VarBinary ConvertToVarBinary(uint32_t v) { return Trim(v, 4); }
    static VarBinary ConvertToVarBinary(int64_t v) {
        return v < 0 ? Le(uint64_t(v), 8) : Trim(uint64_t(v), 8);
    }
    static VarBinary ConvertToVarBinary(uint64_t v) { return Trim(v, 8); }
    // The high-order IEEE bytes left after dropping low-order zero bytes; a
    // positive zero keeps one zero byte.
    static VarBinary ConvertToVarBinary(float v) { return TrimLow(std::bit_cast<uint32_t>(v), 4); }
    static VarBinary ConvertToVarBinary(double v) { return TrimLow(std::bit_cast<uint64_t>(v), 8); }
    // lo, mid, hi, flags as 16 little-endian bytes less the zero bytes at the end.
    static VarBinary ConvertToVarBinary(const Decimal& d) {
        VarBinary out;
        uint32_t words[4] = {d.lo, d.mid, d.hi, d.flags};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) out.bytes[i * 4 + k] = uint8_t(words[i] >> (8 * k));
        // Unlike Trim, this may go down to 0, which the Decimal writers handle as a case of its
        // own.
        int n = 16;
        while (n > 0 && out.bytes[n - 1] == 0) --n;
        out.count = n;
        return out;
    }

    // The count is at most 16, so the two top bits of the count byte stay clear. That is how a
    // reader tells it from an inline value or an absent marker.
    static void WriteCounted(VorbWriter& w, const VarBinary& b) {
        w.Write(uint8_t(b.count));
        w.Write(b.bytes, size_t(b.count));
    }
    // Count byte, then the bytes.
    static void WriteInt(VorbWriter& w, int16_t v) { WriteCounted(w, ConvertToVarBinary(v)); }
    static void WriteInt(VorbWriter& w, uint16_t v) { WriteCounted(w, ConvertToVarBinary(v)); }
    static void WriteInt(VorbWriter& w, uint32_t v) { WriteCounted(w, ConvertToVarBinary(v)); }
    static void WriteInt(VorbWriter& w, uint64_t v) { WriteCounted(w, ConvertToVarBinary(v)); }
    // Costs more than zigzag for small negative values: -1 is 04 FF FF FF FF here and the single
    // byte 01 there.
    static void WriteIntFlagged(VorbWriter& w, int32_t v) { WriteCounted(w, ConvertToVarBinary(v)); }
    static void WriteIntFlagged(VorbWriter& w, int64_t v) { WriteCounted(w, ConvertToVarBinary(v)); }
    // The count is cut to one byte but used in full for the copy, so the caller must keep it
    // within 0 to 255.
    static void WriteDecimal(VorbWriter& w, const uint8_t* bytes, int count) {
        w.Write(uint8_t(count));
        w.Write(bytes, size_t(count));
    }
    // Count byte and kept bytes of the trimmed form, never the one-byte form.
    static void WriteDecimal(VorbWriter& w, float v) { WriteCounted(w, ConvertToVarBinary(v)); }
    static void WriteDecimal(VorbWriter& w, double v) { WriteCounted(w, ConvertToVarBinary(v)); }

    // Reads `count` bytes to the low end of a zero buffer of `width` bytes.
    static uint64_t ReadLowCounted(VorbReader& r, int count, int width) {
        // Must come before the read: the buffer has 8 bytes and a count from the stream can be
        // larger.
        if (count < 0 || count > width) throw FormatError(kInvalidCount);
        uint8_t buf[8] = {};
        r.ReadBytes(buf, size_t(count));
        uint64_t v = 0;
        // Folds from the highest byte down. Bytes not read are zero, so with count 1 a byte FF
        // yields 255, not -1.
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | buf[i];
        return v;
    }
    static int16_t ReadInt16(VorbReader& r, int count) { return int16_t(ReadLowCounted(r, count, 2)); }
    static uint16_t ReadUInt16(VorbReader& r, int count) { return uint16_t(ReadLowCounted(r, count, 2)); }
    static int32_t ReadInt32Flagged(VorbReader& r, int count) { return int32_t(ReadLowCounted(r, count, 4)); }
    static uint32_t ReadUInt32Flagged(VorbReader& r, int count) {
        return uint32_t(ReadLowCounted(r, count, 4));
    }
    static int64_t ReadInt64Flagged(VorbReader& r, int count) { return int64_t(ReadLowCounted(r, count, 8)); }
    static uint64_t ReadUInt64Flagged(VorbReader& r, int count) { return ReadLowCounted(r, count, 8); }

    // Floating point: a one-byte form carries the top byte; a count places
    // bytes at the high end.
    static float ReadFloat(uint8_t topByte) { return std::bit_cast<float>(uint32_t(topByte) << 24); }
    static float ReadFloat(VorbReader& r, int count) {
        // The load touches four bytes even when fewer are taken, hence the test on what remains. A
        // count of 0 is kept out because it would shift a 32-bit word by 32, which is undefined.
        if (count > 0 && count <= 4 && r.Remaining() >= 4) {
            // One load of the four bytes at the read position; the count's
            // bytes are its low end and become the value's high end.
            uint32_t word = LoadLe32(r.Take(size_t(count)).data());
            // For 1.5f the bytes C0 3F arrive with count 2. The two bytes after them are loaded as
            // well, but the shift by 16 pushes them out and leaves 0x3FC00000.
            return std::bit_cast<float>(word << (8 * (4 - count)));
        }
        // Takes values near the end of the data, a count of 0 (which gives 0.0f) and bad counts,
        // which throw there.
        return std::bit_cast<float>(uint32_t(ReadHighCounted(r, count, 4)));
    }
    static double ReadDouble(uint8_t topByte) { return std::bit_cast<double>(uint64_t(topByte) << 56); }
    static double ReadDouble(VorbReader& r, int count) {
        // As for float, with eight bytes loaded and a count of 0 excluded because of the shift by
        // 64.
        if (count > 0 && count <= 8 && r.Remaining() >= 8) {
            uint64_t word = LoadLe64(r.Take(size_t(count)).data());
            return std::bit_cast<double>(word << (8 * (8 - count)));
        }
        return std::bit_cast<double>(ReadHighCounted(r, count, 8));
    }
    static Decimal ReadDecimal(uint8_t wholeNumber) { return Decimal{wholeNumber, 0, 0, 0}; }
    static Decimal ReadDecimal(VorbReader& r, int count) {
        if (count < 0 || count > 16) throw FormatError(kInvalidCount);
        uint8_t buf[16] = {};
        r.ReadBytes(buf, size_t(count));
        uint32_t words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = uint32_t(buf[i * 4]) | uint32_t(buf[i * 4 + 1]) << 8 | uint32_t(buf[i * 4 + 2]) << 16 |
                       uint32_t(buf[i * 4 + 3]) << 24;
        // The flags come straight from the stream, so they are checked before a Decimal is built
        // from them. With 12 bytes or fewer they are zero.
        if (!Decimal::ValidFlags(words[3])) throw FormatError(kInvalidDecimal);
        return Decimal{words[0], words[1], words[2], words[3]};
    }

    // ---- compact 16-bit form ----
    static void WriteVarInt(VorbWriter& w, int16_t v) {
        // The cast makes negative values large, so they take the counted form: 5 is 85, 200 is 01
        // C8 and -1 is 02 FF FF.
        if (uint16_t(v) < 0x80)
            w.Write(uint8_t(0x80 | uint16_t(v)));
        else
            WriteInt(w, v);
    }
    static void WriteVarInt(VorbWriter& w, uint16_t v) {
        if (v < 0x80)
            w.Write(uint8_t(0x80 | v));
        else
            WriteInt(w, v);
    }
    static int16_t ReadVarInt16(VorbReader& r) { return int16_t(ReadVarUInt16(r)); }
    static uint16_t ReadVarUInt16(VorbReader& r) {
        uint8_t b = r.ReadByte();
        if (b & 0x80) return uint16_t(b & 0x7F);
        // With bit 7 clear the byte is a count; anything above 2 is rejected by ReadLowCounted.
        return ReadUInt16(r, b & 0x7F);
    }

    // ---- plain forwards ----
    static void WriteVarInt(VorbWriter& w, int32_t v) { WriteIntZigzag(w, v); }
    static void WriteVarInt(VorbWriter& w, int64_t v) { WriteIntZigzag(w, v); }
    static void WriteVarInt(VorbWriter& w, uint32_t v) { WriteUIntStepped(w, v); }
    static void WriteVarInt(VorbWriter& w, uint64_t v) { WriteUIntStepped(w, v); }
    static int32_t ReadVarInt32(VorbReader& r) { return ReadInt32Zigzag(r); }
    static int64_t ReadVarInt64(VorbReader& r) { return ReadInt64Zigzag(r); }
    static uint32_t ReadVarUInt32(VorbReader& r) { return ReadUInt32Stepped(r); }
    static uint64_t ReadVarUInt64(VorbReader& r) { return ReadUInt64Stepped(r); }

    // ---- nullable integers ----
    // 0x80 absent, 0x40 + value for 0..63, else 0x00 and the full form.
    static void WriteVarInt(VorbWriter& w, std::optional<int32_t> v) { WriteNullableWide(w, v); }
    static void WriteVarInt(VorbWriter& w, std::optional<int64_t> v) { WriteNullableWide(w, v); }
    static void WriteVarInt(VorbWriter& w, std::optional<uint32_t> v) { WriteNullableWide(w, v); }
    static void WriteVarInt(VorbWriter& w, std::optional<uint64_t> v) { WriteNullableWide(w, v); }
    // As above, but a value outside 0..63 is its count byte and bytes.
    static void WriteVarInt(VorbWriter& w, std::optional<int16_t> v) { WriteNullableShort(w, v); }
    static void WriteVarInt(VorbWriter& w, std::optional<uint16_t> v) { WriteNullableShort(w, v); }

    static std::optional<int32_t> ReadVarInt32Nullable(VorbReader& r) {
        // The lambda supplies the full form that follows a marker with neither flag set, and it
        // has to match the one WriteNullableWide uses for this type: zigzag for signed, stepped
        // for unsigned.
        return ReadNullableWide<int32_t>(r, [](VorbReader& x) { return ReadInt32Zigzag(x); });
    }
    static std::optional<int64_t> ReadVarInt64Nullable(VorbReader& r) {
        return ReadNullableWide<int64_t>(r, [](VorbReader& x) { return ReadInt64Zigzag(x); });
    }
    static std::optional<uint32_t> ReadVarUInt32Nullable(VorbReader& r) {
        return ReadNullableWide<uint32_t>(r, [](VorbReader& x) { return ReadUInt32Stepped(x); });
    }
    static std::optional<uint64_t> ReadVarUInt64Nullable(VorbReader& r) {
        return ReadNullableWide<uint64_t>(r, [](VorbReader& x) { return ReadUInt64Stepped(x); });
    }
    static std::optional<int16_t> ReadVarInt16Nullable(VorbReader& r) {
        auto v = ReadVarUInt16Nullable(r);
        if (!v) return std::nullopt;
        // Only the type changes; a negative value arrived with both its bytes, so the bits are
        // already complete.
        return int16_t(*v);
    }
    static std::optional<uint16_t> ReadVarUInt16Nullable(VorbReader& r) {
        uint8_t m = r.ReadByte();
        if (m & NullableFlagNullNum) return std::nullopt;
        if (m & NullableFlagInsideNum) return uint16_t(m & 0x3F);
        // The marker is itself the count here. A marker of 0 therefore reads as a present value 0,
        // though the writer puts a zero inside the marker as 0x40.
        return ReadUInt16(r, m & 0x3F);
    }

    // ---- trimmed floating point and decimal ----
    static void WriteVarDecimal(VorbWriter& w, float v) {
        WriteTrimmedBits(w, std::bit_cast<uint32_t>(v), 4);
    }
    // 2.0 has 0x40 as its only non-zero byte and is written as the single byte C0; 1.0 keeps two
    // bytes and is written 02 F0 3F.
    static void WriteVarDecimal(VorbWriter& w, double v) {
        WriteTrimmedBits(w, std::bit_cast<uint64_t>(v), 8);
    }
    static void WriteVarDecimal(VorbWriter& w, const Decimal& v) {
        VarBinary b = ConvertToVarBinary(v);
        // Zero has no bytes left and would otherwise be written as a count of 0; it takes the
        // inline form with value 0 instead.
        if (b.count == 0)
            w.Write(ActualFlagInsideNum);
        else if (b.count == 1 && b.bytes[0] < 0x80)
            w.Write(uint8_t(ActualFlagInsideNum | b.bytes[0]));
        else
            WriteCounted(w, b);
    }
    // The inline limit is lower than in the plain form: 0.5f (top byte 0x3F) is the single byte
    // 7F, but 2.0f (top byte 0x40) needs 01 40.
    static void WriteVarDecimal(VorbWriter& w, std::optional<float> v) {
        if (!v)
            w.Write(NullableFlagNullNum);
        else
            WriteNullableTrimmedBits(w, std::bit_cast<uint32_t>(*v), 4);
    }
    static void WriteVarDecimal(VorbWriter& w, std::optional<double> v) {
        if (!v)
            w.Write(NullableFlagNullNum);
        else
            WriteNullableTrimmedBits(w, std::bit_cast<uint64_t>(*v), 8);
    }
    static void WriteVarDecimal(VorbWriter& w, const std::optional<Decimal>& v) {
        if (!v)
            w.Write(NullableFlagNullNum);
        else {
            VarBinary b = ConvertToVarBinary(*v);
            if (b.count == 0)
                w.Write(NullableFlagInsideNum);
            else
                WriteNullableTrimmed(w, b);
        }
    }

    static float ReadVarSingle(VorbReader& r) {
        uint8_t b = r.ReadByte();
        // The seven bits are the top byte of the IEEE value, not a number: C0 gives 0x40000000,
        // which is 2.0f. Negative values have bit 7 set in that byte and so never come inline.
        if (b & 0x80) return ReadFloat(uint8_t(b & 0x7F));
        return ReadFloat(r, b & 0x7F);
    }
    static double ReadVarDouble(VorbReader& r) {
        uint8_t b = r.ReadByte();
        if (b & 0x80) return ReadDouble(uint8_t(b & 0x7F));
        return ReadDouble(r, b & 0x7F);
    }
    static Decimal ReadVarDecimal(VorbReader& r) {
        uint8_t b = r.ReadByte();
        if (b & 0x80) return ReadDecimal(uint8_t(b & 0x7F));
        return ReadDecimal(r, b & 0x7F);
    }
    static std::optional<float> ReadVarSingleNullable(VorbReader& r) {
        uint8_t m = r.ReadByte();
        // A marker of 0 also counts as absent. The writer never produces it, since a trimmed value
        // keeps at least one byte.
        if ((m & NullableFlagNullNum) || m == 0) return std::nullopt;
        if (m & NullableFlagInsideNum) return ReadFloat(uint8_t(m & 0x3F));
        return ReadFloat(r, m & 0x3F);
    }
    static std::optional<double> ReadVarDoubleNullable(VorbReader& r) {
        uint8_t m = r.ReadByte();
        if ((m & NullableFlagNullNum) || m == 0) return std::nullopt;
        if (m & NullableFlagInsideNum) return ReadDouble(uint8_t(m & 0x3F));
        return ReadDouble(r, m & 0x3F);
    }
    static std::optional<Decimal> ReadVarDecimalNullable(VorbReader& r) {
        uint8_t m = r.ReadByte();
        // Here a marker of 0 is not absent, unlike for float and double: it is a count of 0 and
        // reads as a Decimal zero.
        if (m & NullableFlagNullNum) return std::nullopt;
        if (m & NullableFlagInsideNum) return ReadDecimal(uint8_t(m & 0x3F));
        return ReadDecimal(r, m & 0x3F);
    }

    // The nullable form of any number kind that has one.
    template <class U>
    static void WriteNullableNumber(VorbWriter& w, const U& v) {
        // Wrapping the value in an optional selects the nullable overload. Passing v directly
        // would pick the plain form, which the nullable readers misread.
        if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double> || std::is_same_v<U, Decimal>)
            WriteVarDecimal(w, std::optional<U>(v));
        else
            WriteVarInt(w, std::optional<U>(v));
    }
    template <class U>
    static void WriteNullableNumberOrNone(VorbWriter& w, const std::optional<U>& v) {
        // The absent marker is the same byte for every number kind, so no branch on U is needed.
        if (!v)
            w.Write(NullableFlagNullNum);
        else
            WriteNullableNumber(w, *v);
    }
    template <class U>
    static std::optional<U> ReadNullableNumber(VorbReader& r) {
        // Overloads cannot be chosen by return type, so the reader is picked by comparing types.
        // Anything not listed ends in the Decimal branch.
        if constexpr (std::is_same_v<U, int16_t>)
            return ReadVarInt16Nullable(r);
        else if constexpr (std::is_same_v<U, uint16_t>)
            return ReadVarUInt16Nullable(r);
        else if constexpr (std::is_same_v<U, int32_t>)
            return ReadVarInt32Nullable(r);
        else if constexpr (std::is_same_v<U, uint32_t>)
            return ReadVarUInt32Nullable(r);
        else if constexpr (std::is_same_v<U, int64_t>)
            return ReadVarInt64Nullable(r);
        else if constexpr (std::is_same_v<U, uint64_t>)
            return ReadVarUInt64Nullable(r);
        else if constexpr (std::is_same_v<U, float>)
            return ReadVarSingleNullable(r);
        else if constexpr (std::is_same_v<U, double>)
            return ReadVarDoubleNullable(r);
        else
            return ReadVarDecimalNullable(r);
    }

    // ---- little-endian reads over a byte buffer ----
    static int16_t ReadInt16(std::span<const uint8_t> b) { return int16_t(LeAt(b, 0, 2)); }
    static uint16_t ReadUInt16(std::span<const uint8_t> b) { return uint16_t(LeAt(b, 0, 2)); }
    static int32_t ReadInt32(std::span<const uint8_t> b, size_t start = 0) {
        return int32_t(LeAt(b, start, 4));
    }
    static uint32_t ReadUInt32(std::span<const uint8_t> b) { return uint32_t(LeAt(b, 0, 4)); }
    static int64_t ReadInt64(std::span<const uint8_t> b) { return int64_t(LeAt(b, 0, 8)); }
    static uint64_t ReadUInt64(std::span<const uint8_t> b) { return LeAt(b, 0, 8); }

    // ---- object indicator ----
    static void WriteNullableObjectIndicator(VorbWriter& w) { w.Write(NullableObjectIndicator); }
    static bool ReadNullableObjectIndicator(VorbReader& r, bool resetAfterRead) {
        // Checked before the byte is read and whatever resetAfterRead says, so a stream that
        // cannot seek is refused with its position unchanged.
        if (!r.CanSeek())
            throw NotSupportedError("Readers' base stream doesn't support seeking back/forward.");
        size_t at = r.Position();
        if (r.ReadByte() == NullableObjectIndicator) return true;
        // A found indicator is always consumed. With the reset, any other byte is left for the
        // next read, because it may be the first byte of what follows; without it, that byte is
        // gone.
        if (resetAfterRead) r.Seek(at);
        return false;
    }

private:
    // 7-bit groups, lowest first, bit 7 set on every byte but the last.
    static void WriteStepped(VorbWriter& w, uint64_t v, size_t maxBytes) {
        // Bytes go directly into reserved space, and only the k bytes used are committed.
        uint8_t* p = w.Reserve(maxBytes);
        size_t k = 0;
        while (v >= 0x80) {
            // The cast keeps the low seven bits plus the flag. For 300 this writes AC, then v
            // becomes 2 and the last byte is 02.
            p[k++] = uint8_t(v | 0x80);
            v >>= 7;
        }
        // Outside the loop, so that 0 still produces one byte.
        p[k++] = uint8_t(v);
        w.Commit(k);
    }
    template <class T>
    static bool InsideMarker(T v) {
        // Signed types need the lower bound as well, or negative values would be taken as fitting.
        if constexpr (std::is_signed_v<T>)
            return v >= 0 && v <= T(NullableMaxNumInByte);
        else
            return v <= T(NullableMaxNumInByte);
    }
    template <class T>
    static void WriteNullableWide(VorbWriter& w, std::optional<T> v) {
        if (!v)
            w.Write(NullableFlagNullNum);
        else if (InsideMarker(*v))
            w.Write(uint8_t(NullableFlagInsideNum + uint8_t(*v)));
        else {
            // A marker is required here because a stepped integer can begin with any byte. So 5 is
            // 45 alone, while 64 is 00 followed by its zigzag form 80 01.
            w.Write(NoflagNoNumInByte);
            if constexpr (std::is_signed_v<T>)
                WriteIntZigzag(w, *v);
            else
                WriteUIntStepped(w, *v);
        }
    }
    template <class T>
    static void WriteNullableShort(VorbWriter& w, std::optional<T> v) {
        // No separate marker byte is needed: the count is 1 or 2 and doubles as one. 100 is
        // written 01 64.
        if (!v)
            w.Write(NullableFlagNullNum);
        else if (InsideMarker(*v))
            w.Write(uint8_t(NullableFlagInsideNum + uint8_t(*v)));
        else
            WriteInt(w, *v);
    }
    // Any other marker than "absent" or "inside": the full form follows and
    // the marker's low bits are ignored.
    template <class T, class ReadFull>
    static std::optional<T> ReadNullableWide(VorbReader& r, ReadFull full) {
        uint8_t m = r.ReadByte();
        if (m & NullableFlagNullNum) return std::nullopt;
        if (m & NullableFlagInsideNum) return T(m & 0x3F);
        return full(r);
    }
    static VarBinary Le(uint64_t v, int width) {
        VarBinary out;
        for (int i = 0; i < width; ++i) out.bytes[i] = uint8_t(v >> (8 * i));
        out.count = width;
        return out;
    }
    // Drops zero bytes from the high end but stops at one, so 0 keeps a byte and 0x012C at width 4
    // becomes 2C 01.
    static VarBinary Trim(uint64_t v, int width) {
        VarBinary out = Le(v, width);
        while (out.count > 1 && out.bytes[out.count - 1] == 0) --out.count;
        return out;
    }
    // IEEE bits without their low-order zero bytes: how many bytes are kept
    // (a positive zero keeps one zero byte) and those bytes, lowest first.
    struct TrimmedBits {
        int count;
        uint64_t kept;
    };
    static TrimmedBits TrimLowBits(uint64_t v, int width) {
        // Zero has to leave early: countr_zero would return 64, making first 8, the count zero or
        // negative and the shift undefined.
        if (v == 0) return {1, 0};
        // Dividing by 8 rounds down to whole bytes. 0x3FC00000 has 22 zero bits, so two bytes go
        // and 0x3FC0 is kept. Negative zero keeps its byte 0x80, and with it the sign.
        int first = std::countr_zero(v) >> 3;
        return {width - first, v >> (8 * first)};
    }
    static VarBinary TrimLow(uint64_t v, int width) {
        TrimmedBits t = TrimLowBits(v, width);
        VarBinary out;
        out.count = t.count;
        for (int i = 0; i < t.count; ++i) out.bytes[i] = uint8_t(t.kept >> (8 * i));
        return out;
    }
    // Count byte, then the kept bytes; written through a local pointer since
    // this is the hot path of every position and angle on the wire.
    static void WriteCountedBits(VorbWriter& w, TrimmedBits t) {
        // One count byte and at most eight value bytes.
        uint8_t* p = w.Reserve(9);
        p[0] = uint8_t(t.count);
        for (int i = 0; i < t.count; ++i) p[1 + i] = uint8_t(t.kept >> (8 * i));
        w.Commit(size_t(t.count) + 1);
    }
    static void WriteTrimmedBits(VorbWriter& w, uint64_t bits, int width) {
        TrimmedBits t = TrimLowBits(bits, width);
        // Bit 7 is the inline flag, so a kept byte that uses it, as in -2.0f (0xC0), must be
        // written with a count: 01 C0.
        if (t.count == 1 && t.kept < 0x80)
            w.Write(uint8_t(ActualFlagInsideNum | t.kept));
        else
            WriteCountedBits(w, t);
    }
    static void WriteNullableTrimmedBits(VorbWriter& w, uint64_t bits, int width) {
        TrimmedBits t = TrimLowBits(bits, width);
        // Two marker bits are taken in this form, which leaves six for the value.
        if (t.count == 1 && t.kept <= NullableMaxNumInByte)
            w.Write(uint8_t(NullableFlagInsideNum + t.kept));
        else
            WriteCountedBits(w, t);
    }
    static void WriteNullableTrimmed(VorbWriter& w, const VarBinary& b) {
        if (b.count == 1 && b.bytes[0] <= NullableMaxNumInByte)
            w.Write(uint8_t(NullableFlagInsideNum + b.bytes[0]));
        else
            WriteCounted(w, b);
    }
    // Little-endian words from any address.
    static uint32_t LoadLe32(const uint8_t* p) {
        uint32_t v;
        // Copying avoids the alignment and aliasing rules that a cast pointer would break, as the
        // read position can be any address.
        std::memcpy(&v, p, 4);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
        return v;
    }
    static uint64_t LoadLe64(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        return v;
    }
    static uint64_t ReadHighCounted(VorbReader& r, int count, int width) {
        // Comes first, since a count above the width would place the destination before the
        // buffer.
        if (count < 0 || count > width) throw FormatError(kInvalidCount);
        uint8_t buf[8] = {};
        // The bytes land at the high end: count 2 at width 4 fills buf[2] and buf[3], and the low
        // bytes that the writer dropped stay zero.
        r.ReadBytes(buf + (width - count), size_t(count));
        uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | buf[i];
        return v;
    }
    static uint64_t LeAt(std::span<const uint8_t> b, size_t start, int width) {
        // Testing start first keeps the unsigned subtraction from wrapping, and comparing the
        // remainder avoids a sum that could overflow for a huge start.
        if (start > b.size() || b.size() - start < size_t(width))
            throw ArgumentOutOfRangeError("Buffer too short for the value.", "buffer");
        uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[start + size_t(i)];
        return v;
    }
};

}  // namespace Oradun::Vorb

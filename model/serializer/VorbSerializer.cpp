/*
 * Encodes and decodes text, byte blocks, dates, identifiers and versions for the wire. Each writer
 * has a reader that must take the parts in the same order and integer encoding, because no tags
 * are written between them. Incoming text goes through DecodeUtf8Into, which replaces ill-formed
 * bytes, while bad lengths, ticks or kinds raise FormatError.
 */
#include "model/serializer/VorbSerializer.h"

#include <cstring>
#include <limits>

namespace Oradun::Vorb {

using P = PrimitivesConvertion;

// Null is one flag byte of its own, so it stays distinct from empty text, which is written as a
// length of zero.
void VorbSerializer::WriteString(VorbWriter& w, const std::string* text) {
    if (!text) {
        w.Write(P::NullableFlagNullNum);
        return;
    }
    if (text->size() > size_t(std::numeric_limits<int32_t>::max()))
        throw ArgumentOutOfRangeError("Text is too long to be written.", "value");
    size_t n = text->size();
    // Short text folds its length into the flag byte: 5 bytes of text take 6 on the wire, the
    // first being NullableFlagInsideNum + 5.
    if (n <= P::NullableMaxNumInByte) {
        uint8_t* p = w.Reserve(n + 1);
        p[0] = uint8_t(P::NullableFlagInsideNum + n);
        std::memcpy(p + 1, text->data(), n);
        w.Commit(n + 1);
        return;
    }
    P::WriteVarInt(w, std::optional<int32_t>(int32_t(n)));
    w.Write(reinterpret_cast<const uint8_t*>(text->data()), n);
}

// Returns false for null and leaves out empty, so only the result tells null from empty text.
bool VorbSerializer::ReadStringInto(VorbReader& r, std::string& out) {
    std::optional<int32_t> n = P::ReadVarInt32Nullable(r);
    if (!n) {
        out.clear();
        return false;
    }
    if (*n < 0) throw FormatError("Negative text length in the input stream.");
    // A length past the end yields the bytes that remain.
    DecodeUtf8Into(r.Take(size_t(*n)), out);
    return true;
}

NString VorbSerializer::ReadString(VorbReader& r) {
    std::string s;
    if (!ReadStringInto(r, s)) return std::nullopt;
    return s;
}

void VorbSerializer::WriteBytes(VorbWriter& w, std::span<const uint8_t> bytes) {
    if (bytes.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw ArgumentOutOfRangeError("Byte array is too long to be written.", "value");
    P::WriteIntZigzag(w, int32_t(bytes.size()));
    w.Write(bytes.data(), bytes.size());
}

std::vector<uint8_t> VorbSerializer::ReadBytes(VorbReader& r) {
    int32_t n = P::ReadInt32Zigzag(r);
    if (n < 0) throw FormatError("Negative byte array length in the input stream.");
    // The vector is sized from the run actually taken, not from the declared length.
    auto run = r.Take(size_t(n));
    return std::vector<uint8_t>(run.begin(), run.end());
}

void VorbSerializer::WriteDateTime(VorbWriter& w, const DateTime& v) {
    w.Write(uint8_t(v.kind));
    // The two extremes travel as the short markers 0 and 1 instead of their tick counts.
    int64_t n = v.ticks == DateTime::MinTicks ? 0 : v.ticks == DateTime::MaxTicks ? 1 : v.ticks;
    P::WriteIntZigzag(w, n);
}

DateTime VorbSerializer::ReadDateTime(VorbReader& r) {
    uint8_t kind = r.ReadByte();
    int64_t n = P::ReadInt64Zigzag(r);
    // Markers are resolved before the checks below, so the kind byte is consumed but ignored for
    // them.
    if (n == 0) return DateTime::MinValue();
    if (n == 1) return DateTime::MaxValue();
    if (n < DateTime::MinTicks || n > DateTime::MaxTicks)
        throw FormatError("Invalid date-time ticks in the input stream.");
    if (kind > 2) throw FormatError("Invalid date-time kind in the input stream.");
    return DateTime{n, DateTime::Kind(kind)};
}

void VorbSerializer::WriteDateTimeOffset(VorbWriter& w, const DateTimeOffset& v) {
    P::WriteVarInt(w, v.offsetMinutes);
    P::WriteIntZigzag(w, v.ticks);
}

DateTimeOffset VorbSerializer::ReadDateTimeOffset(VorbReader& r) {
    int16_t offset = P::ReadVarInt16(r);
    int64_t ticks = P::ReadInt64Zigzag(r);
    if (offset > DateTimeOffset::MaxOffsetMinutes || offset < -DateTimeOffset::MaxOffsetMinutes)
        throw FormatError("Invalid date-time offset in the input stream.");
    if (ticks < 0 || ticks > DateTime::MaxTicks)
        throw FormatError("Invalid date-time ticks in the input stream.");
    // Ticks hold local time, so the UTC instant must fit the range too: 01:00 on the first day
    // with offset +120 would fall an hour before tick 0 and is rejected.
    int64_t utc = ticks - int64_t(offset) * 60 * DateTime::TicksPerSecond;
    if (utc < 0 || utc > DateTime::MaxTicks)
        throw FormatError("Invalid date-time ticks in the input stream.");
    return DateTimeOffset{ticks, offset};
}

void VorbSerializer::WriteGuid(VorbWriter& w, const Guid& v) {
    // An empty identifier is just length 0 with no bytes after it; ReadGuid answers that with a
    // default Guid.
    if (v.IsEmpty()) {
        P::WriteIntZigzag(w, int32_t(0));
        return;
    }
    P::WriteIntZigzag(w, int32_t(16));
    w.Write(v.bytes.data(), 16);
}

Guid VorbSerializer::ReadGuid(VorbReader& r) {
    int32_t n = P::ReadInt32Zigzag(r);
    Guid g;
    if (n == 0) return g;
    if (n != 16 || r.ReadBytes(g.bytes.data(), 16) != 16)
        throw FormatError("Invalid identifier length in the input stream.");
    return g;
}

void VorbSerializer::WriteVersion(VorbWriter& w, const Version& v) {
    std::string text = v.ToString();
    WriteString(w, &text);
}

Version VorbSerializer::ReadVersion(VorbReader& r) {
    NString text = ReadString(r);
    // Null text and text that does not parse both end in the same FormatError.
    std::optional<Version> v = text ? Version::Parse(*text) : std::nullopt;
    if (!v) throw FormatError("Invalid version text in the input stream.");
    return *v;
}

int64_t VorbSerializer::ConvertDateTimeToEpochTime(const DateTime& dt) {
    // Dropping the fraction before subtracting rounds towards the earlier second: 1.5 s before the
    // epoch gives -2, where dividing the difference directly would give -1.
    int64_t whole = dt.ticks - dt.ticks % DateTime::TicksPerSecond;
    return (whole - UnixEpochTicks) / DateTime::TicksPerSecond;
}

DateTime VorbSerializer::ConvertToDateTimeFromEpoch(int64_t seconds) {
    return DateTime{UnixEpochTicks + seconds * DateTime::TicksPerSecond, DateTime::Kind::Utc};
}

// ORs all bytes together and tests the high bits once at the end; byte order does not matter
// because the mask is the same for every byte. Empty input counts as ASCII.
static bool IsAscii(const uint8_t* p, size_t n) {
    uint64_t acc = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p + i, 8);
        acc |= chunk;
    }
    for (; i < n; ++i) acc |= p[i];
    return (acc & 0x8080808080808080ull) == 0;
}

// The bytes taken by the multi-byte sequence that starts at p[0] (n > 0
// bytes available): its length when well formed (*valid set), else the
// length of its maximal ill-formed subpart. Overlong forms, surrogates and
// values above U+10FFFF are ill formed.
static size_t Utf8Sequence(const uint8_t* p, size_t n, bool* valid) {
    uint8_t c = p[0];
    size_t len = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // The narrowed second-byte ranges shut out overlong forms (E0, F0), surrogates (ED) and values
    // above U+10FFFF (F4). Stray continuation bytes, C0, C1 and F5 to FF match no case and keep
    // len 0.
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0)
        len = 3, lo = 0xA0;
    else if (c == 0xED)
        len = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
        len = 3;
    else if (c == 0xF0)
        len = 4, lo = 0x90;
    else if (c == 0xF4)
        len = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    size_t k = 1;
    // Stops at the first byte that cannot continue the sequence, leaving it for the caller: E2 82
    // 41 returns 2 as invalid, and 41 is then read as a plain letter. k starts at 1, so the caller
    // always advances.
    while (k < len && k < n) {
        uint8_t b = p[k];
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
        ++k;
    }
    *valid = len != 0 && k == len;
    return k;
}

void VorbSerializer::DecodeUtf8Into(std::span<const uint8_t> in, std::string& out) {
    const uint8_t* p = in.data();
    const size_t n = in.size();
    if (IsAscii(p, n)) {
        out.assign(reinterpret_cast<const char*>(p), n);
        return;
    }
    out.clear();
    // A starting size only: one bad byte becomes a three-byte U+FFFD, so the result can outgrow
    // the input.
    out.reserve(n);
    size_t i = 0, run = 0;  // well-formed bytes from `run` are copied in one go
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        bool valid;
        size_t k = Utf8Sequence(p + i, n - i, &valid);
        if (!valid) {
            // Flushes the good bytes before the bad ones, then restarts the run after them: 41 FF
            // 42 becomes A, U+FFFD, B.
            out.append(reinterpret_cast<const char*>(p + run), i - run);
            out.append("\xEF\xBF\xBD");
            run = i + k;
        }
        i += k;
    }
    // Copies the tail after the last replacement, or the whole input if nothing was replaced.
    out.append(reinterpret_cast<const char*>(p + run), n - run);
}

std::string VorbSerializer::DecodeUtf8(std::span<const uint8_t> in) {
    std::string out;
    DecodeUtf8Into(in, out);
    return out;
}

}  // namespace Oradun::Vorb

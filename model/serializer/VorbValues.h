#pragma once
// Value types the wire format carries that C++ has no exact equal for. Each
// holds exactly the fields that travel; arithmetic on them is not our job.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace Oradun::Vorb {

// Nullable text: absent and empty are different values on the wire.
using NString = std::optional<std::string>;

// 128-bit decimal: a 96-bit magnitude and a flags word (scale 0..28 in bits
// 16..23, sign in bit 31).
struct Decimal {
    uint32_t lo = 0, mid = 0, hi = 0, flags = 0;

    static constexpr uint32_t kScaleMask = 0x00FF0000u;
    static constexpr uint32_t kSignMask = 0x80000000u;

    static Decimal FromInt(int64_t v) {
        Decimal d;
        uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        d.lo = uint32_t(m);
        d.mid = uint32_t(m >> 32);
        if (v < 0) d.flags = kSignMask;
        return d;
    }
    int Scale() const { return int((flags & kScaleMask) >> 16); }
    bool IsNegative() const { return (flags & kSignMask) != 0; }
    // Flags that a decimal may legally hold.
    static bool ValidFlags(uint32_t f) {
        return (f & ~(kScaleMask | kSignMask)) == 0 && ((f & kScaleMask) >> 16) <= 28;
    }
    auto operator<=>(const Decimal&) const = default;
};

// 100-nanosecond ticks since 0001-01-01 00:00:00 and a kind.
struct DateTime {
    enum class Kind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };
    static constexpr int64_t MinTicks = 0;
    static constexpr int64_t MaxTicks = 3155378975999999999LL;
    static constexpr int64_t TicksPerSecond = 10000000LL;
    static constexpr int64_t TicksPerDay = 864000000000LL;

    int64_t ticks = 0;
    Kind kind = Kind::Unspecified;

    static DateTime MinValue() { return {MinTicks, Kind::Unspecified}; }
    static DateTime MaxValue() { return {MaxTicks, Kind::Unspecified}; }
    // Proleptic Gregorian calendar date at midnight.
    static DateTime FromDate(int year, int month, int day, Kind kind = Kind::Unspecified);
    auto operator<=>(const DateTime&) const = default;
};

// Clock ticks of a local time and that time's offset from UTC in minutes.
struct DateTimeOffset {
    int64_t ticks = 0;
    int16_t offsetMinutes = 0;
    static constexpr int16_t MaxOffsetMinutes = 14 * 60;
    auto operator<=>(const DateTimeOffset&) const = default;
};

// Signed duration in 100-nanosecond ticks.
struct TimeSpan {
    int64_t ticks = 0;
    static TimeSpan FromSeconds(int64_t s) { return {s * DateTime::TicksPerSecond}; }
    auto operator<=>(const TimeSpan&) const = default;
};

// 128-bit identifier stored in its wire byte order (the mixed-endian layout).
struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool IsEmpty() const {
        for (uint8_t b : bytes)
            if (b) return false;
        return true;
    }
    // Parses the canonical "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" text.
    static std::optional<Guid> Parse(const std::string& text);
    std::string ToString() const;
    auto operator<=>(const Guid&) const = default;
};

// Version number of two to four dotted parts; unset parts are -1.
struct Version {
    int32_t major = 0, minor = 0, build = -1, revision = -1;
    std::string ToString() const;
    // Accepts "a.b", "a.b.c" or "a.b.c.d" of non-negative 32-bit numbers.
    static std::optional<Version> Parse(const std::string& text);
    auto operator<=>(const Version&) const = default;
};

}  // namespace Oradun::Vorb

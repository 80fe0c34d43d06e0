/*
 * Turns calendar dates into ticks, and GUID and version text into values and back. Parsing gives
 * nullopt as soon as a check fails, whereas FromDate checks nothing and relies on its caller. Both
 * directions of Guid use the same byte permutation between text order and wire order.
 */
#include "model/serializer/VorbValues.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace Oradun::Vorb {

DateTime DateTime::FromDate(int year, int month, int day, Kind kind) {
    // Days since 0001-01-01 in the proleptic Gregorian calendar.
    static constexpr int kCum[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Whole years before this one, plus a day for each leap year among them. For 2000-03-01, y is
    // 1999: 729635 + 499 - 19 + 4 gives 730119, kCum adds 59, and the leap day below makes 730179.
    // The month must be 1 to 12, since it indexes kCum.
    int64_t y = year - 1;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kCum[month - 1] + (day - 1);
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (leap && month > 2) ++days;
    return {days * TicksPerDay, kind};
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Guid> Guid::Parse(const std::string& text) {
    // Canonical text order is the big-endian reading of the three leading
    // fields; the wire layout keeps those three little-endian.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    uint8_t canon[16];
    int k = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        int a = HexDigit(text[i]), b = HexDigit(text[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        canon[k++] = uint8_t(a * 16 + b);
        i += 2;
    }
    Guid g;
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // Text starting 00112233-4455 is stored as 33 22 11 00 55 44.
    for (int i = 0; i < 16; ++i) g.bytes[i] = canon[kOrder[i]];
    return g;
}

std::string Guid::ToString() const {
    // The permutation undoes itself, so the table used for parsing also restores text order.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        uint8_t b = bytes[kOrder[i]];
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

std::string Version::ToString() const {
    std::string s = std::to_string(major) + "." + std::to_string(minor);
    // A revision without a build is left out.
    if (build >= 0) {
        s += "." + std::to_string(build);
        if (revision >= 0) s += "." + std::to_string(revision);
    }
    return s;
}

std::optional<Version> Version::Parse(const std::string& text) {
    std::vector<int32_t> parts;
    const char* p = text.data();
    const char* end = p + text.size();
    while (true) {
        int32_t v = 0;
        // from_chars would take a minus sign, so a digit is required first; this also refuses
        // empty text and a trailing dot.
        if (p == end || *p < '0' || *p > '9') return std::nullopt;
        auto [q, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || v < 0) return std::nullopt;
        parts.push_back(v);
        p = q;
        if (p == end) break;
        if (*p != '.' || parts.size() == 4) return std::nullopt;
        ++p;
    }
    if (parts.size() < 2) return std::nullopt;
    Version ver;
    ver.major = parts[0];
    ver.minor = parts[1];
    if (parts.size() > 2) ver.build = parts[2];
    if (parts.size() > 3) ver.revision = parts[3];
    return ver;
}

}  // namespace Oradun::Vorb

/*
 * Turns DateTime tick counts into fixed-width calendar text and parses two text forms back.
 * Formatting splits the ticks into a day count and a time of day, then derives the date by integer
 * arithmetic. Both parsers check separators and digits at fixed positions and hand the numbers to
 * one shared range check, which builds the value. Malformed text gives an absent result, while
 * ticks that cannot be formatted throw.
 */
#include "database/json/JsonScalarText.h"

#include <cstdio>

#include "database/json/JsonError.h"

namespace MMO::DbProxy {

using Oradun::Vorb::DateTime;

namespace {

constexpr int64_t kTicksPerMillisecondTenth = 1000;  // one "f" digit of four
constexpr int64_t kDaysTo1970 = 719162;              // 0001-01-01 to 1970-01-01

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Civil date of a day count since 1970-01-01 (era-based, proleptic Gregorian).
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    // Day 0 moves to 0000-03-01, so the leap day falls at the end of each counted year. For
    // 1970-01-01, z becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1,
    // month 1 and year 369 + 1600 + 1.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// n decimal digits at text[pos]; false on anything else.
bool Digits(std::string_view text, size_t pos, size_t n, int& out) {
    // The bounds test lets callers pass positions near the end of the text. On failure out may
    // hold a partial number.
    if (pos + n > text.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<DateTime> Compose(int y, int mo, int d, int h, int mi, int s, int64_t fractionTicks,
                                DateTime::Kind kind) {
    // The month is checked before DaysInMonth uses it as an array index. Time parts need no lower
    // bound because Digits yields no negatives. Hour 24 and second 60 are refused.
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 ||
        s > 59)
        return std::nullopt;
    DateTime dt = DateTime::FromDate(y, mo, d, kind);
    dt.ticks += ((int64_t(h) * 60 + mi) * 60 + s) * DateTime::TicksPerSecond + fractionTicks;
    return dt;
}

}  // namespace

std::string_view JsonScalarText::Trim(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string JsonScalarText::FormatDateTime(const DateTime& v) {
    // Must precede the divisions: negative ticks would give negative remainders.
    if (v.ticks < DateTime::MinTicks || v.ticks > DateTime::MaxTicks)
        throw JsonError("DateTime ticks " + std::to_string(v.ticks) + " are outside the calendar");
    const int64_t days = v.ticks / DateTime::TicksPerDay;
    const int64_t inDay = v.ticks % DateTime::TicksPerDay;
    int y, mo, d;
    CivilFromDays(days - kDaysTo1970, y, mo, d);
    const int64_t secs = inDay / DateTime::TicksPerSecond;
    // Cuts rather than rounds: 1234567 ticks into a second print as .1234.
    const int64_t frac = (inDay % DateTime::TicksPerSecond) / kTicksPerMillisecondTenth;
    char buf[64];  // room for any int the compiler cannot bound
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%04d", y, mo, d, int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60), int(frac));
    return buf;
}

std::optional<DateTime> JsonScalarText::ParseExactDateTime(std::string_view t) {
    int y, mo, d, h, mi, s, f;
    // The length test comes first, making the fixed indexes below valid. Surrounding blanks are
    // not trimmed here.
    if (t.size() != 24 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':' ||
        t[19] != '.')
        return std::nullopt;
    if (!Digits(t, 0, 4, y) || !Digits(t, 5, 2, mo) || !Digits(t, 8, 2, d) || !Digits(t, 11, 2, h) ||
        !Digits(t, 14, 2, mi) || !Digits(t, 17, 2, s) || !Digits(t, 20, 4, f))
        return std::nullopt;
    return Compose(y, mo, d, h, mi, s, int64_t(f) * kTicksPerMillisecondTenth, DateTime::Kind::Unspecified);
}

std::optional<DateTime> JsonScalarText::ParseGeneralDateTime(std::string_view t) {
    t = Trim(t);
    auto kind = DateTime::Kind::Unspecified;
    if (!t.empty() && t.back() == 'Z') {
        kind = DateTime::Kind::Utc;
        t.remove_suffix(1);
    }
    int y, mo, d, h = 0, mi = 0, s = 0;
    int64_t fraction = 0;
    if (t.size() < 10 || t[4] != '-' || t[7] != '-' || !Digits(t, 0, 4, y) || !Digits(t, 5, 2, mo) ||
        !Digits(t, 8, 2, d))
        return std::nullopt;
    size_t pos = 10;
    if (pos < t.size()) {
        // The length test guards the read at pos + 3; hours without minutes are refused.
        if ((t[pos] != 'T' && t[pos] != ' ') || pos + 6 > t.size() || t[pos + 3] != ':' ||
            !Digits(t, pos + 1, 2, h) || !Digits(t, pos + 4, 2, mi))
            return std::nullopt;
        pos += 6;
        if (pos < t.size()) {
            if (t[pos] != ':' || !Digits(t, pos + 1, 2, s)) return std::nullopt;
            pos += 3;
        }
        if (pos < t.size()) {
            // Seven fraction digits are whole ticks; fewer are scaled up.
            const size_t n = t.size() - pos - 1;
            int f;
            // At most seven digits keeps f within int. A lone "." fails as n is 0.
            if (t[pos] != '.' || n < 1 || n > 7 || !Digits(t, pos + 1, n, f)) return std::nullopt;
            fraction = f;
            // ".5" becomes 5, then 5000000 ticks after six steps.
            for (size_t i = n; i < 7; ++i) fraction *= 10;
            pos = t.size();
        }
    }
    return Compose(y, mo, d, h, mi, s, fraction, kind);
}

}  // namespace MMO::DbProxy

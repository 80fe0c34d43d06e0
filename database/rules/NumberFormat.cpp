#include "database/rules/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace MMO::Common {

namespace {

// A non-negative decimal: value = 0.D × 10^pointPos, that is the digits D
// with the decimal point after the first pointPos of them (pointPos may lie
// before or past the digits). Empty D is zero.
struct Decimal {
    std::string digits;
    int pointPos = 0;
};

// Shortest round-trip digits of |v| (v finite).
Decimal Shortest(float v) {
    Decimal d;
    v = std::fabs(v);
    if (v == 0.0f) return d;
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view text(buf, size_t(res.ptr - buf));
    size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    int exp = std::atoi(std::string(text.substr(e + 1)).c_str());
    d.pointPos = exp + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps the first `keep` digits, rounding the dropped part half away from
// zero.
void RoundAt(Decimal& d, int keep) {
    if (keep >= int(d.digits.size())) return;
    if (keep < 0) {
        // Even the first digit lies beyond the kept places (a leading zero
        // is dropped first), so the value rounds to zero.
        d = Decimal{};
        return;
    }
    bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') d.digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.pointPos = 0;
}

// Digits before the point ("0" when none) and exactly `frac` digits after it
// (frac < 0: as many as the value has).
std::string Positional(const Decimal& d, int frac, char point) {
    std::string out;
    int n = int(d.digits.size());
    if (d.pointPos <= 0) {
        out.push_back('0');
    } else {
        for (int i = 0; i < d.pointPos; ++i) out.push_back(i < n ? d.digits[size_t(i)] : '0');
    }
    std::string after;
    for (int i = d.pointPos; i < n; ++i) after.push_back(i < 0 ? '0' : d.digits[size_t(i)]);
    if (frac >= 0) after.resize(size_t(frac), '0');
    if (!after.empty()) {
        out.push_back(point);
        out += after;
    }
    return out;
}

}  // namespace

char NumberFormat::DecimalPoint() {
    return DecimalPoint(std::locale());
}

char NumberFormat::DecimalPoint(const std::locale& loc) {
    return std::use_facet<std::numpunct<char>>(loc).decimal_point();
}

std::string NumberFormat::General(float v) {
    return General(v, std::locale());
}

std::string NumberFormat::General(float v, const std::locale& loc) {
    if (!std::isfinite(v)) return "-";
    Decimal d = Shortest(v);
    RoundAt(d, kGeneralDigits);
    if (d.digits.empty()) return "0";
    char point = DecimalPoint(loc);
    std::string out = v < 0.0f ? "-" : "";
    int exp = d.pointPos - 1;
    if (exp >= kGeneralDigits || exp < -4) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) {
            out.push_back(point);
            out.append(d.digits, 1);
        }
        out += exp < 0 ? "E-" : "E+";
        int a = std::abs(exp);
        if (a < 10) out.push_back('0');
        out += std::to_string(a);
        return out;
    }
    return out + Positional(d, -1, point);
}

std::string NumberFormat::Fixed(float v, int decimals) {
    return Fixed(v, decimals, std::locale());
}

std::string NumberFormat::Fixed(float v, int decimals, const std::locale& loc) {
    if (!std::isfinite(v)) return "-";
    decimals = std::clamp(decimals, 0, 9);
    Decimal d = Shortest(v);
    RoundAt(d, d.pointPos + decimals);
    std::string body = Positional(d, decimals, DecimalPoint(loc));
    return (v < 0.0f && !d.digits.empty()) ? "-" + body : body;
}

std::string NumberFormat::Integer(int64_t v) {
    return std::to_string(v);
}

}  // namespace MMO::Common

#pragma once
// The one formatter of numbers shown to the player. Every display text built
// from a number goes through here, so the client and the servers print the
// same digits and only the decimal separator follows the locale.
//
// Rounding: a float is first taken as its shortest round-trip decimal form
// (the digits that read back to the same float, at most 9), and that decimal
// is rounded half away from zero. So 2.675f prints as 2.68 in Fixed(…, 2)
// although its binary value lies just below 2.675.
#include <cstdint>
#include <locale>
#include <string>

namespace MMO::Common {

class NumberFormat {
public:
    // Significant digits of the general format.
    static constexpr int kGeneralDigits = 7;

    // General format: at most 7 significant digits, no trailing zeros, no
    // grouping (3, 12.5, 0.75, 1234567). Exponents from 7 up or below -4 are
    // written as 1.5E+07 / 1E-05. Zero (also -0) is "0"; NaN and the
    // infinities are "-", the text for a value that cannot be shown.
    static std::string General(float v);
    static std::string General(float v, const std::locale& loc);

    // Fixed format with `decimals` digits after the separator ("0.00" is
    // Fixed(v, 2)), rounded half away from zero. A result of all zeros has no
    // minus sign. decimals is clamped to 0..9.
    static std::string Fixed(float v, int decimals);
    static std::string Fixed(float v, int decimals, const std::locale& loc);

    // Plain decimal integer, minus sign only, no grouping.
    static std::string Integer(int64_t v);

    // The decimal separator of a locale (of the global one when omitted).
    static char DecimalPoint();
    static char DecimalPoint(const std::locale& loc);
};

}  // namespace MMO::Common

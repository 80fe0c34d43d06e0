// The display number formats: digits, rounding, notation and the locale's
// decimal separator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

#include "database/rules/NumberFormat.h"

namespace {

using MMO::Common::NumberFormat;

// Checks how floats and integers become display text, both with a locale passed in and with the
// global one. Most of the work is in tables of inputs and exact expected strings, run under the
// classic locale so that the point is fixed. CommaPunct and CommaLocale then supply a locale with
// a decimal comma and digit grouping. The last test passes that locale explicitly, then installs
// it globally and has to put the old one back, because the global locale is shared by the whole
// process.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

std::locale CommaLocale() {
    // The locale takes ownership of the facet and deletes it with its last copy, so the bare new
    // needs no matching delete.
    return std::locale(std::locale::classic(), new CommaPunct);
}

TEST(NumberFormat, General) {
    struct Case {
        // The literal is first rounded to a float, which decides some texts: 99999995 is stored as
        // 99999992 and so gives 9.999999E+07, not 1E+08.
        float v;
        const char* text;
    } cases[] = {
        {3.0f, "3"},
        {12.5f, "12.5"},
        {0.75f, "0.75"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {173.2f, "173.2"},
        {1234567.0f, "1234567"},
        // Eight digits round to seven, half away from zero.
        {12345675.0f, "1.234568E+07"},
        {12345665.0f, "1.234567E+07"},
        {10000000.0f, "1E+07"},
        {9999999.0f, "9999999"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {0.000012345f, "1.2345E-05"},
        {-15.000001f, "-15"},
        {1.0f / 3.0f, "0.3333333"},
        {2.0f / 3.0f, "0.6666667"},
        {99999995.0f, "9.999999E+07"},
        {1e8f, "1E+08"},
        {std::numeric_limits<float>::max(), "3.402824E+38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {std::numeric_limits<float>::quiet_NaN(), "-"},
        {std::numeric_limits<float>::infinity(), "-"},
        {-std::numeric_limits<float>::infinity(), "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::General(c.v, std::locale::classic()), c.text) << c.v;
}

TEST(NumberFormat, Fixed) {
    struct Case {
        float v;
        // Out-of-range counts are clamped, not rejected: 12 gives nine decimals and -3 gives none.
        int decimals;
        const char* text;
    } cases[] = {
        {5.0f, 2, "5.00"},
        {2.5f, 2, "2.50"},
        {1.2f, 2, "1.20"},
        {0.0f, 2, "0.00"},
        {0.005f, 2, "0.01"},
        {0.004999f, 2, "0.00"},
        {-0.004f, 2, "0.00"},
        {-0.005f, 2, "-0.01"},
        // The shortest decimal is rounded, not the binary value below it.
        {2.675f, 2, "2.68"},
        {1.005f, 2, "1.01"},
        {9.995f, 2, "10.00"},
        {99.95f, 1, "100.0"},
        {1.7142857f, 1, "1.7"},
        {3.0f, 1, "3.0"},
        {0.25f, 1, "0.3"},
        {-0.25f, 1, "-0.3"},
        {0.5f, 0, "1"},
        {0.0004f, 2, "0.00"},
        {12345679.0f, 2, "12345679.00"},
        {1e20f, 0, "100000000000000000000"},
        {std::numeric_limits<float>::quiet_NaN(), 2, "-"},
        {7.0f, 12, "7.000000000"},
        {7.25f, -3, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat::Fixed(c.v, c.decimals, std::locale::classic()), c.text)
            << c.v << " " << c.decimals;
}

TEST(NumberFormat, IntegerHasNoGrouping) {
    EXPECT_EQ(NumberFormat::Integer(0), "0");
    // The LL suffix is explicit because 2147483648 does not fit a 32-bit int before the minus is
    // applied.
    EXPECT_EQ(NumberFormat::Integer(-2147483648LL), "-2147483648");
    EXPECT_EQ(NumberFormat::Integer(1234567), "1234567");
}

TEST(NumberFormat, DecimalSeparatorFollowsTheLocale) {
    std::locale comma = CommaLocale();
    EXPECT_EQ(NumberFormat::General(12.5f, comma), "12,5");
    // CommaPunct groups by three with a dot, so a plain stream would print 1.234.567 here; the
    // expected text shows that only the decimal point is taken from the locale.
    EXPECT_EQ(NumberFormat::General(1234567.0f, comma), "1234567");
    EXPECT_EQ(NumberFormat::General(12345678.0f, comma), "1,234568E+07");
    EXPECT_EQ(NumberFormat::Fixed(2.5f, 2, comma), "2,50");

    // The one-argument forms read the global locale.
    std::locale old = std::locale::global(comma);
    // These checks are EXPECT, not ASSERT, because an early return would skip the restore below
    // and leave the comma in force for later tests.
    EXPECT_EQ(NumberFormat::DecimalPoint(), ',');
    EXPECT_EQ(NumberFormat::Fixed(0.75f, 2), "0,75");
    EXPECT_EQ(NumberFormat::General(0.75f), "0,75");
    std::locale::global(old);
    // The same call gives a point again after the restore, so the separator is read at the time of
    // the call and not remembered.
    EXPECT_EQ(NumberFormat::General(0.75f), "0.75");
}

}  // namespace

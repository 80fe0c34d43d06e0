// Value forms, checked against byte tables written by hand from the format.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/serializer/PrimitivesConvertion.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/serializer/TestBytes.h"

using namespace Oradun::Vorb;
using TestBytes::Hex;
using TestBytes::ToHex;
using P = PrimitivesConvertion;

namespace {

// The flush has to come before out is read, so that anything the writer still holds back is in the
// hex text that gets compared.
std::string Encode(const std::function<void(VorbWriter&)>& f) {
    std::vector<uint8_t> out;
    VorbWriter w(out);
    f(w);
    w.Flush();
    return ToHex(out);
}

// One row of the table. The value's type differs from row to row, so it is hidden inside the two
// closures, and a single loop can then run int32, text and date rows alike.
struct Case {
    const char* name;
    std::function<void(VorbWriter&)> write;
    std::function<void(VorbReader&)> readAndCheck;
    // A borrowed pointer: the text behind it has to outlive the row. Literals do, and a built
    // string must be kept alive by whoever fills the table.
    const char* bytes;
};

// The rows name T outright because the form depends on the type and not just on the number: 300 is
// D8 04 as int32_t, AC 02 as uint32_t and 02 2C 01 as int16_t.
template <class T>
Case Plain(const char* name, T v, const char* bytes) {
    return {name, [v](VorbWriter& w) { detail::WritePlain(w, v); },
            [v](VorbReader& r) {
                T got{};
                detail::ReadPlain(r, got);
                // -0.0 == 0.0 is true, so the equality check below would accept a zero that lost
                // its sign. The rows "single 0.0" (80) and "single -0.0" (01 80) need this one to
                // be told apart.
                if constexpr (std::is_floating_point_v<T>) {
                    EXPECT_EQ(std::signbit(got), std::signbit(v));
                }
                EXPECT_EQ(got, v);
            },
            bytes};
}

// The comparison is between optionals, so none and zero stay distinct: reading 40 (nullable
// decimal 0) as none fails, as does reading 80 as a zero. T can't be deduced from std::nullopt or
// a bare 5, hence the explicit argument in the rows.
template <class T>
Case Nullable(const char* name, std::optional<T> v, const char* bytes) {
    return {name, [v](VorbWriter& w) { P::WriteNullableNumberOrNone(w, v); },
            [v](VorbReader& r) { EXPECT_EQ(P::ReadNullableNumber<T>(r), v); }, bytes};
}

// Absent text and empty text are separate values with separate bytes, 80 and 40, and a reader that
// turns one into the other fails here.
Case Text(const char* name, NString v, const char* bytes) {
    return {name, [v](VorbWriter& w) { VorbSerializer::WriteString(w, v); },
            [v](VorbReader& r) { EXPECT_EQ(VorbSerializer::ReadString(r), v); }, bytes};
}

}  // namespace

TEST(ValueForms, WorkedExamples) {
    const std::string hundred(100, 'x');
    std::string hundredHex = "00 C8 01";
    // The string must be complete before the table is built, since its row keeps the c_str()
    // pointer, which a later append could leave dangling.
    for (int i = 0; i < 100; ++i) hundredHex += " 78";
    const DateTime y2020{637134336000000000LL, DateTime::Kind::Utc};

    const std::vector<Case> cases = {
        Plain<int32_t>("int32 0", 0, "00"),
        Plain<int32_t>("int32 1", 1, "02"),
        Plain<int32_t>("int32 -1", -1, "01"),
        Plain<int32_t>("int32 63", 63, "7E"),
        Plain<int32_t>("int32 64", 64, "80 01"),
        Plain<int32_t>("int32 -65", -65, "81 01"),
        Plain<int32_t>("int32 300", 300, "D8 04"),
        Plain<int32_t>("int32 max", 2147483647, "FE FF FF FF 0F"),
        Plain<int32_t>("int32 min", -2147483647 - 1, "FF FF FF FF 0F"),
        Plain<int64_t>("int64 1001", 1001, "D2 0F"),
        Plain<uint32_t>("uint32 300", 300, "AC 02"),
        Plain<int16_t>("int16 5", 5, "85"),
        Plain<int16_t>("int16 127", 127, "FF"),
        Plain<int16_t>("int16 200", 200, "01 C8"),
        Plain<int16_t>("int16 300", 300, "02 2C 01"),
        Plain<int16_t>("int16 -1", -1, "02 FF FF"),
        Plain<float>("single 0.0", 0.0f, "80"),
        Plain<float>("single 0.5", 0.5f, "BF"),
        Plain<float>("single 1.0", 1.0f, "02 80 3F"),
        Plain<float>("single 2.0", 2.0f, "C0"),
        Plain<float>("single -2.0", -2.0f, "01 C0"),
        Plain<float>("single 100.0", 100.0f, "02 C8 42"),
        Plain<float>("single 0.1", 0.1f, "04 CD CC CC 3D"),
        Plain<float>("single -0.0", -0.0f, "01 80"),
        Plain<double>("double 1.0", 1.0, "02 F0 3F"),
        Plain<Decimal>("decimal 0", Decimal{}, "80"),
        Plain<Decimal>("decimal 200", Decimal::FromInt(200), "01 C8"),
        Plain<Decimal>("decimal 300", Decimal::FromInt(300), "02 2C 01"),
        Nullable<int32_t>("nullable int32 none", std::nullopt, "80"),
        Nullable<int32_t>("nullable int32 5", 5, "45"),
        Nullable<int32_t>("nullable int32 64", 64, "00 80 01"),
        Nullable<int32_t>("nullable int32 -1", -1, "00 01"),
        Nullable<int16_t>("nullable int16 300", 300, "02 2C 01"),
        Nullable<float>("nullable single 0.5", 0.5f, "7F"),
        Nullable<float>("nullable single 2.0", 2.0f, "01 40"),
        Nullable<float>("nullable single 1.0", 1.0f, "02 80 3F"),
        Nullable<Decimal>("nullable decimal 0", Decimal{}, "40"),
        Text("absent text", std::nullopt, "80"),
        Text("empty text", std::string(), "40"),
        Text("abc", std::string("abc"), "43 61 62 63"),
        Text("e acute", std::string("\xC3\xA9"), "42 C3 A9"),
        Text("100 bytes", hundred, hundredHex.c_str()),
        Plain<bool>("true", true, "01"),
        Plain<int8_t>("sbyte -1", -1, "FF"),
        Plain<char16_t>("char A", u'A', "41 00"),
        Plain<DateTime>("2020-01-01 UTC", y2020, "01 80 80 E0 B7 B1 93 C7 D7 11"),
        Plain<DateTime>("min date-time", DateTime::MinValue(), "00 00"),
        Plain<DateTime>("max date-time", DateTime::MaxValue(), "00 02"),
        Plain<TimeSpan>("1 second", TimeSpan{10000000}, "80 DA C4 09"),
        Plain<Guid>("empty guid", Guid{}, "00"),
    };
    // Each direction is held against the table on its own. Reading back what the writer had just
    // produced would pass even if both made the same mistake.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing the expected text through Hex and ToHex gives both sides the same spelling, so
        // spacing in the table cannot cause a mismatch.
        EXPECT_EQ(Encode(c.write), ToHex(Hex(c.bytes)));
        auto bytes = Hex(c.bytes);
        VorbReader r(bytes);
        c.readAndCheck(r);
        // Catches a reader that returns the right value but stops short, which would put the next
        // value of a longer message out of step.
        EXPECT_TRUE(r.AtEnd());
    }
}

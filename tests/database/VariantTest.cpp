// Column values: the three states, set semantics and their wire bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "database/ClientVariant.h"
#include "database/Variant.h"
#include "model/serializer/VorbSerializer.h"

namespace {

using Oradun::Vorb::DateTime;
using Oradun::Vorb::NString;
using Oradun::Vorb::VorbSerializer;
using Zoz2Od::Variant;
using Bytes = std::vector<uint8_t>;

template <class T>
using Col = std::shared_ptr<const Variant<T>>;

// A column as it stands inside a row (an absent one cannot be a top-level value).
template <class T>
Bytes Encode(const Col<T>& col) {
    Bytes out;
    Oradun::Vorb::VorbWriter w(out);
    Oradun::Vorb::detail::WriteValue(w, col);
    return out;
}

TEST(Variant, DefaultIsNullWithZeroValue) {
    EXPECT_TRUE(Variant<int32_t>().IsNull());
    EXPECT_EQ(Variant<int32_t>().Value(), 0);
    EXPECT_EQ(Variant<uint32_t>().Value(), 0u);
    EXPECT_EQ(Variant<float>().Value(), 0.0f);
    EXPECT_FALSE(Variant<NString>().Value().has_value());
    EXPECT_EQ(Variant<DateTime>().Value(), DateTime{});
    EXPECT_TRUE(Variant<NString>().IsNull());
}

TEST(Variant, SetSemantics) {
    Variant<int32_t> a;
    a.SetIsNull(true);
    a.SetValue(5);
    EXPECT_FALSE(a.IsNull());
    EXPECT_EQ(a.Value(), 5);

    Variant<int32_t> b;
    b.SetValue(5);
    b.SetIsNull(true);
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(b.Value(), 5);

    Variant<float> c(2.5f, true);
    EXPECT_TRUE(c.IsNull());
    EXPECT_EQ(c.Value(), 2.5f);

    Zoz2Od::Id id(1234567890123LL);
    EXPECT_FALSE(id.IsNull());
    EXPECT_EQ(id.Value(), 1234567890123LL);

    Zoz2Od::Client::Variant<int32_t> reduced(7);
    reduced.SetValue(9);
    EXPECT_EQ(reduced.Value(), 9);
    EXPECT_EQ(Zoz2Od::Client::Id(4).Value(), 4);
}

// Golden bytes, written by hand from the column layout: presence byte, Value,
// IsNull.
TEST(Variant, WireBytes) {
    VorbSerializer s;
    EXPECT_EQ(Encode(Col<int32_t>{}), Bytes({0x01}));  // absent column: nothing but the presence byte
    EXPECT_EQ(s.Serialize(Zoz2Od::MakeInt(3)), Bytes({0x00, 0x06, 0x00}));
    EXPECT_EQ(s.Serialize(Zoz2Od::MakeInt(-1)), Bytes({0x00, 0x01, 0x00}));
    EXPECT_EQ(s.Serialize(Zoz2Od::MakeVariant<int32_t>(3, true)), Bytes({0x00, 0x06, 0x01}));
    EXPECT_EQ(s.Serialize(Zoz2Od::MakeUInt(5)), Bytes({0x00, 0x05, 0x00}));
    // Text: absent 0x80, empty 0x40, otherwise length then UTF-8.
    EXPECT_EQ(s.Serialize(Zoz2Od::MakeString("ab")), Bytes({0x00, 0x42, 'a', 'b', 0x00}));
    EXPECT_EQ(s.Serialize(Zoz2Od::MakeString("")), Bytes({0x00, 0x40, 0x00}));
    EXPECT_EQ(s.Serialize(Col<NString>(std::make_shared<Variant<NString>>())), Bytes({0x00, 0x80, 0x01}));
}

TEST(Variant, DecodeStates) {
    VorbSerializer s;
    auto absent = s.Deserialize<Col<int32_t>>(Bytes{0x01});
    EXPECT_EQ(absent, nullptr);

    auto value = s.Deserialize<Col<int32_t>>(Bytes{0x00, 0x06, 0x00});
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value(), 3);
    EXPECT_FALSE(value->IsNull());

    // A sender's NULL survives because Value is set before IsNull.
    auto null = s.Deserialize<Col<int32_t>>(s.Serialize(Zoz2Od::MakeVariant<int32_t>(42, true)));
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->Value(), 42);
    EXPECT_TRUE(null->IsNull());

    // Stream cut after Value: setting Value cleared the flag and nothing set it again.
    auto cut = s.Deserialize<Col<int32_t>>(Bytes{0x00, 0x06});
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->Value(), 3);
    EXPECT_FALSE(cut->IsNull());

    // Cut right after the presence byte: a default object, NULL.
    auto bare = s.Deserialize<Col<int32_t>>(Bytes{0x00});
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->IsNull());
}

TEST(Variant, RoundTripEveryElementType) {
    VorbSerializer s;
    auto f = s.Deserialize<Col<float>>(s.Serialize(Zoz2Od::MakeVariant<float>(0.3f, true)));
    EXPECT_EQ(f->Value(), 0.3f);
    EXPECT_TRUE(f->IsNull());
    auto u = s.Deserialize<Col<uint32_t>>(s.Serialize(Zoz2Od::MakeUInt(4000000000u)));
    EXPECT_EQ(u->Value(), 4000000000u);
    DateTime dt = DateTime::FromDate(2021, 3, 19, DateTime::Kind::Utc);
    auto d = s.Deserialize<Col<DateTime>>(s.Serialize(Zoz2Od::MakeDateTime(dt)));
    EXPECT_EQ(d->Value(), dt);
    EXPECT_FALSE(d->IsNull());
    auto t = s.Deserialize<Col<NString>>(s.Serialize(Zoz2Od::MakeString("\xD0\x96")));
    EXPECT_EQ(t->Value(), NString("\xD0\x96"));
}

// The column as rows hold it: the value in place, the same three states and
// the same bytes as the shared form above, both ways.
TEST(Variant, ColumnHeldInPlace) {
    using Zoz2Od::VariantRef;
    VorbSerializer s;
    struct Case {
        const char* what;
        VariantRef<int32_t> column;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"absent", VariantRef<int32_t>(), {0x01}},
        {"value", Zoz2Od::MakeInt(3), {0x00, 0x06, 0x00}},
        {"NULL with a value", Zoz2Od::MakeVariant<int32_t>(3, true), {0x00, 0x06, 0x01}},
        {"from a shared value",
         VariantRef<int32_t>(std::make_shared<Variant<int32_t>>(-1, false)),
         {0x00, 0x01, 0x00}},
        {"from a null pointer", VariantRef<int32_t>(Col<int32_t>()), {0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        {
            Oradun::Vorb::VorbWriter w(out);
            Oradun::Vorb::detail::WriteValue(w, c.column);
        }
        EXPECT_EQ(out, c.bytes);
        const Col<int32_t> shared = c.column ? std::make_shared<const Variant<int32_t>>(*c.column) : nullptr;
        EXPECT_EQ(Encode(shared), c.bytes);

        VariantRef<int32_t> back = Zoz2Od::MakeInt(77);  // decoding replaces whatever was there
        Oradun::Vorb::VorbReader r(c.bytes);
        Oradun::Vorb::detail::ReadValue(r, back);
        EXPECT_EQ(bool(back), bool(c.column));
        EXPECT_EQ(back == nullptr, c.column == nullptr);
        EXPECT_EQ(back.get() == nullptr, !c.column);
        if (c.column) {
            EXPECT_EQ(back->Value(), c.column->Value());
            EXPECT_EQ((*back).IsNull(), c.column->IsNull());
        }
    }

    // Cut after Value: present, not NULL; cut after the presence byte: present, NULL.
    auto cut = s.Deserialize<VariantRef<int32_t>>(Bytes{0x00, 0x06});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Value(), 3);
    EXPECT_FALSE(cut->IsNull());
    auto bare = s.Deserialize<VariantRef<NString>>(Bytes{0x00});
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->IsNull());
    EXPECT_FALSE(bare->Value().has_value());

    // A copy is its own value; reset makes the column absent.
    VariantRef<NString> text = Zoz2Od::MakeString("abc");
    VariantRef<NString> other = text;
    EXPECT_NE(other.get(), text.get());
    other.reset();
    EXPECT_FALSE(other);
    EXPECT_EQ(text->Value(), NString("abc"));
    EXPECT_EQ(s.Serialize(text), Bytes({0x00, 0x43, 'a', 'b', 'c', 0x00}));
}

}  // namespace

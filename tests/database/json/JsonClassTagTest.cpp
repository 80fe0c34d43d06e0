// The "__class" tag: it selects the requested type or a registered type
// derived from it, nothing else; a value held through its base is written as
// its own class.
#include <gtest/gtest.h>

#include "database/Data.h"
#include "database/json/JSON.h"

namespace JsonClassTagTest {

using Oradun::Vorb::NString;

// The virtual destructor makes the type polymorphic. The tests need that for dynamic_cast and for
// typeid to report the run-time class of an object held through a Base pointer.
struct Base {
    int32_t m_base = 0;
    virtual ~Base() = default;
    VORB_RECORD(Base, m_base)
};

// Only the member added here is listed in the record. m_base reaches JSON through the base link
// declared further down, and it is written before m_extra.
struct Derived : Base {
    NString m_extra;
    VORB_RECORD(Derived, m_extra)
};

// It is registered but has no link to Base, so a tag naming it is found and then refused as a type
// mismatch. That is a different error from an unknown name.
struct Unrelated {
    int32_t m_u = 0;
    VORB_RECORD(Unrelated, m_u)
};

// Holds a Base in three ways: through a pointer, which can take a derived class, directly, which
// can't, and as list elements, which can be dropped one by one when errors are skipped. It is left
// out of the registry on purpose of the unknown-name case, and still reads as the requested type.
struct Holder {
    std::shared_ptr<Base> m_value;
    Base m_plain;
    std::vector<std::shared_ptr<const Base>> m_list;
    VORB_RECORD(Holder, m_value, m_plain, m_list)
};

// A base that cannot be made: only a tag naming a concrete class reads.
struct Shape {
    int32_t m_id = 0;
    virtual ~Shape() = default;
    virtual int Corners() const = 0;
    VORB_RECORD(Shape, m_id)
};
struct Square : Shape {
    int Corners() const override { return 4; }
    VORB_RECORD(Square)
};

namespace Left {
// Shares its short name with the type in Right, so the tag Twin alone is ambiguous and only the
// qualified name selects one of them.
struct Twin : Base {
    VORB_RECORD(Twin)
};
}  // namespace Left
namespace Right {
struct Twin : Base {
    VORB_RECORD(Twin)
};
}  // namespace Right

}  // namespace JsonClassTagTest

// The links stand outside the namespace, so both types are named in full. Without the link a
// derived class would not count as a Base for a tag, nor would its inherited members be known.
RC_JSON_RECORD_BASE(JsonClassTagTest::Derived, JsonClassTagTest::Base)
RC_JSON_RECORD_BASE(JsonClassTagTest::Square, JsonClassTagTest::Shape)
RC_JSON_RECORD_BASE(JsonClassTagTest::Left::Twin, JsonClassTagTest::Base)
RC_JSON_RECORD_BASE(JsonClassTagTest::Right::Twin, JsonClassTagTest::Base)

namespace JsonClassTagTest {

using MMO::DbProxy::JSON;
using MMO::DbProxy::JsonError;
using MMO::DbProxy::JsonTypeRegistry;

// googletest makes a new fixture for each test, so each starts with its own registry holding these
// six types. Holder and Shape are not among them, and the tests below rely on that.
class ClassTag : public ::testing::Test {
protected:
    ClassTag() {
        registry.Add<Base>();
        registry.Add<Derived>();
        registry.Add<Unrelated>();
        registry.Add<Left::Twin>();
        registry.Add<Right::Twin>();
        registry.Add<Square>();
    }

    // "ok" or "error: " and the message of a strict read of text as a Holder.
    std::string Read(const std::string& text) const {
        // The value read is discarded, since only the outcome matters here. Exceptions other than
        // JsonError are not caught and make the test fail.
        try {
            JSON::Parse<Holder>(text, registry);
            return "ok";
        } catch (const JsonError& e) {
            return std::string("error: ") + e.what();
        }
    }

    static std::string Value(const std::string& tagged) { return R"({"m_value":)" + tagged + "}"; }

    JsonTypeRegistry registry;
};

TEST_F(ClassTag, DerivedTagReadsTheDerivedClassWithInheritedMembers) {
    // The short and the qualified name must select the same class. The tag stands last in the
    // object, so the reader can't depend on meeting it before the members.
    for (const char* tag : {"Derived", "JsonClassTagTest::Derived"}) {
        auto h = JSON::Parse<Holder>(
            Value(std::string(R"({"m_base":"4","m_extra":"x","__class":")") + tag + R"("})"), registry);
        ASSERT_TRUE(h && h->m_value) << tag;
        auto* d = dynamic_cast<const Derived*>(h->m_value.get());
        ASSERT_NE(d, nullptr) << tag;
        EXPECT_EQ(d->m_base, 4);
        EXPECT_EQ(d->m_extra, "x");
    }
}

TEST_F(ClassTag, TagsThatSelectNothingFail) {
    struct TagCase {
        const char* text;
        const char* expected;
    };
    // A name can fail in three ways: it is not registered, it fits two types, or it names a type
    // that the field can't hold. A tag that isn't text is reported as an unknown type with an
    // empty name. The mismatch message gives the qualified name first and the short one in
    // brackets.
    const TagCase cases[] = {
        {R"({"m_value":{"m_base":"1","__class":"Base"}})", "ok"},
        {R"({"m_value":{"m_base":"1"}})", "ok"},
        {R"({"m_value":{"m_u":"1","__class":"Unrelated"}})",
         "error: Type mismatch - field with type Base cannot be assigned from incoming type "
         "JsonClassTagTest::Unrelated (Unrelated)"},
        {R"({"m_value":{"__class":"Holder"}})", "error: Cannot find requested type to deserialize - Holder"},
        {R"({"m_value":{"__class":"std::string"}})",
         "error: Cannot find requested type to deserialize - std::string"},
        {R"({"m_value":{"__class":["Derived"]}})", "error: Cannot find requested type to deserialize - "},
        {R"({"m_value":{"__class":"Twin"}})", "error: Class name ambiguity: found 2 types with name Twin"},
        {R"({"m_value":{"__class":"JsonClassTagTest::Left::Twin"}})", "ok"},
        // A value held directly cannot hold a derived class.
        {R"({"m_plain":{"__class":"Derived"}})",
         "error: Type mismatch - field with type Base cannot be assigned from incoming type "
         "JsonClassTagTest::Derived (Derived)"},
        {R"({"m_list":[{"__class":"Derived"},{"__class":"Unrelated"}]})",
         "error: Type mismatch - field with type Base cannot be assigned from incoming type "
         "JsonClassTagTest::Unrelated (Unrelated)"},
    };
    for (const TagCase& c : cases) EXPECT_EQ(Read(c.text), c.expected) << c.text;
}

TEST_F(ClassTag, SkippingDropsTheWronglyTaggedElementOnly) {
    auto h = JSON::ParseAndSkipErrors<Holder>(
        std::string(R"({"m_list":[{"__class":"Derived"},{"__class":"Unrelated"},{"__class":"Nope"},{}]})"),
        registry);
    ASSERT_TRUE(h);
    // Of the four elements, Unrelated and Nope are dropped. Derived stays at index 0, and the
    // untagged object moves up from index 3 to index 1 as a plain Base.
    ASSERT_EQ(h->m_list.size(), 2u);
    EXPECT_NE(dynamic_cast<const Derived*>(h->m_list[0].get()), nullptr);
    // typeid on the dereferenced pointer gives the run-time class. A cast to Base would not do,
    // because it succeeds for a Derived as well.
    EXPECT_TRUE(typeid(*h->m_list[1]) == typeid(Base));
}

TEST_F(ClassTag, AbstractClassNeedsAConcreteTag) {
    using Shapes = std::vector<std::shared_ptr<Shape>>;
    auto square = JSON::Parse<Shapes>(std::string(R"([{"m_id":"3","__class":"Square"}])"), registry);
    ASSERT_TRUE(square && square->size() == 1);
    EXPECT_EQ((*square)[0]->Corners(), 4);
    EXPECT_EQ((*square)[0]->m_id, 3);
    // No tag and a tag naming the abstract class itself end in the same error. Shape isn't
    // registered, yet the message is not the one for an unknown name, because the requested type
    // is recognised without registration.
    for (const char* text : {R"([{"m_id":"3"}])", R"([{"__class":"Shape"}])"}) {
        try {
            JSON::Parse<Shapes>(std::string(text), registry);
            ADD_FAILURE() << text;
        } catch (const JsonError& e) {
            EXPECT_STREQ(e.what(), "Cannot create an instance of the abstract type Shape");
        }
    }
}

TEST_F(ClassTag, UnregisteredDerivedClassIsUnknown) {
    // The registry of the content database knows none of these types.
    EXPECT_THROW(JSON::Parse<Holder>(Value(R"({"__class":"Derived"})")), JsonError);
    // Skipping gives up only the faulty member: the Holder itself is returned with m_value left
    // null, whereas the strict read above throws.
    EXPECT_EQ(JSON::ParseAndSkipErrors<Holder>(Value(R"({"__class":"Derived"})"))->m_value, nullptr);
    // The requested type itself needs no registration.
    EXPECT_TRUE(JSON::Parse<Holder>(Value(R"({"__class":"Base"})")));
}

TEST_F(ClassTag, ValueHeldThroughItsBaseIsWrittenAsItsOwnClass) {
    Holder h;
    auto d = std::make_shared<Derived>();
    d->m_base = 2;
    d->m_extra = "e";
    h.m_value = d;
    h.m_list.push_back(std::make_shared<Right::Twin>());
    // The pointer members are written with their run-time class, and Derived puts its inherited
    // member first. The registry passed here supplies the class names; the call at the end falls
    // back to the default one, which doesn't know them.
    const std::string text = JSON::Serialize(h, registry);
    EXPECT_EQ(text, R"({"m_value":{"m_base":"2","m_extra":"e","__class":"Derived"},)"
                    R"("m_plain":{"m_base":"0","__class":"Base"},"m_list":[{"m_base":"0","__class":"Twin"}],)"
                    R"("__class":"Holder"})");
    // Without a registration the run-time class cannot be written.
    EXPECT_THROW(JSON::Serialize(h), JsonError);
}

TEST(ClassTagDefault, ContentTypesAreRegistered) {
    namespace SD = MMO::DbProxy::StaticData;
    const JsonTypeRegistry& r = JsonTypeRegistry::Default();
    // The sum is 58. Five types share the name Variant and one is found under the full
    // ReplicateTables name, as the lookups below show. Adding a content type to the default
    // registry means raising this count.
    EXPECT_EQ(r.Count(), 52u + 5u + 1u);
    auto found = JSON::GetAllTypesByName("vehicle");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->qualifiedName, "MMO::DbProxy::StaticData::vehicle");
    EXPECT_EQ(JSON::GetAllTypesByName("Variant").size(), 5u);
    EXPECT_EQ(JSON::GetAllTypesByName("MMO::DbProxy::StaticData::Data::ReplicateTables").size(), 1u);
    // A row tagged as another table's row is refused.
    try {
        // weapon is a known name in the default registry, so the lookup succeeds and it is the
        // type check that refuses it.
        JSON::Parse<std::shared_ptr<SD::vehicle>>(std::string(R"({"__class":"weapon"})"));
        FAIL() << "no error";
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(),
                     "Type mismatch - field with type vehicle cannot be assigned from incoming type "
                     "MMO::DbProxy::StaticData::weapon (weapon)");
    }
}

}  // namespace JsonClassTagTest

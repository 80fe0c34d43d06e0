// Reading: the edge cases of each kind, strict and skipping, as one table,
// then the whole-text entry points and the limits on hostile text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/EnumList.h"
#include "base/OrderedMap.h"
#include "database/json/JSON.h"

namespace JsonReadTest {

using MMO::DbProxy::JSON;
using MMO::DbProxy::JsonError;
using Oradun::Vorb::DateTime;
using Oradun::Vorb::NString;
using Oradun::Vorb::OrderedMap;

// The values are not consecutive, so Dark is the second name but has the value 3. A mix-up between
// position and value would show. The text 3 is still refused on reading, because enumerations are
// read by name.
#define RC_SHADE_LIST(X) X(Light, 0) X(Dark, 3)
RC_ENUM(EShade, int32_t, RC_SHADE_LIST)

struct Inner {
    int32_t m_n = 0;
    // The default is not empty, so a member that was left alone can be told from one that was read
    // as empty text.
    NString m_label = "keep";
    VORB_RECORD(Inner, m_n, m_label)
};

// "absent", the written form of the value read, or "error: " and the message.
template <class T>
std::string Read(const std::string& text, bool skip) {
    try {
        // The value goes from text to node, from node to T and back to text. Results of any type
        // can then be compared as strings in one table, and a parse error is reported in the same
        // form as a conversion error. The skip flag affects only the second step.
        const JSON::Node node = JSON::Parse(text);
        std::optional<T> v = JSON::GetValueFromNode<T>(&node, skip);
        return v ? JSON::Serialize(*v) : "absent";
    } catch (const JsonError& e) {
        return std::string("error: ") + e.what();
    }
}

// One row of the table. The reader is held as a std::function, so Read<bool> and Read<Inner> fit
// in the same array although they are different instantiations.
struct Case {
    const char* what;
    const char* json;
    std::function<std::string(const std::string&, bool)> read;
    const char* strict;
    const char* skipping;  // nullptr: as strict
};

using Int64s = std::array<int64_t, 3>;
using IntMap = OrderedMap<int32_t, std::string>;

// The expected texts are written forms, so scalars appear in quotes: byte 300 keeps 300 - 256 and
// is written as "44". A bad int32_t becomes 0, whereas a bad int64_t is an error even when
// skipping, as no list is there to drop it from. When skipping, fixed arrays and byte vectors
// close the gap and fill up with zeros, so 1, x, 3 becomes 1, 3, 0, while other lists just get
// shorter.
const Case kCases[] = {
    // bool: true and false in any case, any other non-empty text is true.
    {"bool TRUE", R"("TRUE")", Read<bool>, R"("True")", nullptr},
    {"bool fAlse", R"("fAlse")", Read<bool>, R"("False")", nullptr},
    {"bool other text", R"("no")", Read<bool>, R"("True")", nullptr},
    {"bool empty text", R"("")", Read<bool>, R"("False")", nullptr},
    {"bool from array", "[]", Read<bool>, "error: Type mismatch - expected 'bool' but found []", nullptr},
    // Integers.
    {"byte keeps the low 8 bits", R"("300")", Read<uint8_t>, R"("44")", nullptr},
    {"byte of no number", R"("x")", Read<uint8_t>, R"("0")", nullptr},
    {"int of no number", R"("abc")", Read<int32_t>, R"("0")", nullptr},
    {"int out of range", R"("2147483648")", Read<int32_t>, R"("0")", nullptr},
    {"int with sign and blanks", R"(" +42 ")", Read<int32_t>, R"("42")", nullptr},
    {"int from a number literal", "12", Read<int32_t>, R"("12")", nullptr},
    {"int from object", R"({"a":"1"})", Read<int32_t>,
     R"(error: Type mismatch - expected 'int32_t' but found {"a":"1"})", nullptr},
    {"long", R"("-9223372036854775808")", Read<int64_t>, R"("-9223372036854775808")", nullptr},
    {"long of no number", R"("abc")", Read<int64_t>, "error: Input string 'abc' is not a valid int64_t",
     nullptr},
    {"long from array", "[]", Read<int64_t>, "error: Input string '' is not a valid int64_t", nullptr},
    {"unsigned beyond int", R"("4000000000")", Read<uint32_t>, R"("4000000000")", nullptr},
    {"unsigned negative", R"("-1")", Read<uint32_t>, R"("0")", nullptr},
    // Floating point.
    {"float", R"("1.5e3")", Read<float>, R"("1500")", nullptr},
    {"float of no number", R"("1,5")", Read<float>, R"("0")", nullptr},
    {"float beyond range", R"("1e400")", Read<float>, R"("0")", nullptr},
    {"double from a literal", "0.25", Read<double>, R"("0.25")", nullptr},
    // Text.
    {"string null is text", R"("null")", Read<std::string>, R"("null")", nullptr},
    {"nullable string null is text", R"("null")", Read<NString>, R"("null")", nullptr},
    {"string of a literal", "true", Read<std::string>, R"("true")", nullptr},
    {"string from array", R"(["a"])", Read<std::string>,
     R"(error: Type mismatch - expected 'string' but found ["a"])", nullptr},
    // Nullable scalars.
    {"nullable int null", R"("null")", Read<std::optional<int32_t>>, "absent", nullptr},
    {"nullable int NULL", R"("NULL")", Read<std::optional<int32_t>>, "absent", nullptr},
    {"nullable int null literal", "null", Read<std::optional<int32_t>>, "absent", nullptr},
    {"nullable int", R"("8")", Read<std::optional<int32_t>>, R"("8")", nullptr},
    {"plain int null", R"("null")", Read<int32_t>, R"("0")", nullptr},
    // Date-time.
    {"date-time exact", R"("2021-03-19 17:59:06.1234")", Read<DateTime>, R"("2021-03-19 17:59:06.1234")",
     nullptr},
    {"date-time ISO", R"("2021-03-19T17:59:06.5Z")", Read<DateTime>, R"("2021-03-19 17:59:06.5000")",
     nullptr},
    {"date only", R"("2020-02-29")", Read<DateTime>, R"("2020-02-29 00:00:00.0000")", nullptr},
    {"date-time no date", R"("2021-02-29")", Read<DateTime>, "error: '2021-02-29' is not a valid date-time",
     nullptr},
    {"date-time other form", R"("19.03.2021")", Read<DateTime>,
     "error: '19.03.2021' is not a valid date-time", nullptr},
    // Enumerations: names in exact case only.
    {"enum by name", R"("Dark")", Read<EShade>, R"("Dark")", nullptr},
    {"enum wrong case", R"("dark")", Read<EShade>,
     "error: Wrong enum value: 'dark' is not defined in EShade enum", nullptr},
    {"enum by number", R"("3")", Read<EShade>, "error: Wrong enum value: '3' is not defined in EShade enum",
     nullptr},
    // Arrays keep their length, lists drop failed elements.
    {"array 1 x 3", R"(["1","x","3"])", Read<Int64s>, "error: Input string 'x' is not a valid int64_t",
     R"(["1","3","0"])"},
    {"array too long", R"(["1","2","3","4"])", Read<Int64s>,
     R"(error: Type mismatch - expected an array of 3 elements but found ["1","2","3","4"])", nullptr},
    {"byte array 1 [] 3", R"(["1",[],"3"])", Read<std::vector<uint8_t>>,
     "error: Type mismatch - expected 'uint8_t' but found []", R"(["1","3","0"])"},
    {"list 1 [] 3", R"(["1",[],"3"])", Read<std::vector<int32_t>>,
     "error: Type mismatch - expected 'int32_t' but found []", R"(["1","3"])"},
    {"list from null", R"("null")", Read<std::vector<int32_t>>,
     R"(error: Type mismatch - expected an array but found "null")", nullptr},
    {"array from null", R"("null")", Read<Int64s>,
     R"(error: Type mismatch - expected an array but found "null")", nullptr},
    {"list from object", R"({"a":"1"})", Read<std::vector<int32_t>>,
     R"(error: Type mismatch - expected an array but found {"a":"1"})", nullptr},
    {"list of texts with null", R"(["a","null"])", Read<std::vector<NString>>, R"(["a","null"])", nullptr},
    // Maps: member names are the key texts.
    {"map int keys", R"({"1":"one","2":"two"})", Read<IntMap>, R"({"1":"one","2":"two"})", nullptr},
    {"map bad value", R"({"1":"one","2":["x"],"3":"three"})", Read<IntMap>,
     R"(error: Type mismatch - expected 'string' but found ["x"])", R"({"1":"one","3":"three"})"},
    {"map keys meeting", R"({"1":"a","01":"b"})", Read<IntMap>,
     "error: An item with the same key has already been added.", R"({"1":"a"})"},
    {"map from null", R"("null")", Read<IntMap>, "absent", nullptr},
    {"map from leaf", R"("m")", Read<IntMap>, R"(error: Type mismatch - expected a class node but found "m")",
     nullptr},
    // Records.
    {"record from null", R"("null")", Read<std::shared_ptr<Inner>>, "absent", nullptr},
    {"record from leaf", R"("5")", Read<Inner>,
     R"(error: Type mismatch - expected a class node but found "5")", nullptr},
    {"record from array", "[]", Read<Inner>, "error: Type mismatch - expected a class node but found []",
     nullptr},
    {"record members by name", R"({"m_label":"L","m_n":"4","other":"x"})", Read<Inner>,
     R"({"m_n":"4","m_label":"L","__class":"Inner"})", nullptr},
    {"record missing member keeps its value", R"({"m_n":"4"})", Read<Inner>,
     R"({"m_n":"4","m_label":"keep","__class":"Inner"})", nullptr},
    {"record faulty member", R"({"m_n":[],"m_label":"L"})", Read<Inner>,
     "error: Type mismatch - expected 'int32_t' but found []",
     R"({"m_n":"0","m_label":"L","__class":"Inner"})"},
    {"record list element faulty", R"([{"m_n":"1"},"x",{"m_n":"2"}])",
     Read<std::vector<std::shared_ptr<Inner>>>,
     R"(error: Type mismatch - expected a class node but found "x")",
     R"([{"m_n":"1","m_label":"keep","__class":"Inner"},{"m_n":"2","m_label":"keep","__class":"Inner"}])"},
};

TEST(JsonRead, EdgeCases) {
    for (const Case& c : kCases) {
        EXPECT_EQ(c.read(c.json, false), c.strict) << c.what << " (strict)";
        // A null skipping text means that both modes give the same result, so the strict one is
        // compared again. Each row is run in both modes, even where they agree.
        EXPECT_EQ(c.read(c.json, true), c.skipping ? c.skipping : c.strict) << c.what << " (skipping)";
    }
}

TEST(JsonRead, WholeTextEntryPoints) {
    // Parse<T>: absent text gives absent, errors reach the caller.
    EXPECT_EQ(JSON::Parse<int32_t>(std::nullopt), std::nullopt);
    // EXPECT_EQ compares the optional with a plain 3, which is true only if it holds a value and
    // that value is 3.
    EXPECT_EQ(JSON::Parse<int32_t>(std::string(R"("3")")), 3);
    // The text null gives an absent result rather than a present but null pointer, so a caller has
    // one case to test instead of two.
    EXPECT_EQ(JSON::Parse<std::shared_ptr<Inner>>(std::string(R"("null")")), std::nullopt);
    EXPECT_THROW(JSON::Parse<Inner>(std::string(R"("5")")), JsonError);
    EXPECT_THROW(JSON::Parse<Inner>(std::string("{")), JsonError);

    // TryParse: false with the default value on absent text and on any error.
    Inner r;
    // The 9 is there to be overwritten: a failed TryParse has to reset the output, not leave the
    // old value in it.
    r.m_n = 9;
    EXPECT_FALSE(JSON::TryParse(std::nullopt, r));
    EXPECT_EQ(r.m_n, 0);
    EXPECT_FALSE(JSON::TryParse(std::string(R"({"m_n":[]})"), r, true));
    EXPECT_EQ(r.m_n, 0);
    // The reset gives a newly made Inner, so the label is back to its default rather than empty.
    EXPECT_EQ(r.m_label, "keep");
    EXPECT_TRUE(JSON::TryParse(std::string(R"({"m_n":"6"})"), r));
    EXPECT_EQ(r.m_n, 6);

    // ParseAndSkipErrors: absent only when the whole text fails.
    EXPECT_EQ(JSON::ParseAndSkipErrors<Inner>(std::string("not json")), std::nullopt);
    EXPECT_EQ(JSON::ParseAndSkipErrors<Inner>(std::string(R"("5")")), std::nullopt);
    // Here the root is a proper object and only m_n is faulty, so the rest is kept. The two calls
    // above fail at the root, where there is nothing to keep.
    auto skipped = JSON::ParseAndSkipErrors<Inner>(std::string(R"({"m_n":[],"m_label":"L"})"));
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->m_n, 0);
    EXPECT_EQ(skipped->m_label, "L");

    // A missing node is absent; TryGetValueFromNode stores absent as T{}.
    EXPECT_EQ(JSON::GetValueFromNode<int32_t>(nullptr, false), std::nullopt);
    // Starting from 5 shows that the call writes to n. An absent node counts as success and stores
    // 0.
    int32_t n = 5;
    EXPECT_TRUE(JSON::TryGetValueFromNode(nullptr, false, n));
    EXPECT_EQ(n, 0);
    const JSON::Node bad = JSON::Parse(R"("x")");
    // skipped is reused only as an output of type optional Inner. With a text node where a class
    // node is needed, skipping turns the error into false, and the strict call lets it through to
    // the caller.
    EXPECT_FALSE(JSON::TryGetValueFromNode(&bad, true, skipped));
    EXPECT_THROW(JSON::TryGetValueFromNode(&bad, false, skipped), JsonError);
}

// A record that holds itself, to nest as deep as a test wants.
struct Chain {
    std::shared_ptr<Chain> m_next;
    VORB_RECORD(Chain, m_next)
};

// Builds depth objects inside one another around the text null: Nested(2) gives
// {"m_next":{"m_next":"null"}}. The innermost text is not an array or object, so it adds no level.
std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"m_next":)";
    s += R"("null")";
    for (int i = 0; i < depth; ++i) s += "}";
    return s;
}

TEST(JsonRead, DeepTextFailsClearly) {
    const std::string tooDeep = "error: JSON nests deeper than 64 arrays and objects";
    // rfind with position 0 looks only at the start, so this says that the result begins with a
    // brace and is no error text. 64 levels are accepted and the next line shows that 65 are not,
    // which pins both sides of the limit.
    EXPECT_NE(Read<Chain>(Nested(JSON::kMaxDepth), false).rfind("{", 0), std::string::npos);
    EXPECT_EQ(Read<Chain>(Nested(JSON::kMaxDepth + 1), false), tooDeep);
    // A million open brackets: no stack is spent on them.
    EXPECT_EQ(Read<Chain>(std::string(1000000, '['), false), tooDeep);
    // The whole-text entry point turns the limit error into an absent result, unlike the calls on
    // a ready-made tree below, which throw even when skipping.
    EXPECT_EQ(JSON::ParseAndSkipErrors<Chain>(std::string(1000000, '[')), std::nullopt);

    // A tree built in memory, not parsed, meets the same limit in the walk;
    // skipping does not skip past a limit.
    JSON::Node deep = "null";
    // Each round makes the previous tree the only member of a new object, so 65 rounds nest 65
    // objects, one more than allowed. The tree is moved rather than copied on its way into the
    // next level.
    for (int i = 0; i < JSON::kMaxDepth + 1; ++i) deep = JSON::Node{{"m_next", std::move(deep)}};
    EXPECT_THROW(JSON::GetValueFromNode<Chain>(&deep, false), MMO::DbProxy::JsonLimitError);
    EXPECT_THROW(JSON::GetValueFromNode<Chain>(&deep, true), MMO::DbProxy::JsonLimitError);

    // Writing a chain too deep to read back fails as well.
    auto head = std::make_shared<Chain>();
    // The first Chain plus 64 links make 65 nested objects, one past the limit.
    for (int i = 0; i < JSON::kMaxDepth; ++i) {
        auto link = std::make_shared<Chain>();
        link->m_next = head;
        head = link;
    }
    EXPECT_THROW(JSON::Serialize(*head), JsonError);
}

TEST(JsonRead, HugeTextIsRefusedBeforeParsing) {
    // One byte over the limit is enough. Blanks alone would be a parse error anyway, so the test
    // compares the message to show that the size was checked first.
    std::string huge(JSON::kMaxTextBytes + 1, ' ');
    try {
        JSON::Parse(huge);
        FAIL() << "no error";
    } catch (const JsonError& e) {
        EXPECT_EQ(std::string(e.what()), "JSON text of 33554433 bytes exceeds the limit of 33554432 bytes");
    }
}

TEST(JsonRead, MalformedTextIsOneErrorKind) {
    // The inputs are an empty text, an unclosed object, a missing value, a trailing comma, a byte
    // that is not valid UTF-8, a cut-off literal and extra text after a complete value. Callers
    // can handle them with one catch.
    for (const char* text : {"", "{", R"({"a":})", "[1,]", "\"\xff\"", "nul", R"({"a":"1"} x)"})
        EXPECT_THROW(JSON::Parse(text), JsonError) << text;
}

TEST(JsonRead, ANulByteIsAnErrorNotTheEndOfTheText) {
    // The length has to be given, because a string made from the literal alone would end at the
    // NUL and hold just the first object, which is valid. The two objects have 11 bytes each and
    // the NUL makes 23.
    const std::string text("{\"m_n\":\"1\"}\0{\"m_n\":\"2\"}", 23);
    EXPECT_THROW(JSON::Parse(text), JsonError);
    EXPECT_EQ(JSON::ParseAndSkipErrors<Inner>(text), std::nullopt);
    EXPECT_THROW(JSON::Parse(std::string("\"a\0b\"", 5)), JsonError);
}

// Members(2, "p") gives "p0":"0","p1":"1", with a comma at the end. The caller has to add another
// member after it or overwrite that comma, or the object is malformed.
std::string Members(int count, const std::string& prefix) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "\"" + prefix + std::to_string(i) + "\":\"" + std::to_string(i) + "\",";
    return s;
}

TEST(JsonRead, WideTextIsReadWhole) {
    constexpr int kWide = 100000;
    // A record among a hundred thousand members it does not know: each of
    // its members found once, wherever it stands.
    const std::string record =
        "{" + Members(kWide / 2, "x") + R"("m_n":"7",)" + Members(kWide / 2, "y") + R"("m_label":"found"})";
    EXPECT_EQ(Read<Inner>(record, false), R"({"m_n":"7","m_label":"found","__class":"Inner"})");

    // A map of a hundred thousand pairs, in order, and written back whole.
    std::string map = "{" + Members(kWide, "");
    map.back() = '}';
    const auto read = JSON::Parse<OrderedMap<int32_t, std::string>>(map);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Count(), size_t(kWide));
    // The entry at the last position has the last key, so the map kept the order of the text. The
    // text is already in the written form, which is why the next line can ask for an exact match.
    EXPECT_EQ(read->EntryAt(kWide - 1).first, kWide - 1);
    EXPECT_EQ(JSON::Serialize(*read), map);

    // A hundred thousand records side by side in one array.
    std::string list = "[";
    for (int i = 0; i < kWide; ++i) list += R"({"m_n":")" + std::to_string(i) + "\"},";
    list.back() = ']';
    // Skipping would drop a faulty record without an error, so the size check below is what shows
    // that all of them were read.
    const auto records = JSON::ParseAndSkipErrors<std::vector<Inner>>(list);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), size_t(kWide));
    EXPECT_EQ(records->back().m_n, kWide - 1);

    // A hundred thousand nested arrays stop at the depth limit.
    EXPECT_THROW(JSON::Parse(std::string(kWide, '[') + std::string(kWide, ']')),
                 MMO::DbProxy::JsonLimitError);
}

TEST(JsonRead, ARepeatedMemberKeepsItsPlaceAndTakesTheLastValue) {
    // Past the few members searched one by one as well as before them.
    for (int before : {0, 3, 50}) {
        SCOPED_TRACE(before);
        // The commas left by Members join the pieces. With 3 before, the text has p0 to p2, a, q0
        // to q2 and a again: 8 members written, of which 7 remain because the second a replaces
        // the value of the first.
        std::string text = "{" + Members(before, "p") + R"("a":"1",)" + Members(before, "q") + R"("a":"2"})";
        const JSON::Node node = JSON::Parse(text);
        ASSERT_EQ(node.size(), size_t(2 * before + 1));
        // Exactly before members precede the first a, so this index is where it has to stay. Had
        // the repeat moved it to the end, a q member would be found here instead, except when
        // before is 0.
        EXPECT_EQ(std::next(node.begin(), before).key(), "a");
        EXPECT_EQ(node["a"], "2");
    }
}

TEST(JsonRead, ErrorTextsQuoteOnlyAPrefixOfTheInput) {
    // A run of 1048576 equal letters makes it easy to measure how much of the input a message
    // quotes.
    const std::string mega(1 << 20, 'z');
    struct Bad {
        const char* what;
        std::function<void()> read;
    };
    // Each case puts the long run where the message for that error would quote it. The closures
    // refer to mega, so they must run while it is still in scope.
    const Bad cases[] = {
        {"object for an array", [&] { JSON::Parse<std::vector<int32_t>>("{\"" + mega + "\":\"1\"}"); }},
        {"array for a record", [&] { JSON::Parse<Inner>("[\"" + mega + "\"]"); }},
        {"text for a record", [&] { JSON::Parse<Inner>("\"" + mega + "\""); }},
        {"array for a scalar", [&] { JSON::Parse<int32_t>("[[\"" + mega + "\"]]"); }},
        {"enum name", [&] { JSON::Parse<EShade>("\"" + mega + "\""); }},
        {"long", [&] { JSON::Parse<int64_t>("\"" + mega + "\""); }},
        {"date-time", [&] { JSON::Parse<DateTime>("\"" + mega + "\""); }},
        {"type tag", [&] { JSON::Parse<Inner>("{\"__class\":\"" + mega + "\"}"); }},
        {"too many elements", [&] { JSON::Parse<Int64s>("[\"1\",\"2\",\"3\",\"" + mega + "\"]"); }},
        {"unclosed text", [&] { JSON::Parse("[\"" + mega); }},
        {"control byte", [&] { JSON::Parse("[\"" + mega + "\x01\"]"); }},
        {"long number", [&] { JSON::Parse("[-" + std::string(1 << 20, '1') + "ez]"); }},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.read();
            // A failure is recorded without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& e) {
            // Some of the input, never more than a short prefix.
            const std::string what = e.what();
            // The long-number case is made of the digit 1 and the others of z, so the letter to
            // measure is picked from the message itself. From here on c is this letter and no
            // longer the case.
            const char c = what.find("zzzz") != std::string::npos ? 'z' : '1';
            EXPECT_LT(what.size(), 300u) << what.substr(0, 300);
            // At least 16 letters of the run must be quoted, so that the message helps to find the
            // fault, and 33 in a row are too many. The limit of 300 above covers the message as a
            // whole.
            EXPECT_NE(what.find(std::string(16, c)), std::string::npos) << what.substr(0, 300);
            EXPECT_EQ(what.find(std::string(33, c)), std::string::npos) << what.substr(0, 300);
        }
    }
}

}  // namespace JsonReadTest

// The parse behind every store and remote answer: limits that hold for any
// shape of text, NUL bytes, repeated keys and short reasons.
#include <gtest/gtest.h>

#include <string>

#include "engine/services/JsonRead.h"

namespace {

using Oradun::Engine::Services::ParseJson;

// That is 67,108,864 bytes. The texts below stay under 2 MB, so none of the refusals here comes
// from the size limit.
constexpr std::size_t kCap = 64u << 20;

// The check is an EXPECT, so after an unexpected success the reason is still returned and the
// caller's comparison runs too. Some texts are a megabyte long, so a failure prints just their
// first 80 bytes.
std::string Refused(const std::string& text, int depth = 8) {
    std::string error;
    EXPECT_FALSE(ParseJson(text, kCap, depth, &error)) << text.substr(0, 80);
    return error;
}

TEST(ParseJson, ShapesOfAnySizeAreReadOrRefusedWhole) {
    constexpr int kMany = 100000;
    std::string wide = "{";
    for (int i = 0; i < kMany; ++i) wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The comma after the last pair turns into the closing brace.
    wide.back() = '}';
    auto doc = ParseJson(wide, kCap, 8);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->size(), size_t(kMany));
    EXPECT_EQ((*doc)["k99999"], 99999);

    // Containers side by side in one container: each closed in its place.
    std::string side = "[";
    for (int i = 0; i < kMany; ++i) side += "{\"a\":[]},";
    side.back() = ']';
    doc = ParseJson(side, kCap, 8);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->size(), size_t(kMany));

    EXPECT_EQ(Refused(std::string(kMany, '[') + std::string(kMany, ']')), "nested deeper than 8");
    std::string open;
    for (int i = 0; i < kMany; ++i) open += R"({"a":)";
    // Nothing is closed here, yet the reason is the depth: the ninth opening is refused before the
    // missing ends matter.
    EXPECT_EQ(Refused(open), "nested deeper than 8");
}

TEST(ParseJson, DepthCountsArraysAndObjectsInsideEachOther) {
    EXPECT_TRUE(ParseJson("[[[]]]", kCap, 3));
    EXPECT_TRUE(ParseJson(R"({"a":{"b":[1]}})", kCap, 3));
    EXPECT_EQ(Refused("[[[[]]]]", 3), "nested deeper than 3");
    // Two objects, an array and the empty object make four levels, one past the limit of 3.
    EXPECT_EQ(Refused(R"({"a":{"b":[{}]}})", 3), "nested deeper than 3");
}

TEST(ParseJson, ARepeatedKeyTakesTheLastValue) {
    auto doc = ParseJson(R"({"a":1,"b":2,"a":3})", kCap, 8);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->size(), 2u);
    EXPECT_EQ((*doc)["a"], 3);
}

TEST(ParseJson, ANulByteIsRefusedWhereverItStands) {
    // The lengths 10, 11 and 1 are spelled out because building a string from the bare literal
    // would stop at the NUL.
    for (const std::string text :
         {std::string("{}\0{\"a\":1}", 10), std::string("{\"a\":\"x\0y\"}", 11), std::string("\0", 1)}) {
        const std::string error = Refused(text);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // check.
        EXPECT_EQ(error.rfind("NUL byte at byte ", 0), 0u) << error;
    }
}

TEST(ParseJson, ReasonsQuoteOnlyAPrefixOfTheText) {
    const std::string mega(1 << 20, 'q');
    for (const std::string text : {"{\"" + mega, "[\"" + mega + "\x01\"]", "{\"" + mega + "\" 1}",
                                   "[-" + std::string(1 << 20, '7') + "e]", "[\"" + mega + "\xff\"]"}) {
        const std::string error = Refused(text);
        EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
        // The third character is the repeated one in each text, 'q' or '7', so at most 32 of them
        // in a row may be quoted.
        EXPECT_EQ(error.find(std::string(33, text[2])), std::string::npos) << error.substr(0, 300);
        EXPECT_NE(error.find("syntax error"), std::string::npos) << error.substr(0, 300);
    }
}

}  // namespace

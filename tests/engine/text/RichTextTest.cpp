/*
 * Feeds short tagged strings to RichText::Parse and checks both halves of the result: the code
 * points left once the tags are taken out, and the runs that give each stretch of them a style.
 * Each parse starts from the same base style, so a run that differs from it shows what a tag
 * changed. The later tests turn to tags that stay as text, to nesting and length past their caps,
 * and to broken UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/text/RichText.h"

using namespace Oradun::Engine;

namespace {

const TextStyle kBase{14.0f, {}, false};

// Widens byte by byte, so it holds for ASCII only: a multi-byte character would come out as
// several code points.
std::u32string Literal(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

TEST(RichText, KnownTagsSetTheStyleOfWhatTheyEnclose) {
    const ParsedText p = RichText::Parse(
        "a<b>b<size=30>c</size></b><color=#102030>d</color><color=#10203040>e</color>f", true, kBase);
    EXPECT_EQ(p.text, U"abcdef");
    ASSERT_EQ(p.runs.size(), 6u);
    EXPECT_EQ(p.runs[0].style, kBase);
    EXPECT_TRUE(p.runs[1].style.bold);
    EXPECT_EQ(p.runs[2].style.size, 30.0f);
    EXPECT_TRUE(p.runs[2].style.bold);
    EXPECT_EQ(p.runs[3].style.color, (TextColor{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(p.runs[4].style.color, (TextColor{0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(p.runs[5].style, kBase);
    // Run bounds index the parsed text, not the source: with the tags gone, 'c' is at 2.
    EXPECT_EQ(p.runs[2].begin, 2u);
    EXPECT_EQ(p.runs[2].end, 3u);
    // An unclosed tag lasts to the end.
    EXPECT_TRUE(RichText::Parse("<b>x", true, kBase).runs[0].style.bold);
}

TEST(RichText, WithoutOptInEveryTagIsText) {
    const std::string text = "<b>x</b><size=20>y</size>";
    const ParsedText p = RichText::Parse(text, false, kBase);
    EXPECT_EQ(p.text, Literal(text));
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].style, kBase);
}

TEST(RichText, UnknownAndMalformedTagsStayLiteral) {
    for (const std::string text :
         {"<size=>x", "<size=abc>x", "<size=0>x", "<size=401>x", "<size=-3>x", "<size=12 >x",
          "<color=#12345>x", "<color=red>x", "<color=#GG0000>x", "<color=#1234567>x", "<i>x</i>", "</b>x",
          "<B>x", "<b", "x<", "<>", "<size=10000000000000000000000>x", "< b>x", "<b >x"}) {
        const ParsedText p = RichText::Parse(text, true, kBase);
        EXPECT_EQ(p.text, Literal(text)) << text;
        ASSERT_EQ(p.runs.size(), 1u) << text;
        EXPECT_EQ(p.runs[0].style, kBase) << text;
    }
    // A closing tag that does not close the innermost one is text; the next
    // </size> closes the size, the last one has nothing to close.
    const ParsedText p = RichText::Parse("<b><size=20>x</b></size></size>", true, kBase);
    EXPECT_EQ(p.text, U"x</b></size>");
    EXPECT_TRUE(p.runs[0].style.bold);
    EXPECT_EQ(p.runs[0].style.size, 20.0f);
    EXPECT_TRUE(p.runs.back().style.bold);
    EXPECT_EQ(p.runs.back().style.size, 14.0f);
    // The 'x' and the four characters of the refused closing tag keep size 20, so that run ends at
    // 1 + 4 = 5.
    EXPECT_EQ(p.runs.back().begin, 5u);
}

TEST(RichText, NestingAndLengthAreCapped) {
    std::string deep;
    // The <= writes one tag more than the cap allows.
    for (size_t i = 0; i <= RichText::kMaxTagDepth; ++i) deep += "<b>";
    const ParsedText p = RichText::Parse(deep + "x", true, kBase);
    EXPECT_EQ(p.text, U"<b>x");  // the one past the cap
    EXPECT_TRUE(p.runs[0].style.bold);

    const ParsedText longText = RichText::Parse(std::string(RichText::kMaxTextBytes + 10, 'a'), true, kBase);
    EXPECT_TRUE(longText.truncated);
    // The cap is in bytes, the size in code points; they compare here because the input is ASCII.
    EXPECT_EQ(longText.text.size(), RichText::kMaxTextBytes);
    EXPECT_FALSE(RichText::Parse("short", true, kBase).truncated);
}

TEST(RichText, BadUtf8AndControlsBecomeVisibleReplacements) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    // The first literal is split because a hex escape would otherwise take the 'b' as one more
    // digit.
    const Case cases[] = {
        {"a\xFF"
         "b",
         U"a\uFFFDb"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xE2\x82", U"\uFFFD\uFFFD"},            // cut short
        {"\xD0\x96", U"\u0416"},                  // Ж
        {"a\tb\x01\n", U"a b\uFFFD\n"},
        {"a\r\nb\r", U"a\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(RichText::Parse(c.in, false, kBase).text, c.out) << c.in;
}

}  // namespace

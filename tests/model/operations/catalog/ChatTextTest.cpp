// The chat line cut: at most 250 UTF-16 units, never through a character.
#include <gtest/gtest.h>

#include <string>

#include "model/operations/catalog/ChatText.h"

using MMO::Common::Operations::CutChatMessage;
using MMO::Common::Operations::Utf16Length;

namespace {

// The characters are spelled as byte escapes, so the expected lengths do not depend on how the
// source file is encoded.
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600: 4 UTF-8 bytes, 2 UTF-16 units
const std::string kE = "\xC3\xA9";              // U+00E9: 2 bytes, 1 unit
const std::string kHan = "\xE4\xB8\xAD";        // U+4E2D: 3 bytes, 1 unit

std::string A(std::size_t n) {
    return std::string(n, 'a');
}

}  // namespace

// A cut may end below the limit: 249 letters plus an emoji make 251 units, and removing the emoji
// whole leaves 249, not 250.
TEST(ChatText, CutTable) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // han250 is 750 bytes but 250 units, so a limit counted in bytes would shorten it and fail the
    // test.
    std::string han250, han251;
    for (int i = 0; i < 250; ++i) han250 += kHan;
    han251 = han250 + kHan;
    const Case cases[] = {
        {"empty", "", ""},
        {"250 ASCII sent whole", A(250), A(250)},
        {"251 ASCII lose the last", A(251), A(250)},
        {"emoji ending on unit 250", A(248) + kEmoji, A(248) + kEmoji},
        {"emoji across the boundary dropped whole", A(249) + kEmoji, A(249)},
        {"emoji after 250 units", A(250) + kEmoji, A(250)},
        {"two-byte letter as unit 250", A(249) + kE, A(249) + kE},
        {"two-byte letter as unit 251", A(250) + kE + "b", A(250)},
        {"three-byte letters count one each", han251, han250},
        {"an ill-formed byte counts one and is kept", A(249) + "\xFF" + "b", A(249) + "\xFF"},
        {"a sequence cut short is two bad bytes", A(248) + "\xF0\x9F" + "b", A(248) + "\xF0\x9F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = CutChatMessage(c.in);
        EXPECT_EQ(cut, c.out);
        // Checks the limit apart from the table, so a wrong expected text cannot hide an overlong
        // result.
        EXPECT_LE(Utf16Length(cut), 250u);
    }
}

TEST(ChatText, Utf16Length) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length(kEmoji), 2u);
    EXPECT_EQ(Utf16Length(kE + kHan), 2u);
    // Overlong form and an encoded surrogate: one unit per byte.
    EXPECT_EQ(Utf16Length("\xC0\xAF"), 2u);
    EXPECT_EQ(Utf16Length("\xED\xA0\x80"), 3u);
    // The second argument replaces the limit of 250. Two emoji take 4 units; the second would need
    // units 3 and 4, so one emoji of 2 units is left.
    EXPECT_EQ(CutChatMessage(kEmoji + kEmoji, 3), kEmoji);
}

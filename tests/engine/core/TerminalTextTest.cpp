#include <gtest/gtest.h>

#include <string>

#include "engine/core/TerminalText.h"

using Oradun::Engine::EscapeForTerminal;

TEST(TerminalText, ControlsAndBadBytesBecomeEscapesOnOneLine) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"Pilot", "Pilot"},
        {"", ""},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {"back\\slash", "back\\\\slash"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},  // clear screen, set title, bell
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\u009b31m"},  // C1 control sequence introducer, as UTF-8
        {"\x9b"
         "31m",
         "\\x9b31m"},  // ... and as a bare byte
        {"a\xe2\x80\xae"
         "cba",
         "a\\u202ecba"},  // right-to-left override
        {"line\xe2\x80\xa8sep", "line\\u2028sep"},
        {"\xc0\xaf", "\\xc0\\xaf"},           // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"cut\xe2\x82", "cut\\xe2\\x82"},     // a sequence cut short
        {"Grüße 世界 🤖", "Grüße 世界 🤖"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeForTerminal(c.in), c.out) << c.out;
}

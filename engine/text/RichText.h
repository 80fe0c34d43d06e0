#pragma once
// The text of a label as code points with style runs. With rich text on,
// <b>..</b>, <size=N>..</size> and <color=#RRGGBB[AA]>..</color> set the
// style of what they enclose; any other '<' (an unknown or malformed tag, a
// closing tag that does not close the innermost open one, a tag past the
// nesting cap) stays literal text. Without rich text every character is
// literal. Texts come from peers (chat, names), so length and nesting are
// capped and bad UTF-8 becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/TextTypes.h"

namespace Oradun::Engine {

struct TextStyle {
    float size = 14.0f;  // [Limit: > 0] [Units: canvas units]
    TextColor color;
    bool bold = false;
    bool operator==(const TextStyle&) const = default;
};

// Code points [begin, end) of the text in one style.
struct TextStyleRun {
    size_t begin = 0, end = 0;
    TextStyle style;
};

struct ParsedText {
    std::u32string text;  // '\n' breaks lines; '\t' is a space; '\r' dropped; other controls U+FFFD
    std::vector<TextStyleRun> runs;  // in order, covering text, none empty
    bool truncated = false;          // the input was longer than kMaxTextBytes
};

class RichText {
public:
    // Longest input read [Units: bytes]; the rest is dropped.
    static constexpr size_t kMaxTextBytes = 16u << 10;
    // Deepest nesting of open tags; a deeper tag is literal.
    static constexpr size_t kMaxTagDepth = 8;
    // Largest <size=N> [Units: canvas units]; a larger one is literal.
    static constexpr int kMaxMarkupSize = 400;

    static ParsedText Parse(std::string_view utf8, bool richText, const TextStyle& base);
};

}  // namespace Oradun::Engine

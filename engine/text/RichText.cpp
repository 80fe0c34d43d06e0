/*
 * Turns UTF-8 bytes into code points and the style runs that cover them. Parse caps the input,
 * decodes it whole, then walks it once: a '<' is offered to ReadTag, an accepted tag changes the
 * current style, and everything else is appended to the text. A stack keeps the style from before
 * each open tag, so closing one restores exactly what it had replaced.
 */
#include "engine/text/RichText.h"

#include <optional>

namespace Oradun::Engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// The longest tag we know ("<color=#RRGGBBAA>") fits in this many code points.
constexpr size_t kMaxTagLength = 20;

// Decodes UTF-8; any ill-formed sequence (overlong, surrogate, past U+10FFFF,
// cut short) is one U+FFFD per bad byte run start.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // A length of 0 marks a byte that cannot start a sequence, such as a stray continuation
        // byte.
        size_t len = 0;
        char32_t cp = 0, min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        }
        // The length is checked first, so the loop never reads past the end of the input.
        bool ok = len != 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        out.push_back(ok ? cp : kReplacement);
        // After a failure only one byte is skipped, so a valid character behind a cut sequence
        // survives: E2 82 41 gives two U+FFFD and then 'A'.
        i += ok ? len : 1;
    }
    return out;
}

char32_t Clean(char32_t c) {
    if (c == '\t') return ' ';
    if (c == '\n') return c;
    if (c < 0x20 || c == 0x7F) return kReplacement;
    return c;
}

enum class ETag { Bold, Size, Color };

struct Tag {
    ETag kind = ETag::Bold;
    bool closing = false;
    int size = 0;
    TextColor color;
};

Tag MakeTag(ETag kind, bool closing = false) {
    Tag t;
    t.kind = kind;
    t.closing = closing;
    return t;
}

std::optional<int> HexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return std::nullopt;
}

// The tag between '<' and '>' (exclusive); none when it is not one we know
// in exactly its form.
std::optional<Tag> ReadTag(std::u32string_view body) {
    const auto is = [&](std::u32string_view word) { return body == word; };
    if (is(U"b")) return MakeTag(ETag::Bold);
    if (is(U"/b")) return MakeTag(ETag::Bold, true);
    if (is(U"/size")) return MakeTag(ETag::Size, true);
    if (is(U"/color")) return MakeTag(ETag::Color, true);
    if (body.starts_with(U"size=")) {
        const auto digits = body.substr(5);
        // Three digits at most keep n within 999, so the sum cannot overflow. Leading zeros pass:
        // "007" is 7.
        if (digits.empty() || digits.size() > 3) return std::nullopt;
        int n = 0;
        for (char32_t c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + int(c - '0');
        }
        if (n < 1 || n > RichText::kMaxMarkupSize) return std::nullopt;
        Tag t = MakeTag(ETag::Size);
        t.size = n;
        return t;
    }
    if (body.starts_with(U"color=#")) {
        const auto hex = body.substr(7);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        // Six digits leave the last byte at 255, an opaque alpha; "FF8000" gives 255, 128, 0, 255.
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (size_t k = 0; k < hex.size(); k += 2) {
            const auto hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
            if (!hi || !lo) return std::nullopt;
            bytes[k / 2] = uint8_t(*hi * 16 + *lo);
        }
        Tag t = MakeTag(ETag::Color);
        t.color = {bytes[0], bytes[1], bytes[2], bytes[3]};
        return t;
    }
    return std::nullopt;
}

}  // namespace

ParsedText RichText::Parse(std::string_view utf8, bool richText, const TextStyle& base) {
    ParsedText out;
    // The cut counts bytes and may split a character; the decoder then turns the remains into
    // U+FFFD.
    if (utf8.size() > kMaxTextBytes) {
        utf8 = utf8.substr(0, kMaxTextBytes);
        out.truncated = true;
    }
    const std::u32string in = DecodeUtf8(utf8);
    out.text.reserve(in.size());

    struct Open {
        ETag kind;
        TextStyle before;
    };
    std::vector<Open> stack;
    TextStyle style = base;
    const auto append = [&](char32_t c) {
        // A run is extended as long as the style compares equal, so an empty pair as in
        // "a<b></b>c" does not split the text into two runs.
        if (out.runs.empty() || !(out.runs.back().style == style) || out.runs.back().end != out.text.size())
            out.runs.push_back({out.text.size(), out.text.size(), style});
        out.text.push_back(Clean(c));
        out.runs.back().end = out.text.size();
    };

    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') continue;  // "\r\n" line ends break once
        if (richText && in[i] == '<') {
            // The bounded window keeps a text full of '<' from costing a search to its end each
            // time. The result counts from i + 1, which makes it the length of the tag body too.
            const size_t close = std::u32string_view(in).substr(i + 1, kMaxTagLength).find(U'>');
            if (close != std::u32string_view::npos) {
                const auto tag = ReadTag(std::u32string_view(in).substr(i + 1, close));
                bool used = false;
                if (tag && !tag->closing && stack.size() < kMaxTagDepth) {
                    stack.push_back({tag->kind, style});
                    if (tag->kind == ETag::Bold) style.bold = true;
                    if (tag->kind == ETag::Size) style.size = float(tag->size);
                    if (tag->kind == ETag::Color) style.color = tag->color;
                    used = true;
                } else if (tag && tag->closing && !stack.empty() && stack.back().kind == tag->kind) {
                    style = stack.back().before;
                    stack.pop_back();
                    used = true;
                }
                if (used) {
                    // This lands on the '>', and the loop's own increment steps past it.
                    i += close + 1;
                    continue;
                }
            }
        }
        // A refused tag loses nothing: its '<' is added here and the following characters are read
        // as ordinary text.
        append(in[i]);
    }
    // Tags still open at this point need no closing; their style simply held to the end.
    return out;
}

}  // namespace Oradun::Engine

/*
 * Scans the input from left to right into a new string, replacing whatever could act on a terminal
 * with printable ASCII escapes. Bytes below 0x80 are settled by a switch. Any other byte goes to
 * the decoder, whose returned length chooses between a one-byte hex escape, a code point escape
 * and a verbatim copy.
 */
#include "engine/core/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace Oradun::Engine {

namespace {

void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
    // Room for the two-character prefix, up to eight hex digits and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, static_cast<unsigned>(value));
    out += buf;
}

// The length of the well-formed UTF-8 sequence at text[i] and its code point;
// 0 when the bytes there start none (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, uint32_t& cp) {
    // char may be signed, which would make bytes from 0x80 up negative and break the range tests
    // below.
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(i);
    std::size_t len = 0;
    uint32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end on a truncated sequence.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsUnicodeControl(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                // Doubled so that a literal backslash followed by n stays distinct from an escaped
                // newline.
                case '\\':
                    out += "\\\\";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F)
                        AppendHex(out, "\\x", c, 2);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            AppendHex(out, "\\x", c, 2);
            // Only one byte is consumed, so decoding resumes at the next: E2 41 becomes "\xe2A".
            ++i;
        } else if (IsUnicodeControl(cp)) {
            AppendHex(out, "\\u", cp, 4);
            i += len;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace Oradun::Engine

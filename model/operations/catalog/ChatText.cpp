#include "model/operations/catalog/ChatText.h"

#include <cstdint>

namespace MMO::Common::Operations {

namespace {

struct Character {
    std::size_t bytes;  // UTF-8 bytes it takes
    std::size_t units;  // UTF-16 units it takes
};

bool IsContinuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// The character at the start of s (s not empty). Well-formed sequences as
// Unicode defines them (no overlong forms, no surrogates, at most U+10FFFF);
// anything else is one byte of one unit.
Character NextCharacter(std::string_view s) {
    const auto b0 = static_cast<uint8_t>(s[0]);
    const Character bad{1, 1};
    if (b0 < 0x80) return {1, 1};
    std::size_t length = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return bad;
    }
    if (s.size() < length) return bad;
    const auto b1 = static_cast<uint8_t>(s[1]);
    if (b1 < lo || b1 > hi) return bad;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(static_cast<uint8_t>(s[i]))) return bad;
    return {length, length == 4 ? std::size_t(2) : std::size_t(1)};
}

}  // namespace

std::string CutChatMessage(std::string_view utf8, std::size_t maxUnits) {
    std::size_t units = 0, end = 0;
    while (end < utf8.size()) {
        const Character c = NextCharacter(utf8.substr(end));
        if (units + c.units > maxUnits) break;
        units += c.units;
        end += c.bytes;
    }
    return std::string(utf8.substr(0, end));
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const Character c = NextCharacter(utf8.substr(at));
        units += c.units;
        at += c.bytes;
    }
    return units;
}

}  // namespace MMO::Common::Operations

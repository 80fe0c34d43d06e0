#pragma once
// The form in which error texts and log lines quote the input that caused
// them: a short prefix, so that a hostile megabyte never travels on into a
// message, a log line or a terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace Oradun {

// Bytes of input an error text quotes at most.
inline constexpr std::size_t kQuotedPrefixBytes = 32;

// At most maxBytes of text, cut back to the start of a UTF-8 character, then
// "..." when anything was left out.
inline std::string QuotePrefix(std::string_view text, std::size_t maxBytes = kQuotedPrefixBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t n = maxBytes;
    // text[n] is the first byte left out; a continuation byte there means
    // the character began before it (a character has at most four bytes).
    for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++i) --n;
    std::string out(text.substr(0, n));
    out += "...";
    return out;
}

}  // namespace Oradun

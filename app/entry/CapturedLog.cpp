/*
 * Builds the captured text entry by entry and keeps a running UTF-16 count beside the UTF-8
 * string, so the limit check never rescans the whole text.
 */
#include "app/entry/CapturedLog.h"

#include <fmt/format.h>

using Oradun::Engine::ELogType;

std::size_t CapturedLog::Utf16Units(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 starts with bits 110, so 2; a stray continuation
        // byte such as 0x80 gives 0.
        const std::size_t len = b < 0x80           ? 1
                                : (b >> 5) == 0x6  ? 2
                                : (b >> 4) == 0xE  ? 3
                                : (b >> 3) == 0x1E ? 4
                                                   : 0;
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!ok) {
            // Steps over one byte only, so a valid character right after a broken lead is still
            // counted as itself.
            ++units;
            ++i;
            continue;
        }
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

void CapturedLog::Add(std::string_view text) {
    m_text.append(text);
    m_units += Utf16Units(text);
}

void CapturedLog::Append(float time, ELogType level, std::string_view message, std::string_view stack) {
    Add("\n");
    Add(fmt::format("{}", time));
    Add(": ");
    Add(EnumName(level));
    Add(": ");
    Add(message);
    if (level == ELogType::Error || level == ELogType::Assert || level == ELogType::Exception) {
        Add("\n");
        Add(stack);
        Add("\n");
    }
    // Exactly kMaxUnits still stays. The marker is ASCII, so its byte size is also its unit count.
    if (m_units > kMaxUnits) {
        m_text.assign(kCleared);
        m_units = kCleared.size();
    }
}

#pragma once
// The log text the entry object captures for the support mail. Bounded:
// past kMaxUnits UTF-16 units the whole text, the newest entry included,
// restarts as "...clear\n\n".
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/LogType.h"

class CapturedLog {
public:
    static constexpr std::size_t kMaxUnits = 40000;
    static constexpr std::string_view kCleared = "...clear\n\n";

    // One engine log message at game time seconds.
    void Append(float time, Oradun::Engine::ELogType level, std::string_view message, std::string_view stack);
    const std::string& Text() const { return m_text; }
    std::size_t Units() const { return m_units; }

    // UTF-16 units of UTF-8 text: one per character, two above U+FFFF; a
    // byte that starts no valid character counts one (its replacement).
    static std::size_t Utf16Units(std::string_view utf8);

private:
    void Add(std::string_view text);
    std::string m_text;
    std::size_t m_units = 0;
};

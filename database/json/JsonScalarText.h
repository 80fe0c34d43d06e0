#pragma once
// Text forms of the scalars in the JSON mapper. Numbers always use the C
// locale; floats print the shortest text that reads back to the same bits.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "model/serializer/VorbValues.h"

namespace MMO::DbProxy {

class JsonScalarText {
public:
    template <class T>
    static std::string FormatNumber(T v) {
        // Longest shortest-form double is 24 characters.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    }

    // An integer of type T: optional surrounding blanks and one leading sign.
    // Absent for any other text or a value outside T.
    template <class T>
    static std::optional<T> ParseInteger(std::string_view text) {
        static_assert(std::is_integral_v<T>);
        text = Trim(text);
        if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
        T v{};
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
        return v;
    }

    // A float or double in the C locale's general form (also inf and nan).
    // Absent for any other text or a value beyond T's range.
    template <class T>
    static std::optional<T> ParseFloating(std::string_view text) {
        static_assert(std::is_floating_point_v<T>);
        text = Trim(text);
        if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
        T v{};
        auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
        return v;
    }

    // "yyyy-MM-dd HH:mm:ss.ffff"; the three finest tick digits and the kind
    // are not part of the form. Ticks outside the calendar throw JsonError.
    static std::string FormatDateTime(const Oradun::Vorb::DateTime& v);
    // Exactly the form above, kind Unspecified; absent for any other text.
    static std::optional<Oradun::Vorb::DateTime> ParseExactDateTime(std::string_view text);
    // The ISO forms "yyyy-MM-dd", then optionally 'T' or ' ' and "HH:mm",
    // ":ss", "." with 1 to 7 fraction digits, and a final 'Z' (kind Utc).
    static std::optional<Oradun::Vorb::DateTime> ParseGeneralDateTime(std::string_view text);

    static std::string_view Trim(std::string_view text);
};

}  // namespace MMO::DbProxy

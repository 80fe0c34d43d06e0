#pragma once
// The country and city the country lookup found; null is a member whose
// value was not a text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct IpLocation {
    static constexpr const char* kUnknown = "Unknown";
    // Answers and members are small; anything longer is not a location.
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024;
    static constexpr std::size_t kMaxFieldBytes = 128;

    std::optional<std::string> countryCode = kUnknown;
    std::optional<std::string> city = kUnknown;

    // The location of a lookup answer's body; throws std::runtime_error
    // when it is no JSON object or a member is missing. A member that is
    // not a text, or longer than kMaxFieldBytes, or holding
    // control characters, gives null.
    static IpLocation Parse(std::string_view body);
};

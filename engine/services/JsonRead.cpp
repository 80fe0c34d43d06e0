/*
 * Turns JSON text into a value tree under a size and depth limit, then reads it through a lookup
 * that yields a pointer and a type check that yields an optional. A missing member, a JSON null
 * and a value of the wrong type thus all look the same to the caller.
 */
#include "engine/services/JsonRead.h"

#include <cmath>
#include <limits>

#include "base/JsonTreeBuilder.h"

namespace Oradun::Engine::Services {
namespace {

using nlohmann::json;

// The pointer goes into obj, so it is good only while obj lives unchanged.
const json* Member(const json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

}  // namespace

std::optional<json> ParseJson(std::string_view text, std::size_t maxBytes, int maxDepth, std::string* error) {
    if (text.size() > maxBytes) {
        if (error) *error = "text of " + std::to_string(text.size()) + " bytes over the cap";
        return std::nullopt;
    }
    Oradun::JsonTree::ParseFailure failure;
    std::optional<json> doc = Oradun::JsonTree::Parse<json>(text, maxDepth, &failure);
    if (!doc && error) *error = std::move(failure.reason);
    return doc;
}

// is_number_integer() is also true for unsigned values, so these get their own branch. Read as
// int64_t, 18446744073709551615 would turn into -1 and pass the range check. 3.0 is a float to the
// library and gives nothing.
std::optional<int32_t> AsInt(const json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        auto i = v.get<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(i);
    } else if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(u);
    }
    return std::nullopt;
}

std::optional<float> AsFloat(const json& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    // The range is checked while still a double, since casting 1e39 to float is undefined.
    // Integers are accepted too; a tiny value such as 1e-50 rounds to 0.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<int32_t> ReadInt(const json& obj, std::string_view key) {
    const json* v = Member(obj, key);
    return v ? AsInt(*v) : std::nullopt;
}

std::optional<float> ReadFloat(const json& obj, std::string_view key) {
    const json* v = Member(obj, key);
    return v ? AsFloat(*v) : std::nullopt;
}

std::optional<std::string> ReadString(const json& obj, std::string_view key) {
    const json* v = Member(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> ReadBool(const json& obj, std::string_view key) {
    const json* v = Member(obj, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

}  // namespace Oradun::Engine::Services

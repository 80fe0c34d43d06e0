#pragma once
// Reading JSON that comes from outside (files, server answers): parsing
// that never throws and never nests without bound, and typed reads of one
// member that answer nothing for a missing member or a value of another
// type or out of range.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Oradun::Engine::Services {

// A text of at most maxBytes with at most maxDepth nested arrays/objects,
// parsed in time linear in its length; anything else (cut, not UTF-8, a NUL
// byte, too deep) gives nothing and, when error is given, a short reason
// that quotes at most a prefix of the text.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::size_t maxBytes, int maxDepth,
                                        std::string* error = nullptr);

// obj[key] as a 32-bit integer: a JSON integer in range (no fraction).
std::optional<int32_t> ReadInt(const nlohmann::json& obj, std::string_view key);
// obj[key] as a finite float: a JSON number within float range.
std::optional<float> ReadFloat(const nlohmann::json& obj, std::string_view key);
std::optional<std::string> ReadString(const nlohmann::json& obj, std::string_view key);
std::optional<bool> ReadBool(const nlohmann::json& obj, std::string_view key);

// The same reads of a value itself.
std::optional<int32_t> AsInt(const nlohmann::json& v);
std::optional<float> AsFloat(const nlohmann::json& v);

}  // namespace Oradun::Engine::Services

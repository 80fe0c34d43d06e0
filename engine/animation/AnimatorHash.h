#pragma once

#include <cstdint>
#include <string_view>

namespace Oradun::Engine {

// The id of an animator parameter or state name: 32-bit FNV-1a of the name's
// bytes. Callers hash once and keep the id (static fields), so a frame never
// hashes text.
constexpr int32_t StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int32_t>(h);
}

}  // namespace Oradun::Engine

#pragma once
// Bytes from the system's secure random source (getrandom), for secrets
// such as the account token. Never the per-client game random source.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Oradun::Engine::Services {

// Fills out; throws std::runtime_error when the source fails (there is no
// weaker fallback on purpose).
void FillSecureRandom(std::span<std::byte> out);

// A version-4 UUID in its 36-character lower-case hyphenated form
// (8-4-4-4-12 hex digits), from FillSecureRandom.
std::string NewUuidV4();
// That form of 16 random bytes (the version and variant bits set).
std::string FormatUuidV4(std::array<uint8_t, 16> bytes);

}  // namespace Oradun::Engine::Services

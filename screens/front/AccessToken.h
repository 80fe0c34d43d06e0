#pragma once
// The account's device identity: a random version-4 UUID made once, kept in
// the local storage's protected field and sent with every login. It is a
// secret: never logged, shown or stored in the plain settings.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/services/SecureRandom.h"

class LocalStorage;

namespace UI {

// Fills the bytes from the system's secure random source; false when it
// gives none.
using SecureRandom = std::function<bool(std::array<uint8_t, 16>&)>;
bool SystemSecureRandom(std::array<uint8_t, 16>& bytes);

// The 36-character lower-case text of a version-4 (random) UUID of bytes.
using Oradun::Engine::Services::FormatUuidV4;

// The stored token; when there is none, a new one is made, stored and
// saved. nullopt when the random source fails (no token is better than a
// guessable one); a token that could not be saved is still returned, so
// this run logs in.
std::optional<std::string> AccessToken(LocalStorage& storage,
                                       const SecureRandom& random = SystemSecureRandom);

}  // namespace UI

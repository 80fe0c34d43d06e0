/*
 * Returns the stored device token, or builds one from sixteen random bytes and writes it to
 * storage before handing it out.
 */
#include "screens/front/AccessToken.h"

#include <span>
#include <stdexcept>

#include "app/settings/LocalStorage.h"

namespace UI {

bool SystemSecureRandom(std::array<uint8_t, 16>& bytes) {
    try {
        Oradun::Engine::Services::FillSecureRandom(std::as_writable_bytes(std::span(bytes)));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::optional<std::string> AccessToken(LocalStorage& storage, const SecureRandom& random) {
    if (!storage.m_accessToken.empty()) return storage.m_accessToken;
    std::array<uint8_t, 16> bytes{};
    // An empty function counts as a failed source; storage is still untouched here.
    if (!random || !random(bytes)) return std::nullopt;
    storage.m_accessToken = FormatUuidV4(bytes);
    storage.Save();
    return storage.m_accessToken;
}

}  // namespace UI

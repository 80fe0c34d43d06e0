#include "screens/front/AccessToken.h"

#include <sys/random.h>

#include <cerrno>

#include "app/settings/LocalStorage.h"

namespace UI {

bool SystemSecureRandom(std::array<uint8_t, 16>& bytes) {
    std::size_t filled = 0;
    // Sixteen bytes never block once the pool is seeded; a signal may cut a call short.
    for (int attempt = 0; filled < bytes.size() && attempt < 8; ++attempt) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0)
            filled += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return false;
    }
    return filled == bytes.size();
}

std::string FormatUuidV4(std::array<uint8_t, 16> bytes) {
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<std::string> AccessToken(LocalStorage& storage, const SecureRandom& random) {
    if (!storage.m_accessToken.empty()) return storage.m_accessToken;
    std::array<uint8_t, 16> bytes{};
    if (!random || !random(bytes)) return std::nullopt;
    storage.m_accessToken = FormatUuidV4(bytes);
    storage.Save();
    return storage.m_accessToken;
}

}  // namespace UI

/*
 * Fills buffers from the kernel's random source and formats 16 such bytes as a UUID.
 */
#include "engine/services/SecureRandom.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Oradun::Engine::Services {

void FillSecureRandom(std::span<std::byte> out) {
    std::size_t got = 0;
    while (got < out.size()) {
        // One call may deliver fewer bytes than asked, so the loop goes on behind those already
        // there.
        ssize_t r = ::getrandom(out.data() + got, out.size() - got, 0);
        if (r < 0) {
            // A signal came before any byte was delivered; the same request is made again.
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("secure random source failed: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(r);
    }
}

std::string FormatUuidV4(std::array<uint8_t, 16> b) {
    // The top bits are overwritten and the rest stay random: 0xff becomes 0x4f here and 0xbf in
    // byte 8.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // variant 10xx (RFC 4122)
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(kHex[b[i] >> 4]);
        s.push_back(kHex[b[i] & 0xf]);
    }
    return s;
}

std::string NewUuidV4() {
    std::array<uint8_t, 16> b{};
    FillSecureRandom(std::as_writable_bytes(std::span(b)));
    return FormatUuidV4(b);
}

}  // namespace Oradun::Engine::Services

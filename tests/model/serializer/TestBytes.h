/*
 * Converts between byte vectors and hex text, so that tests can compare bytes as readable strings.
 */
#pragma once
// Helpers for golden-byte tests: bytes written as hex text, "00 0E 02".
#include <cstdint>
#include <string>
#include <vector>

namespace TestBytes {

inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    // -1 means no digit is waiting. "0E" stores 0, then pushes 0 * 16 + 14.
    int nibble = -1;
    for (char c : text) {
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        // Spaces and other non-hex characters are skipped.
        if (v < 0) continue;
        if (nibble < 0)
            nibble = v;
        else {
            out.push_back(uint8_t(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char* k = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Separators go between bytes only, so empty input gives an empty string.
        if (i) s += ' ';
        s += k[bytes[i] >> 4];
        s += k[bytes[i] & 15];
    }
    return s;
}

}  // namespace TestBytes

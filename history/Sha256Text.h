/*
 * Converts a fixed 32-byte digest to lower-case hexadecimal in the same way Sha256Hex does.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kSha256Size = 32;

// A digest as lower-case hexadecimal digits, two per byte.
inline std::string DigestHex(const std::array<uint8_t, kSha256Size>& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (uint8_t byte : digest) {
        // The high nibble is written before the low nibble.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

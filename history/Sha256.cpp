/*
 * Hex-encodes a platform SHA-256 digest, or returns an empty text when platform::Sha256 yields
 * none.
 */
#include "history/Sha256.h"

#include "platform/Sha256.h"

std::string Sha256Hex(std::span<const uint8_t> bytes) {
    const std::optional<platform::Sha256Digest> digest = platform::Sha256(bytes);
    if (!digest)
        return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest->size());
    for (uint8_t byte : *digest) {
        // The high nibble comes first, so each byte becomes two digits in reading order.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

inline constexpr size_t kSha256Size = 32;
using Sha256Digest = std::array<uint8_t, kSha256Size>;

// SHA-256 of a byte string; nothing when the system cannot hash. Linux: Nettle; Windows: the system's
// CNG provider.
std::optional<Sha256Digest> Sha256(std::span<const uint8_t> bytes);

} // namespace platform

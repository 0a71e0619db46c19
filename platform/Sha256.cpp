/*
 * Hashes the whole span in one Nettle SHA-256 update; this build returns a digest on every call
 * and never nullopt.
 */
#include "platform/Sha256.h"

#include <nettle/sha2.h>

namespace platform {

std::optional<Sha256Digest> Sha256(std::span<const uint8_t> bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    static_assert(SHA256_DIGEST_SIZE == kSha256Size);
    Sha256Digest digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

} // namespace platform

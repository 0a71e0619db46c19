#include "history/Sha256.h"

#include "history/Sha256Text.h"

#include <nettle/sha2.h>

std::string Sha256Hex(std::span<const uint8_t> bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    static_assert(SHA256_DIGEST_SIZE == kSha256Size);
    std::array<uint8_t, kSha256Size> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return DigestHex(digest);
}

/*
 * Computes SHA-256 through Windows CNG: one provider is kept for the whole process, and each call
 * creates a hash object, feeds it in slices, finishes it into the digest and destroys it whether
 * or not hashing succeeded.
 */
#include "platform/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace platform {

namespace {

// One algorithm handle for the process, opened on first use.
BCRYPT_ALG_HANDLE Algorithm() {
    // Initialised once; if the open fails the handle stays null, so every later call returns
    // nullopt.
    static BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
            return static_cast<BCRYPT_ALG_HANDLE>(nullptr);
        return handle;
    }();
    return algorithm;
}

} // namespace

std::optional<Sha256Digest> Sha256(std::span<const uint8_t> bytes) {
    Sha256Digest digest{};
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Algorithm() || BCryptCreateHash(Algorithm(), &hash, nullptr, 0, nullptr, 0, 0) < 0)
        return std::nullopt;
    bool ok = true;
    // BCryptHashData takes at most 4 GiB at a time.
    for (size_t done = 0; ok && done < bytes.size();) {
        // Each slice holds at most 1<<30 bytes; an empty span skips the loop and yields the digest
        // of no bytes.
        const ULONG part = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, ULONG{1} << 30));
        ok = BCryptHashData(hash, const_cast<PUCHAR>(bytes.data() + done), part, 0) >= 0;
        done += part;
    }
    ok = ok && BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) >= 0;
    BCryptDestroyHash(hash);
    if (!ok)
        return std::nullopt;
    return digest;
}

} // namespace platform

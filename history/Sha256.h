#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// SHA-256 of a byte string, as 64 lower-case hexadecimal digits (what sha256sum prints).
// Uses the processor's SHA-256 instructions where it has them.
std::string Sha256Hex(std::span<const uint8_t> bytes);
// The same with those instructions allowed or not (the portable rounds); both give the same digest.
std::string Sha256Hex(std::span<const uint8_t> bytes, bool allowInstructions);

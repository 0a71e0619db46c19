#pragma once

#include "device/DevTypeInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// How many reads a dump or a backup takes at most before it gives up on reads that disagree.
inline constexpr uint32_t kAgreedReadAttempts = 4;

// Reads the memory with DT_Read until two reads in a row bring the same bytes, which the upload image
// then holds: a dump, a backup or what the main dialog shows is the only copy of what it reads, so one
// read is not believed. The first read reports as DT_Read does, except that its success is told only
// once a second read agrees; the reads after it are quiet. A read that fails ends it with its own
// failure; reads that still disagree after kAgreedReadAttempts report the memory kind's read failure.
// Returns 1 when two reads agreed, 0 otherwise.
// `read` is the read to repeat: DT_Read, or DT_ReadBeforeWrite for a backup.
[[nodiscard]] uint32_t ReadAgreed(CDevTypeInfo& devType,
                                  uint32_t (CDevTypeInfo::*read)() = &CDevTypeInfo::DT_Read);

// The same rule for `size` bytes that `read` fills (true when the read worked), reporting nothing: the
// agreed bytes, or nullopt when a read failed or no two reads in a row agreed.
std::optional<std::vector<uint8_t>> ReadBytesAgreed(size_t size, const std::function<bool(uint8_t*)>& read);

#pragma once

namespace platform {

// Flushes standard output, the C stream and std::cout alike; false when anything written to it was
// lost (a full disk, /dev/full, a write error): a program must not end with success when its output
// did not arrive.
[[nodiscard]] bool FlushStandardOutput();

} // namespace platform

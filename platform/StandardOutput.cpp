/*
 * Flushes std::cout and then the C stdout buffer, failing if either stream recorded an error.
 */
#include "platform/StandardOutput.h"

#include <cstdio>
#include <iostream>

namespace platform {

bool FlushStandardOutput() {
    std::cout.flush();
    const bool streamGood = std::cout.good();
    const bool flushed = std::fflush(stdout) == 0;
    return streamGood && flushed && std::ferror(stdout) == 0;
}

} // namespace platform

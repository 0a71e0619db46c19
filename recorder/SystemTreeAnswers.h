#pragma once

#include "readerlib/VrkCalls.h"

#include <cstdint>
#include <span>

namespace recorder {

// Answers a device-tree export (QdSim*) from the system's device tree, for a vendor library that
// does not report the tree itself: the tool, finding these exports here, asks them instead of the
// system, and so the answers are recorded too. 0 when the system has no device tree.
uint32_t SystemTreeAnswer(VrkCall call, std::span<const VrkRawArg> args);

} // namespace recorder

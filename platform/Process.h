#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` (argv[1..]; no shell), inheriting environment and working
// directory, and waits for it to end without a time limit. True when the process was started.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

// Makes a write beyond the process's file-size limit fail (EFBIG) as a write to a full disk does,
// instead of ending the process (SIGXFSZ). Windows has no such limit.
void TreatFileSizeLimitAsWriteFailure();

// Standard input and output carry bytes unchanged, as image files read from and written to them need
// (Windows would otherwise turn LF into CR LF and stop reading at a 0x1A byte).
void UseBinaryStandardStreams();

} // namespace platform

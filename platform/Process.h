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

// Ends the process at once with `status`: no destructors, exit handlers or stream flushes run. For a
// fatal error inside a library that leaves no state to shut down in order.
[[noreturn]] void EndProcessNow(int status);

} // namespace platform

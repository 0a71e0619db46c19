#pragma once

#include "model/ProjectTypes.h"

#include <string>

// The words that go with a failure whose message cannot say what failed: "Save File Data Fail!" names
// neither the file nor the reason. Whoever reports the failure sets them (ReportFailure with a detail);
// the command line prints them in its result line, and a dialog adds them to the failure's box. The
// last failure reported decides: a failure reported without a detail has none.
void SetFailureDetail(ResultCode code, const std::string& detail);

// The detail of `code` when it was the last failure reported, else an empty text.
std::string FailureDetailFor(ResultCode code);

// The message of `code` and, after a blank line, its detail when it has one: the text of a failure's box.
std::string MessageWithDetail(ResultCode code);

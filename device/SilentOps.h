#pragma once

#include "device/DevTypeInfo.h"
#include "model/SilentFiles.h"
#include "model/TraceLog.h"

#include <cstdint>
#include <string>

// The command line's file operations on a device type, shared by the classes that have them.

// -w: loads the file (relative paths from the program folder) into the download image and runs the
// download. When the file cannot be loaded or is empty, reports loadFailCode and returns 0.
[[nodiscard]] uint32_t SilentWriteBin(CDevTypeInfo& devType, const std::string& path,
                                      ResultCode loadFailCode);

// -r and -t: reads the memory until two reads agree (ReadAgreed) and writes the upload image to the path
// (relative paths from the current folder, missing folders created). A failed read, or reads that
// disagree, return 0 and write nothing; a dump that cannot be
// written reports 41531 and returns 0. With writeTrace, "SafeWriteTxt : <size>" is traced after the
// dump was written.
[[nodiscard]] uint32_t SilentDump(CDevTypeInfo& devType, const std::string& path, DumpFormat format,
                                  const TraceScope* writeTrace = nullptr);

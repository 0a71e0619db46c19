#pragma once

#include "platform/DynamicLibrary.h"
#include "platform/FileLock.h"
#include "platform/LogFile.h"
#include "readerlib/VrkCalls.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace recorder {

// The vendor's reader library, which the recording library loads from its own folder.
#ifdef _WIN32
inline constexpr const char* kVendorLibraryName = "QdCRLib-vendor.dll";
#else
inline constexpr const char* kVendorLibraryName = "libQdCRLib-vendor.so";
#endif
// The recording's file name, in the state folder of the recording library's folder (that folder
// itself when it is writable and not installed), unless $QUILLIX_RECORDING names a file.
inline constexpr const char* kRecordingFileName = "quillix-recording.txt";

// How long a run waits for another one that records into the same file ("NAME-lock" beside it).
inline constexpr uint32_t kRecordingLockWaitMs = 60000;

// Where the recording of a library in `libraryFolder` goes.
std::string RecordingPathFor(const std::string& libraryFolder);

// The one recorder of this library: the vendor's library with its entries, and the recording file.
class Recorder {
public:
    static Recorder& Instance();

    // True when the vendor's library was loaded and has every entry the tool calls, and the recording
    // is open: a new file, or a recording whose last line is whole (anything else is never written to).
    bool Ready() const { return m_ready; }

    // Runs one call: `forward` gets the vendor's entry (null when it lacks it) and makes the call;
    // the call is appended to the recording with what it read, what it wrote and what it returned.
    // Once the recording cannot take a call (a full disk), nothing more is written to it, so it never
    // has a gap, and standard error says so once; the calls still reach the readers, whose work must
    // not be broken off for the sake of the recording.
    // A missing entry returns 0 without a call; a device-tree export the vendor lacks is answered
    // from the system's device tree (when there is one).
    uint32_t Call(VrkCall call, std::span<const VrkRawArg> args,
                  const std::function<uint32_t(void*)>& forward);

private:
    Recorder();

    std::mutex m_mutex;
    bool m_ready = false;
    platform::LibraryHandle m_vendor = nullptr;
    std::array<void*, std::size(kVrkCallShapes)> m_entries{};
    std::unique_ptr<platform::FileLock> m_lock;
    platform::LogFile m_file;
    std::string m_path;
    bool m_broken = false;
    uint64_t m_calls = 0;
    uint32_t m_lastTick = 0;
};

} // namespace recorder

#include "recorder/Recorder.h"

#include "platform/Clock.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"
#include "platform/StateFolder.h"
#include "platform/Text.h"
#include "recorder/RecordingText.h"
#include "recorder/SystemTreeAnswers.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// This library's own readiness entry (Exports.cpp).
extern "C" uint32_t QdCRLibIsReady(void);

namespace recorder {

namespace {

// The entries of the tool's binding that an operation calls: without one the vendor's library is of
// no use, as it would be to the tool itself.
bool UsedEntry(std::string_view name) {
#define QUILLIX_RECORDER_USED(slot, used, effect)                                                            \
    if (name == #slot)                                                                                       \
        return used != 0;
    QUILLIX_VRK_ENTRIES(QUILLIX_RECORDER_USED)
#undef QUILLIX_RECORDER_USED
    return false;
}

// Calls already in an existing recording, so that numbers go on across loads.
uint64_t CallsIn(std::string_view view) {
    uint64_t calls = 0;
    for (size_t at = 0; at < view.size();) {
        size_t end = view.find('\n', at);
        if (view.substr(at, 5) == "call ")
            ++calls;
        at = end == std::string_view::npos ? view.size() : end + 1;
    }
    return calls;
}

// Why the file at the recording's path must not be appended to; empty when it may (missing, empty, or
// a recording whose last call is whole). Another file there would be damaged, and after a cut call the
// next session would make the cut value read as a whole one, or the whole file unreadable.
std::string UnusableRecording(std::string_view text) {
    if (text.empty())
        return std::string();
    if (!text.starts_with(std::string(kRecordingHeader) + "\n") &&
        !text.starts_with(std::string(kRecordingHeader) + "\r\n"))
        return "is not a recording";
    if (text.back() != '\n')
        return "ends in the middle of a line (a run before could not finish it); move it away";
    // Every call ends with its result line; a recording cut between two lines of a call (a full disk)
    // ends with another line of it.
    std::string_view last = text.substr(0, text.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    if (last.ends_with('\r'))
        last.remove_suffix(1);
    if (last.starts_with("call ") || (last.starts_with("  ") && !last.starts_with("  result ")))
        return "ends in the middle of a call (a run before could not finish it); move it away";
    return std::string();
}

// Whether two paths hold the same bytes (a copy of a file, or a link to it).
bool SameContent(const std::string& a, const std::string& b) {
    const std::optional<std::vector<uint8_t>> first = platform::ReadWholeFile(a);
    return first && !b.empty() && first == platform::ReadWholeFile(b);
}

// One line on standard error: the run must not look recorded when it is not.
void Complain(const std::string& message) {
    std::fprintf(stderr, "quillix recorder: %s\n", message.c_str());
}

std::string Now() {
    std::tm now = platform::LocalTimeNow();
    return platform::StrPrintf("%04d-%02d-%02d %02d:%02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
                               now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
}

} // namespace

std::string RecordingPathFor(const std::string& libraryFolder) {
    const char* named = std::getenv("QUILLIX_RECORDING");
    if (named && *named)
        return named;
    return platform::StateFolderFor(libraryFolder) + kRecordingFileName;
}

Recorder& Recorder::Instance() {
    static Recorder recorder;
    return recorder;
}

Recorder::Recorder() {
    const void* self = reinterpret_cast<const void*>(&RecordingPathFor);
    const std::string folder = platform::ModuleFolderOf(self);
    const std::string vendorPath = folder + kVendorLibraryName;
    // A copy of this library in the vendor's place (the recording library copied in twice, or a link
    // to itself) would pass every call on to itself: it is not loaded, and nothing is recorded (such a
    // copy also answers here when another build of this library loaded it and asks whether it is ready).
    if (SameContent(vendorPath, platform::ModuleFileOf(self))) {
        Complain("The reader library " + vendorPath +
                 " is a copy of the recording library, not the vendor's: every reader call fails.");
        return;
    }
    // The vendor's library stays loaded until the process ends: releasing it from inside this
    // library's own unloading is not safe on every system.
    m_vendor = platform::LoadLibraryFile(vendorPath);
    std::string missing;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const std::string name(kVrkCallShapes[i].name);
        m_entries[i] = platform::FindExport(m_vendor, name.c_str());
        if (m_vendor && !m_entries[i] && missing.empty() && UsedEntry(name))
            missing = name;
    }

    // A run that cannot be recorded does not run: the customer would send an empty recording.
    const std::string path = RecordingPathFor(folder);
    platform::CreateDirectories(platform::FolderOf(path));
    m_path = path;
    // One run records at a time, for as long as it runs: two at once would mix their calls, and the
    // file would then be refused whole.
    m_lock = std::make_unique<platform::FileLock>(path + "-lock", platform::FileLock::Mode::Exclusive,
                                                  kRecordingLockWaitMs);
    if (!m_lock->IsHeld()) {
        Complain(m_lock->GetStatus() == platform::FileLock::Status::Busy
                     ? path + " is being recorded by another run"
                     : path + "-lock cannot be made (" + m_lock->Error() + ")");
        Complain("nothing is recorded, and every reader call fails");
        return;
    }
    const std::vector<uint8_t> existing = platform::ReadWholeFile(path).value_or(std::vector<uint8_t>());
    const std::string_view text(reinterpret_cast<const char*>(existing.data()), existing.size());
    if (const std::string why = UnusableRecording(text); !why.empty()) {
        Complain(path + " " + why + ": nothing is recorded, and every reader call fails");
        return;
    }
    m_calls = CallsIn(text);
    if (!m_file.OpenForAppend(path)) {
        Complain(path + " cannot be opened for writing: nothing is recorded, and every reader call fails");
        return;
    }
    // A vendor's library with a readiness entry that says no (another recording library that cannot
    // record) would fail the tool's own check. Never this library's own entry: that would wait for
    // this very constructor.
    using ReadyEntry = uint32_t (*)();
    const auto vendorReady = reinterpret_cast<ReadyEntry>(platform::FindExport(m_vendor, "QdCRLibIsReady"));
    const bool saysNotReady = vendorReady && vendorReady != &QdCRLibIsReady && vendorReady() == 0;
    m_ready = m_vendor && missing.empty() && !saysNotReady;
    std::string start =
        platform::RegularFileSize(path).value_or(0) == 0 ? RecordingPreamble() : std::string();
    start += SessionLine(Now(), vendorPath);
    if (!m_vendor)
        start += "# The reader library " + vendorPath + " could not be loaded: every entry fails.\n";
    else if (!missing.empty())
        start += "# The reader library lacks the entry " + missing + ": every entry fails.\n";
    else if (saysNotReady)
        start += "# The reader library " + vendorPath + " says it is not ready: every entry fails.\n";
    if (!m_file.Append(start.data(), start.size())) {
        Complain(path + " cannot be written: nothing is recorded, and every reader call fails");
        m_ready = false;
    }
    m_lastTick = platform::GetTickCount();
}

uint32_t Recorder::Call(VrkCall call, std::span<const VrkRawArg> args,
                        const std::function<uint32_t(void*)>& forward) {
    std::lock_guard lock(m_mutex);
    const VrkCallShape& shape = VrkShape(call);
    if (!m_ready)
        return 0;
    CallRecord record;
    record.shape = &shape;
    record.args.assign(args.begin(), args.end());
    record.in = InputBytes(shape, args);
    void* entry = m_entries[static_cast<size_t>(call)];
    if (entry)
        record.result = forward(entry);
    else if (shape.deviceTree)
        record.result = SystemTreeAnswer(call, args);
    record.out = OutputBytes(shape, args);
    const uint32_t now = platform::GetTickCount();
    record.elapsedMs = now - m_lastTick;
    m_lastTick = now;
    record.number = ++m_calls;
    const std::string text = CallText(record);
    if (!m_broken && !m_file.Append(text.data(), text.size())) {
        m_broken = true;
        Complain(
            platform::StrPrintf("%s could not take call %llu (a full disk?): the recording is incomplete",
                                m_path.c_str(), static_cast<unsigned long long>(record.number)));
    }
    return record.result;
}

} // namespace recorder

/*
 * Builds operation records and hands them to the history recorder. StartRecord fills in what is
 * known when an operation begins. FinishRecord adds the result and elapsed time and, when history
 * is enabled, appends through Recorder. Recorder uses the override if one is set, and otherwise a
 * single database opened lazily.
 */
#include "worker/OperationHistory.h"

#include "core/HistoryNote.h"
#include "history/HistoryStore.h"
#include "model/ConfigIni.h"
#include "model/HistorySettings.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// The database of the settings, opened on first use and kept open for the run; opened again when the
// path changes or an earlier open failed.
class DatabaseRecorder : public IHistoryRecorder {
public:
    bool Append(const OperationRecord& record, std::string& error) override {
        // The lock covers both the reopen and the append, so two records never race to replace
        // m_pStore.
        std::lock_guard lock(m_Lock);
        const HistorySettings settings = ReadHistorySettings(g_pConfigIni);
        if (!m_pStore || m_strPath != settings.strPath) {
            m_pStore = HistoryStore::Open(settings.strPath, error);
            // The path is stored even when the open fails; the null store makes the next append
            // try again.
            m_strPath = settings.strPath;
            if (!m_pStore)
                return false;
        }
        return m_pStore->Append(record, error);
    }

private:
    std::mutex m_Lock;
    std::string m_strPath;
    std::unique_ptr<HistoryStore> m_pStore;
};

std::atomic<IHistoryRecorder*> g_pRecorderOverride{nullptr};

IHistoryRecorder& Recorder() {
    // The override is read on each call, so setting or clearing it takes effect from the next
    // record.
    if (IHistoryRecorder* recorder = g_pRecorderOverride.load())
        return *recorder;
    // Constructed on the first call that finds no override.
    static DatabaseRecorder database;
    return database;
}

} // namespace

std::string HistoryToolName(uint32_t customizeUI) {
    switch (customizeUI) {
    // For example 4 gives "update-4", 5 gives "station", and 0 or 2 give "main".
    case 1:
    case 3:
    case 4:
    case 6:
        return "update-" + std::to_string(customizeUI);
    case 5:
        return "station";
    default:
        return "main";
    }
}

void SetHistoryRecorderOverride(IHistoryRecorder* recorder) {
    g_pRecorderOverride = recorder;
}

OperationRecord StartRecord(const std::string& tool, const std::string& operation) {
    OperationRecord record;
    record.time = HistoryTimeNow();
    record.tool = tool;
    record.operation = operation;
    record.memory = MemoryKindLongName(g_ProjectType);
    record.bus = BusName(g_BusType);
    if (g_pIcTypeIni) {
        record.icName = g_pIcTypeIni->m_strIcName;
        record.icIni = platform::IniBytesToUtf8(g_pIcTypeIni->m_strIniName);
    }
    return record;
}

void FinishRecord(OperationRecord& record, uint32_t startTick, uint32_t result) {
    record.result = result;
    // Unsigned subtraction gives the right span even if the tick counter wrapped once between
    // start and finish.
    record.elapsedMs = platform::GetTickCount() - startTick;
    // The result and elapsed time are filled in even when history is disabled, so the caller's
    // record is complete either way.
    if (!ReadHistorySettings(g_pConfigIni).bEnabled)
        return;
    std::string error;
    if (!Recorder().Append(record, error))
        ReportHistoryNote("The operation history could not be written (" + error +
                          "); the operation's result stands.");
}

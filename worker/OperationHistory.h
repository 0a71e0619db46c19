#pragma once

#include "history/HistoryRecorder.h"
#include "history/OperationRecord.h"

#include <cstdint>
#include <string>

// The tool name a record carries for the dialog that "Customize UI" selects.
std::string HistoryToolName(uint32_t customizeUI);

// Replaces the database of the settings by another recorder (tests); nullptr restores it.
void SetHistoryRecorderOverride(IHistoryRecorder* recorder);

// A record with the time, tool, memory kind, bus and IC INI filled in for an operation starting now.
OperationRecord StartRecord(const std::string& tool, const std::string& operation);

// Appends the record (elapsed time from startTick). A history that cannot be written never changes
// the operation's result: it says so once on standard error and, while a dialog is open, in a note
// to the dialogs (ReportHistoryNote).
void FinishRecord(OperationRecord& record, uint32_t startTick, uint32_t result);

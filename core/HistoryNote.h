#pragma once

#include <string>

// A history note: the text goes to standard error and, while a dialog is open, to the dialogs
// (UM_HISTORY_NOTE, the text from LastHistoryNote).
void ReportHistoryNote(const std::string& note);

// The text of the last history note.
std::string LastHistoryNote();

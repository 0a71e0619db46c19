#pragma once

#include <string>

class CIniFile;

// The history settings of config.ini, section "Quillix Config".
struct HistorySettings {
    bool bEnabled = true;        // "History" (0 turns recording off)
    std::string strPath;         // "History File", absolute; default history.db in the program folder
    std::string strBackupFolder; // "Backup Folder", absolute; empty: no backups
    bool bAskSerialReuse = true; // "Serial Reuse Question" (0: never ask)
};

// The settings `config` holds; every default without one. The default file is history.db beside the
// executable, or in the user's state folder when the program folder is shared.
HistorySettings ReadHistorySettings(const CIniFile* config);

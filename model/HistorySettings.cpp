/*
 * Builds HistorySettings from the "Quillix Config" section of an optional INI object, falling back
 * to a default for each key on its own.
 */
#include "model/HistorySettings.h"

#include "model/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/StateFolder.h"
#include "platform/Text.h"

namespace {

constexpr const char* kConfigSection = "Quillix Config";
constexpr const char* kDefaultFileName = "history.db";

std::string ConfigPath(const CIniFile* config, const char* key) {
    if (!config)
        return {};
    // An empty value counts as unset; a non-empty one is converted to UTF-8 and then made absolute
    // by MakeAbsolutePath.
    std::string path = platform::IniBytesToUtf8(config->GetString(kConfigSection, key, ""));
    if (!path.empty())
        MakeAbsolutePath(path);
    return path;
}

bool ConfigFlag(const CIniFile* config, const char* key) {
    // A missing key reads as 1, so only an explicit 0 turns a flag off; with no config at all,
    // every flag is true.
    return !config || config->GetNumber(kConfigSection, key, 1) != 0;
}

} // namespace

HistorySettings ReadHistorySettings(const CIniFile* config) {
    HistorySettings settings;
    settings.bEnabled = ConfigFlag(config, "History");
    settings.strPath = ConfigPath(config, "History File");
    if (settings.strPath.empty())
        settings.strPath = platform::StateFolderFor(GetProgramFolder()) + kDefaultFileName;
    settings.strBackupFolder = ConfigPath(config, "Backup Folder");
    settings.bAskSerialReuse = ConfigFlag(config, "Serial Reuse Question");
    return settings;
}

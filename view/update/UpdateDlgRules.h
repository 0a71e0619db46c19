#pragma once

#include <cstdint>
#include <string>

// Rules of the one-button firmware-update dialogs that are more than wiring.

// The Update button: enabled while the reader is ready and (for the dialogs with a firmware file) a
// file is set, never after the reader library failed; it reads "Cancel" while a request runs.
struct UpdateButtonState {
    bool bEnabled;
    const char* pszText;
    bool operator==(const UpdateButtonState& other) const {
        return bEnabled == other.bEnabled && std::string(pszText) == other.pszText;
    }
};

UpdateButtonState ComputeUpdateButton(bool needsFile, bool hasFile, bool ready, bool busy, bool libFailed);

// Caption of the dialogs' message boxes: the "Title" setting, or "Reader" with the short memory-kind name.
std::string UpdateBoxCaption(const std::string& title, uint32_t memoryKind);

// "Firmware Information : <info>".
std::string FirmwareInfoText(const std::string& info);

// The reader line of the single-file dialog: the status message, an empty line and
// "Current Firmware : %04X" with the low 16 bits of the version.
std::string ReaderLineWithStatus(uint32_t code, intptr_t version);
// "Current Firmware : 0x%04X" (table dialog) or "Current Firmware : %04X" (multi-reader dialog).
std::string CurrentFirmwareHex(intptr_t version);
std::string CurrentFirmware(intptr_t version);
// "Port %d Check Device Info Fail!".
std::string PortCheckFailText(uintptr_t location);
// The end of the multi-reader update's box: "\n<n> of <count> readers updated.".
std::string UpdatedReadersText(uintptr_t updated, intptr_t counted);

// A message up to its first empty line: "Detect Device Fail!" of "Detect Device Fail!\n\nPlease ...".
std::string MessageHeadline(const std::string& message);

// What the one-button update tools keep on show in red, in a line of their own beside the reader's:
// what went wrong that is not a state of the reader attached now. A firmware file that did not load stays
// until a file loads or the tool no longer has one; the failure of the last update stays until the
// operator's next Update, also while no reader or another reader is attached. The reader's own line says
// only what is true of the reader now. Each failure shows its message's headline (its box showed the
// whole text).
class KeptFailures {
public:
    // The firmware file loaded (empty `failure`) or did not, with the message that says why.
    void FileLoadEnded(const std::string& failure);
    // The tool dropped its firmware file (no file for the reader attached now).
    void FileDropped();
    // The operator pressed Update.
    void UpdateStarted();
    // The update failed with `message` (empty when it reported none); `detail` follows its headline (how
    // many readers were updated).
    void UpdateFailed(const std::string& message, const std::string& detail = "");

    bool FileFailed() const { return !m_strFile.empty(); }
    // The line: the file's failure, then "Last update: " and the update's, one a line; empty when nothing
    // went wrong.
    std::string Text() const;

private:
    std::string m_strFile;
    std::string m_strUpdate;
};

/*
 * Builds the texts and button state of the one-button update dialogs and keeps their red failure
 * line. KeptFailures holds two independent headlines, the file's and the last update's. Each is
 * set and cleared by its own events, and Text joins whichever are present.
 */
#include "view/update/UpdateDlgRules.h"

#include "model/Messages.h"
#include "platform/Text.h"

namespace {

// Only the low 16 bits are shown: 0x12345 prints as 2345, and -1 as FFFF.
unsigned Low16(intptr_t value) {
    return static_cast<unsigned>(static_cast<uintptr_t>(value) & 0xFFFF);
}

} // namespace

UpdateButtonState ComputeUpdateButton(bool needsFile, bool hasFile, bool ready, bool busy, bool libFailed) {
    // The caption depends on busy alone, so a running request shows Cancel whether or not the
    // button is enabled.
    const bool enabled = !libFailed && ready && (!needsFile || hasFile);
    return {enabled, busy ? "Cancel" : "Update"};
}

std::string UpdateBoxCaption(const std::string& title, uint32_t memoryKind) {
    return title.empty() ? ResultCaption(memoryKind) : title;
}

std::string FirmwareInfoText(const std::string& info) {
    return "Firmware Information : " + info;
}

std::string ReaderLineWithStatus(uint32_t code, intptr_t version) {
    return platform::StrPrintf("%s\n\nCurrent Firmware : %04X", LoadMessage(code).c_str(), Low16(version));
}

std::string CurrentFirmwareHex(intptr_t version) {
    return platform::StrPrintf("Current Firmware : 0x%04X", Low16(version));
}

std::string CurrentFirmware(intptr_t version) {
    return platform::StrPrintf("Current Firmware : %04X", Low16(version));
}

std::string PortCheckFailText(uintptr_t location) {
    return platform::StrPrintf("Port %d Check Device Info Fail!", static_cast<int>(location));
}

std::string UpdatedReadersText(uintptr_t updated, intptr_t counted) {
    return platform::StrPrintf("\n%u of %u readers updated.", static_cast<unsigned>(updated),
                               static_cast<unsigned>(counted));
}

std::string MessageHeadline(const std::string& message) {
    // With no empty line, find returns npos and substr keeps the whole message.
    return message.substr(0, message.find("\n\n"));
}

void KeptFailures::FileLoadEnded(const std::string& failure) {
    // An empty failure gives an empty headline, which clears the kept file failure, so a load that
    // succeeds needs no separate call.
    m_strFile = MessageHeadline(failure);
}

void KeptFailures::FileDropped() {
    m_strFile.clear();
}

void KeptFailures::UpdateStarted() {
    m_strUpdate.clear();
}

void KeptFailures::UpdateFailed(const std::string& message, const std::string& detail) {
    const std::string headline = MessageHeadline(message);
    // An update that reported no message still leaves a line, "Last update failed." followed by
    // the detail, such as the reader count.
    m_strUpdate =
        (headline.empty() ? std::string("Last update failed.") : "Last update: " + headline) + detail;
}

std::string KeptFailures::Text() const {
    // The line feed goes in only when both parts are present, so a single failure never gets a
    // blank line.
    if (m_strFile.empty() || m_strUpdate.empty())
        return m_strFile + m_strUpdate;
    return m_strFile + "\n" + m_strUpdate;
}

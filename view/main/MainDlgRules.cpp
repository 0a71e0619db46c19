/*
 * Pure rules for the main dialog. They decide which buttons are enabled or act as Cancel from the
 * busy flags, and which panels, rows and labels the layout shows for the memory kind, bus and
 * Customize UI value. They also give the group captions, format and parse hex ids, and compute the
 * byte range to highlight for a vendor field.
 */
#include "view/main/MainDlgRules.h"

#include "model/Messages.h"
#include "model/ProjectTypes.h"
#include "platform/Text.h"

namespace {

// "Customize UI" value of the download-only form.
constexpr uint32_t kDownloadOnlyUI = 2;

} // namespace

ButtonStates ComputeButtonStates(const ButtonInputs& in) {
    const bool idle = !in.bDevBusy && !in.bDownBusy;
    const bool free = idle && !in.bDetailShown;
    ButtonStates out{};
    out.bRead = idle;
    // While the device is busy, Update is enabled as its Cancel unless a download also runs; when
    // idle it needs valid uploaded data.
    out.bUpdate = in.bDevBusy ? !in.bDownBusy : (!in.bDownBusy && in.bUploadValid);
    out.bUpdateIsCancel = in.bDevBusy;
    out.bDeviceEdits = idle && in.bUploadValid;
    out.bBrowse = free;
    // A running download leaves Download enabled, because it then works as Cancel.
    out.bDownload = !in.bDevBusy && !in.bDetailShown && in.bHasPath;
    out.bDownloadIsCancel = in.bDownBusy;
    out.bFileEdits = free && in.bHasPath && in.bFileValid;
    return out;
}

MainLayout ComputeMainLayout(uint32_t memoryKind, uint32_t bus, uint32_t customizeUI, bool hasDetail) {
    const bool efuse = memoryKind == EFUSE;
    const bool pcie = bus == PCIE;
    // Only Customize UI value 2 hides the device panel.
    const bool devicePanel = customizeUI != kDownloadOnlyUI;
    MainLayout out{};
    // String rows appear only when the memory is not eFuse and the bus is not PCIe.
    out.bStringRows = !efuse && !pcie;
    out.pszVidLabel = pcie ? "SSVID" : "VID";
    out.pszPidLabel = pcie ? "SSDID" : "PID";
    out.pszEraseButton = efuse ? "Check" : "Erase";
    out.bCheckTooltip = efuse;
    out.bDetailToggle = hasDetail && devicePanel;
    out.bDevicePanel = devicePanel;
    out.bVersionStatics = memoryKind == FLASH;
    return out;
}

std::string DeviceGroupCaption(uint32_t memoryKind) {
    return MemoryKindLongName(memoryKind) + " From Corvane Card Reader";
}

std::string FileGroupCaption(uint32_t memoryKind) {
    return MemoryKindLongName(memoryKind) + " From Binary File";
}

std::string FormatId(uint16_t value) {
    return platform::StrPrintf("%04X", value);
}

std::string VersionText(std::optional<uint16_t> version) {
    return version ? platform::StrPrintf("Ver: %04X", *version) : std::string("Ver: N/A");
}

// Reads leading hex digits in either case and stops at the first other character, so "1a2b3" gives
// 0x1A2B, while "" and "x12" give 0.
uint16_t ParseHexId(const std::string& text) {
    uint16_t value = 0;
    size_t digits = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // A fifth digit ends the parse before it is added, so the value never exceeds four digits.
        if (++digits > 4)
            break;
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
}

DetailHighlight ComputeDetailHighlight(VendorField field, uint8_t recordedPos, size_t manufacturerLength,
                                       size_t productLength, size_t serialLength) {
    // A string takes its length plus 2 bytes, and an empty string takes 0.
    auto size = [](size_t length) { return length == 0 ? 0u : static_cast<uint32_t>(length + 2); };
    switch (field) {
    case VendorField::Vid:
    case VendorField::Pid:
        return {recordedPos, 2};
    case VendorField::Manufacturer:
        return {recordedPos, size(manufacturerLength)};
    case VendorField::Product:
        // The product follows the manufacturer's length plus 2 and wraps at 256: a position of 250
        // with a 10-byte manufacturer gives (250+12)%256 = 6.
        return {static_cast<uint32_t>((recordedPos + manufacturerLength + 2) % 256), size(productLength)};
    case VendorField::SerialNumber:
        return {static_cast<uint32_t>((recordedPos + manufacturerLength + productLength + 4) % 256),
                size(serialLength)};
    }
    // Reached only for a field value outside the listed cases, and highlights nothing.
    return {recordedPos, 0};
}

/*
 * Describes, for each of the eight device types, where an image keeps its VID, PID, USB strings,
 * inquiry strings, inquiry string mode and LUN bytes. It reads and writes those fields in a
 * caller's image buffer. A DevTypeClass from DevTypeClassOf selects a constant row through
 * GetBuiltInLayout, and that row's methods do the work. The string accessors decode the whole
 * string area through CEestrFormat on every call. Setters decode first and re-encode, so fields
 * they do not change are kept. Every access is bounded by the caller's size.
 */
#include "model/BuiltInLayouts.h"

#include "model/EestrFormat.h"
#include "model/FieldCodec.h"
#include "model/ResultCodes.h"

namespace {

// Shared by the FLASH and EEPROM USB rows. The configuration pointer byte is image[8] and the
// string area starts at 9. For example, image[8] = 0x40 makes the string area 64 - 9 - 28 = 27
// bytes long.
constexpr VendorAreaLayout kEepromUsbArea = {
    .byConfigAddr = 8,
    .byStringStart = 9,
    .byInqStrModePos = 7,
    .byInqStrModeMask = 0xF0,
    .lunOffsets = {0, 1, 2, 6, 10},
};

// Rows with kNoId make both the VID and PID accessors fail.
constexpr IdLayout kNoId = {IdEncoding::None, 0, 0};

// One row per device type, in the order of DevTypeClass.
constexpr BuiltInLayout kBuiltInLayouts[] = {
    {DevTypeClass::EfuseUsb,
     "CEfuseInfo_USB",
     {IdEncoding::U16LE, 0, 0},
     {IdEncoding::U16LE, 2, 0},
     nullptr,
     IDS_LOAD_EFUSE_DATA_FAIL,
     IDS_READ_EFUSE_FAIL},
    {DevTypeClass::EfusePcie,
     "CEfuseInfo_PCIE",
     {IdEncoding::U16LE, 1, 0},
     {IdEncoding::U16LE, 3, 0},
     nullptr,
     IDS_LOAD_EFUSE_DATA_FAIL,
     IDS_READ_EFUSE_FAIL},
    {DevTypeClass::FlashUsb,
     "CFlashInfo_USB",
     {IdEncoding::U16BE, 2, 0},
     {IdEncoding::U16BE, 4, 0},
     &kEepromUsbArea,
     IDS_LOAD_FLASH_DATA_FAIL,
     IDS_READ_FLASH_FAIL},
    {DevTypeClass::FlashPcie, "CFlashInfo_PCIE", kNoId, kNoId, nullptr, 0, 0},
    {DevTypeClass::EepromUsb,
     "CEepromInfo_USB",
     {IdEncoding::U16BE, 2, 0},
     {IdEncoding::U16BE, 4, 0},
     &kEepromUsbArea,
     IDS_LOAD_EEPROM_DATA_FAIL,
     IDS_READ_EEPROM_FAIL},
    {DevTypeClass::EepromPcie,
     "CEepromInfo_PCIE",
     {IdEncoding::SplitBytes, 8, 4},
     {IdEncoding::SplitBytes, 16, 12},
     nullptr,
     IDS_LOAD_EEPROM_DATA_FAIL,
     IDS_READ_EEPROM_FAIL},
    {DevTypeClass::SerialFlashUsb, "CSerialFlashInfo_USB", kNoId, kNoId, nullptr, 0, 0},
    {DevTypeClass::SerialFlashPcie, "CSerialFlashInfo_PCIE", kNoId, kNoId, nullptr, 0, 0},
};

// 0xFFFF marks failure, so an identifier actually stored as 0xFFFF cannot be told apart from a
// missing one.
uint16_t ReadId(const IdLayout& id, const uint8_t* image, size_t size) {
    uint16_t value = 0xFFFF;
    switch (id.encoding) {
    case IdEncoding::U16LE:
        return ReadU16LE(image, size, id.byPos, value) ? value : 0xFFFF;
    case IdEncoding::U16BE:
        return ReadU16BE(image, size, id.byPos, value) ? value : 0xFFFF;
    case IdEncoding::SplitBytes: {
        uint8_t high = 0;
        uint8_t low = 0;
        if (!ReadU8(image, size, id.byPos, high) || !ReadU8(image, size, id.byLowPos, low))
            return 0xFFFF;
        // For the EEPROM PCIe VID, image[8] = 0x12 and image[4] = 0x34 give 0x1234.
        return static_cast<uint16_t>(high << 8 | low);
    }
    case IdEncoding::None:
        break;
    }
    return 0xFFFF;
}

// Returns false for the None encoding and for any position outside the image.
bool WriteId(const IdLayout& id, uint8_t* image, size_t size, uint16_t value) {
    switch (id.encoding) {
    case IdEncoding::U16LE:
        return WriteU16LE(image, size, id.byPos, value);
    case IdEncoding::U16BE:
        return WriteU16BE(image, size, id.byPos, value);
    case IdEncoding::SplitBytes: {
        // Both bytes are checked before either is written.
        if (image == nullptr || id.byPos >= size || id.byLowPos >= size)
            return false;
        image[id.byPos] = static_cast<uint8_t>(value >> 8);
        image[id.byLowPos] = static_cast<uint8_t>(value);
        return true;
    }
    case IdEncoding::None:
        break;
    }
    return false;
}

} // namespace

DevTypeClass DevTypeClassOf(MemoryKind kind, BusType bus) {
    // Any bus other than PCIE is treated as USB.
    const bool pcie = bus == PCIE;
    switch (kind) {
    case EFUSE:
        return pcie ? DevTypeClass::EfusePcie : DevTypeClass::EfuseUsb;
    case EEPROM:
        return pcie ? DevTypeClass::EepromPcie : DevTypeClass::EepromUsb;
    case SERIALFLASH:
        return pcie ? DevTypeClass::SerialFlashPcie : DevTypeClass::SerialFlashUsb;
    // FLASH and any unlisted kind share the return after the switch.
    case FLASH:
        break;
    }
    return pcie ? DevTypeClass::FlashPcie : DevTypeClass::FlashUsb;
}

// This is the inverse of DevTypeClassOf on the memory kind. Both FLASH classes, and anything
// unlisted, give FLASH.
MemoryKind MemoryKindOf(DevTypeClass devClass) {
    switch (devClass) {
    case DevTypeClass::EfuseUsb:
    case DevTypeClass::EfusePcie:
        return EFUSE;
    case DevTypeClass::EepromUsb:
    case DevTypeClass::EepromPcie:
        return EEPROM;
    case DevTypeClass::SerialFlashUsb:
    case DevTypeClass::SerialFlashPcie:
        return SERIALFLASH;
    case DevTypeClass::FlashUsb:
    case DevTypeClass::FlashPcie:
        break;
    }
    return FLASH;
}

const BuiltInLayout& GetBuiltInLayout(DevTypeClass devClass) {
    // The enum's value is used directly as the row index. Reordering either the rows or
    // DevTypeClass therefore hands out the wrong layout.
    return kBuiltInLayouts[static_cast<size_t>(devClass)];
}

uint16_t BuiltInLayout::GetVID(const uint8_t* image, size_t size) const {
    return ReadId(vid, image, size);
}

uint16_t BuiltInLayout::GetPID(const uint8_t* image, size_t size) const {
    return ReadId(pid, image, size);
}

bool BuiltInLayout::SetVID(uint8_t* image, size_t size, uint16_t value) const {
    return WriteId(vid, image, size, value);
}

bool BuiltInLayout::SetPID(uint8_t* image, size_t size, uint16_t value) const {
    return WriteId(pid, image, size, value);
}

std::string BuiltInLayout::GetUsbString(const uint8_t* image, size_t size, size_t index) const {
    // Returns empty for device types without a vendor area, and for indexes 3 and above.
    if (pVendorArea == nullptr || index >= CEestrFormat::kUsbStringCount)
        return std::string();
    CEestrFormat strings;
    // The preOffset is 0 here, so the area runs from byStringStart to 28 bytes before the value at
    // byConfigAddr.
    strings.Decode(image, size, pVendorArea->byStringStart, pVendorArea->byConfigAddr, 0);
    return strings.m_UsbStrings[index];
}

bool BuiltInLayout::SetUSBStrings(uint8_t* image, size_t size, const std::string& manufacturer,
                                  const std::string& product, const std::string& serialNumber) const {
    if (pVendorArea == nullptr)
        return false;
    CEestrFormat strings;
    // Decoding first keeps the existing LUN strings, so the following Encode writes them back. If
    // any of the three new USB strings is empty, Encode drops every LUN record.
    strings.Decode(image, size, pVendorArea->byStringStart, pVendorArea->byConfigAddr, 0);
    strings.m_UsbStrings = {manufacturer, product, serialNumber};
    return strings.Encode(image, size, pVendorArea->byStringStart, pVendorArea->byConfigAddr, 0);
}

std::string BuiltInLayout::GetLunStr(const uint8_t* image, size_t size, size_t index) const {
    if (pVendorArea == nullptr || index >= CEestrFormat::kLunStringCount)
        return std::string();
    CEestrFormat strings;
    strings.Decode(image, size, pVendorArea->byStringStart, pVendorArea->byConfigAddr, 0);
    return strings.m_LunStrings[index];
}

bool BuiltInLayout::SetLunStr(uint8_t* image, size_t size, size_t index, const std::string& text) const {
    if (pVendorArea == nullptr || index >= CEestrFormat::kLunStringCount)
        return false;
    CEestrFormat strings;
    // This is a read-modify-write, so all other strings survive. Encode refuses, leaving the image
    // untouched, when the new set no longer fits.
    strings.Decode(image, size, pVendorArea->byStringStart, pVendorArea->byConfigAddr, 0);
    strings.m_LunStrings[index] = text;
    return strings.Encode(image, size, pVendorArea->byStringStart, pVendorArea->byConfigAddr, 0);
}

std::string BuiltInLayout::GetInquiry(const uint8_t* image, size_t size, InquiryField which) const {
    uint8_t cfg = 0;
    // The configuration byte is read here and handed to the inquiry string codec, which uses it to
    // locate the field.
    if (pVendorArea == nullptr || !ReadU8(image, size, pVendorArea->byConfigAddr, cfg))
        return std::string();
    // A failed read becomes an empty text, so failure cannot be told apart from an empty field.
    return ReadInquiryString(image, size, cfg, which, 0).value_or(std::string());
}

bool BuiltInLayout::SetInquiry(uint8_t* image, size_t size, InquiryField which,
                               const std::string& text) const {
    uint8_t cfg = 0;
    if (pVendorArea == nullptr || !ReadU8(image, size, pVendorArea->byConfigAddr, cfg))
        return false;
    // Only success is reported. The value WriteInquiryString returns is otherwise discarded.
    return WriteInquiryString(image, size, cfg, which, text).has_value();
}

uint8_t BuiltInLayout::GetInqStrMode(const uint8_t* image, size_t size) const {
    uint8_t value = 0xFF;
    if (pVendorArea == nullptr ||
        !ReadMasked(image, size, pVendorArea->byInqStrModePos, pVendorArea->byInqStrModeMask, value))
        return 0xFF;
    return value;
}

bool BuiltInLayout::SetInqStrMode(uint8_t* image, size_t size, uint8_t value) const {
    return pVendorArea != nullptr &&
           WriteMasked(image, size, pVendorArea->byInqStrModePos, pVendorArea->byInqStrModeMask, value);
}

std::optional<size_t> BuiltInLayout::LunPosition(const uint8_t* image, size_t size, size_t lun) const {
    uint8_t cfg = 0;
    if (pVendorArea == nullptr || lun >= pVendorArea->lunOffsets.size() ||
        !ReadU8(image, size, pVendorArea->byConfigAddr, cfg))
        return std::nullopt;
    // For example, image[8] = 0x40 and LUN 3 (offset 6) give position 70. The position is not
    // compared with size here; the masked read and write below receive size.
    return size_t{cfg} + pVendorArea->lunOffsets[lun];
}

uint8_t BuiltInLayout::GetLunData(const uint8_t* image, size_t size, size_t lun, uint8_t mask) const {
    std::optional<size_t> pos = LunPosition(image, size, lun);
    uint8_t value = 0xFF;
    if (!pos || !ReadMasked(image, size, *pos, mask, value))
        return 0xFF;
    return value;
}

bool BuiltInLayout::SetLunData(uint8_t* image, size_t size, size_t lun, uint8_t mask, uint8_t value) const {
    std::optional<size_t> pos = LunPosition(image, size, lun);
    // An unknown LUN or an unreadable pointer byte gives false before any write.
    return pos && WriteMasked(image, size, *pos, mask, value);
}

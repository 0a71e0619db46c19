#pragma once

#include "device/DevTypeInfo.h"
#include "model/ImageChecks.h"

#include <cstdint>

// The EEPROM operations, shared by both buses. A read fetches 128 bytes from byte 0; an erase writes
// one 511-byte block (the upload image's first bytes, then zeros); an update or download writes that
// block, then the whole image, and verifies it. A USB reader is reset and reopened after a write so
// that it runs with the new configuration; a PCIe reader is not. Each reports its progress, failure
// and success and returns 1 or 0.
class CMpFlow_Eeprom : public CDevTypeInfo {
public:
    // The library addresses the EEPROM with 16-bit lengths.
    static constexpr uint32_t kMaxImageSize = kMaxEepromImageSize;

    static constexpr uint16_t kReadSize = 128;

    // The 511-byte block an erase or write overwrites, or the larger image a write is about to write:
    // a backup of the first 128 bytes would lose the rest.
    [[nodiscard]] uint32_t DT_ReadBeforeWrite() override;

protected:
    using CDevTypeInfo::CDevTypeInfo;

    // `size` bytes from byte 0 into the upload image.
    [[nodiscard]] uint32_t ReadEeprom(uint16_t size = kReadSize);
    // progress40: report progress 40 after the block (USB); reset: reset the reader afterwards.
    [[nodiscard]] uint32_t EraseEeprom(bool progress40, bool reset);
    // usb: progress 50 and the reader reset after the verified write.
    [[nodiscard]] uint32_t WriteEepromImage(const uint8_t* data, uint32_t size, bool usb, ResultCode success);
};

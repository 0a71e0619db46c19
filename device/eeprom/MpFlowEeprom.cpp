/*
 * Each EEPROM operation runs inside RunOperation as a lambda. On failure it reports a specific
 * result code and returns 0; on success it reports through Succeed and returns 1. Erase and write
 * share WriteEepromBlock, which overwrites the first block before a write lays the whole image
 * over it.
 */
#include "device/eeprom/MpFlowEeprom.h"

#include "core/Reports.h"
#include "model/ResultCodes.h"

#include <algorithm>

namespace {

// Reports completion with the given message and yields 1, so each success path ends in a single
// return.
uint32_t Succeed(ResultCode code) {
    ReportCompleted(code);
    return 1;
}

} // namespace

uint32_t CMpFlow_Eeprom::ReadEeprom(uint16_t size) {
    return RunOperation([this, size]() -> uint32_t {
        // The upload image is allocated at `size` bytes filled with 0xFF before the read. A failed
        // allocation and a failed read give the same failure report.
        if (!AllocUploadImage(size, 0xFF) || MP_ReadEeprom(size, GetDataUp()) != 1) {
            ReportFailure(IDS_READ_EEPROM_FAIL);
            return 0;
        }
        return Succeed(IDS_READ_EEPROM_SUCCEED);
    });
}

uint32_t CMpFlow_Eeprom::DT_ReadBeforeWrite() {
    // The clamp keeps the length within 16 bits and never below the block. For example, images of
    // 100 and 300 bytes give 300, which is raised to the block length, so the whole block an erase
    // overwrites is still backed up.
    const uint32_t image = std::max(GetDataUpSize(), GetDataDownSize());
    return ReadEeprom(static_cast<uint16_t>(std::clamp<uint32_t>(image, kEepromBlockLength, kMaxImageSize)));
}

uint32_t CMpFlow_Eeprom::EraseEeprom(bool progress40, bool reset) {
    return RunOperation([this, progress40, reset]() -> uint32_t {
        // The block starts with the upload image's first bytes and is padded with zeros, as
        // WriteEepromBlock copies them. A null image gives all zeros.
        if (WriteEepromBlock(static_cast<uint16_t>(GetDataUpSize()), GetDataUp()) != 1) {
            ReportFailure(IDS_ERASE_EEPROM_FAIL);
            return 0;
        }
        if (progress40)
            ReportProgress(40);
        // The reset is tried only after the block is written and verified. A failed reset reports
        // its own failure even though the EEPROM has already changed.
        if (reset && !ResetDevice(kResetSw)) {
            ReportFailure(IDS_RESET_DEVICE_FAIL);
            return 0;
        }
        return Succeed(IDS_ERASE_EEPROM_SUCCEED);
    });
}

uint32_t CMpFlow_Eeprom::WriteEepromImage(const uint8_t* data, uint32_t size, bool usb, ResultCode success) {
    return RunOperation([this, data, size, usb, success]() -> uint32_t {
        // An image that cannot be written whole is refused before the EEPROM is touched: the first
        // step overwrites the start of the EEPROM.
        if (data == nullptr || size == 0 || size > CMpFlow_Eeprom::kMaxImageSize) {
            ReportFailure(IDS_UPDATE_EEPROM_FAIL);
            return 0;
        }
        // The check above keeps size within kMaxImageSize, which fits 16 bits, so the cast keeps
        // its value.
        uint16_t length = static_cast<uint16_t>(size);
        // The first block is cleared first so that zeros, not old bytes, lie behind the end of an
        // image shorter than the block. A failure here reports as an erase failure.
        if (WriteEepromBlock(length, data) != 1) {
            ReportFailure(IDS_ERASE_EEPROM_FAIL);
            return 0;
        }
        ReportProgress(30);
        // Writes the whole image and reads it back; it fails when any byte differs.
        if (MP_UpdateEeprom(length, data) != 1) {
            ReportFailure(IDS_UPDATE_EEPROM_FAIL);
            return 0;
        }
        if (usb) {
            ReportProgress(50);
            if (!ResetDevice(kResetSw)) {
                ReportFailure(IDS_RESET_DEVICE_FAIL);
                return 0;
            }
        }
        return Succeed(success);
    });
}

/*
 * Runs EFUSE and EEPROM bodies inside a ReaderGuard opened by BeginOperation(false), and reads the
 * chip generation from status byte 7.
 */
#include "device/MpFlow2.h"

#include "device/ReaderGuard.h"

uint32_t CMpFlow2::RunOperation(const std::function<uint32_t()>& body) {
    ReaderGuard reader(*this, [this] { return BeginOperation(false); });
    if (!reader)
        return 0;
    return body();
}

std::optional<uint8_t> CMpFlow2::ReadChipGeneration() {
    ReaderStatus status;
    ReaderStatusEx statusEx;
    if (!ReadStatus(status, statusEx))
        return std::nullopt;
    return status.bytes[7];
}

/*
 * The two EEPROM device types map each operation onto the shared steps of CMpFlow_Eeprom. The USB
 * type passes true for its bus flags, so it reports progress and resets the reader after an erase
 * or a write. The PCIe type passes false and does neither.
 */
#include "device/eeprom/EepromInfo.h"

#include "model/ResultCodes.h"

// Uses the default size, so kReadSize (128) bytes are read from byte 0.
uint32_t CEepromInfo_USB::DT_Read() {
    return ReadEeprom();
}

uint32_t CEepromInfo_USB::DT_Erase() {
    return EraseEeprom(true, true);
}

uint32_t CEepromInfo_USB::DT_Update() {
    return WriteEepromImage(GetDataUp(), GetDataUpSize(), true, IDS_UPDATE_EEPROM_SUCCEED);
}

uint32_t CEepromInfo_USB::DT_Download() {
    return WriteEepromImage(GetDataDown(), GetDataDownSize(), true, IDS_DOWNLOAD_EEPROM_SUCCEED);
}

// This is the same erase as DT_Erase, with progress 40 reported; only the reset follows the
// caller, and any non-zero value resets.
uint32_t CEepromInfo_USB::DT_SilentErase(uint32_t reset) {
    return EraseEeprom(true, reset != 0);
}

uint32_t CEepromInfo_PCIE::DT_Read() {
    return ReadEeprom();
}

uint32_t CEepromInfo_PCIE::DT_Erase() {
    return EraseEeprom(false, false);
}

uint32_t CEepromInfo_PCIE::DT_Update() {
    return WriteEepromImage(GetDataUp(), GetDataUpSize(), false, IDS_UPDATE_EEPROM_SUCCEED);
}

uint32_t CEepromInfo_PCIE::DT_Download() {
    return WriteEepromImage(GetDataDown(), GetDataDownSize(), false, IDS_DOWNLOAD_EEPROM_SUCCEED);
}

#pragma once

// The eight device types, one per memory kind and bus. The memory kind and bus decide the fixed
// layout, the image check and which device operations exist.
#include "device/eeprom/EepromInfo.h"
#include "device/efuse/EfuseInfo.h"
#include "device/flash/FlashInfo.h"
#include "device/flash/SerialFlashInfo.h"

/*
 * Looks up, by a USB reader's status byte 7, its EFUSE access kind and its default FLASH code
 * size, using a small constant table.
 */
#include "model/ChipGeneration.h"

namespace {

constexpr uint32_t kDefaultFlashCodeSize = 0x10000;

constexpr ChipGeneration kGenerations[] = {
    {0x01, EfuseGeneration::Direct, 0x20000},
    {0x02, EfuseGeneration::Mapped, kDefaultFlashCodeSize},
    {0x51, EfuseGeneration::Direct, 0xD000},
    {0x81, EfuseGeneration::Direct, 0xF000},
    {0x84, EfuseGeneration::Register, kDefaultFlashCodeSize},
};

} // namespace

ChipGeneration ChipGenerationOf(uint8_t statusByte7) {
    for (const ChipGeneration& row : kGenerations) {
        // The first matching row wins, and each status value appears only once in the table.
        if (row.statusByte7 == statusByte7)
            return row;
    }
    // An unknown status value is kept in statusByte7, so callers still see the actual byte.
    return {statusByte7, EfuseGeneration::Direct, kDefaultFlashCodeSize};
}

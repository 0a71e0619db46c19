#pragma once

#include <cstdint>

// How a reader's EFUSE is accessed, and which way its fuses burn.
enum class EfuseGeneration : uint8_t {
    Direct,   // USB, fuses read and written directly; a fuse burns from 1 to 0
    Register, // USB, one byte at a time through chip registers; a fuse burns from 1 to 0
    Mapped,   // USB, 8 logical bytes in 40 physical ones; a fuse burns from 0 to 1
    Pcie,     // PCIe, direct access; a fuse burns from 1 to 0
};

// What a USB reader's IC generation (status byte 7) decides. The tool and the simulator both read
// these facts from the one table behind ChipGenerationOf.
struct ChipGeneration {
    uint8_t statusByte7;
    EfuseGeneration efuse;
    // The firmware code size of a FLASH reader, in bytes, when the IC INI file names none.
    uint32_t flashCodeSize;
};

// The row of a status byte 7; a value the table does not hold gets the direct EFUSE access and a
// 64 KiB code size.
ChipGeneration ChipGenerationOf(uint8_t statusByte7);

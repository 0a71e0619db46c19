#pragma once

#include "device/DevTypeInfo.h"
#include "model/ChipGeneration.h"
#include "model/TraceLog.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The EFUSE flows: read the fuses into the upload image, check that they are still in their initial
// state, and program the upload or download image over them. Fuses burn once, so every write is
// preceded by a test that the new content can still be programmed over the current one, and every
// write is verified. Each flow reports its failure itself and returns 1 or 0.
//
// USB readers come in three EFUSE generations, by status byte 7 (model/ChipGeneration): the mapped
// generation keeps 8 logical bytes in 40 physical fuse bytes that can only gain 1-bits; the register
// generation is accessed one byte at a time through chip registers; every other one directly. PCIe
// readers are accessed directly. The fuses' rules are in model/EfuseWriteRule.
class CMpFlow_Efuse : public CDevTypeInfo {
public:
    // USB flows.
    [[nodiscard]] uint32_t EFP_ReadUsb();
    [[nodiscard]] uint32_t EFP_DownloadUsb();
    [[nodiscard]] uint32_t EFP_UpdateUsb();
    // PCIe flows.
    [[nodiscard]] uint32_t EFP_ReadEx();
    [[nodiscard]] uint32_t EFP_DownloadEx();
    [[nodiscard]] uint32_t EFP_UpdateEx();

protected:
    using CDevTypeInfo::CDevTypeInfo;

    // The EFUSE generation of the open USB reader; nullopt when its status cannot be read, which the
    // flows report as a failed EFUSE read: a guessed generation would read or burn the wrong layout.
    std::optional<EfuseGeneration> ReadEfuseGeneration();

private:
    // The fuses as they are before a write, read until two reads in a row agree: the write is planned
    // on them, and a misread fuse would make it burn what the chip cannot take, or pass a fuse by
    // that differs from the image. Reports 41604 and gives nullopt when no two reads agree.
    std::optional<std::vector<uint8_t>> ReadFusesAgreed(uint8_t size,
                                                        const std::function<bool(uint8_t*)>& read);
    [[nodiscard]] uint32_t ProgramUsb(const uint8_t* data, uint32_t size);
    [[nodiscard]] uint32_t ProgramEx(const uint8_t* data, uint32_t size, const TraceScope* scope);
};

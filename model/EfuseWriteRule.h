#pragma once

#include "model/ChipGeneration.h"
#include "model/ProjectTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The fuses of each EFUSE generation, whether an image can be programmed over their current content,
// and what the write would burn. The EFUSE flows decide with this before a fuse is touched;
// quillix-image plans with it offline.

constexpr uint32_t kEfuseUsbSize = 16;
constexpr uint32_t kEfusePcieSize = 8;
constexpr uint32_t kEfuseMappedLogicalSize = 8;
constexpr uint32_t kEfuseMappedPhysicalSize = 40;

// Initial-value masks: the content passes when it has every bit of the mask set.
extern const std::array<uint8_t, kEfuseUsbSize> kEfuseInitMaskUsb;
extern const std::array<uint8_t, kEfuseMappedPhysicalSize> kEfuseInitMaskMapped;
extern const std::array<uint8_t, kEfusePcieSize> kEfuseInitMaskPcie;

// 1 when no bit that is 0 in current is 1 in newData (fuses that can only lose 1-bits).
[[nodiscard]] uint32_t Efuse_CheckData(const uint8_t* newData, const uint8_t* current, uint32_t length);
// 1 when no bit that is 1 in current is 0 in newData (fuses that can only gain 1-bits).
[[nodiscard]] uint32_t Efuse_CheckData7648(const uint8_t* current, const uint8_t* newData, uint32_t length);
// Compares the first min(length, mask size) bytes of content with the mask.
[[nodiscard]] uint32_t EFP_CheckInitValue(std::span<const uint8_t> mask, uint32_t length,
                                          const uint8_t* content);

// The mapped generation's 8 logical bytes from the 40 physical ones, and written into them (the
// physical bits that hold no logical bit keep their value).
void MapEfuseToLogical7648(std::span<const uint8_t, kEfuseMappedPhysicalSize> physical,
                           std::span<uint8_t, kEfuseMappedLogicalSize> logical);
void MapEfuseToPhysical7648(std::span<const uint8_t, kEfuseMappedLogicalSize> logical,
                            std::span<uint8_t, kEfuseMappedPhysicalSize> physical);

// The size an image must have to be programmed: the chip's whole fuse area.
uint32_t EfuseImageSize(EfuseGeneration generation);

struct EfuseWritePlan {
    // 0 when the write is allowed; IDS_EFUSE_INITIAL_INVALID when the initial-value check was asked
    // for and fails; IDS_EFUSE_DATA_INVALID when the image has the wrong size or would need a burnt
    // fuse back.
    ResultCode code = 0;
    // The bytes the write programs: the image, or on the mapped generation the current physical content
    // with the image's logical bytes written in. Empty when the image has the wrong size.
    std::vector<uint8_t> fuses;
};

// `current` is the fuse content as the chip gives it (physical bytes on the mapped generation), at
// least as long as the image; `checkInitial` adds the initial-value check of a forced check.
EfuseWritePlan PlanEfuseWrite(EfuseGeneration generation, std::span<const uint8_t> image,
                              std::span<const uint8_t> current, bool checkInitial);

// One fuse whose state the write changes: burnt (allowed) or one that would have to return to its
// blank state (impossible).
struct EfuseBitChange {
    size_t nByte;
    unsigned nBit;
    bool bUnburn;
};

// Every fuse in which `fuses` differs from `current`, in byte and bit order.
std::vector<EfuseBitChange> EfuseBitChanges(EfuseGeneration generation, std::span<const uint8_t> current,
                                            std::span<const uint8_t> fuses);

// Logical byte and bit that a physical fuse of the mapped generation holds; none for a fuse that holds
// no logical bit.
struct EfuseBitPosition {
    size_t nByte;
    unsigned nBit;
};
std::optional<EfuseBitPosition> MappedLogicalBit(size_t physicalByte, unsigned bit);

// The physical content a mapped-generation read dump stands for: its 8 logical bytes written into
// fuses that hold no other bit.
std::vector<uint8_t> MappedPhysicalFromDump(std::span<const uint8_t> dump);

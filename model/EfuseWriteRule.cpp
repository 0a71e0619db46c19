/*
 * Decides whether an EFUSE image can be burnt over a reader's current fuses. It converts the
 * Mapped generation's 8 logical bytes to and from its 40 physical ones, and lists the individual
 * bit changes. PlanEfuseWrite ties these together. It checks sizes, builds the physical fuse bytes
 * (mapping them for Mapped), optionally checks the initial mask against the current fuses, then
 * checks burn compatibility in the generation's direction. EfuseBitChanges, MappedLogicalBit and
 * MappedPhysicalFromDump reuse the same tables, so the mapping is defined once.
 */
#include "model/EfuseWriteRule.h"

#include "model/ResultCodes.h"

#include <algorithm>
#include <array>

namespace {

// Mapped generation: logical bytes held whole in one physical byte ...
struct WholeByte {
    uint8_t logical;
    uint8_t physical;
};
// Logical bytes 0 to 5, each copied whole to or from its listed physical byte.
constexpr WholeByte kWholeBytes[] = {{0, 37}, {1, 38}, {2, 39}, {3, 17}, {4, 18}, {5, 19}};

// ... and logical bytes split: bits 0-4 in one physical byte, bits 5-7 in another.
struct SplitByte {
    uint8_t logical;
    uint8_t lowPhysical;
    uint8_t highPhysical;
};
// For example, logical byte 7 takes bits 0-4 from physical byte 1 and bits 5-7 from physical byte
// 15.
constexpr SplitByte kSplitBytes[] = {{6, 21, 35}, {7, 1, 15}};
constexpr uint8_t kLowBits = 0x1F;
constexpr uint8_t kHighBits = 0xE0;

// A fuse of the mapped generation burns from 0 to 1; every other generation's from 1 to 0.
bool BurnsToOne(EfuseGeneration generation) {
    // Returns true only for Mapped.
    return generation == EfuseGeneration::Mapped;
}

// Direct and Register share the USB mask.
std::span<const uint8_t> InitMask(EfuseGeneration generation) {
    switch (generation) {
    case EfuseGeneration::Mapped:
        return kEfuseInitMaskMapped;
    case EfuseGeneration::Pcie:
        return kEfuseInitMaskPcie;
    case EfuseGeneration::Direct:
    case EfuseGeneration::Register:
        break;
    }
    return kEfuseInitMaskUsb;
}

} // namespace

const std::array<uint8_t, kEfuseUsbSize> kEfuseInitMaskUsb = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x6B,
                                                              0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The Mapped mask is all zero, so EFP_CheckInitValue demands no bit and passes for any content.
const std::array<uint8_t, kEfuseMappedPhysicalSize> kEfuseInitMaskMapped = {};
const std::array<uint8_t, kEfusePcieSize> kEfuseInitMaskPcie = {0xFF, 0xFF, 0xFF, 0xFF,
                                                                0xFF, 0xFF, 0xFF, 0xFF};

// Returns 1 when the new data sets no bit that is clear in current, meaning bits only go from 1 to
// 0. For example, current 0xF0 accepts 0x30 but rejects 0x38.
uint32_t Efuse_CheckData(const uint8_t* newData, const uint8_t* current, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if ((newData[i] & ~current[i]) != 0)
            return 0;
    return 1;
}

// The argument order is reversed relative to Efuse_CheckData. Returns 1 when every bit set in
// current stays set, meaning bits only go from 0 to 1. For example, current 0x05 accepts 0x07 but
// rejects 0x04.
uint32_t Efuse_CheckData7648(const uint8_t* current, const uint8_t* newData, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if ((current[i] & ~newData[i]) != 0)
            return 0;
    return 1;
}

// Returns 1 when every mask bit is set in content. Only the first min(length, mask size) bytes are
// compared.
uint32_t EFP_CheckInitValue(std::span<const uint8_t> mask, uint32_t length, const uint8_t* content) {
    size_t n = std::min<size_t>(length, mask.size());
    for (size_t i = 0; i < n; ++i)
        if ((content[i] & mask[i]) != mask[i])
            return 0;
    return 1;
}

void MapEfuseToLogical7648(std::span<const uint8_t, kEfuseMappedPhysicalSize> physical,
                           std::span<uint8_t, kEfuseMappedLogicalSize> logical) {
    for (const WholeByte& row : kWholeBytes)
        logical[row.logical] = physical[row.physical];
    for (const SplitByte& row : kSplitBytes)
        logical[row.logical] = static_cast<uint8_t>((physical[row.highPhysical] & kHighBits) |
                                                    (physical[row.lowPhysical] & kLowBits));
}

// Only the listed physical bytes change, and split bytes keep their other three or five bits. The
// physical span must therefore already hold the current fuses.
void MapEfuseToPhysical7648(std::span<const uint8_t, kEfuseMappedLogicalSize> logical,
                            std::span<uint8_t, kEfuseMappedPhysicalSize> physical) {
    for (const WholeByte& row : kWholeBytes)
        physical[row.physical] = logical[row.logical];
    for (const SplitByte& row : kSplitBytes) {
        uint8_t value = logical[row.logical];
        physical[row.lowPhysical] =
            static_cast<uint8_t>((physical[row.lowPhysical] & kHighBits) | (value & kLowBits));
        physical[row.highPhysical] =
            static_cast<uint8_t>((physical[row.highPhysical] & kLowBits) | (value & kHighBits));
    }
}

uint32_t EfuseImageSize(EfuseGeneration generation) {
    switch (generation) {
    case EfuseGeneration::Mapped:
        return kEfuseMappedPhysicalSize;
    case EfuseGeneration::Pcie:
        return kEfusePcieSize;
    case EfuseGeneration::Direct:
    case EfuseGeneration::Register:
        break;
    }
    return kEfuseUsbSize;
}

EfuseWritePlan PlanEfuseWrite(EfuseGeneration generation, std::span<const uint8_t> image,
                              std::span<const uint8_t> current, bool checkInitial) {
    EfuseWritePlan plan;
    const uint32_t n = EfuseImageSize(generation);
    if (image.size() != n || current.size() < n) {
        plan.code = IDS_EFUSE_DATA_INVALID;
        return plan;
    }
    // For every generation except Mapped, the fuses to burn are exactly the image bytes.
    plan.fuses.assign(image.begin(), image.end());
    if (generation == EfuseGeneration::Mapped) {
        // Copies the current fuses first, so the physical bytes the mapping skips keep their
        // current value, along with the untouched bits of split bytes. Only the image's first 8
        // bytes are mapped.
        plan.fuses.assign(current.begin(), current.begin() + n);
        MapEfuseToPhysical7648(
            std::span<const uint8_t, kEfuseMappedLogicalSize>(image.data(), kEfuseMappedLogicalSize),
            std::span<uint8_t, kEfuseMappedPhysicalSize>(plan.fuses.data(), kEfuseMappedPhysicalSize));
    }
    // The initial check is made only on request, and it runs before the compatibility test.
    if (checkInitial && !EFP_CheckInitValue(InitMask(generation), n, current.data())) {
        plan.code = IDS_EFUSE_INITIAL_INVALID;
        return plan;
    }
    // Mapped compares current with the mapped physical bytes in the 0-to-1 direction. The other
    // generations compare the raw image with current in the 1-to-0 direction.
    const uint32_t compatible = generation == EfuseGeneration::Mapped
                                    ? Efuse_CheckData7648(current.data(), plan.fuses.data(), n)
                                    : Efuse_CheckData(image.data(), current.data(), n);
    // Even on failure the plan keeps the fuse bytes it computed.
    if (!compatible)
        plan.code = IDS_EFUSE_DATA_INVALID;
    return plan;
}

std::vector<EfuseBitChange> EfuseBitChanges(EfuseGeneration generation, std::span<const uint8_t> current,
                                            std::span<const uint8_t> fuses) {
    std::vector<EfuseBitChange> changes;
    // Only the shorter span's bytes are compared.
    const size_t n = std::min(current.size(), fuses.size());
    for (size_t i = 0; i < n; ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const bool was = (current[i] >> bit & 1) != 0;
            const bool will = (fuses[i] >> bit & 1) != 0;
            if (was != will)
                changes.push_back({i, bit, will != BurnsToOne(generation)});
        }
    }
    return changes;
}

std::optional<EfuseBitPosition> MappedLogicalBit(size_t physicalByte, unsigned bit) {
    if (physicalByte >= kEfuseMappedPhysicalSize || bit >= 8)
        return std::nullopt;
    // The mapping's own table decides: a single fuse is mapped and looked for among the logical bits.
    std::array<uint8_t, kEfuseMappedPhysicalSize> physical{};
    // A single set bit is pushed through MapEfuseToLogical7648, and the logical bit that receives
    // it is the answer.
    physical[physicalByte] = static_cast<uint8_t>(1u << bit);
    std::array<uint8_t, kEfuseMappedLogicalSize> logical{};
    MapEfuseToLogical7648(physical, logical);
    for (size_t i = 0; i < logical.size(); ++i) {
        for (unsigned b = 0; b < 8; ++b) {
            if (logical[i] >> b & 1)
                return EfuseBitPosition{i, b};
        }
    }
    // None when the bit feeds no logical bit. That covers physical bytes outside the tables and
    // the discarded bits of split bytes, such as physical 21 bit 5; physical 21 bit 2, by
    // contrast, maps to logical 6 bit 2.
    return std::nullopt;
}

std::vector<uint8_t> MappedPhysicalFromDump(std::span<const uint8_t> dump) {
    std::vector<uint8_t> physical(kEfuseMappedPhysicalSize, 0);
    // A dump shorter than the logical size gives all-zero physical bytes.
    if (dump.size() < kEfuseMappedLogicalSize)
        return physical;
    // Starting from zeros means every physical byte and split-byte bit that the mapping does not
    // fill stays 0.
    MapEfuseToPhysical7648(
        std::span<const uint8_t, kEfuseMappedLogicalSize>(dump.data(), kEfuseMappedLogicalSize),
        std::span<uint8_t, kEfuseMappedPhysicalSize>(physical.data(), kEfuseMappedPhysicalSize));
    return physical;
}

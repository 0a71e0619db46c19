/*
 * Implements image validation per device type through a function table indexed by DevTypeClass. It
 * also provides the search for a FLASH image's vendor-information block and the size limit for
 * each memory kind.
 */
#include "model/ImageChecks.h"

#include "model/EfuseWriteRule.h"

#include <algorithm>
#include <limits>

namespace {

constexpr size_t kInfoBlockStride = 256;

bool CheckEfuseUsb(const uint8_t*, size_t size) {
    // Accepts kEfuseUsbSize or kEfuseMappedPhysicalSize; the content itself is not examined.
    return size == 16 || size == 40;
}

bool CheckEfusePcie(const uint8_t*, size_t size) {
    return size == 8;
}

bool CheckEepromUsb(const uint8_t* image, size_t size) {
    static constexpr uint16_t kSignatures[] = {0x0807, 0x0809, 0x080B, 0x1006, 0x1008, 0x100A};
    if (size < 2)
        return false;
    // The first two bytes are read big-endian: 08 09 gives 0x0809, which is in the list.
    const uint16_t head = static_cast<uint16_t>(image[0] << 8 | image[1]);
    return std::find(std::begin(kSignatures), std::end(kSignatures), head) != std::end(kSignatures);
}

bool CheckEepromPcie(const uint8_t* image, size_t size) {
    static constexpr uint8_t kSignature[] = {0x0C, 0x00, 0x0C, 0xAA};
    return size >= 4 && std::equal(std::begin(kSignature), std::end(kSignature), image);
}

bool CheckFlashUsb(const uint8_t* image, size_t size) {
    return FindInfoBlock(image, size, false, 0).has_value();
}

bool Never(const uint8_t*, size_t) {
    return false;
}

using ImageCheck = bool (*)(const uint8_t*, size_t);

// One check per device type, in the order of DevTypeClass.
constexpr ImageCheck kImageChecks[] = {
    CheckEfuseUsb, CheckEfusePcie, CheckFlashUsb, Never, CheckEepromUsb, CheckEepromPcie, Never, Never,
};

} // namespace

bool CheckImage(DevTypeClass devClass, const uint8_t* image, size_t size) {
    if (image == nullptr)
        return false;
    // devClass indexes the table directly, so its values must stay within the table's eight
    // entries and follow the table's order.
    return kImageChecks[static_cast<size_t>(devClass)](image, size);
}

std::optional<size_t> FindInfoBlock(const uint8_t* buffer, size_t size, bool bApplyPreOffset,
                                    uint8_t byPreOffset) {
    if (buffer == nullptr || size < kInfoBlockStride)
        return std::nullopt;
    // Steps back one 256-byte stride at a time from the end. A 600-byte buffer examines positions
    // 344 and then 88; pos + 1 stays in range because pos is at most size - 256.
    for (size_t back = kInfoBlockStride; back <= size; back += kInfoBlockStride) {
        const size_t pos = size - back;
        const bool marked = (buffer[pos] == 0x55 && buffer[pos + 1] == 0xAA) ||
                            (buffer[pos] == 0xAA && buffer[pos + 1] == 0x55);
        if (!marked)
            continue;
        if (!bApplyPreOffset)
            return pos;
        // Example: a block at 0x300 with pre-offset 0x10 gives 0x2F0. A pre-offset larger than the
        // position ends the search with none rather than moving on to earlier positions.
        if (byPreOffset > pos)
            return std::nullopt;
        return pos - byPreOffset;
    }
    return std::nullopt;
}

uint64_t MaxImageSize(MemoryKind kind) {
    switch (kind) {
    case EFUSE:
        return EfuseImageSize(EfuseGeneration::Mapped);
    case EEPROM:
        return kMaxEepromImageSize;
    case FLASH:
    case SERIALFLASH:
        break;
    }
    // The FLASH kinds fall through to the 32-bit maximum.
    return std::numeric_limits<uint32_t>::max();
}

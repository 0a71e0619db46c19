/*
 * Implements the bounds-checked field codec. Every accessor first asks Fits whether its bytes lie
 * inside the image, then reads or writes raw bytes in the requested byte order or under the mask.
 * ReadField and WriteField sit on top of these helpers: they resolve a field's position through
 * FieldPosition, which may add the configuration offset from GetConfigOffset, and then dispatch on
 * the data mode to the masked-byte, 16-bit or 32-bit helper. FieldHolds and OverlayU16 work on
 * values alone and never touch an image.
 */
#include "model/FieldCodec.h"

namespace {

// True when `width` bytes from `pos` lie inside an image of `size` bytes.
bool Fits(const uint8_t* image, size_t size, size_t pos, size_t width) {
    // The test is written as width <= size - pos rather than pos + width <= size so that the sum
    // cannot wrap, and pos < size is tested first so that size - pos cannot underflow. Example:
    // size 16, pos 14, width 4 gives 4 <= 2, which is false.
    return image != nullptr && pos < size && width <= size - pos;
}

} // namespace

// ReadField uses this width to fill FieldValue::byWidth, and FieldHolds uses it to choose its
// range check. A new data mode must therefore be added here as well as in the read and write
// switches.
size_t FieldWidth(uint8_t byDataMode) {
    switch (byDataMode) {
    case 10:
    case 11:
    case 12:
    case 13:
        return 1;
    case 21:
    case 22:
    case 23:
    case 24:
        return 2;
    case 33:
    case 34:
    case 41:
    case 42:
        return 4;
    default:
        return 0;
    }
}

// Counts up from bit 0 until it meets a set bit. Example: mask 0x30 stops at 4, and mask 0 runs on
// to 8. ReadMasked and WriteMasked handle a zero mask separately, so they never shift by 8.
unsigned MaskShift(uint8_t byMask) {
    unsigned shift = 0;
    while (shift < 8 && (byMask & (1u << shift)) == 0)
        ++shift;
    return shift;
}

bool ReadMasked(const uint8_t* image, size_t size, size_t pos, uint8_t byMask, uint8_t& value) {
    if (!Fits(image, size, pos, 1))
        return false;
    // Example: byte 0xB5 with mask 0x30 gives 0xB5 & 0x30 = 0x30, which shifts down by 4 to 3.
    value = byMask == 0 ? 0 : static_cast<uint8_t>((image[pos] & byMask) >> MaskShift(byMask));
    return true;
}

bool WriteMasked(uint8_t* image, size_t size, size_t pos, uint8_t byMask, uint8_t value) {
    if (!Fits(image, size, pos, 1))
        return false;
    if (byMask != 0) {
        // Bits of the shifted value that fall outside the mask are dropped, and bits of image[pos]
        // outside the mask are kept. Example: mask 0x30 with value 5 gives 5 << 4 = 0x50, and 0x50
        // & 0x30 = 0x10, so 1 is stored.
        unsigned shifted = static_cast<unsigned>(value) << MaskShift(byMask);
        image[pos] = static_cast<uint8_t>((image[pos] & ~byMask) | (shifted & byMask));
    }
    return true;
}

bool ReadU8(const uint8_t* image, size_t size, size_t pos, uint8_t& value) {
    if (!Fits(image, size, pos, 1))
        return false;
    value = image[pos];
    return true;
}

bool WriteU8(uint8_t* image, size_t size, size_t pos, uint8_t value) {
    if (!Fits(image, size, pos, 1))
        return false;
    image[pos] = value;
    return true;
}

bool ReadU16BE(const uint8_t* image, size_t size, size_t pos, uint16_t& value) {
    if (!Fits(image, size, pos, 2))
        return false;
    // Big-endian: image[pos] is the high byte, so the bytes 12 34 read as 0x1234.
    value = static_cast<uint16_t>(image[pos] << 8 | image[pos + 1]);
    return true;
}

bool WriteU16BE(uint8_t* image, size_t size, size_t pos, uint16_t value) {
    if (!Fits(image, size, pos, 2))
        return false;
    image[pos] = static_cast<uint8_t>(value >> 8);
    image[pos + 1] = static_cast<uint8_t>(value);
    return true;
}

bool ReadU16LE(const uint8_t* image, size_t size, size_t pos, uint16_t& value) {
    if (!Fits(image, size, pos, 2))
        return false;
    // Little-endian: image[pos] is the low byte, so the bytes 34 12 read as 0x1234.
    value = static_cast<uint16_t>(image[pos + 1] << 8 | image[pos]);
    return true;
}

bool WriteU16LE(uint8_t* image, size_t size, size_t pos, uint16_t value) {
    if (!Fits(image, size, pos, 2))
        return false;
    image[pos] = static_cast<uint8_t>(value);
    image[pos + 1] = static_cast<uint8_t>(value >> 8);
    return true;
}

bool ReadU32BE(const uint8_t* image, size_t size, size_t pos, uint32_t& value) {
    if (!Fits(image, size, pos, 4))
        return false;
    value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | image[pos + i];
    return true;
}

bool WriteU32BE(uint8_t* image, size_t size, size_t pos, uint32_t value) {
    if (!Fits(image, size, pos, 4))
        return false;
    for (size_t i = 0; i < 4; ++i)
        image[pos + i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
    return true;
}

bool ReadU32LE(const uint8_t* image, size_t size, size_t pos, uint32_t& value) {
    if (!Fits(image, size, pos, 4))
        return false;
    value = 0;
    // i counts down from 3 to 0, so the highest-addressed byte is shifted in first and ends up in
    // the top bits. The bytes 78 56 34 12 read as 0x12345678.
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | image[pos + i];
    return true;
}

bool WriteU32LE(uint8_t* image, size_t size, size_t pos, uint32_t value) {
    if (!Fits(image, size, pos, 4))
        return false;
    for (size_t i = 0; i < 4; ++i)
        image[pos + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

std::optional<uint8_t> GetConfigOffset(const ConfigBlockLayout& config, const uint8_t* image, size_t size) {
    if (config.byConfigDataMode == kDataModeAbsent || !Fits(image, size, config.byConfigAddr, 1))
        return std::nullopt;
    // The addition wraps in uint8_t: a pointer byte of 0xF0 with a pre-offset of 0x20 gives 0x10.
    // Only the absent data mode is checked here; any other mode reads the pointer as a single
    // byte.
    return static_cast<uint8_t>(image[config.byConfigAddr] + config.byPreOffset);
}

std::optional<size_t> FieldPosition(const FieldLayout& field, const ConfigBlockLayout& config,
                                    const uint8_t* image, size_t size) {
    if (image == nullptr || size == 0 || field.byAddrMode == kAddrModeAbsent)
        return std::nullopt;
    size_t pos = field.byAddr;
    // Example: a relative field with byAddr 0x10 and a configuration offset of 0x40 lands at 0x50.
    if (field.byAddrMode == kAddrModeRelative) {
        if (std::optional<uint8_t> offset = GetConfigOffset(config, image, size))
            pos += *offset;
    }
    // Only the first byte is checked here. The width-specific helpers reject a field that starts
    // inside the image but runs past its end, such as a 4-byte field at size - 2.
    if (pos >= size || field.byDataMode == kDataModeAbsent)
        return std::nullopt;
    return pos;
}

std::optional<FieldValue> ReadField(const FieldLayout& field, const ConfigBlockLayout& config,
                                    const uint8_t* image, size_t size) {
    std::optional<size_t> pos = FieldPosition(field, config, image, size);
    if (!pos)
        return std::nullopt;
    bool ok = false;
    // byWidth is filled from the data mode before the read, so OverlayU16 can tell a one-byte
    // field from a wider one. It is 0 for an unsupported mode, but such a result is never returned
    // because ok stays false.
    FieldValue result{0, static_cast<uint8_t>(FieldWidth(field.byDataMode))};
    switch (field.byDataMode) {
    case 10:
    case 11:
    case 12:
    case 13: {
        uint8_t value = 0;
        ok = ReadMasked(image, size, *pos, field.byMask, value);
        result.dwValue = value;
        break;
    }
    case 21:
    case 23:
    case 22:
    case 24: {
        uint16_t value = 0;
        // Modes 21 and 23 are big-endian and modes 22 and 24 little-endian, matching the write
        // switch below.
        bool bigEndian = field.byDataMode == 21 || field.byDataMode == 23;
        ok = bigEndian ? ReadU16BE(image, size, *pos, value) : ReadU16LE(image, size, *pos, value);
        result.dwValue = value;
        break;
    }
    case 33:
    case 41:
        ok = ReadU32BE(image, size, *pos, result.dwValue);
        break;
    case 34:
    case 42:
        ok = ReadU32LE(image, size, *pos, result.dwValue);
        break;
    default:
        break;
    }
    if (!ok)
        return std::nullopt;
    return result;
}

bool FieldHolds(const FieldLayout& field, uint32_t value) {
    switch (FieldWidth(field.byDataMode)) {
    case 1:
        // The value is shifted to the mask's position, and any bit left outside the mask means it
        // would be lost. The shift is done in 64 bits so that high bits cannot be shifted out and
        // escape the test. Example: with mask 0x30, 3 << 4 = 0x30 passes and 4 << 4 = 0x40 fails;
        // with mask 0 the shift is 8, so only 0 passes.
        return ((static_cast<uint64_t>(value) << MaskShift(field.byMask)) & ~uint64_t{field.byMask}) == 0;
    case 2:
        return value <= 0xFFFF;
    case 4:
        return true;
    default:
        return false;
    }
}

bool WriteField(const FieldLayout& field, const ConfigBlockLayout& config, uint8_t* image, size_t size,
                uint32_t value, uint8_t& byLastWritePos) {
    std::optional<size_t> pos = FieldPosition(field, config, image, size);
    if (!pos)
        return false;
    // Example: a position of 0x120 is recorded as 0x20.
    byLastWritePos = static_cast<uint8_t>(*pos);
    switch (field.byDataMode) {
    case 10:
    case 11:
    case 12:
    case 13:
        // Only the low 8 bits of value reach WriteMasked, which keeps only the bits that fit the
        // mask. WriteProperty tests FieldHolds first, so values written through it arrive whole.
        return WriteMasked(image, size, *pos, field.byMask, static_cast<uint8_t>(value));
    case 21:
    case 23:
        // A value above 0xFFFF loses its upper bits in the cast.
        return WriteU16BE(image, size, *pos, static_cast<uint16_t>(value));
    case 22:
    case 24:
        return WriteU16LE(image, size, *pos, static_cast<uint16_t>(value));
    case 33:
    case 41:
        return WriteU32BE(image, size, *pos, value);
    case 34:
    case 42:
        return WriteU32LE(image, size, *pos, value);
    default:
        return false;
    }
}

void WriteFunEnable(const FunEnableLayout& funEnable, uint8_t* image, size_t size) {
    // The enable address is used as an absolute position, without the configuration offset.
    // WriteMasked's result is dropped, so an address outside the image changes nothing and reports
    // nothing.
    if (funEnable.byMode == kFunEnableSet)
        WriteMasked(image, size, funEnable.byAddr, funEnable.byMask, 1);
    else if (funEnable.byMode == kFunEnableClear)
        WriteMasked(image, size, funEnable.byAddr, funEnable.byMask, 0);
}

uint16_t OverlayU16(uint16_t preset, const FieldValue& field) {
    // Example: preset 0x1234 with the one-byte value 0xAB gives 0x12AB, while a wider field
    // holding 0x0005ABCD gives 0xABCD.
    if (field.byWidth == 1)
        return static_cast<uint16_t>((preset & 0xFF00) | (field.dwValue & 0xFF));
    return static_cast<uint16_t>(field.dwValue);
}

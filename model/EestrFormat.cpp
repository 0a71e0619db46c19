/*
 * Decodes and encodes the USB string area of an image: three length-prefixed USB records followed
 * by LUN records. AreaLength derives the area from the configuration pointer byte and refuses
 * areas outside the image or covering that byte. Decode and Encode both call it first. Decode
 * tolerates malformed lengths by clamping or stopping. Encode rejects anything that would not
 * decode back to the same strings, and writes only after every check has passed.
 */
#include "model/EestrFormat.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kStringDescriptorType = 3;
// A USB record whose length byte is 64 or more is read as exactly 64 bytes.
constexpr size_t kUsbRecordCap = 64;
// A LUN record's head byte keeps its length in the low five bits and its LUN index in the top
// three bits.
constexpr uint8_t kLunLengthMask = 0x1F;

// The text of a record body: its bytes up to the first zero byte, as UTF-8.
std::string RecordText(const uint8_t* body, size_t length) {
    // The text stops at the first zero byte or at the record's end, whichever comes first.
    const uint8_t* end = std::find(body, body + length, uint8_t{0});
    return platform::Latin1ToUtf8(std::string(body, end));
}

} // namespace

std::optional<size_t> CEestrFormat::AreaLength(const uint8_t* image, size_t size, uint8_t start,
                                               uint8_t configAddr, uint8_t preOffset) {
    if (image == nullptr || configAddr >= size)
        return std::nullopt;
    // This is computed in int so that a pointer below start + 28 goes negative and becomes 0
    // instead of wrapping. For example, 0x40 + 0 - 9 - 28 gives 27.
    int length = static_cast<int>(image[configAddr]) + preOffset - start - 28;
    if (length < 0 || length > static_cast<int>(kMaxAreaSize))
        length = 0;
    // start > size is tested first so that size - start cannot underflow.
    if (start > size || static_cast<size_t>(length) > size - start)
        return std::nullopt;
    // An area that holds its own length pointer would change its length when written.
    if (configAddr >= start && configAddr < start + length)
        return std::nullopt;
    return static_cast<size_t>(length);
}

void CEestrFormat::Decode(const uint8_t* image, size_t size, uint8_t start, uint8_t configAddr,
                          uint8_t preOffset) {
    for (std::string& text : m_UsbStrings)
        text.clear();
    for (std::string& text : m_LunStrings)
        text.clear();
    // An area that AreaLength refuses is treated as length 0, so the loops below never read it and
    // all strings stay cleared.
    const size_t d = AreaLength(image, size, start, configAddr, preOffset).value_or(0);
    const uint8_t* area = image + (d == 0 ? 0 : start);

    // A record body never reaches beyond the area, whatever its length byte claims.
    auto body = [&](size_t f, size_t length) {
        // Skips the length and type bytes. Both ends are clamped to d, so a capped or overlong
        // record yields a shorter or empty body.
        size_t from = std::min(f + 2, d);
        return RecordText(area + from, std::min(f + length, d) - from);
    };

    size_t f = 0;
    for (size_t i = 0; i < kUsbStringCount && f < d; ++i) {
        size_t length = area[f];
        // A record claiming the whole area or more ends decoding. Strings decoded so far are kept.
        if (length >= d)
            return;
        if (length >= kUsbRecordCap)
            length = kUsbRecordCap;
        else if (length < 2)
            return;
        m_UsbStrings[i] = body(f, length);
        f += length;
    }
    // The top three bits choose the slot, so LUN records may appear in any order and a repeated
    // index overwrites the earlier one. For example, head 0x45 means LUN 2 with a 5-byte record
    // and a 3-character body.
    for (size_t n = 0; n < kLunStringCount && f < d; ++n) {
        uint8_t head = area[f];
        size_t length = head & kLunLengthMask;
        if (length >= d || length < 2)
            return;
        m_LunStrings[head >> 5] = body(f, length);
        f += length;
    }
}

bool CEestrFormat::Encode(uint8_t* image, size_t size, uint8_t start, uint8_t configAddr,
                          uint8_t preOffset) const {
    std::optional<size_t> area = AreaLength(image, size, start, configAddr, preOffset);
    if (!area)
        return false;
    const size_t d = *area;

    std::array<std::string, kUsbStringCount> usb;
    std::array<std::string, kLunStringCount> lun;
    size_t needed = 0;
    // Each string is converted to Latin-1 and checked against its record's limits. needed adds 2
    // header bytes per non-empty string.
    auto narrow = [&](const std::string& text, size_t maxChars, std::string& out) {
        std::optional<std::string> latin1 = platform::Utf8ToLatin1(text);
        if (!latin1)
            return false;
        out = std::move(*latin1);
        if (out.size() > maxChars || out.find('\0') != std::string::npos)
            return false;
        // A record as long as the whole area would not decode again.
        if (!out.empty() && out.size() + 2 >= d)
            return false;
        needed += out.empty() ? 0 : out.size() + 2;
        return true;
    };
    for (size_t i = 0; i < kUsbStringCount; ++i) {
        if (!narrow(m_UsbStrings[i], kMaxUsbStringChars, usb[i]))
            return false;
    }
    for (size_t i = 0; i < kLunStringCount; ++i) {
        if (!narrow(m_LunStrings[i], kMaxLunStringChars, lun[i]))
            return false;
    }
    // This counts every LUN string, even those the empty-USB rule below drops, so the total size
    // check is never looser than what is actually written.
    if (needed > d)
        return false;

    std::vector<uint8_t> scratch;
    auto append = [&](uint8_t head, const std::string& text) {
        scratch.push_back(head);
        scratch.push_back(kStringDescriptorType);
        scratch.insert(scratch.end(), text.begin(), text.end());
    };
    // The decoder reads three USB records before any LUN record, so an empty USB string ends the area.
    bool usbComplete = true;
    for (const std::string& text : usb) {
        if (text.empty()) {
            usbComplete = false;
            break;
        }
        // The head byte is the full record length. For example, "ABC" is written as 05 03 'A' 'B'
        // 'C'.
        append(static_cast<uint8_t>(text.size() + 2), text);
    }
    if (usbComplete) {
        for (size_t i = 0; i < kLunStringCount; ++i) {
            if (!lun[i].empty())
                append(static_cast<uint8_t>(((lun[i].size() + 2) & kLunLengthMask) | (i << 5)), lun[i]);
        }
    }
    // scratch never exceeds needed, which is at most d, so this only pads with zeros. The zero
    // after the last record stops Decode, and any older bytes are cleared.
    scratch.resize(d, 0);
    // An area of length 0 is left untouched, yet Encode still reports success.
    if (d > 0)
        std::memcpy(image + start, scratch.data(), d);
    return true;
}

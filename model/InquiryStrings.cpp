/*
 * Locates the three SCSI inquiry fields by counting back from a one-byte configuration offset, and
 * reads or writes them in an image buffer. Each field's start is the offset minus its row distance
 * in eight-bit arithmetic, so it can wrap. FieldFits rejects any field not wholly inside the
 * buffer before a byte is touched. Reads trim blanks, stop at a zero byte and turn Latin-1 into
 * UTF-8; writes convert back and blank-pad.
 */
#include "model/InquiryStrings.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>

namespace {

struct InquiryFieldRow {
    size_t distance;
    size_t width;
};

// Row indexes this array by the enumerator's value, so rows must stay in enum order. The fields
// lie back to back: vendor at cfg-28..cfg-21, product at cfg-20..cfg-5, revision at cfg-4..cfg-1.
constexpr InquiryFieldRow kInquiryFields[] = {
    {28, 8},  // vendor
    {20, 16}, // product
    {4, 4},   // revision
};

const InquiryFieldRow& Row(InquiryField which) {
    return kInquiryFields[static_cast<size_t>(which)];
}

// Checking start < size first keeps size - start from wrapping below zero.
bool FieldFits(const uint8_t* image, size_t size, uint8_t start, size_t width) {
    return image != nullptr && start < size && width <= size - start;
}

} // namespace

size_t InquiryFieldDistance(InquiryField which) {
    return Row(which).distance;
}

size_t InquiryFieldWidth(InquiryField which) {
    return Row(which).width;
}

uint8_t InquiryFieldStart(uint8_t cfg, InquiryField which) {
    // The cast wraps the difference: with cfg 10 the vendor start is 10 - 28 = -18, which becomes
    // 238.
    return static_cast<uint8_t>(cfg - Row(which).distance);
}

std::optional<std::string> ReadInquiryString(const uint8_t* image, size_t size, uint8_t cfg,
                                             InquiryField which, size_t keepLength) {
    const uint8_t start = InquiryFieldStart(cfg, which);
    const size_t width = InquiryFieldWidth(which);
    if (!FieldFits(image, size, start, width))
        return std::nullopt;
    std::string bytes(reinterpret_cast<const char*>(image + start), width);
    while (bytes.size() > keepLength && bytes.back() == ' ')
        bytes.pop_back();
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return platform::Latin1ToUtf8(bytes);
}

std::optional<size_t> WriteInquiryString(uint8_t* image, size_t size, uint8_t cfg, InquiryField which,
                                         const std::string& text) {
    const uint8_t start = InquiryFieldStart(cfg, which);
    const size_t width = InquiryFieldWidth(which);
    if (!FieldFits(image, size, start, width))
        return std::nullopt;
    const std::optional<std::string> latin1 = platform::Utf8ToLatin1(text);
    if (!latin1)
        return std::nullopt;
    const std::string& bytes = *latin1;
    const size_t copied = std::min(bytes.size(), width);
    std::memset(image + start, ' ', width);
    std::memcpy(image + start, bytes.data(), copied);
    return copied;
}

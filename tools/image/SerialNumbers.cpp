/*
 * Builds consecutive serial numbers by counting up the last run of decimal digits in a starting
 * serial, keeping its width, prefix and suffix. It also decides whether a serial can name an
 * output file, and sums up which serials' images were written.
 */
#include "tools/image/SerialNumbers.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

// Adds `amount` to the decimal digits in place, keeping their width; false when the sum needs more.
bool AddToDigits(std::string& digits, uint64_t amount) {
    // Adds from the last digit with carry: "98" plus 3 gives 8+3=11, digit 1, carry 1; then
    // 9+1=10, digit 0, carry 1 left over, so the digits read "01" and the result is false.
    for (size_t i = digits.size(); i-- > 0 && amount != 0;) {
        const uint64_t sum = static_cast<uint64_t>(digits[i] - '0') + amount % 10;
        digits[i] = static_cast<char>('0' + sum % 10);
        amount = amount / 10 + sum / 10;
    }
    return amount == 0;
}

} // namespace

std::optional<std::vector<std::string>> ConsecutiveSerials(const std::string& first, size_t count) {
    // For "AB0199X" the last digit is at index 5 and the run begins at 2: digits "0199", prefix
    // "AB", suffix "X".
    const size_t end = first.find_last_of("0123456789");
    if (end == std::string::npos || count == 0)
        return std::nullopt;
    size_t begin = end;
    while (begin > 0 && first[begin - 1] >= '0' && first[begin - 1] <= '9')
        --begin;
    // The count is held in 64 bits, so a 32-bit size_t cannot exceed the limit at all.
    const uint64_t wanted = count;
    if (wanted > 1'000'000'000'000ull)
        return std::nullopt;
    std::string digits = first.substr(begin, end + 1 - begin);
    // The last serial is tried on a copy first, so "99" with a count of 2 is refused before
    // anything is built.
    if (std::string last = digits; !AddToDigits(last, wanted - 1))
        return std::nullopt;
    const std::string prefix = first.substr(0, begin);
    const std::string suffix = first.substr(end + 1);
    std::vector<std::string> serials;
    serials.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        serials.push_back(prefix + digits + suffix);
        // The result is ignored because the check above proved that no step overflows.
        AddToDigits(digits, 1);
    }
    return serials;
}

bool IsFileNameSafe(const std::string& serial) {
    if (serial.empty() || serial == "." || serial == "..")
        return false;
    constexpr std::string_view kRefused = "/\\:*?\"<>|";
    for (char c : serial) {
        // Control characters and the characters Windows refuses in file names are rejected.
        if (static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string WrittenImagesText(const std::vector<std::string>& serials, const std::vector<bool>& written) {
    std::string text;
    const size_t n = std::min(serials.size(), written.size());
    // Runs of written images are joined: written {1,1,1,0,1} for A to E gives "A.bin to C.bin,
    // E.bin", and a run of two gives "A.bin, B.bin".
    for (size_t first = 0; first < n; ++first) {
        if (!written[first])
            continue;
        size_t last = first;
        while (last + 1 < n && written[last + 1])
            ++last;
        if (!text.empty())
            text += ", ";
        text += serials[first] + ".bin";
        if (last != first)
            text += (last == first + 1 ? ", " : " to ") + serials[last] + ".bin";
        first = last;
    }
    return text;
}

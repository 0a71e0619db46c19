#include "view/update/StatusTone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Words of the status texts and message strings, in the order they are tested: "Detect Device Fail"
// means no reader, not a failed one; "Firmware Update Finished" is finished, "Firmware Update Fail"
// failed.
constexpr std::array<std::pair<const char*, StatusTone>, 8> kWords = {{
    {"Not detect", StatusTone::Absent},
    {"Detect Device Fail", StatusTone::Absent},
    {"Updating", StatusTone::Updating},
    {"Fail", StatusTone::Failed},
    {"FAIL", StatusTone::Failed},
    {"more than one", StatusTone::Failed},
    {"Finished", StatusTone::Finished},
    {"Succeed", StatusTone::Finished},
}};

// An sRGB channel as linear light.
double Linear(uint8_t channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& colour) {
    return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

} // namespace

StatusTone ToneOfStatus(const std::string& text, bool busy) {
    if (busy)
        return StatusTone::Updating;
    for (const auto& [word, tone] : kWords)
        if (text.find(word) != std::string::npos)
            return tone;
    return StatusTone::Plain;
}

std::optional<Rgb> ToneColour(StatusTone tone) {
    switch (tone) {
    case StatusTone::Finished:
        return Rgb{0, 112, 0};
    case StatusTone::Failed:
        return Rgb{204, 0, 0};
    case StatusTone::Updating:
        return Rgb{0, 0, 204};
    case StatusTone::Absent:
        return Rgb{96, 96, 96};
    case StatusTone::Plain:
        break;
    }
    return std::nullopt;
}

double ContrastRatio(const Rgb& first, const Rgb& second) {
    const double a = Luminance(first) + 0.05;
    const double b = Luminance(second) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

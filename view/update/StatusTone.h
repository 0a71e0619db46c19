#pragma once

#include "model/PropertyDisplay.h"

#include <optional>
#include <string>

// How a status or result line of the update tools is coloured, so that an operator tells a failed
// reader from a ready one without reading: green finished (or checked), red failed, blue updating, grey
// no reader; anything else plain.
enum class StatusTone { Plain, Finished, Failed, Updating, Absent };

// The tone of a line by what it says. `busy`: a request is running, which shows as updating.
StatusTone ToneOfStatus(const std::string& text, bool busy);

// The text colour of a tone; a plain line keeps the dialog's own text colour. Each is dark enough to
// keep a contrast of 4.5:1 on the light dialog background, so the small state texts stay readable.
std::optional<Rgb> ToneColour(StatusTone tone);

// The contrast ratio of two colours as the web accessibility guidelines define it, from their relative
// luminance: 1 (the same) to 21 (black on white).
double ContrastRatio(const Rgb& first, const Rgb& second);

// The contrast a state text keeps on its background.
inline constexpr double kMinimumTextContrast = 4.5;

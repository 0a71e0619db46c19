/*
 * Turns a result code into two things for the end of a run: the process exit status and the
 * one-line error report. The POSIX mapping walks the family table in order. The report joins
 * LoadMessage's text, the FailureDetailFor detail and the numeric code.
 */
#include "app/ExitStatus.h"

#include "core/FailureDetail.h"
#include "model/Messages.h"
#include "platform/Text.h"

namespace {

struct ResultFamily {
    ResultCode first;
    ResultCode last;
    int firstStatus;
};

// Each family maps onto its own status range: 41500-41539 gives 10-49, and the other five give
// 50-59 up to 90-99. Example: 41709 gives 60 + 9 = 69.
constexpr ResultFamily kFamilies[] = {
    {41500, 41539, 10}, {41600, 41609, 50}, {41700, 41709, 60},
    {41740, 41749, 70}, {41800, 41809, 80}, {41900, 41909, 90},
};

} // namespace

// On Windows the early return skips the family lookup entirely.
int ExitStatusForResult(ResultCode code) {
#ifdef _WIN32
    // A Windows exit code holds the whole result code.
    return static_cast<int>(code);
#endif
    if (code == 0)
        return 0;
    for (const ResultFamily& family : kFamilies) {
        if (code >= family.first && code <= family.last)
            return family.firstStatus + static_cast<int>(code - family.first);
    }
    // A code outside every family, such as 41550, gives 1.
    return 1;
}

std::string ResultReport(ResultCode code) {
    std::string text = LoadMessage(code);
    if (text.empty())
        return platform::StrPrintf("quillix: result code %u", code);
    // Line breaks of the message become single blanks.
    std::string report = "quillix: ";
    // Newlines are held back until a visible character follows. A run of them gives one blank, and
    // a trailing one gives none: "A\n\nB\n" becomes "A B".
    bool pendingBlank = false;
    for (char c : text) {
        if (c == '\n') {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank)
            report += ' ';
        pendingBlank = false;
        report += c;
    }
    const std::string detail = FailureDetailFor(code);
    if (!detail.empty())
        report += " " + detail;
    // For example, "quillix: <message> <detail> (41500)".
    return report + platform::StrPrintf(" (%u)", code);
}

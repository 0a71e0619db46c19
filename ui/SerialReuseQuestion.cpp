/*
 * Looks up the planned serial numbers in the history, and asks a Yes/No warning only when some of
 * them were written before; otherwise it proceeds.
 */
#include "ui/SerialReuseQuestion.h"

#include "ui/MessageBoxes.h"

bool ConfirmSerialReuse(QWidget* parent, const std::vector<PlannedSerial>& planned,
                        const std::string& caption) {
    const std::vector<ReusedSerial> reused = FindReusedSerialsInHistory(planned);
    if (reused.empty())
        return true;
    return ShowMessageBox(parent, {SerialReuseQuestion(reused), caption, MsgIcon::Warning,
                                   MsgButtons::YesNo}) == MsgAnswer::Yes;
}

#pragma once

#include "view/SerialReuse.h"

#include <string>
#include <vector>

class QWidget;

// Asks before serial numbers that the history holds as written to another reader are written again
// (Yes/No, No by default). True when none of them was found or the user answered Yes.
bool ConfirmSerialReuse(QWidget* parent, const std::vector<PlannedSerial>& planned,
                        const std::string& caption);

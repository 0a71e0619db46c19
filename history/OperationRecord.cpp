/*
 * Formats reader values for OperationRecord::location.
 */
#include "history/OperationRecord.h"

#include "platform/Text.h"

std::string HistoryLocation(uint32_t reader) {
    // Eight upper-case hexadecimal digits, zero-padded.
    return platform::StrPrintf("%08X", reader);
}

std::string HistoryLocation(const std::vector<uint32_t>& readers) {
    std::string location;
    for (uint32_t reader : readers)
        location += (location.empty() ? "" : " ") + HistoryLocation(reader);
    return location;
}

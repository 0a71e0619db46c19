#include "device/AgreedRead.h"

#include "core/Broadcast.h"
#include "core/Reports.h"
#include "model/ResultCodes.h"

namespace {

enum class Agreement { Agreed, ReadFailed, NeverAgreed };

// Calls `read` (attempt number, bytes to fill; true when the read worked) until two reads in a row
// bring the same bytes, at most kAgreedReadAttempts times; `bytes` then holds them.
Agreement UntilTwoAgree(const std::function<bool(uint32_t, std::vector<uint8_t>&)>& read,
                        std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> previous;
    for (uint32_t attempt = 0; attempt < kAgreedReadAttempts; ++attempt) {
        if (!read(attempt, bytes))
            return Agreement::ReadFailed;
        if (attempt > 0 && bytes == previous)
            return Agreement::Agreed;
        previous = bytes;
    }
    return Agreement::NeverAgreed;
}

} // namespace

uint32_t ReadAgreed(CDevTypeInfo& devType, uint32_t (CDevTypeInfo::*readMemory)()) {
    HeldSuccess success;
    bool firstFailed = false;
    ResultCode laterFailure = 0;
    auto read = [&](uint32_t attempt, std::vector<uint8_t>& bytes) {
        uint32_t result = 0;
        if (attempt == 0) {
            result = (devType.*readMemory)();
            firstFailed = result != 1;
        } else {
            BroadcastCapture quiet(true);
            result = (devType.*readMemory)();
            laterFailure = quiet.LastFailure();
        }
        bytes.assign(devType.GetDataUp(), devType.GetDataUp() + devType.GetDataUpSize());
        return result == 1;
    };
    std::vector<uint8_t> bytes;
    switch (UntilTwoAgree(read, bytes)) {
    case Agreement::Agreed:
        success.Release();
        return 1;
    case Agreement::ReadFailed:
        // The first read reported its own failure; a quiet one is reported here.
        if (!firstFailed)
            ReportFailure(laterFailure != 0 ? laterFailure : devType.Layout().readFailCode);
        return 0;
    case Agreement::NeverAgreed:
        break;
    }
    ReportFailure(devType.Layout().readFailCode);
    return 0;
}

std::optional<std::vector<uint8_t>> ReadBytesAgreed(size_t size, const std::function<bool(uint8_t*)>& read) {
    std::vector<uint8_t> bytes;
    auto readInto = [&](uint32_t, std::vector<uint8_t>& into) {
        into.assign(size, 0);
        return read(into.data());
    };
    if (UntilTwoAgree(readInto, bytes) != Agreement::Agreed)
        return std::nullopt;
    return bytes;
}

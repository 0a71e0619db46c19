#include "device/AgreedRead.h"

#include "core/Broadcast.h"
#include "core/Reports.h"
#include "model/ResultCodes.h"

#include <vector>

namespace {

std::vector<uint8_t> UploadImage(const CDevTypeInfo& devType) {
    return std::vector<uint8_t>(devType.GetDataUp(), devType.GetDataUp() + devType.GetDataUpSize());
}

} // namespace

uint32_t ReadAgreed(CDevTypeInfo& devType) {
    HeldSuccess success;
    if (devType.DT_Read() != 1)
        return 0;
    std::vector<uint8_t> previous = UploadImage(devType);
    for (uint32_t attempt = 1; attempt < kAgreedReadAttempts; ++attempt) {
        uint32_t read = 0;
        ResultCode failure = 0;
        {
            BroadcastCapture quiet(true);
            read = devType.DT_Read();
            failure = quiet.LastFailure();
        }
        if (read != 1) {
            ReportFailure(failure != 0 ? failure : devType.Layout().readFailCode);
            return 0;
        }
        std::vector<uint8_t> current = UploadImage(devType);
        if (current == previous) {
            success.Release();
            return 1;
        }
        previous = std::move(current);
    }
    ReportFailure(devType.Layout().readFailCode);
    return 0;
}

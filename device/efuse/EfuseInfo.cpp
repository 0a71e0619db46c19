/*
 * The two EFUSE device types wrap each operation in RunOperation and report completion through
 * Finish. The USB type picks its initial-value mask from the chip's fuse generation, and it resets
 * the reader after programming through ProgramAndReset. The PCIe type uses the Ex flows with one
 * fixed mask and no reset, and it opens a trace scope around its silent file operations.
 */
#include "device/efuse/EfuseInfo.h"

#include "core/Reports.h"
#include "device/SilentOps.h"
#include "model/EfuseWriteRule.h"
#include "model/ResultCodes.h"

namespace {

// Progress 100 and the success message when the result is exactly 1.
uint32_t Finish(uint32_t result, ResultCode success) {
    // Any result other than 1 is passed back unchanged, and nothing is reported for it here.
    if (result == 1) {
        ReportCompleted(success);
    }
    return result;
}

} // namespace

uint32_t CEfuseInfo_USB::DT_Read() {
    return RunOperation([this] { return Finish(EFP_ReadUsb(), IDS_READ_EFUSE_SUCCEED); });
}

uint32_t CEfuseInfo_USB::DT_Erase() {
    return RunOperation([this]() -> uint32_t {
        // The check needs the current fuse contents, so a failed read stops before the generation
        // is asked for.
        if (EFP_ReadUsb() != 1) {
            ReportFailure(IDS_READ_EFUSE_FAIL);
            return 0;
        }
        // Without a generation no mask can be chosen, so this ends as a read failure.
        const std::optional<EfuseGeneration> generation = ReadEfuseGeneration();
        if (!generation) {
            ReportFailure(IDS_READ_EFUSE_FAIL);
            return 0;
        }
        // The Mapped generation has its own mask; every other generation is checked against the
        // USB mask.
        std::span<const uint8_t> mask = *generation == EfuseGeneration::Mapped
                                            ? std::span<const uint8_t>(kEfuseInitMaskMapped)
                                            : std::span<const uint8_t>(kEfuseInitMaskUsb);
        // When the upload image passes against the mask, DT_Erase reports that the fuses are still
        // in their initial state.
        if (!EFP_CheckInitValue(mask, GetDataUpSize(), GetDataUp())) {
            ReportFailure(IDS_EFUSE_INITIAL_INVALID);
            return 0;
        }
        return Finish(1, IDS_CHECK_EFUSE_SUCCEED);
    });
}

// Takes a base-class programming flow as a member pointer, so update and download share the reset
// that follows.
uint32_t CEfuseInfo_USB::ProgramAndReset(uint32_t (CMpFlow_Efuse::*flow)(), ResultCode success) {
    return RunOperation([this, flow, success]() -> uint32_t {
        uint32_t result = (this->*flow)();
        // A failed flow returns its own result, so no progress 80 and no reset follow it.
        if (result != 1)
            return result;
        ReportProgress(80);
        // A failed reset is reported as its own failure, after the fuses have already been
        // programmed.
        if (!ResetDevice(kResetSw)) {
            ReportFailure(IDS_RESET_DEVICE_FAIL);
            return 0;
        }
        return Finish(1, success);
    });
}

uint32_t CEfuseInfo_USB::DT_Update() {
    return ProgramAndReset(&CMpFlow_Efuse::EFP_UpdateUsb, IDS_UPDATE_EFUSE_SUCCEED);
}

uint32_t CEfuseInfo_USB::DT_Download() {
    return ProgramAndReset(&CMpFlow_Efuse::EFP_DownloadUsb, IDS_DOWNLOAD_EFUSE_SUCCEED);
}

uint32_t CEfuseInfo_PCIE::DT_Read() {
    return RunOperation([this] { return Finish(EFP_ReadEx(), IDS_READ_EFUSE_SUCCEED); });
}

uint32_t CEfuseInfo_PCIE::DT_Erase() {
    return RunOperation([this]() -> uint32_t {
        if (EFP_ReadEx() != 1) {
            ReportFailure(IDS_READ_EFUSE_FAIL);
            return 0;
        }
        // PCIe checks against one mask and does no generation lookup.
        if (!EFP_CheckInitValue(kEfuseInitMaskPcie, GetDataUpSize(), GetDataUp())) {
            ReportFailure(IDS_EFUSE_INITIAL_INVALID);
            return 0;
        }
        return Finish(1, IDS_CHECK_EFUSE_SUCCEED);
    });
}

uint32_t CEfuseInfo_PCIE::DT_Update() {
    return RunOperation([this] {
        // The scope opens inside the lambda, so it covers only the work that RunOperation runs.
        TraceScope scope("CEfuseInfo::EFP_Update", kTraceDevice);
        return Finish(EFP_UpdateEx(), IDS_UPDATE_EFUSE_SUCCEED);
    });
}

uint32_t CEfuseInfo_PCIE::DT_Download() {
    return RunOperation([this] { return Finish(EFP_DownloadEx(), IDS_DOWNLOAD_EFUSE_SUCCEED); });
}

uint32_t CEfuseInfo_PCIE::DT_SilentWriteBin(const std::string& path) {
    TraceScope scope("CEfuseInfo::EFP_Silence_WriteBin", kTraceDevice);
    return CMpFlow_Efuse::DT_SilentWriteBin(path);
}

uint32_t CEfuseInfo_PCIE::DT_SilentReadBin(const std::string& path) {
    TraceScope scope("CEfuseInfo::EFP_Silence_ReadBin", kTraceDevice);
    return CMpFlow_Efuse::DT_SilentReadBin(path);
}

uint32_t CEfuseInfo_PCIE::DT_SilentReadTxt(const std::string& path) {
    TraceScope scope("CEfuseInfo::EFP_Silence_ReadTxt", kTraceDevice);
    // Unlike the other two, the text read goes through SilentDump with this object and this scope,
    // not through the base class.
    return SilentDump(*this, path, DumpFormat::kText, &scope);
}

/*
 * Reads and programs the reader's fuses for the USB and PCIe flows. Each flow returns 1 on
 * success, or reports its own failure and returns 0. The USB paths first ask the chip for its fuse
 * generation and then use register, mapped or direct access; the PCIe paths always use direct
 * access. Both program paths check the image size, read the current fuses until the reads agree,
 * and let PlanEfuseWrite judge the write. Only then do they burn, reporting progress at 30 and 40
 * between these steps.
 */
#include "device/efuse/MpFlowEfuse.h"

#include "core/ForceCheck.h"
#include "core/Reports.h"
#include "device/AgreedRead.h"
#include "model/EfuseWriteRule.h"
#include "model/ResultCodes.h"
#include "model/TraceLog.h"

#include <algorithm>
#include <vector>

std::optional<std::vector<uint8_t>>
CMpFlow_Efuse::ReadFusesAgreed(uint8_t size, const std::function<bool(uint8_t*)>& read) {
    // ReadBytesAgreed gives nullopt when it cannot get matching reads; the failure is reported
    // here, so ProgramUsb and ProgramEx just return 0 on nullopt.
    std::optional<std::vector<uint8_t>> fuses = ReadBytesAgreed(size, read);
    if (!fuses)
        ReportFailure(IDS_READ_EFUSE_FAIL);
    return fuses;
}

std::optional<EfuseGeneration> CMpFlow_Efuse::ReadEfuseGeneration() {
    // A failed status read yields nullopt rather than a default generation; otherwise
    // ChipGenerationOf maps status byte 7 to a record whose efuse member is returned.
    const std::optional<uint8_t> statusByte7 = ReadChipGeneration();
    if (!statusByte7)
        return std::nullopt;
    return ChipGenerationOf(*statusByte7).efuse;
}

uint32_t CMpFlow_Efuse::EFP_ReadUsb() {
    TraceScope scope("CMpFlow_Efuse::EFP_ReadUsb", kTraceDevice);
    const std::optional<EfuseGeneration> generation = ReadEfuseGeneration();
    uint32_t result = 0;
    if (!generation) {
        TraceLine(scope, "ReadStatus Fail\n");
    } else if (*generation == EfuseGeneration::Mapped) {
        // The mapped generation is read whole (40 physical bytes) whatever the upload image held
        // before; the logical bytes come first in the image, the rest stays 0.
        std::array<uint8_t, kEfuseMappedPhysicalSize> physical{};
        // Both the allocation and the physical read must succeed for result to become 1; if either
        // fails, result stays 0 and the failure is reported below.
        if (AllocUploadImage(kEfuseMappedPhysicalSize, 0x00) &&
            MP_ReadEfuse(physical.data(), kEfuseMappedPhysicalSize) == 1) {
            MapEfuseToLogical7648(
                physical, std::span<uint8_t, kEfuseMappedLogicalSize>(GetDataUp(), kEfuseMappedLogicalSize));
            result = 1;
        }
    } else if (AllocUploadImage(kEfuseUsbSize, 0xFF)) {
        // The register generation reads byte-wise through ReadEfuseReg, with its last argument
        // true here and false when ProgramUsb rereads; the other generations read directly. Either
        // result passes up unchanged, and any value but 1 is reported as a failed read.
        result = *generation == EfuseGeneration::Register ? ReadEfuseReg(kEfuseUsbSize, GetDataUp(), true)
                                                          : MP_ReadEfuse(GetDataUp(), kEfuseUsbSize);
    }
    if (result != 1)
        ReportFailure(IDS_READ_EFUSE_FAIL);
    return result;
}

uint32_t CMpFlow_Efuse::EFP_DownloadUsb() {
    TraceScope scope("CMpFlow_Efuse::EFP_DownloadUsb", kTraceDevice);
    // The download image is programmed here, while EFP_UpdateUsb programs the upload image through
    // the same ProgramUsb checks.
    return ProgramUsb(GetDataDown(), GetDataDownSize());
}

uint32_t CMpFlow_Efuse::EFP_UpdateUsb() {
    TraceScope scope("CMpFlow_Efuse::EFP_UpdateUsb", kTraceDevice);
    return ProgramUsb(GetDataUp(), GetDataUpSize());
}

uint32_t CMpFlow_Efuse::ProgramUsb(const uint8_t* data, uint32_t size) {
    const std::optional<EfuseGeneration> readGeneration = ReadEfuseGeneration();
    if (!readGeneration) {
        ReportFailure(IDS_READ_EFUSE_FAIL);
        return 0;
    }
    const EfuseGeneration generation = *readGeneration;
    // The image must be exactly the generation's image size; n is that size narrowed to a byte,
    // and every read and write below uses it.
    if (data == nullptr || size != EfuseImageSize(generation)) {
        ReportFailure(IDS_EFUSE_DATA_INVALID);
        return 0;
    }
    const uint8_t n = static_cast<uint8_t>(size);
    // The same reader serves the agreed pre-write read and the register generation's post-write
    // verification, so both read the block the same way.
    auto readFuses = [&](uint8_t* buffer) {
        return (generation == EfuseGeneration::Register ? ReadEfuseReg(n, buffer, false)
                                                        : MP_ReadEfuse(buffer, n)) == 1;
    };
    const std::optional<std::vector<uint8_t>> current = ReadFusesAgreed(n, readFuses);
    if (!current)
        return 0;
    ReportProgress(30);
    // PlanEfuseWrite compares the image with the agreed current fuses under the force-check flag.
    // A non-zero code is reported unchanged and nothing is burned; the plan's fuses member is what
    // the non-register path burns below.
    const EfuseWritePlan plan = PlanEfuseWrite(generation, {data, size}, *current, IsForceCheckRequested());
    if (plan.code != 0) {
        ReportFailure(plan.code);
        return 0;
    }
    ReportProgress(40);
    if (generation == EfuseGeneration::Register) {
        if (UpdateEfuseReg(n, data) != 1)
            return 0; // reported
        // Only the bytes programmed were read back: the whole block must hold the image now.
        std::vector<uint8_t> fuses(n);
        // The reread covers all n bytes; a failed read and a mismatch with the image are both
        // reported as a failed update.
        if (!readFuses(fuses.data()) || !std::equal(fuses.begin(), fuses.end(), data)) {
            ReportFailure(IDS_UPDATE_EFUSE_FAIL);
            return 0;
        }
        return 1;
    }
    // Mapped and direct generations burn plan.fuses, the content the plan derived, with the image
    // size n.
    uint32_t result = MP_UpdateEfuse(plan.fuses.data(), n);
    if (result != 1)
        ReportFailure(IDS_UPDATE_EFUSE_FAIL);
    return result;
}

uint32_t CMpFlow_Efuse::EFP_ReadEx() {
    TraceScope scope("CMpFlow_Efuse::EFP_ReadEx", kTraceDevice);
    uint32_t result = 0;
    // PCIe flows need no generation: the upload image is sized kEfusePcieSize, filled with 0xFF
    // and read directly.
    if (AllocUploadImage(kEfusePcieSize, 0xFF)) {
        TraceLine(scope, "EFP_ReadEx - m_dwDataUpSize: %x\n", GetDataUpSize());
        result = MP_ReadEfuse(GetDataUp(), kEfusePcieSize);
    }
    if (result != 1)
        ReportFailure(IDS_READ_EFUSE_FAIL);
    return result;
}

uint32_t CMpFlow_Efuse::EFP_DownloadEx() {
    TraceScope scope("CMpFlow_Efuse::EFP_DownloadEx", kTraceDevice);
    TraceLine(scope, "EFP_DownloadEx - m_dwDataDownSize %x\n", GetDataDownSize());
    return ProgramEx(GetDataDown(), GetDataDownSize(), &scope);
}

uint32_t CMpFlow_Efuse::EFP_UpdateEx() {
    TraceScope scope("CMpFlow_Efuse::EFP_UpdateEx", kTraceDevice);
    return ProgramEx(GetDataUp(), GetDataUpSize(), nullptr);
}

uint32_t CMpFlow_Efuse::ProgramEx(const uint8_t* data, uint32_t size, const TraceScope* scope) {
    // The download traces each step it passed; the update does not.
    auto passed = [scope](const char* text) {
        if (scope)
            TraceLine(*scope, "%s", text);
    };
    // Only the PCIe image size is accepted, and unlike ProgramUsb no status read comes before this
    // check.
    if (data == nullptr || size != EfuseImageSize(EfuseGeneration::Pcie)) {
        ReportFailure(IDS_EFUSE_DATA_INVALID);
        return 0;
    }
    const uint8_t n = static_cast<uint8_t>(size);
    const std::optional<std::vector<uint8_t>> current =
        ReadFusesAgreed(n, [&](uint8_t* buffer) { return MP_ReadEfuse(buffer, n) == 1; });
    if (!current)
        return 0;
    ReportProgress(30);
    passed("MP_ReadEfuse Pass.\n");
    const bool forceCheck = IsForceCheckRequested();
    const EfuseWritePlan plan = PlanEfuseWrite(EfuseGeneration::Pcie, {data, size}, *current, forceCheck);
    // With force check on, the initial-value step counts as passed unless the plan failed with
    // IDS_EFUSE_INITIAL_INVALID. So a plan that fails on the data alone still logs the initial
    // check before its failure is reported.
    if (forceCheck && plan.code != IDS_EFUSE_INITIAL_INVALID)
        passed("EFP_CheckInitValue Pass.\n");
    if (plan.code != 0) {
        ReportFailure(plan.code);
        return 0;
    }
    ReportProgress(40);
    passed("Efuse_CheckData Pass.\n");
    // The image itself is burned here; the plan served only as the gate above.
    uint32_t result = MP_UpdateEfuse(data, n);
    if (result != 1) {
        ReportFailure(IDS_UPDATE_EFUSE_FAIL);
        return result;
    }
    passed("MP_UpdateEfuse Pass.\n");
    return result;
}

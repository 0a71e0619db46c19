/*
 * Carries out -w by loading the download file and running the download, and -r and -t by reading
 * until two reads agree and saving the upload image.
 */
#include "device/SilentOps.h"

#include "core/Reports.h"
#include "device/AgreedRead.h"
#include "model/ResultCodes.h"

uint32_t SilentWriteBin(CDevTypeInfo& devType, const std::string& path, ResultCode loadFailCode) {
    // Set before LoadDownloadFile is called; on failure m_strLoadFailure supplies the detail for
    // the report.
    devType.m_strDownloadFile = path;
    if (!devType.LoadDownloadFile()) {
        ReportFailure(loadFailCode, devType.m_strLoadFailure);
        return 0;
    }
    return devType.DT_Download();
}

uint32_t SilentDump(CDevTypeInfo& devType, const std::string& path, DumpFormat format,
                    const TraceScope* writeTrace) {
    uint32_t result = ReadAgreed(devType);
    if (result != 1)
        return 0;
    // A dump that was not written must not end the run with success.
    std::string why;
    bool saved = SaveSilentDump(path, format, devType.GetDataUp(), devType.GetDataUpSize(), &why);
    // Traced whether or not the save worked.
    if (writeTrace)
        TraceLine(*writeTrace, "SafeWriteTxt : %x\n", devType.GetDataUpSize());
    if (!saved) {
        ReportFailure(IDS_SAVE_FILE_DATA_FAIL, why);
        return 0;
    }
    return result;
}

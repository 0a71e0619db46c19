/*
 * Implements the flash operations of the USB FLASH type by handing each FF_ call and its success
 * message to RunFlashOperation. The silent write is built from three steps in order: load the
 * file, check the single reader, then download.
 */
#include "device/flash/FlashInfo.h"

#include "core/Reports.h"
#include "device/ReaderGuard.h"
#include "model/IcTypeIni.h"
#include "model/ResultCodes.h"
#include "model/TraceLog.h"

bool CFlashInfo_USB::DT_CheckImage(const uint8_t* image, size_t) {
    // With an IC INI file the vendor area starts "PreOffset" bytes before the block it marks.
    bool applyPreOffset = g_pIcTypeIni && !g_pIcTypeIni->m_IniFileNames.empty();
    // Without an IC INI object preOffset is 0 and applyPreOffset false; with one, the offset is
    // narrowed to a byte.
    uint8_t preOffset = static_cast<uint8_t>(g_pIcTypeIni ? g_pIcTypeIni->GetPreOffset() : 0);
    return LocateVendorArea(image, applyPreOffset, preOffset);
}

uint32_t CFlashInfo_USB::DT_Read() {
    return RunFlashOperation([this] { return FF_Read(); }, IDS_READ_FLASH_SUCCEED);
}

uint32_t CFlashInfo_USB::DT_Erase() {
    TraceScope scope("CFlashInfo::FFU_Erase", kTraceDevice);
    return RunFlashOperation([this] { return FF_EraseEx(); }, IDS_ERASE_FLASH_SUCCEED);
}

uint32_t CFlashInfo_USB::DT_Update() {
    // Update writes the upload image and reports a flash update, while Download writes the
    // download image with the firmware-update message.
    return RunFlashOperation([this] { return FF_Download(GetDataUp(), GetDataUpSize()); },
                             IDS_UPDATE_FLASH_SUCCEED);
}

uint32_t CFlashInfo_USB::DT_Download() {
    return RunFlashOperation([this] { return FF_Download(GetDataDown(), GetDataDownSize()); },
                             IDS_FW_UPDATE_SUCCEED);
}

uint32_t CFlashInfo_USB::CheckDeviceForSilentWrite() {
    // Readers are counted before any is opened, so with two or more none is opened.
    if (CountReaders() >= 2) {
        ReportFailure(IDS_MORE_THAN_ONE_DEVICE);
        return 0;
    }
    ReaderGuard reader(*this, [this] { return OpenDevice(); });
    if (!reader) {
        ReportFailure(IDS_DETECT_DEVICE_FAIL);
        return 0;
    }
    ReaderStatus status;
    ReaderStatusEx statusEx;
    // Status fields that cannot be read come back as zeros, which CheckDevVersion then judges.
    ReadStatusOrZeros(status, statusEx);
    uint32_t result = CheckDevVersion(statusEx, status);
    if (!result)
        ReportFailure(IDS_CHECK_DEVICE_INFO_FAIL);
    return result;
}

uint32_t CFlashInfo_USB::DT_SilentWriteBin(const std::string& path) {
    m_strDownloadFile = path;
    if (!LoadDownloadFile()) {
        // The failure is reported with the layout's own code and the text the load left in
        // m_strLoadFailure.
        ReportFailure(Layout().silentLoadFailCode, m_strLoadFailure);
        return 0;
    }
    // The file is loaded before the reader is checked, so a bad file fails even with no reader
    // attached.
    if (!CheckDeviceForSilentWrite())
        return 0;
    return DT_Download();
}

/*
 * Default behaviour of the configured chip. Image checks and the largest image file follow its
 * device class. Each device operation reports IDS_NOT_SUPPORT and returns 0 unless a class
 * replaces it. The silent file operations hand off to device/SilentOps only when the layout row
 * gives a load-failure code.
 */
#include "device/DevTypeInfo.h"

#include "core/Broadcast.h"
#include "core/Reports.h"
#include "device/SilentOps.h"
#include "model/ImageChecks.h"
#include "model/ResultCodes.h"

CDevTypeInfo* g_pDevTypeInfo = nullptr;

CDevTypeInfo::~CDevTypeInfo() {
    // Frees the image buffers, then CVrkFun clears the reader list and unloads the library.
    CDevTypeInfo::CloseSession();
}

bool CDevTypeInfo::DT_CheckImage(const uint8_t* image, size_t size) {
    return CheckImage(m_devClass, image, size);
}

uint64_t CDevTypeInfo::MaxImageFileSize() const {
    return MaxImageSize(MemoryKindOf(m_devClass));
}

uint32_t CDevTypeInfo::NotSupported() {
    ReportFailure(IDS_NOT_SUPPORT);
    return 0;
}

// Records the code without any message, for the command line.
uint32_t CDevTypeInfo::SilentNotSupported() {
    g_dwErrorCode = IDS_NOT_SUPPORT;
    return 0;
}

uint32_t CDevTypeInfo::DT_Read() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_Erase() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_Update() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_Download() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_CheckDevInfo() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_WaitCheckDevInfo(uint32_t) {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_GetFwVersion() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_LoadFwVersion() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_UpdateSocket(uint32_t) {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_UpdateReader(uint32_t) {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_ScanReaders(uint32_t) {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_CheckReaders() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_ResetReaders() {
    return NotSupported();
}
uint32_t CDevTypeInfo::DT_WaitReaders() {
    return NotSupported();
}

uint32_t CDevTypeInfo::DT_SilentWriteBin(const std::string& path) {
    // A zero code marks a device type without silent file operations, so the read variants test it
    // too.
    if (Layout().silentLoadFailCode == 0)
        return SilentNotSupported();
    return SilentWriteBin(*this, path, Layout().silentLoadFailCode);
}
uint32_t CDevTypeInfo::DT_SilentReadBin(const std::string& path) {
    if (Layout().silentLoadFailCode == 0)
        return SilentNotSupported();
    return SilentDump(*this, path, DumpFormat::kBinary);
}
uint32_t CDevTypeInfo::DT_SilentReadTxt(const std::string& path) {
    if (Layout().silentLoadFailCode == 0)
        return SilentNotSupported();
    return SilentDump(*this, path, DumpFormat::kText);
}
uint32_t CDevTypeInfo::DT_SilentErase(uint32_t) {
    return SilentNotSupported();
}

void CDevTypeInfo::CloseSession() {
    ReleaseBuffers();
    CVrkFun::CloseSession();
}

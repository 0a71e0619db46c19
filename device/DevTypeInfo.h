#pragma once

#include "device/MpFlow2.h"
#include "model/BuiltInLayouts.h"
#include "model/EestrFormat.h"
#include "model/ImageFields.h"
#include "model/MpConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The configured chip: its memory kind and bus, its image buffers, the vendor fields of its images and
// every device operation. One of the eight leaf classes is created per process (CreateDevTypeInfo).
class CDevTypeInfo : public CMpFlow2, public CMpConfig, public CEestrFormat {
public:
    ~CDevTypeInfo() override;

    DevTypeClass GetDevTypeClass() const { return m_devClass; }
    const BuiltInLayout& Layout() const { return GetBuiltInLayout(m_devClass); }

    // Vendor fields of the upload image, of the download image (each through its vendor window) and of
    // an image the caller passes.
    ImageFields UploadFields() { return ImageFields(Layout(), UploadWindow()); }
    ImageFields DownloadFields() { return ImageFields(Layout(), DownloadWindow()); }
    ImageFields FieldsOf(uint8_t* image, size_t size) {
        return ImageFields(Layout(), ImageWindow{image, size});
    }

    // Whether an image belongs to the configured chip.
    virtual bool DT_CheckImage(const uint8_t* image, size_t size);
    bool CheckUploadImage() { return DT_CheckImage(GetDataUp(), GetDataUpSize()); }
    bool CheckDownloadImage() { return DT_CheckImage(GetDataDown(), GetDataDownSize()); }

    // Device operations. Unless a class supports one, it reports failure 41500 and returns 0.
    [[nodiscard]] virtual uint32_t DT_Read();
    // Reads into the upload image all that a write or erase of the memory can change, for the backup
    // before it; what DT_Read reads unless a class writes more than that.
    [[nodiscard]] virtual uint32_t DT_ReadBeforeWrite() { return DT_Read(); }
    [[nodiscard]] virtual uint32_t DT_Erase();
    [[nodiscard]] virtual uint32_t DT_Update();
    [[nodiscard]] virtual uint32_t DT_Download();
    [[nodiscard]] virtual uint32_t DT_CheckDevInfo();
    [[nodiscard]] virtual uint32_t DT_WaitCheckDevInfo(uint32_t flag);
    [[nodiscard]] virtual uint32_t DT_GetFwVersion();
    [[nodiscard]] virtual uint32_t DT_LoadFwVersion();
    [[nodiscard]] virtual uint32_t DT_UpdateSocket(uint32_t socket);
    [[nodiscard]] virtual uint32_t DT_UpdateReader(uint32_t index);
    [[nodiscard]] virtual uint32_t DT_ScanReaders(uint32_t flag);
    [[nodiscard]] virtual uint32_t DT_CheckReaders();
    [[nodiscard]] virtual uint32_t DT_ResetReaders();
    [[nodiscard]] virtual uint32_t DT_WaitReaders();

    // Silent operations of the command line: each reports through BroadcastResult, which records
    // failures in g_dwErrorCode while no dialog exists, and returns 1 or 0. -w loads the file and runs
    // DT_Download, -r and -t run DT_Read and write the dump (device/SilentOps), for the device types
    // whose layout row names a load-failure code; the others, and DT_SilentErase unless a class has
    // it, record 41500 in g_dwErrorCode (no message) and return 0.
    [[nodiscard]] virtual uint32_t DT_SilentWriteBin(const std::string& path);
    [[nodiscard]] virtual uint32_t DT_SilentReadBin(const std::string& path);
    [[nodiscard]] virtual uint32_t DT_SilentReadTxt(const std::string& path);
    // reset 1 resets the reader after the erase, 0 leaves it as it is.
    [[nodiscard]] virtual uint32_t DT_SilentErase(uint32_t reset);

    // The reader library: load it, bind its entries, release it (1 or 0); after a failed LoadFun, the
    // first entry an operation needs that the library lacks. Virtual, so that a test can stand in for
    // the library.
    [[nodiscard]] virtual uint32_t LoadLib() { return CVrkLibExternalUse::LoadLib(); }
    [[nodiscard]] virtual uint32_t LoadFun() { return CVrkLibExternalUse::LoadFun(); }
    virtual std::string MissingEntry() const { return CVrkLibExternalUse::MissingEntry(); }
    virtual uint32_t UnloadLib() { return CVrkLibExternalUse::UnloadLib(); }

    // Releases the images as well as the readers and the library.
    void CloseSession() override;

    // State of the firmware-update operations and the three-socket station.
    uint32_t m_dwDevCount = 0;
    uint32_t m_bSkipReset = 0;
    uint16_t m_wFwVersion = 0;
    uint16_t m_wSubVersion = 0;
    std::string m_strDevFwInfo;
    std::string m_strSocketFile[kSocketCount];
    std::string m_strSocketText[kSocketCount];

    // What the last write put into the memory when it changed its image on the way (a FLASH write that
    // keeps the reader's vendor information): the bytes, and where their vendor area starts. Empty when
    // the write wrote its image as given; the history clears it before each operation.
    struct MergedWrite {
        std::vector<uint8_t> bytes;
        std::optional<size_t> vendorOffset;
    };
    MergedWrite m_mergedWrite;

protected:
    explicit CDevTypeInfo(DevTypeClass devClass) : m_devClass(devClass) {}

    // What the memory kind holds (model/ImageChecks).
    uint64_t MaxImageFileSize() const override;

    // Reports "Not Support!" for an operation this chip does not have.
    static uint32_t NotSupported();
    static uint32_t SilentNotSupported();

private:
    DevTypeClass m_devClass;
};

// The one device-type object of the process.
extern CDevTypeInfo* g_pDevTypeInfo;

// Replaces g_pDevTypeInfo by a new object of the class for g_ProjectType and g_BusType and sets
// g_dwErrorCode to 0.
void CreateDevTypeInfo();
// Releases and deletes g_pDevTypeInfo (nothing when there is none).
void DestroyDevTypeInfo();

/*
 * Builds the table of write flows used as test parameters. Each row pairs a display name and a
 * simulator preset with a bus, project type and memory kind. It also holds a factory for the
 * matching device-type object and a setup step that writes files and edits the config through the
 * SimReader. Last come a step that prepares the device object and the write call that returns its
 * result code. Most rows download a generated image through DT_Download. The reader-update and
 * station-socket rows instead write a firmware file and call DT_UpdateReader or DT_UpdateSocket.
 */
#include "tests/support/WriteFlows.h"

#include "device/eeprom/EepromInfo.h"
#include "device/efuse/EfuseInfo.h"
#include "device/flash/FirmwareTable.h"
#include "device/flash/FlashInfo.h"
#include "platform/Text.h"
#include "tests/support/FirmwareImage.h"

namespace testsupport {

namespace {

// A firmware or memory image unlike the factory content, with the sample vendor block 256 bytes before
// its end when `vendorBlock` is set.
std::vector<uint8_t> Image(size_t size, uint8_t step, bool vendorBlock) {
    // Byte i is (i * step + 3) truncated to 8 bits. With step 5 that gives 3, 8, 13, and so on,
    // and i = 51 gives 258, stored as 2.
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(i * step + 3);
    if (vendorBlock)
        PutSampleVendorBlock(image, true);
    return image;
}

// The sample FLASH IC INI file: the vendor fields relative to the vendor area.
constexpr const char* kFlashIni = "[Quillix Config]\nProject Type=Flash\nBus Type=USB\n[Vendor Info M1]\n"
                                  "PreOffset=0\nConfig Addr=8\nConfig DataMode=10\n"
                                  "VID AddrMode=100\nVID Addr=2\nVID Mask=0xFF\nVID DataMode=21\n"
                                  "PID AddrMode=100\nPID Addr=4\nPID Mask=0xFF\nPID DataMode=21\n"
                                  "USBSTR Addr=9\n";

// Firmware key of the flash-usb preset and of the station readers.
constexpr uint32_t kPresetKey = 0x01200001;

// Each call of the returned function makes a fresh object, so every run gets its own device
// object.
template <class DevType> std::function<std::unique_ptr<CDevTypeInfo>()> Make() {
    return [] { return std::make_unique<DevType>(); };
}

std::function<void(CDevTypeInfo&)> DownloadImage(std::vector<uint8_t> image) {
    // The lambda holds its own copy of the image and hands it to SetDownloadImage each time the
    // step runs.
    return [image](CDevTypeInfo& dev) { dev.SetDownloadImage(image); };
}

uint32_t Download(CDevTypeInfo& dev) {
    return dev.DT_Download();
}

// Used by the EEPROM and EFUSE rows, which need neither files nor config entries.
void NoFiles(SimReader&, CIniFile&) {}

void FlashFiles(SimReader& sim, CIniFile&) {
    // Every FLASH row writes the same chip INI text into the simulator's folder.
    sim.Write("chip.ini", kFlashIni);
}

// The physical bytes of a mapped-generation image: its logical bytes first.
std::vector<uint8_t> MappedImage() {
    // 40 zero bytes whose first eight are replaced by the logical bytes below.
    std::vector<uint8_t> image(40, 0x00);
    const uint8_t logical[] = {0x2C, 0x7A, 0x03, 0x03, 0x11, 0x22, 0xE5, 0xA7};
    std::copy(std::begin(logical), std::end(logical), image.begin());
    return image;
}

// 16 bytes. The PCIe row downloads only the first eight.
const std::vector<uint8_t> kFusePattern = {0x2C, 0x7A, 0x01, 0x03, 0xF0, 0x0F, 0x55, 0x6B,
                                           0xAA, 0x00, 0xF7, 0x12, 0x34, 0x56, 0x78, 0x9A};

} // namespace

const std::vector<WriteFlow>& WriteFlows() {
    // A function-local static, built once on first use and shared by every test.
    static const std::vector<WriteFlow> flows = {
        {"EEPROM USB", "eeprom-usb", USB, EEPROM, sim::Memory::Eeprom, Make<CEepromInfo_USB>(), NoFiles,
         DownloadImage(Image(128, 5, false)), Download},
        {"EEPROM PCIe", "eeprom-pcie", PCIE, EEPROM, sim::Memory::Eeprom, Make<CEepromInfo_PCIE>(), NoFiles,
         DownloadImage(Image(128, 7, false)), Download},
        {"EFUSE USB", "efuse-usb", USB, EFUSE, sim::Memory::Efuse, Make<CEfuseInfo_USB>(), NoFiles,
         DownloadImage(kFusePattern), Download},
        {"EFUSE USB register", "efuse-usb-reg", USB, EFUSE, sim::Memory::Efuse, Make<CEfuseInfo_USB>(),
         NoFiles, DownloadImage(kFusePattern), Download},
        {"EFUSE USB mapped", "efuse-usb-mapped", USB, EFUSE, sim::Memory::Efuse, Make<CEfuseInfo_USB>(),
         NoFiles, DownloadImage(MappedImage()), Download},
        {"EFUSE PCIe", "efuse-pcie", PCIE, EFUSE, sim::Memory::Efuse, Make<CEfuseInfo_PCIE>(), NoFiles,
         DownloadImage(std::vector<uint8_t>(kFusePattern.begin(), kFusePattern.begin() + 8)), Download},
        {"FLASH 32-bit", "flash-usb", USB, FLASH, sim::Memory::Flash, Make<CFlashInfo_USB>(), FlashFiles,
         DownloadImage(Image(0x3000, 7, true)), Download},
        {"FLASH 16-bit", "flash-usb16", USB, FLASH, sim::Memory::Flash, Make<CFlashInfo_USB>(), FlashFiles,
         DownloadImage(Image(0x3000, 7, true)), Download},
        {"FLASH control pipe", "flash-usb-ctrl", USB, FLASH, sim::Memory::Flash, Make<CFlashInfo_USB>(),
         FlashFiles, DownloadImage(Image(0x3000, 7, true)), Download},
        {"Reader update", "flash-usb", USB, FLASH, sim::Memory::Flash, Make<CFlashInfo_USB>(),
         [](SimReader& sim, CIniFile& config) {
             FlashFiles(sim, config);
             // Step 11 makes the update file differ from the step-7 images of the other FLASH
             // rows.
             const std::vector<uint8_t> image = Image(0x3000, 11, true);
             sim.Write("fw.bin", std::string(image.begin(), image.end()));
             // Section of the first FLASH entry in the firmware table.
             const std::string section = FirmwareTable::SectionName(FLASH, 0);
             // %X prints in hex without zero padding, so 0x01200001 is stored as "0x1200001".
             config.SetEntry(section, "Rom FwVersion", platform::StrPrintf("0x%X", kPresetKey));
             config.SetEntry(section, "FWFile", "fw.bin");
             config.SetEntry(section, "FWInfo", "sweep");
         },
         // The reader check the update dialog runs first records the reader to update.
         [](CDevTypeInfo& dev) {
             (void)dev.DT_ScanReaders(1);
             (void)dev.DT_CheckReaders();
         },
         [](CDevTypeInfo& dev) { return dev.DT_UpdateReader(1); }},
        {"Station socket", "station", USB, FLASH, sim::Memory::Flash, Make<CFlashInfo_USB>(),
         [](SimReader& sim, CIniFile& config) {
             FlashFiles(sim, config);
             const std::vector<uint8_t> image = Image(0x3000, 13, true);
             // Step 13 makes the socket file differ from the other FLASH images.
             sim.Write("socket.bin", std::string(image.begin(), image.end()));
         },
         [](CDevTypeInfo& dev) {
             // The reader value of each socket, as the station stores it.
             for (uint32_t i = 0; i < CDevTypeInfo::kSocketCount; ++i) {
                 // A reader value is stored only for a socket that opened, but CloseDevice runs
                 // for every index.
                 if (dev.OpenReaderByIndex(i))
                     dev.Qd_GetReaderInst(dev.m_hDev, &dev.m_dwSocketReader[i]);
                 dev.CloseDevice();
             }
             // Only socket entry 1 gets a file and a text, and the call below passes 2.
             dev.m_strSocketFile[1] = "socket.bin";
             dev.m_strSocketText[1] = "SN0042";
         },
         [](CDevTypeInfo& dev) { return dev.DT_UpdateSocket(2); }},
    };
    // Returns a reference to the static table, valid for the rest of the program.
    return flows;
}

// gtest finds this function by argument-dependent lookup and prints the flow's name instead of its
// raw bytes.
void PrintTo(const WriteFlow& flow, std::ostream* out) {
    *out << flow.name;
}

} // namespace testsupport

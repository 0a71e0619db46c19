/*
 * Tests how the device-type object is chosen and how it behaves, by writing an IC INI file into a
 * temporary program folder, loading the project configuration from it and creating the object into
 * the process-wide g_pDevTypeInfo. The tests check the class created for each memory kind and bus,
 * and the code that operations without support report. They also check the size check on files to
 * download and field access to an image through the built-in layout and through an INI layout. The
 * globals are reset after each test, and between rounds where one test configures several times.
 */
#include "core/Broadcast.h"
#include "core/FailureDetail.h"
#include "core/MessageIds.h"
#include "device/DevTypeClasses.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <typeinfo>
#include <vector>

using testsupport::TempProgramFolder;

namespace {

// A program folder with an optional IC INI file, the project configuration loaded from it and the
// device-type object created for it.
class DevTypeTest : public testing::Test {
protected:
    // Clears the globals that the configuration and the created object leave behind, so the next
    // test, or the next round of a loop, starts from nothing.
    void TearDown() override { testsupport::ResetProcessGlobals(); }
    // Writes the INI only when one is given, so an empty string tests the case without an IC INI
    // file. The configuration is then listed, loaded and parsed before CreateDevTypeInfo runs,
    // because the class it creates follows the parsed project type.
    void Configure(const std::string& icIni) {
        if (!icIni.empty())
            m_folder.Write("chip.ini", icIni);
        g_pIcTypeIni = new CIcTypeIni();
        g_pIcTypeIni->ListIniFiles();
        g_pIcTypeIni->LoadIcIni();
        g_pIcTypeIni->Parse_ProjectType();
        CreateDevTypeInfo();
    }
    // Smallest project INI: one section with the two keys that choose the class, the project type
    // and the bus type.
    static std::string ProjectIni(const char* kind, const char* bus) {
        return std::string("[Quillix Config]\nProject Type=") + kind + "\nBus Type=" + bus + "\n";
    }
    // Reads a sample INI from the source tree whole and in binary, so its bytes reach the program
    // folder unchanged; a file that cannot be opened yields an empty string.
    static std::string SampleIni(const char* name) {
        std::ifstream in(std::string(QUILLIX_TEST_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testsupport::ProcessGlobals m_globals;
    TempProgramFolder m_folder;
};

} // namespace

// Each memory kind appears once in mixed case and once in upper case, so the test also checks that
// kind names are matched regardless of letter case.
TEST_F(DevTypeTest, ClassFollowsMemoryKindAndBus) {
    struct Case {
        const char* kind;
        const char* bus;
        const std::type_info& type;
    } cases[] = {
        {"Efuse", "USB", typeid(CEfuseInfo_USB)},
        {"EFUSE", "PCIE", typeid(CEfuseInfo_PCIE)},
        {"Flash", "USB", typeid(CFlashInfo_USB)},
        {"FLASH", "PCIE", typeid(CFlashInfo_PCIE)},
        {"Eeprom", "USB", typeid(CEepromInfo_USB)},
        {"EEPROM", "PCIE", typeid(CEepromInfo_PCIE)},
        {"SerialFlash", "USB", typeid(CSerialFlashInfo_USB)},
        {"SERIALFLASH", "PCIE", typeid(CSerialFlashInfo_PCIE)},
    };
    // Each round allocates a new INI object in Configure, so the old one is deleted and the
    // pointer nulled before the next round.
    for (const Case& c : cases) {
        Configure(ProjectIni(c.kind, c.bus));
        ASSERT_NE(g_pDevTypeInfo, nullptr);
        EXPECT_EQ(typeid(*g_pDevTypeInfo), c.type) << c.kind << " " << c.bus;
        delete g_pIcTypeIni;
        g_pIcTypeIni = nullptr;
    }
}

// A stale error code is set first, to show that creating the object resets it to 0.
TEST_F(DevTypeTest, WithoutAnIcIniFileTheToolIsAUsbFlashTool) {
    g_dwErrorCode = 41511;
    Configure("");
    EXPECT_EQ(typeid(*g_pDevTypeInfo), typeid(CFlashInfo_USB));
    EXPECT_EQ(g_dwErrorCode, 0u) << "creation clears the last result";
}

// A serial-flash USB object returns 0 for every listed operation and reports 41500. Without a
// dialog the code goes to g_dwErrorCode; with a dialog each call posts one UM_FAIL carrying it;
// the silent variants store it without posting.
TEST_F(DevTypeTest, UnsupportedOperationsReport41500) {
    Configure(ProjectIni("SerialFlash", "USB"));
    // Without a dialog the failure lands in the exit code.
    EXPECT_EQ(g_pDevTypeInfo->DT_Read(), 0u);
    EXPECT_EQ(g_dwErrorCode, 41500u);

    // With g_pMainDlg pointing at the recording dialog, each posted message is kept with its id
    // and wParam, so the messages can be counted and checked.
    testsupport::RecordingDialog dialog;
    g_pMainDlg = &dialog;
    g_dwErrorCode = 0;
    // Member-function pointers let one loop call all five operations through the base class.
    for (auto operation : {&CDevTypeInfo::DT_Erase, &CDevTypeInfo::DT_Update, &CDevTypeInfo::DT_Download,
                           &CDevTypeInfo::DT_CheckDevInfo, &CDevTypeInfo::DT_CheckReaders})
        EXPECT_EQ((g_pDevTypeInfo->*operation)(), 0u);
    ASSERT_EQ(dialog.Posted().size(), 5u);
    for (const testsupport::PostedMessage& message : dialog.Posted()) {
        EXPECT_EQ(message.id, UM_FAIL);
        EXPECT_EQ(message.wParam, 41500u);
    }
    // Silent operations record the code without any message.
    dialog.Clear();
    EXPECT_EQ(g_pDevTypeInfo->DT_SilentReadBin("x.bin"), 0u);
    EXPECT_EQ(g_pDevTypeInfo->DT_SilentErase(1), 0u);
    EXPECT_TRUE(dialog.Posted().empty());
    EXPECT_EQ(g_dwErrorCode, 41500u);
}

// `quillix -w` read any file whole before it checked it (a 4 GiB file took its size in memory first):
// a file larger than the memory kind holds is refused before it is read, with the load failure.
TEST_F(DevTypeTest, AFileLargerThanTheMemoryHoldsIsRefusedBeforeItIsRead) {
    // fits is the largest file size accepted for the kind, 40 bytes for EFUSE and 0xFFFF for
    // EEPROM; loadFailure is the code expected when a file is refused.
    struct Case {
        const char* kind;
        const char* bus;
        uint64_t fits;
        ResultCode loadFailure;
    } cases[] = {
        {"Efuse", "USB", 40, 41601},
        {"Efuse", "PCIE", 40, 41601},
        {"Eeprom", "USB", 0xFFFF, 41801},
        {"Eeprom", "PCIE", 0xFFFF, 41801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.bus);
        Configure(ProjectIni(c.kind, c.bus));
        // Each kind tries three sizes: exactly fits, one byte over and 16 MiB. Only the first
        // loads, so the limit is checked on the file size before any data is read.
        for (uint64_t size : {c.fits, c.fits + 1, uint64_t{1} << 24}) {
            // Sparse: the file takes no room on the disk, only its size.
            { std::ofstream file(m_folder.File("image.bin"), std::ios::binary | std::ios::trunc); }
            // The inner block closes the stream and leaves an empty file, which resize_file then
            // extends to the size under test.
            std::filesystem::resize_file(m_folder.File("image.bin"), size);
            // The name is relative and m_folder is the program folder, so the load is expected to
            // find the file there.
            g_pDevTypeInfo->m_strDownloadFile = "image.bin";
            EXPECT_EQ(g_pDevTypeInfo->LoadDownloadFile(), size == c.fits) << size;
        }
        // With no dialog the failure goes only to g_dwErrorCode. The file left from the last size
        // is 16 MiB, so the silent write fails with the kind's load failure, and a detail that
        // names the file is kept for that code.
        g_pMainDlg = nullptr;
        g_dwErrorCode = 0;
        EXPECT_EQ(g_pDevTypeInfo->DT_SilentWriteBin("image.bin"), 0u);
        EXPECT_EQ(g_dwErrorCode, c.loadFailure);
        EXPECT_NE(
            FailureDetailFor(c.loadFailure).find("image.bin: the image is larger than the memory holds"),
            std::string::npos)
            << FailureDetailFor(c.loadFailure);
        // Clears the globals so that the next kind is configured from nothing, including the INI
        // object that Configure allocates again.
        testsupport::ResetProcessGlobals();
    }
}

// Each of the three ways to get fields without image data — no upload image, no download image, a
// null pointer — gives the empty values: 0xFFFF for VID and PID, empty strings, the caller's
// default for LUN data, and false from every setter.
TEST_F(DevTypeTest, FieldAccessWithoutAnImageFails) {
    Configure(ProjectIni("Eeprom", "USB"));
    for (ImageFields fields : {g_pDevTypeInfo->UploadFields(), g_pDevTypeInfo->DownloadFields(),
                               g_pDevTypeInfo->FieldsOf(nullptr, 16)}) {
        EXPECT_EQ(fields.GetVID(), 0xFFFF);
        EXPECT_EQ(fields.GetPID(), 0xFFFF);
        EXPECT_EQ(fields.GetProduct(), "");
        EXPECT_EQ(fields.GetInqVendor(), "");
        EXPECT_EQ(fields.GetLunData(0, 0xFF), 0xFF);
        EXPECT_FALSE(fields.SetVID(0x1234));
        EXPECT_FALSE(fields.SetUSBStrings("a", "b", "c"));
    }
    std::vector<uint8_t> image(128, 0);
    // Even a real buffer gives no fields when its size is 0.
    EXPECT_EQ(g_pDevTypeInfo->FieldsOf(image.data(), 0).GetVID(), 0xFFFF) << "a zero size is no image";
}

// In the built-in EEPROM layout, the inquiry vendor is the 8 bytes at 0x44 and the data of LUN 3
// is at 0x66, while LUN 5 gives back the default 0xFF that was passed in. With bytes 0, 1 and 8
// set as shown, the image passes CheckUploadImage.
TEST_F(DevTypeTest, BuiltInEepromLayoutPositions) {
    Configure(ProjectIni("Eeprom", "USB"));
    std::vector<uint8_t> image(128, 0x20);
    image[0] = 0x08;
    image[1] = 0x07;
    image[8] = 0x60;
    const char vendor[] = "VENDOR01";
    std::copy(vendor, vendor + 8, image.begin() + 0x44);
    image[0x66] = 0xA5;
    g_pDevTypeInfo->SetUploadImage(image);
    ImageFields fields = g_pDevTypeInfo->UploadFields();
    EXPECT_EQ(fields.GetInqVendor(), "VENDOR01");
    EXPECT_EQ(fields.GetLunData(3, 0xFF), 0xA5);
    EXPECT_EQ(fields.GetLunData(5, 0xFF), 0xFF);
    EXPECT_TRUE(g_pDevTypeInfo->CheckUploadImage());
}

// In a flash image, the vendor window is found by the image check. Here it starts at offset 512,
// where 0x55 0xAA is placed, and the next two bytes hold the VID 0x1234, high byte first.
TEST_F(DevTypeTest, FlashVendorWindowComesFromTheImageCheck) {
    Configure("");
    std::vector<uint8_t> image(1024, 0xFF);
    image[512] = 0x55;
    image[513] = 0xAA;
    image[512 + 2] = 0x12; // VID, most significant byte first
    image[512 + 3] = 0x34;
    g_pDevTypeInfo->SetUploadImage(image);
    // Before the check there is no window, so the VID reads as the empty value 0xFFFF.
    EXPECT_EQ(g_pDevTypeInfo->UploadFields().GetVID(), 0xFFFF) << "no window before the check";
    ASSERT_TRUE(g_pDevTypeInfo->CheckUploadImage());
    EXPECT_EQ(g_pDevTypeInfo->GetVendorUp(), g_pDevTypeInfo->GetDataUp() + 512);
    EXPECT_EQ(g_pDevTypeInfo->UploadFields().GetVID(), 0x1234);
    // An image that is not one of the object's own buffers is never accepted.
    EXPECT_FALSE(g_pDevTypeInfo->DT_CheckImage(image.data(), image.size()));
    // Replacing the image drops the window.
    g_pDevTypeInfo->SetUploadImage(image);
    // DT_CheckImage fails on the test's own vector because it is not one of the object's buffers.
    // After a new upload image is set, GetVendorUp is null until the next check.
    EXPECT_EQ(g_pDevTypeInfo->GetVendorUp(), nullptr);
}

TEST_F(DevTypeTest, BuiltInAndIcIniLayoutsAgreeOnTheDefaultImage) {
    // The same fields written through the fixed layout and through the sample IC INI layout give the
    // same image, and each reads back what it wrote.
    std::vector<uint8_t> written[2];
    // Round 0 takes the built-in layout, because its INI names only a default binary, and round 1
    // takes the layout from the sample INI. Both load the 128-byte default image and set the same
    // fields, and the two resulting images must be byte for byte equal.
    for (int useIni = 0; useIni < 2; ++useIni) {
        Configure(useIni ? SampleIni("eeprom-usb.ini") : ProjectIni("Eeprom", "USB") + "Def Bin=EEU_7464\n");
        g_pDevTypeInfo->LoadDefaultImage(*g_pIcTypeIni);
        ASSERT_EQ(g_pDevTypeInfo->GetDataUpSize(), 128u);
        ASSERT_TRUE(g_pDevTypeInfo->CheckUploadImage());
        EXPECT_EQ(g_pIcTypeIni->UsesBuiltInLayout(), useIni == 0);
        ImageFields fields = g_pDevTypeInfo->UploadFields();
        ASSERT_TRUE(fields.SetVID(0xABCD));
        ASSERT_TRUE(fields.SetPID(0x0102));
        ASSERT_TRUE(fields.SetUSBStrings("Maker", "Card Reader", "0001"));
        ASSERT_TRUE(fields.SetInqVendor("Vend"));
        ASSERT_TRUE(fields.SetLunData(1, 0x0F, 0x5));
        EXPECT_EQ(fields.GetVID(), 0xABCD);
        EXPECT_EQ(fields.GetPID(), 0x0102);
        EXPECT_EQ(fields.GetManufacturer(), "Maker");
        EXPECT_EQ(fields.GetProduct(), "Card Reader");
        EXPECT_EQ(fields.GetSerialNumber(), "0001");
        EXPECT_EQ(fields.GetInqVendor(), "Vend");
        EXPECT_EQ(fields.GetLunData(1, 0x0F), 0x5);
        written[useIni].assign(g_pDevTypeInfo->GetDataUp(), g_pDevTypeInfo->GetDataUp() + 128);
        // TearDown is called by hand to reset the globals between rounds, and the INI file is
        // removed so that the next round writes its own.
        TearDown();
        std::filesystem::remove(m_folder.File("chip.ini"));
    }
    EXPECT_EQ(written[0], written[1]);
}

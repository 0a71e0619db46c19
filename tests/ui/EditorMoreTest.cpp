/*
 * Drives the detail editor dialog through its controls: the IC type combo, whole-image save, and
 * the vendor block load and save buttons on page 5. Each test starts the editor over example INI
 * files read from the source tree. The flash tests then install a made-up upload image with a 55
 * AA mark at offset 512. Results are checked against the dialog's globals, the files it writes and
 * the message boxes it shows. Save and load prompts are answered from the fixture's m_files
 * queues, and message boxes are recorded in m_boxes rather than shown.
 */
#include "core/Broadcast.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/ui/EditorFixture.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ResultDialog.h"
#include "ui/editor/DetailDlg.h"
#include "ui/editor/DetailPage5.h"
#include "ui/editor/DetailSheet.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// The detail dialog over the example IC INI files given as {file name, example name}.
class EditorMoreTest : public uitest::EditorFixture {
protected:
    // Each example INI's text is written under the given file name. StartEditor then makes the
    // first of them the project's INI.
    void Start(const std::vector<std::pair<std::string, std::string>>& iniFiles) {
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& [name, example] : iniFiles)
            texts.emplace_back(name, uitest::SourceText("examples/" + example));
        StartEditor(texts);
    }

    // A FLASH USB project whose upload image carries a 55 AA vendor block at kVendorAt.
    void StartFlash() {
        Start({{"flash.ini", "flash-usb.ini"}});
        std::vector<uint8_t> image(kImageSize);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        image[kVendorAt] = 0x55;
        image[kVendorAt + 1] = 0xAA;
        // No other position the search visits carries a mark.
        image[kImageSize - 256] = 0;
        g_pDevTypeInfo->SetUploadImage(image);
        // Posting the image-changed message again and pumping it makes the dialog take up the new
        // upload image. The assert then checks that the vendor pointer sits exactly at offset 512
        // of the data.
        m_dlg->PostMessage(UM_IMAGE_CHANGED, 1, 0);
        uitest::PumpPending();
        ASSERT_EQ(g_pDevTypeInfo->GetVendorUp(), Image() + kVendorAt);
    }

    // Page index 5 is the vendor page whose IDC_VDR_LOAD and IDC_VDR_SAVE buttons the tests click.
    CDetailPage_5* ShowVendorPage() { return ShowPage<CDetailPage_5>(5); }

    std::vector<uint8_t> ImageBytes() const {
        // Copies the whole data buffer, so a result taken before a click stays a snapshot for
        // later comparison.
        return std::vector<uint8_t>(Image(), Image() + g_pDevTypeInfo->GetDataUpSize());
    }

    static constexpr size_t kImageSize = 1024;
    static constexpr size_t kVendorAt = 512;
};

// File names are bytes on POSIX systems; Windows keeps them in UTF-16, where a name that is not UTF-8
// cannot occur.
#ifndef _WIN32
TEST_F(EditorMoreTest, IcTypeChoiceKeepsAFileNameThatIsNotUtf8) {
    // The lone 0xE9 byte makes this name invalid UTF-8. The test expects the combo to show it as
    // the UTF-8 text searched below, while the chosen INI name keeps the original bytes.
    const std::string cafe = "caf\xe9-efuse.ini"; // Windows-1252, as copied from a Windows machine
    Start({{"a-eeprom.ini", "eeprom-usb.ini"}, {cafe, "efuse-usb.ini"}});
    auto* combo = FindControl<QComboBox>(m_dlg.get(), CDetailDlg::IDC_IC_TYPE);
    const int other = combo->findText(QString::fromUtf8("caf\xc3\xa9-efuse.ini"));
    ASSERT_GE(other, 0) << "the name is shown as text";
    combo->setCurrentIndex(other);
    // setCurrentIndex does not emit activated in Qt, so the test emits it itself to act as a
    // user's choice.
    emit combo->activated(other);
    uitest::PumpPending();

    EXPECT_EQ(g_pIcTypeIni->m_strIniName, cafe);
    ASSERT_NE(g_pDevTypeInfo, nullptr);
    EXPECT_EQ(g_pDevTypeInfo->GetDevTypeClass(), DevTypeClass::EfuseUsb);
}
#endif

TEST_F(EditorMoreTest, IcTypeChoiceReloadsTheIniAndTheDeviceType) {
    Start({{"a-eeprom.ini", "eeprom-usb.ini"}, {"b-efuse.ini", "efuse-usb.ini"}});
    ASSERT_EQ(g_pDevTypeInfo->GetDevTypeClass(), DevTypeClass::EepromUsb);
    // The EEPROM USB example gives three tabs. After the switch to EFUSE only one is expected.
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Advanced Property", "Lun and String", "Socket and String"}));

    auto* combo = FindControl<QComboBox>(m_dlg.get(), CDetailDlg::IDC_IC_TYPE);
    const int other = combo->findText(QStringLiteral("b-efuse.ini"));
    ASSERT_GE(other, 0);
    combo->setCurrentIndex(other);
    emit combo->activated(other);
    uitest::PumpPending();

    EXPECT_EQ(g_pIcTypeIni->m_strIniName, "b-efuse.ini");
    EXPECT_EQ(g_pIcTypeIni->m_strIcName, "Sample EFUSE USB 7464");
    EXPECT_EQ(g_pIcTypeIni->GetUIType(), 0u);
    ASSERT_NE(g_pDevTypeInfo, nullptr);
    EXPECT_EQ(g_pDevTypeInfo->GetDevTypeClass(), DevTypeClass::EfuseUsb);

    // Once the worker has initialised the new device type, the main dialog reloads the editor.
    m_dlg->ReloadSettings();
    m_dlg->PostMessage(UM_IMAGE_CHANGED, 1, 0);
    uitest::PumpPending();
    EXPECT_EQ(Tabs(), std::vector<std::string>{"Advanced Property"});
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "Detail Config - Sample EFUSE USB 7464");
}

TEST_F(EditorMoreTest, SaveWithAVendorWindowWritesTheWholeImage) {
    StartFlash();
    const std::string path = m_folder.File("whole.bin");
    // The save prompt takes this path from the queue, so the file lands in the test folder.
    m_files.savePaths.push_back(path);
    FindControl<QPushButton>(m_dlg.get(), CDetailDlg::IDC_SAVE)->click();
    const std::optional<std::vector<uint8_t>> saved = platform::ReadWholeFile(path);
    ASSERT_TRUE(saved.has_value());
    // With a vendor block present, the main save still writes every byte of the data, not only the
    // block.
    EXPECT_EQ(*saved, ImageBytes());
}

TEST_F(EditorMoreTest, VendorLoadOfAShortFileFailsAndKeepsTheImage) {
    StartFlash();
    auto* page = ShowVendorPage();
    const std::vector<uint8_t> before = ImageBytes();
    const std::string path = m_folder.File("short.bin");
    // The 100 bytes start with the 55 AA mark but are shorter than the block. The load must report
    // an error and leave the image untouched.
    std::string shortFile(100, '\x22');
    shortFile[0] = '\x55';
    shortFile[1] = '\xAA';
    m_folder.Write("short.bin", shortFile);
    // Queued on paths, not savePaths, because the load button asks for a file to open.
    m_files.paths.push_back(path);
    auto* load = FindControl<QPushButton>(page, CDetailPage_5::IDC_VDR_LOAD);
    ASSERT_TRUE(load->isEnabled());
    load->click();
    uitest::PumpPending();

    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_LOAD_FILE_DATA_FAIL));
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(ImageBytes(), before);
}

TEST_F(EditorMoreTest, VendorSaveWritesTheVendorBlockOnly) {
    StartFlash();
    auto* page = ShowVendorPage();
    const std::string path = m_folder.File("vendor.bin");
    m_files.savePaths.push_back(path);
    auto* save = FindControl<QPushButton>(page, CDetailPage_5::IDC_VDR_SAVE);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    uitest::PumpPending();

    // A successful save shows no message box at all.
    EXPECT_TRUE(m_boxes.shown.empty());
    const std::optional<std::vector<uint8_t>> saved = platform::ReadWholeFile(path);
    ASSERT_TRUE(saved.has_value());
    // The vendor file holds the 128 bytes starting at the mark at offset 512.
    EXPECT_EQ(*saved, std::vector<uint8_t>(Image() + kVendorAt, Image() + kVendorAt + 128));
}

} // namespace

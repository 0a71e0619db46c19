/*
 * Drives the firmware check dialog on a simulated FLASH reader. Start prepares the reader and its
 * INI, optionally with Flash HoldInfo turned off, and shows the dialog. Check presses the button
 * and waits for the coloured result text. Reference images are written as files beside the reader
 * and compared with the image the reader returns. The tests call Check once first, so that the
 * device information holds that image, and then build references from it. ColourAt and
 * ContrastOnResult read the result's character colours and their contrast on its background.
 */
#include "ui/update/PatchPkgDlg4.h"
#include "core/Broadcast.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/Messages.h"
#include "tests/ui/UpdateDlgFixture.h"

#include <QTextCursor>
#include <QTextEdit>

#include <vector>

using uitest::PumpUntil;

namespace {

using Dlg = CPatchPkgDlg4;

// Takes exactly size bytes, so zero bytes inside an image stay in the string.
std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The firmware check dialog on the simulated FLASH reader; reference images are written beside it.
class PatchPkgDlg4Test : public UpdateDlgFixture {
protected:
    void Start(bool holdInfo = true) {
        Prepare("flash-usb", 4, "", [holdInfo](std::string& ini) {
            // The 16 characters replaced are those of Flash HoldInfo=1, so only its value changes.
            if (!holdInfo)
                ini.replace(ini.find("Flash HoldInfo=1"), 16, "Flash HoldInfo=0");
        });
        Show<CPatchPkgDlg4>(&g_pPatchPkgDlg4);
        ASSERT_TRUE(PumpUntil([&] { return m_dlg->windowTitle().startsWith("Reader"); }));
    }
    // Presses Check and waits until the result is shown; `running` names a screenshot of the check
    // under way.
    std::string Check(const std::string& running = "") {
        Click(Dlg::IDC_CHECK);
        EXPECT_FALSE(Enabled(Dlg::IDC_CHECK));
        if (!running.empty())
            Screenshot(running);
        // The button is disabled as soon as it is pressed, so waiting for it to be enabled again
        // with a non-empty result lets the check finish before the text is read.
        EXPECT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_CHECK) && !ResultText().empty(); }));
        uitest::PumpPending();
        return ResultText();
    }
    std::string ResultText() { return Control<QTextEdit>(Dlg::IDC_RESULT)->toPlainText().toStdString(); }
    // The colour of the character at `position` of the result.
    QColor ColourAt(int position) {
        QTextCursor cursor(Control<QTextEdit>(Dlg::IDC_RESULT)->document());
        // A cursor reports the format of the character before it, so it goes one past position:
        // for position 12 it sits at 13 and reports character 12.
        cursor.setPosition(position + 1);
        return cursor.charFormat().foreground().color();
    }
    // The contrast of a text colour on the result's background.
    double ContrastOnResult(const QColor& colour) {
        // Base is the palette role a text edit paints its text area with.
        const QColor base = Control<QTextEdit>(Dlg::IDC_RESULT)->palette().color(QPalette::Base);
        auto rgb = [](const QColor& c) {
            return Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                       static_cast<uint8_t>(c.blue())};
        };
        return ContrastRatio(rgb(colour), rgb(base));
    }
    // What the reader holds, as the quiet read brought it.
    std::string ReaderImage() { return Bytes(g_pDevTypeInfo->GetDataUp(), g_pDevTypeInfo->GetDataUpSize()); }
    // The reader's image with another vendor ID in its vendor block.
    std::string WithOtherVendorId(std::string image) {
        std::vector<uint8_t> bytes(image.begin(), image.end());
        g_pDevTypeInfo->SetDownloadImage(bytes);
        EXPECT_TRUE(g_pDevTypeInfo->CheckDownloadImage());
        // Changes only the vendor ID field of the parsed download image; the bytes returned are
        // that image with the new ID.
        EXPECT_TRUE(g_pDevTypeInfo->DownloadFields().SetVID(0x1D6B));
        return Bytes(g_pDevTypeInfo->GetDataDown(), g_pDevTypeInfo->GetDataDownSize());
    }
};

TEST_F(PatchPkgDlg4Test, NoReferenceFileFails) {
    Start();
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "Reader Check 1.00 (Corvane USB Card Reader)");
    Screenshot("firmware-check-ready");
    EXPECT_EQ(Check("firmware-check-running"), "F/W compare FAIL");
    // Index 12 is the first letter after "F/W compare ", which is 12 characters long, so this is
    // the colour of the verdict.
    EXPECT_EQ(ColourAt(12), QColor(204, 0, 0));
    EXPECT_GE(ContrastOnResult(ColourAt(12)), kMinimumTextContrast);
    EXPECT_TRUE(m_boxes.shown.empty());
    Screenshot("firmware-check-fail");
}

TEST_F(PatchPkgDlg4Test, SecondReferenceMatchesAndIsNamed) {
    Start();
    // This first check reads the reader's image into the device information, which ReaderImage
    // then copies.
    Check();
    std::string image = ReaderImage();
    std::string other = image;
    // Flipping one byte with 0x5A makes A-OLDER.BIN differ from the reader in a single place, so
    // only b-current.bin can match.
    other[100] = static_cast<char>(other[100] ^ 0x5A);
    Sim().Write("A-OLDER.BIN", other);
    Sim().Write("b-current.bin", image);
    EXPECT_EQ(Check(), "F/W compare PASS, the F/W version is \nb-current.bin");
    EXPECT_EQ(ColourAt(12), QColor(0, 0, 255));
    EXPECT_GE(ContrastOnResult(ColourAt(12)), kMinimumTextContrast);
    EXPECT_EQ(ColourAt(static_cast<int>(ResultText().find("b-current"))), QColor(0, 0, 255));
    // The prefix keeps its black; the verdict and the matched file name are the parts checked in
    // blue.
    EXPECT_EQ(ColourAt(0), QColor(0, 0, 0));
    Screenshot("firmware-check-pass");
}

struct HoldInfoCase {
    const char* name;
    bool holdInfo;
    const char* expected;
};

class FirmwareCheckHoldInfo : public PatchPkgDlg4Test, public testing::WithParamInterface<HoldInfoCase> {};

// A reference that differs from the reader only in its vendor information.
TEST_P(FirmwareCheckHoldInfo, VendorInformationCountsOnlyWithoutHoldInfo) {
    Start(GetParam().holdInfo);
    Check();
    // The reference is the reader's own image with a new vendor ID, so it differs from the reader
    // in the vendor block alone.
    Sim().Write("vendor.bin", WithOtherVendorId(ReaderImage()));
    EXPECT_EQ(Check(), GetParam().expected);
    Screenshot(std::string("firmware-check-hold-info-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(FirmwareCheck, FirmwareCheckHoldInfo,
                         testing::Values(HoldInfoCase{"on", true,
                                                      "F/W compare PASS, the F/W version is \nvendor.bin"},
                                         HoldInfoCase{"off", false, "F/W compare FAIL"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither an empty reference, nor one longer than the image read, nor the first bytes of the reader's
// firmware can pass.
TEST_F(PatchPkgDlg4Test, EmptyLongerAndPartialReferencesNeverPass) {
    Start();
    Check();
    std::string image = ReaderImage();
    Sim().Write("a-empty.bin", std::string());
    // One reference is the reader's image followed by 4096 bytes of 0xFF, another its first 256
    // bytes: neither may match, even though every byte they share with the reader is equal.
    Sim().Write("b-longer.bin", image + std::string(4096, '\xFF'));
    Sim().Write("PREFIX.BIN", image.substr(0, 256));
    EXPECT_EQ(Check(), "F/W compare FAIL");
}

// A reference shorter than the flash passes when the rest of the flash is erased, as writing it leaves it.
TEST_F(PatchPkgDlg4Test, AShorterReferenceWrittenToTheReaderPasses) {
    Start(false);
    Check();
    std::string image = ReaderImage();
    const size_t half = image.size() / 2;
    const std::string shorter = image.substr(0, half);
    Sim().Write("half.bin", shorter);
    // Writes only the first half over the old flash, so the second half still holds the old image
    // and the check must fail.
    Sim().MustSim("write 0 flash " + Sim().File("half.bin"));
    EXPECT_EQ(Check(), "F/W compare FAIL") << "the reader's flash still holds the rest of the old image";
    // The same half padded with 0xFF bytes to the full image size, as on erased flash.
    Sim().Write("flash.img", shorter + std::string(image.size() - half, '\xFF'));
    Sim().MustSim("write 0 flash " + Sim().File("flash.img"));
    EXPECT_EQ(Check(), "F/W compare PASS, the F/W version is \nhalf.bin");
}

struct ReadFailureCase {
    const char* name;
    const char* scene;
    const char* expected;
};

class FirmwareCheckReadFailure : public PatchPkgDlg4Test,
                                 public testing::WithParamInterface<ReadFailureCase> {};

TEST_P(FirmwareCheckReadFailure, ShowsItsOwnWordingWithoutABox) {
    Start();
    Sim().MustSim(GetParam().scene);
    EXPECT_EQ(Check(), GetParam().expected);
    EXPECT_TRUE(m_boxes.shown.empty());
    // Character 3 of the read-failure wording is black, unlike the red FAIL verdict.
    EXPECT_EQ(ColourAt(3), QColor(0, 0, 0));
    Screenshot(std::string("firmware-check-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(FirmwareCheck, FirmwareCheckReadFailure,
                         testing::Values(ReadFailureCase{"no-reader", "detach 0",
                                                         "Cann't Find Corvane Card Reader Device\n"},
                                         ReadFailureCase{"two-readers", "add flash-usb",
                                                         "Exist Multiple Corvane Card Reader Device\n"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // Test parameter names may hold only letters, digits and underscores,
                             // so no-reader becomes no_reader.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(PatchPkgDlg4Test, UnusableLibraryDisablesCheck) {
    Start();
    // Posts the fatal message directly, with IDS_LOAD_LIB_FAIL as its first parameter; the dialog
    // must answer with an error box and a disabled Check button.
    m_dlg->PostMessage(UM_FATAL, IDS_LOAD_LIB_FAIL, 0);
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.shown[0].caption, "ReaderFF");
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_FALSE(Enabled(Dlg::IDC_CHECK));
}

} // namespace

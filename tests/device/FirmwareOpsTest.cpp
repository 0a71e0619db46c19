/*
 * Tests the firmware operations of the USB FLASH device class against simulated readers: checking
 * one reader's version and identity, waiting for and scanning readers with ROM resets, looking up
 * firmware in the config.ini table, and writing images to readers and station sockets. Start
 * builds the simulator, writes chip.ini, loads the IC type INI and the device library, and points
 * the process globals at the fixture's config and recording dialog. Results are read back from the
 * dialog's messages and fields, the fake clock's recorded sleeps, the simulator journal and flash
 * dumps. Table-driven tests call TearDown by hand after each case so the next Start begins from
 * cleared state. Most tests also expect m_hDev to be 0 afterwards, meaning the operation closed
 * its reader.
 */
#include "core/Broadcast.h"
#include "core/MessageIds.h"
#include "core/UpdateDialogHooks.h"
#include "device/flash/FirmwareTable.h"
#include "device/flash/FlashInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "platform/FakeClock.h"
#include "platform/Text.h"
#include "tests/support/FirmwareImage.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testsupport::SimReader;

namespace {

// An update dialog as the operations reach it: the messages it is sent and the fields they fill in.
class RecordingDialog3 : public testsupport::RecordingDialog, public IPatchPkgDlg3Hooks {
public:
    // Each setter appends one formatted line to `fields`, so a test compares the exact order of
    // values an operation wrote; version 0x0120 becomes "fw 0120".
    void SetFwVersion(uint16_t wVersion) override {
        fields.push_back(platform::StrPrintf("fw %04X", wVersion));
    }
    void SetVendorProductId(uint16_t wVid, uint16_t wPid) override {
        fields.push_back(platform::StrPrintf("ids %04X %04X", wVid, wPid));
    }
    // Returns the last value set here or preloaded by a test, which lets a case begin with the
    // dialog already showing a ROM reset, as "back from ROM code" does.
    uint32_t GetRomReset() const override { return romReset; }
    void SetRomReset(uint32_t bRomReset) override {
        // Stored before it is recorded, so a later GetRomReset in the same operation sees the new
        // value.
        romReset = bRomReset;
        fields.push_back(platform::StrPrintf("rom %u", bRomReset));
    }
    void SignalCompletion() override { fields.push_back("completed"); }

    // Kept in call order; TearDown empties it between cases.
    std::vector<std::string> fields;
    uint32_t romReset = 0;
};

using Statuses = std::vector<std::pair<uintptr_t, intptr_t>>;

// The firmware version as a passed check carries it.
intptr_t Passed(uint16_t version) {
    // The marker fills the top byte and the version the low 16 bits: Passed(0x0120) is 0xFF000120,
    // while a failed check (41905) carries the bare 0x0120.
    return static_cast<intptr_t>(0xFF000000u | version);
}

// The vendor layout of a FLASH image relative to its vendor area.
constexpr const char* kLayout = "PreOffset=0\nConfig Addr=8\nConfig DataMode=10\n"
                                "VID AddrMode=100\nVID Addr=2\nVID Mask=0xFF\nVID DataMode=21\n"
                                "PID AddrMode=100\nPID Addr=4\nPID Mask=0xFF\nPID DataMode=21\n"
                                "USBSTR Addr=9\n";

// Firmware key of the flash-usb preset: version 0x0120, sub-version 0x0001.
constexpr uint32_t kPresetKey = 0x01200001;

// The USB FLASH device type on simulated readers, with the fake clock, a firmware table in config.ini
// and a recording update dialog (the only dialog, so failures also land in g_dwErrorCode).
class FirmwareOpsTest : public testing::Test {
protected:
    // `settings` are lines of "Vendor Info M1" besides the layout.
    void Start(const std::string& preset = "flash-usb", const std::string& settings = "") {
        // A fresh simulator for each Start; "none" has no reader, and the socket tests open three
        // readers of "station".
        m_sim = std::make_unique<SimReader>(preset);
        // `settings` lands in the same section as the layout, which is how cases add Check keys, a
        // retry count or a Rom FwVersion; the file must exist before ListIniFiles below reads it.
        m_sim->Write("chip.ini", std::string("[Quillix Config]\nProject Type=Flash\nBus Type=USB\n"
                                             "[Vendor Info M1]\n") +
                                     kLayout + settings);
        g_pIcTypeIni = new CIcTypeIni();
        g_pIcTypeIni->ListIniFiles();
        g_pIcTypeIni->LoadIcIni();
        // Cases may override g_BusType again after Start returns, as the "unknown bus" case does.
        g_BusType = USB;
        g_ProjectType = FLASH;
        // The fixture owns this config; TableEntry writes into it and FindFwFile reads it through
        // this global, so setting the global to null removes the table.
        g_pConfigIni = &m_config;
        m_flash = std::make_unique<CFlashInfo_USB>();
        // An ASSERT failing in this helper returns only from Start, not from the test, so the rest
        // of the case still runs and reports its own failures.
        ASSERT_EQ(m_flash->LoadLib(), 1u);
        ASSERT_EQ(m_flash->LoadFun(), 1u);
        // The same object serves as dialog and as hooks, so messages and field writes are recorded
        // together.
        g_pPatchPkgDlg3 = &m_dialog;
        g_pPatchPkgDlg3Hooks = &m_dialog;
        // Recording starts empty, so CallsOf and JournalOf see only what the test does after
        // Start.
        m_sim->MustSim("journal on");
        m_sim->MustSim("journal clear");
    }
    void TearDown() override {
        // The device object is released before the simulator it talks to.
        m_flash.reset();
        m_sim.reset();
        testsupport::ResetProcessGlobals();
        // Clearing the config, the dialog, its fields and rom value and the sleeps lets a second
        // Start within the same test begin from scratch.
        m_config.Clear();
        m_dialog.Clear();
        m_dialog.fields.clear();
        m_dialog.romReset = 0;
        m_clock.ClearSleeps();
    }

    void Sim(const std::string& arguments) const { m_sim->MustSim(arguments); }
    // Status bytes 7-8 and extended bytes 0-1 of reader n.
    void SetKey(size_t n, uint32_t key) const {
        // Example: key 0x84120203 puts 0x84 in status.7, 0x12 in status.8, 0x02 in ext.0 and 0x03
        // in ext.1, which the operations read back as version 0x8412 and sub-version 0x0203.
        std::string reader = std::to_string(n);
        Sim(platform::StrPrintf("set %s status.7 %u", reader.c_str(), key >> 24));
        Sim(platform::StrPrintf("set %s status.8 %u", reader.c_str(), (key >> 16) & 0xFF));
        Sim(platform::StrPrintf("set %s ext.0 %u", reader.c_str(), (key >> 8) & 0xFF));
        Sim(platform::StrPrintf("set %s ext.1 %u", reader.c_str(), key & 0xFF));
    }
    // A reader whose status says it must be sent into ROM code before its flash is written.
    void NeedsRomReset(size_t n) const {
        // Sets ext.29 and ext.21 of reader n; the values are used as given.
        Sim("set " + std::to_string(n) + " ext.29 0x42");
        Sim("set " + std::to_string(n) + " ext.21 0x40");
    }
    // A firmware-table section of config.ini.
    void TableEntry(unsigned index, uint32_t romFwVersion, const std::string& file, const std::string& info) {
        // The section name comes from FirmwareTable so test and code build the same name; the key
        // is written as hex text, e.g. 0x84120003 becomes "0x84120003".
        std::string section = FirmwareTable::SectionName(FLASH, index);
        m_config.SetEntry(section, "Rom FwVersion", platform::StrPrintf("0x%X", romFwVersion));
        m_config.SetEntry(section, "FWFile", file);
        m_config.SetEntry(section, "FWInfo", info);
    }

    std::vector<uint8_t> Flash(size_t n = 0) const {
        // Every dump overwrites the same file, so the returned vector is the only copy of a given
        // snapshot.
        std::string path = m_sim->File("flash-now.bin");
        Sim("read " + std::to_string(n) + " flash " + path);
        std::string bytes = testsupport::ReadFileBytes(path);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // Journal lines of `entry` calls.
    size_t CallsOf(const std::string& entry) const { return m_sim->JournalOf(entry).size(); }

    // The reader check that comes before an update of the counted readers (count, then check each),
    // with what it reported and slept forgotten.
    void CheckReaders() {
        (void)m_flash->DT_ScanReaders(1);
        (void)m_flash->DT_CheckReaders();
        // Clearing after the check means FwStatus, Sleeps and the journal describe only the update
        // that follows.
        m_dialog.Clear();
        m_clock.ClearSleeps();
        Sim("journal clear");
    }

    Statuses FwStatus() const { return m_dialog.ParamsOf(UM_FW_STATUS); }
    std::vector<uintptr_t> Failures() const { return m_dialog.Of(UM_FAIL); }
    std::vector<uintptr_t> Successes() const { return m_dialog.Of(UM_SUCCEED); }
    // Sleeps(100, 3) gives {100, 100, 100}, the pattern of equal waits tests compare against.
    std::vector<uint32_t> Sleeps(uint32_t ms, size_t count) const { return std::vector<uint32_t>(count, ms); }

    // A firmware image with a vendor block 256 bytes before its end (manufacturer "NEW", product "PR",
    // serial "SN").
    static std::vector<uint8_t> Image(uint32_t size = 0x2000, bool vendorBlock = true) {
        // Byte i is (i * 7 + 3) truncated to 8 bits: 3, 10, 17, ..., so a shifted or partial write
        // shows up in a compare.
        std::vector<uint8_t> image(size);
        for (uint32_t i = 0; i < size; ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        if (vendorBlock)
            testsupport::PutSampleVendorBlock(image, true);
        return image;
    }
    static bool Contains(const std::vector<uint8_t>& data, const std::vector<uint8_t>& part) {
        // True when `part` appears as one contiguous run anywhere in `data`; an empty `part`
        // counts as found.
        return std::search(data.begin(), data.end(), part.begin(), part.end()) != data.end();
    }

    // Sleeps are recorded rather than waited, so retry loops finish at once and their waits can be
    // counted.
    platform::FakeClock m_clock;
    CIniFile m_config;
    std::unique_ptr<SimReader> m_sim;
    std::unique_ptr<CFlashInfo_USB> m_flash;
    RecordingDialog3 m_dialog;
};

// One of the single-reader operations that share the reader check.
struct SingleReaderOp {
    const char* name;
    // A pointer to member, called as ((*m_flash).*run)().
    uint32_t (CFlashInfo_USB::*run)();
};
// Each entry is run through every refusal case of the first test.
const SingleReaderOp kSingleReaderOps[] = {
    {"DT_CheckDevInfo", &CFlashInfo_USB::DT_CheckDevInfo},
    {"DT_GetFwVersion", &CFlashInfo_USB::DT_GetFwVersion},
    {"DT_LoadFwVersion", &CFlashInfo_USB::DT_LoadFwVersion},
};

// Successful opens in the journal minus closes: the handles left open (the session holds one at a time).
long HandlesLeftOpen(const std::vector<std::string>& journal) {
    // Example: "QDOpenVrkUsbDisk(...) -> 0x5" then "QDClose(0x5)" gives 0; an open that journals "
    // -> 0x0" failed and is not counted.
    long open = 0;
    for (const std::string& line : journal) {
        // A line matching the open test is never also taken as a close.
        if (line.find("QDOpenVrk") != std::string::npos && line.find(" -> 0x0") == std::string::npos)
            ++open;
        else if (line.find("QDClose(") != std::string::npos)
            --open;
    }
    // A positive result means opens left without a matching close.
    return open;
}

} // namespace

TEST_F(FirmwareOpsTest, SingleReaderOperationsRefuseWithoutExactlyOneAnsweringReader) {
    // Each case sets up a situation in which the operation must return 0, post exactly one FW
    // status with the case's code and parameter 0, and leave no reader open.
    struct Case {
        const char* name;
        const char* preset;
        const char* scene; // a control-tool command, or null
        BusType bus;
        uintptr_t code;
    } cases[] = {
        {"unknown bus", "flash-usb", nullptr, static_cast<BusType>(7), 41511},
        {"no reader", "none", nullptr, USB, 41511},
        {"two readers", "flash-usb", "add flash-usb", USB, 41513},
        // Counted, but every open attempt fails.
        {"open fails", "flash-usb", "fault 0 fail QDOpenVrkUsbDisk 3 1", USB, 41511},
        // Opened, but the status block does not come.
        {"status fails", "flash-usb", "fault 0 fail QDReadStatus 1 1", USB, 41511},
    };
    // Three operations times five cases gives fifteen runs, each with its own Start and TearDown.
    for (const SingleReaderOp& op : kSingleReaderOps) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(op.name) + ": " + c.name);
            Start(c.preset);
            if (c.scene)
                Sim(c.scene);
            // Start sets USB; the "unknown bus" case replaces it with 7 here.
            g_BusType = c.bus;
            EXPECT_EQ(((*m_flash).*op.run)(), 0u);
            // Two readers give 41513; every other refusal, open and status failures included,
            // gives 41511.
            EXPECT_EQ(FwStatus(), (Statuses{{c.code, 0}}));
            EXPECT_TRUE(m_dialog.ParamsOf(UM_FW_VERSIONS).empty());
            EXPECT_EQ(m_flash->m_hDev, 0u);
            // Only the identity fetch writes into the dialog when it fails: no identity is left over.
            if (std::string(op.name) == "DT_LoadFwVersion")
                EXPECT_EQ(m_dialog.fields, (std::vector<std::string>{"ids 0000 0000"}));
            else
                EXPECT_TRUE(m_dialog.fields.empty());
            // Resets globals before the next case's Start; gtest still calls TearDown once more
            // after the body.
            TearDown();
        }
    }
}

TEST_F(FirmwareOpsTest, CheckDevInfoComparesTheCheckVersions) {
    struct Case {
        const char* settings;
        uint32_t result;
        Statuses status;
    } cases[] = {
        {"", 1, {{41906, Passed(0x0120)}}}, // no Check key: every reader passes
        {"Check FwVersion=0x0120\nCheck SubVersion=0x0001\n", 1, {{41906, Passed(0x0120)}}},
        {"Check IcVersion=0x01FF\n", 1, {{41906, Passed(0x0120)}}}, // only the high byte counts
        {"Check FwVersion=0x0121\n", 0, {{41905, 0x0120}}},
        {"Check SubVersion=0x0002\n", 0, {{41905, 0x0120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The Check keys go into the vendor section beside the layout, where DT_CheckDevInfo
        // compares them with the preset's version 0x0120 and sub-version 0x0001.
        Start("flash-usb", c.settings);
        EXPECT_EQ(m_flash->DT_CheckDevInfo(), c.result);
        // A pass carries Passed(version) with 41906; a mismatch carries the bare version with
        // 41905.
        EXPECT_EQ(FwStatus(), c.status);
        // The version is shown in the dialog whether the check passes or fails.
        EXPECT_EQ(m_dialog.fields, (std::vector<std::string>{"fw 0120"}));
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, FirmwareVersionsArePublishedThroughTheObject) {
    Start();
    // Key 0x84120203 splits into version 0x8412 and sub-version 0x0203, asserted below.
    SetKey(0, 0x84120203);
    ASSERT_EQ(m_flash->DT_GetFwVersion(), 1u);
    EXPECT_EQ(m_flash->m_wFwVersion, 0x8412);
    EXPECT_EQ(m_flash->m_wSubVersion, 0x0203);
    // The message's second parameter is an address in the device object, not a value.
    Statuses versions = m_dialog.ParamsOf(UM_FW_VERSIONS);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].first, 0u);
    // The receiver reads the two 16-bit values one after the other at the address.
    const auto* pair = reinterpret_cast<const uint16_t*>(versions[0].second);
    // The parameter is the address of m_wFwVersion, so the receiver reads the object's own memory;
    // pair[1] is the uint16 right after it, which must be m_wSubVersion for the next check to
    // hold.
    ASSERT_EQ(pair, &m_flash->m_wFwVersion);
    EXPECT_EQ(pair[0], 0x8412);
    EXPECT_EQ(pair[1], 0x0203);
    // A successful read posts versions only, no FW status.
    EXPECT_TRUE(FwStatus().empty());
}

TEST_F(FirmwareOpsTest, IdentityGoesIntoTheDialog) {
    Start();
    // Status bytes 2 and 3 form the product id high byte first, 0x12 and 0x34 giving 1234; the
    // vendor id is the preset's own.
    Sim("set 0 status.2 0x12");
    Sim("set 0 status.3 0x34");
    ASSERT_EQ(m_flash->DT_LoadFwVersion(), 1u);
    EXPECT_EQ(m_dialog.fields, (std::vector<std::string>{"ids 2C7A 1234"}));
    // The identity goes only into dialog fields; nothing is posted.
    EXPECT_TRUE(m_dialog.Posted().empty());
    // Without the dialog there is nothing to fill in.
    g_pPatchPkgDlg3Hooks = nullptr;
    m_dialog.fields.clear();
    EXPECT_EQ(m_flash->DT_LoadFwVersion(), 1u);
    EXPECT_TRUE(m_dialog.fields.empty());
}

TEST_F(FirmwareOpsTest, WaitCheckWaitsForOneReader) {
    struct Case {
        const char* name;
        const char* preset;
        const char* scene;
        uint32_t flag;
        Statuses status;
        std::vector<uint32_t> sleeps;
    } cases[] = {
        // 30 empty counts, 128 ms after each.
        {"no reader ever", "none", nullptr, 0, {{41511, 0}}, std::vector<uint32_t>(30, 128)},
        {"two readers", "flash-usb", "add flash-usb", 0, {{41513, 0}}, {}},
        // Without waiting only the open is tried: three attempts.
        {"no reader, do not wait", "none", nullptr, 1, {{41511, 0}}, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.preset);
        if (c.scene)
            Sim(c.scene);
        // Flag 0 waits for a reader; flag 1 only tries the open.
        EXPECT_EQ(m_flash->DT_WaitCheckDevInfo(c.flag), 0u);
        EXPECT_EQ(FwStatus(), c.status);
        // Two readers refuse at once without sleeping; no reader costs 30 waits of 128 ms with
        // flag 0 and three with flag 1.
        EXPECT_EQ(m_clock.Sleeps(), c.sleeps);
        EXPECT_TRUE(m_dialog.fields.empty());
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, WaitCheckSendsTheReaderIntoRomCodeWhenNeeded) {
    struct Case {
        const char* name;
        bool needsReset;
        bool refuse;
        uint32_t flag;
        uint32_t dialogRomReset; // the dialog's field before the call
        uint32_t result;
        std::vector<std::string> fields;
        Statuses status;
    } cases[] = {
        {"needs the reset", true, false, 0, 0, 1, {"fw 0120", "rom 1"}, {}},
        {"needs it, do not wait", true, false, 1, 0, 1, {"fw 0120", "rom 1"}, {}},
        {"refuses the reset", true, true, 0, 0, 0, {"fw 0120"}, {{41512, 0}}},
        {"in flash code", false, false, 0, 0, 1, {"fw 0120", "rom 0"}, {}},
        // Without waiting the field stays as it is.
        {"in flash code, do not wait", false, false, 1, 0, 1, {"fw 0120"}, {}},
        // Back from ROM code: the version shown stays the one from before the reset.
        {"back from ROM code", false, false, 0, 1, 1, {"rom 0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        if (c.needsReset)
            NeedsRomReset(0);
        if (c.refuse)
            Sim("set 0 accept.QDResetRom 0");
        // Preloads the value the operation reads back through GetRomReset.
        m_dialog.romReset = c.dialogRomReset;
        EXPECT_EQ(m_flash->DT_WaitCheckDevInfo(c.flag), c.result);
        EXPECT_EQ(m_dialog.fields, c.fields);
        EXPECT_EQ(FwStatus(), c.status);
        // Exactly one reset when the reader needs it, whether refused or not, and none otherwise.
        std::vector<std::string> resets = m_sim->JournalOf("QDResetRom");
        ASSERT_EQ(resets.size(), c.needsReset ? 1u : 0u);
        if (c.needsReset) {
            // The journal shows the reset's argument as buf[16].
            EXPECT_NE(resets[0].find("(buf[16]"), std::string::npos) << resets[0];
        }
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, RefusedRomResetClosesTheReader) {
    struct Case {
        const char* name;
        uint32_t (*run)(CFlashInfo_USB& flash);
    } cases[] = {
        {"reader check", [](CFlashInfo_USB& flash) { return flash.DT_WaitCheckDevInfo(0); }},
        {"reader scan", [](CFlashInfo_USB& flash) { return flash.DT_ScanReaders(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        NeedsRomReset(0);
        Sim("set 0 accept.QDResetRom 0");
        // Both paths return 0 when the reset is refused.
        EXPECT_EQ(c.run(*m_flash), 0u);
        ASSERT_FALSE(FwStatus().empty());
        // The scan posts its version status before the refusal, so only the last status is
        // checked.
        EXPECT_EQ(FwStatus().back().first, 41512u);
        const std::vector<std::string> journal = m_sim->Journal();
        // The first reset line; a close must come after it for the refused reader to count as
        // closed.
        auto reset = std::find_if(journal.begin(), journal.end(), [](const std::string& line) {
            return line.find("QDResetRom(") != std::string::npos;
        });
        ASSERT_NE(reset, journal.end());
        EXPECT_TRUE(std::any_of(reset, journal.end(), [](const std::string& line) {
            return line.find("QDClose(") != std::string::npos;
        })) << "the reader that refused the reset is closed";
        // Beyond that one close, every handle opened during the call must have been closed.
        EXPECT_EQ(HandlesLeftOpen(journal), 0);
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, SocketUpdateWritesTheSocketImageWithItsSerialNumber) {
    Start("station");
    // The value the socket tests set; it is used as given.
    g_dwCustomizeUI = 5;
    m_sim->Write("socket2.bin", Image());
    // The reader value of each socket, as the station stores it.
    for (uint32_t i = 0; i < 3; ++i) {
        // Socket i gets reader i's value, so socket order follows reader order here.
        ASSERT_EQ(m_flash->OpenReaderByIndex(i), 1u);
        m_flash->Qd_GetReaderInst(m_flash->m_hDev, &m_flash->m_dwSocketReader[i]);
        m_flash->CloseDevice();
    }
    // Socket number 2 uses index 1: DT_UpdateSocket takes a 1-based number.
    m_flash->m_strSocketFile[1] = "socket2.bin";
    m_flash->m_strSocketText[1] = "SN0042";
    // Snapshots of the other two readers, compared after the update.
    std::vector<uint8_t> first = Flash(0);
    std::vector<uint8_t> third = Flash(2);
    m_sim->MustSim("journal clear");

    ASSERT_EQ(m_flash->DT_UpdateSocket(2), 1u);
    EXPECT_EQ(Successes(), (std::vector<uintptr_t>{41754}));
    // The last progress value is 100.
    EXPECT_EQ(m_dialog.Of(UM_PROGRESS).back(), 100u);
    EXPECT_TRUE(Failures().empty());
    std::vector<uint8_t> written = Flash(1);
    std::vector<uint8_t> image = Image();
    // The code is the file's; the vendor block keeps manufacturer and product and gets the serial.
    EXPECT_TRUE(std::equal(image.begin(), image.end() - 256, written.begin()));
    std::vector<uint8_t> block(written.begin() + 0x2000 - 256, written.begin() + 0x2000);
    // Each string is a length byte counting itself and the byte after it, then the characters: 5 =
    // 2 + "NEW", 4 = 2 + "PR", 8 = 2 + "SN0042", the serial taken from m_strSocketText.
    EXPECT_TRUE(Contains(block, {5, 3, 'N', 'E', 'W', 4, 3, 'P', 'R', 8, 3, 'S', 'N', '0', '0', '4', '2'}));
    EXPECT_EQ(Flash(0), first) << "other sockets untouched";
    EXPECT_EQ(Flash(2), third);
    EXPECT_EQ(m_flash->m_hDev, 0u);
}

TEST_F(FirmwareOpsTest, SocketUpdateFailures) {
    // 120 characters, too long for the vendor block per the case below.
    const std::string tooLong(120, 'X');
    struct Case {
        const char* name;
        std::string file; // the socket's file; written from `image` unless empty
        std::vector<uint8_t> image;
        std::string text;
        bool wrongReader;
        std::vector<uintptr_t> failures;
    } cases[] = {
        {"no reader has the socket's value", "s.bin", Image(), "", true, {41511}},
        {"file missing", "missing.bin", {}, "", false, {41530}},
        {"file without a vendor block", "s.bin", Image(0x2000, false), "", false, {41523}},
        // The serial number would not fit: the reader is left as it was.
        {"serial number too long", "s.bin", Image(), tooLong, false, {41522}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("station");
        g_dwCustomizeUI = 5;
        // The "file missing" case writes nothing, so missing.bin does not exist.
        if (!c.image.empty())
            m_sim->Write(c.file, c.image);
        ASSERT_EQ(m_flash->OpenReaderByIndex(0), 1u);
        // Socket 0 gets reader 0's value; wrongReader then replaces it with 0x7777 so no reader is
        // found for the socket.
        m_flash->Qd_GetReaderInst(m_flash->m_hDev, &m_flash->m_dwSocketReader[0]);
        m_flash->CloseDevice();
        if (c.wrongReader)
            m_flash->m_dwSocketReader[0] = 0x7777;
        m_flash->m_strSocketFile[0] = c.file;
        m_flash->m_strSocketText[0] = c.text;
        std::vector<uint8_t> before = Flash(0);
        m_sim->MustSim("journal clear");
        // Socket 1 is index 0.
        EXPECT_EQ(m_flash->DT_UpdateSocket(1), 0u);
        EXPECT_EQ(Failures(), c.failures);
        EXPECT_TRUE(Successes().empty());
        EXPECT_EQ(g_dwErrorCode, c.failures.back()) << "without a main dialog the code is the exit code";
        // No case reaches an erase: each failure is found before the flash is touched.
        EXPECT_EQ(CallsOf("QDEraseFlash2"), 0u);
        EXPECT_EQ(Flash(0), before);
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

// A failed write attempt reopens the socket's own reader: the other readers of the station are never
// reset, written or erased, whatever the retry count.
TEST_F(FirmwareOpsTest, FailedSocketWriteNeverTouchesAnotherReader) {
    for (const char* retries : {"1", "2"}) {
        SCOPED_TRACE(retries);
        // Retry counts 1 and 2 go into the vendor settings; the result below must not depend on
        // them.
        Start("station", std::string("Flash RetryCount=") + retries + "\n");
        g_dwCustomizeUI = 5;
        m_sim->Write("s.bin", Image());
        for (uint32_t i = 0; i < 3; ++i) {
            ASSERT_EQ(m_flash->OpenReaderByIndex(i), 1u);
            m_flash->Qd_GetReaderInst(m_flash->m_hDev, &m_flash->m_dwSocketReader[i]);
            m_flash->CloseDevice();
        }
        m_flash->m_strSocketFile[1] = "s.bin";
        std::vector<uint8_t> first = Flash(0);
        std::vector<uint8_t> third = Flash(2);
        // Faults QDWriteFlash2 on reader 1 so the write keeps failing within either retry count.
        Sim("fault 1 fail QDWriteFlash2 1000");
        m_sim->MustSim("journal clear");

        EXPECT_EQ(m_flash->DT_UpdateSocket(2), 0u);
        // The same single failure, 41706, for both retry counts.
        EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41706}));
        EXPECT_TRUE(Successes().empty());
        EXPECT_EQ(Flash(0), first);
        EXPECT_EQ(Flash(2), third);
        // Finding the socket's reader opens the others and reads their status, nothing more.
        for (const std::string& line : m_sim->Journal()) {
            // Journal lines start with the reader index in brackets; rfind(prefix, 0) == 0 is a
            // starts-with test.
            bool otherReader = line.rfind("[0]", 0) == 0 || line.rfind("[2]", 0) == 0;
            // Any erase, write, reset or Rst2 call counts as a change.
            bool changes = line.find("Erase") != std::string::npos ||
                           line.find("Write") != std::string::npos ||
                           line.find("Reset") != std::string::npos || line.find("Rst2") != std::string::npos;
            EXPECT_FALSE(otherReader && changes) << line;
        }
        std::vector<uint8_t> erased = Flash(1);
        EXPECT_TRUE(std::all_of(erased.begin(), erased.end(), [](uint8_t b) { return b == 0xFF; }))
            << "the socket's reader is left erased, as after every failed write";
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, ReaderUpdateTakesTheFirmwareOfItsKey) {
    Start();
    SetKey(0, 0x84120003);
    // Two sections match: the lower index wins.
    TableEntry(4, 0x84120003, "other.bin", "other");
    TableEntry(1, 0x84120003, "fw.bin", "the right one");
    // Index 0 comes first in the table but its key differs in the last digit, so it must be
    // skipped.
    TableEntry(0, 0x84120004, "near.bin", "near");
    m_sim->Write("fw.bin", Image());
    // other.bin is half the size, so taking index 4 instead of 1 would fail the image compare.
    m_sim->Write("other.bin", Image(0x1000));
    CheckReaders();

    ASSERT_EQ(m_flash->DT_UpdateReader(1), 1u);
    EXPECT_EQ(m_flash->m_strDevFwInfo, "the right one");
    std::vector<uint8_t> image = Image();
    std::vector<uint8_t> flash = Flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    // The check posts Passed(0x8412), then the update posts 41906 with parameter 0.
    EXPECT_EQ(FwStatus(), (Statuses{{41906, Passed(0x8412)}, {41906, 0}}));
    EXPECT_EQ(Successes(), (std::vector<uintptr_t>{41754}));
    std::vector<uintptr_t> progress = m_dialog.Of(UM_PROGRESS);
    ASSERT_GE(progress.size(), 2u);
    // The first progress value is 20.
    EXPECT_EQ(progress.front(), 20u) << "opening the first reader reports no progress";
    EXPECT_EQ(progress.back(), 100u);
    EXPECT_EQ(m_flash->m_hDev, 0u);
}

TEST_F(FirmwareOpsTest, ReaderUpdateFailures) {
    struct Case {
        const char* name;
        const char* preset;
        uint32_t tableKey;
        const char* file; // written with `image` when not null
        std::vector<uint8_t> image;
        const char* settings;
        std::vector<uintptr_t> failures;
    } cases[] = {
        {"no reader", "none", kPresetKey, "fw.bin", Image(), "", {41511}},
        {"reader gone since the check", "flash-usb", kPresetKey, "fw.bin", Image(), "", {41511}},
        {"no firmware for the key", "flash-usb", kPresetKey + 1, "fw.bin", Image(), "", {41905}},
        {"file missing", "flash-usb", kPresetKey, nullptr, {}, "", {41530}},
        {"file without a vendor block", "flash-usb", kPresetKey, "fw.bin", Image(0x2000, false), "", {41523}},
        // The write itself refuses a reader that is not the chip the IC INI file was made for.
        {"write refused", "flash-usb", kPresetKey, "fw.bin", Image(), "Rom FwVersion=0x0999\n", {41905}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.preset, c.settings);
        // The check finds the reader's firmware; the table or the file changes before the update.
        TableEntry(0, kPresetKey, "fw.bin", "info");
        // The check runs with the table matching the preset's key.
        CheckReaders();
        // Rewriting the section after the check; only "no firmware for the key" changes the key,
        // to kPresetKey + 1 = 0x01200002.
        TableEntry(0, c.tableKey, "fw.bin", "info");
        if (c.file)
            m_sim->Write(c.file, c.image);
        if (std::string(c.name) == "reader gone since the check")
            Sim("detach 0");
        // The "none" preset has no reader to dump; an empty snapshot skips the compare below.
        std::vector<uint8_t> before = std::string(c.preset) == "none" ? std::vector<uint8_t>() : Flash();
        EXPECT_EQ(m_flash->DT_UpdateReader(1), 0u);
        EXPECT_EQ(Failures(), c.failures);
        // Every case fails before the update's 41906 report.
        EXPECT_TRUE(FwStatus().empty()) << "no 41906 without an update";
        EXPECT_TRUE(Successes().empty());
        if (!before.empty()) {
            EXPECT_EQ(Flash(), before);
        }
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, ReaderUpdateWritesTheCheckedReaderWhereverItIsCounted) {
    struct Case {
        const char* name;
        std::function<void()> afterCheck;
        uint32_t n;
        int written; // the reader whose flash gets the image; -1: none
        std::vector<uintptr_t> failures;
    } cases[] = {
        {"first", [] {}, 1, 0, {}},
        {"third", [] {}, 3, 2, {}},
        {"second after the first was unplugged", [this] { Sim("detach 0"); }, 2, 1, {}},
        // While the second reader is away after its ROM reset, the third is counted in its place.
        {"second, reset into ROM code", [this] { NeedsRomReset(1); }, 2, 1, {}},
        {"one more than were checked", [] {}, 4, -1, {41511}},
        {"second, unplugged", [this] { Sim("detach 1"); }, 2, -1, {41511}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // With the preset's reader there are three: 0, 1 and 2.
        Sim("add flash-usb");
        Sim("add flash-usb");
        TableEntry(0, kPresetKey, "fw.bin", "info");
        m_sim->Write("fw.bin", Image());
        CheckReaders();
        c.afterCheck();
        // Snapshots are taken after afterCheck, so a detached reader's dump is also compared.
        std::vector<std::vector<uint8_t>> before = {Flash(0), Flash(1), Flash(2)};

        // n is 1-based: 1 is reader 0, 3 is reader 2, and 4 exceeds the three readers checked.
        EXPECT_EQ(m_flash->DT_UpdateReader(c.n), c.written >= 0 ? 1u : 0u);
        EXPECT_EQ(Failures(), c.failures);
        for (int reader = 0; reader < 3; ++reader) {
            if (reader == c.written) {
                std::vector<uint8_t> image = Image(), flash = Flash(reader);
                // The size test comes first so std::equal cannot read past a shorter dump.
                EXPECT_TRUE(flash.size() >= image.size() &&
                            std::equal(image.begin(), image.end(), flash.begin()))
                    << "reader " << reader << " updated";
            } else {
                EXPECT_EQ(Flash(reader), before[reader]) << "reader " << reader << " untouched";
            }
        }
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, FindFwFileLeavesTheStringsWithoutAMatch) {
    Start();
    TableEntry(2, 0x01200001, "a.bin", "first");
    m_flash->m_strDownloadFile = "kept.bin";
    m_flash->m_strDevFwInfo = "kept";
    // A key with a different sub-version and key 0 both find nothing.
    EXPECT_EQ(m_flash->FindFwFile(0x01200002), 0u);
    EXPECT_EQ(m_flash->FindFwFile(0), 0u);
    // A miss leaves both strings as they were.
    EXPECT_EQ(m_flash->m_strDownloadFile, "kept.bin");
    EXPECT_EQ(m_flash->m_strDevFwInfo, "kept");
    EXPECT_EQ(m_flash->FindFwFile(0x01200001), 1u);
    EXPECT_EQ(m_flash->m_strDownloadFile, "a.bin");
    EXPECT_EQ(m_flash->m_strDevFwInfo, "first");
    // Without a config the same key that matched above finds nothing.
    g_pConfigIni = nullptr;
    EXPECT_EQ(m_flash->FindFwFile(0x01200001), 0u) << "no settings, no table";
}

TEST_F(FirmwareOpsTest, ScanCountsAndSendsReadersIntoRomCode) {
    struct Case {
        const char* name;
        std::vector<bool> needsReset; // per reader
        uint32_t flag;
        uint32_t result;
        uint32_t skipReset;
        size_t romResets;
    } cases[] = {
        // Only the last reader needs no reset: the flag follows the last reader.
        {"last needs no reset", {true, true, false}, 0, 1, 1, 2},
        {"last needs a reset", {false, false, true}, 0, 1, 0, 1},
        {"none needs one", {false, false}, 0, 1, 1, 0},
        // The short scan only counts.
        {"short scan", {true, true, false}, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        SetKey(0, 0x84120003);
        // The preset gives reader 0; one reader is added for each further entry.
        for (size_t i = 1; i < c.needsReset.size(); ++i)
            Sim("add flash-usb");
        for (size_t i = 0; i < c.needsReset.size(); ++i)
            if (c.needsReset[i])
                NeedsRomReset(i);
        m_sim->MustSim("journal clear");
        EXPECT_EQ(m_flash->DT_ScanReaders(c.flag), c.result);
        // The count includes readers sent into ROM code.
        EXPECT_EQ(m_flash->m_dwDevCount, c.needsReset.size());
        // m_bSkipReset is 1 only when the last reader needed no reset on a full scan, as the cases
        // list.
        EXPECT_EQ(m_flash->m_bSkipReset, c.skipReset);
        EXPECT_EQ(CallsOf("QDResetRom"), c.romResets);
        if (c.flag) {
            EXPECT_TRUE(FwStatus().empty());
            EXPECT_TRUE(m_clock.Sleeps().empty());
        } else {
            // The first reader's version only, then 100 ms after each reader.
            EXPECT_EQ(FwStatus(), (Statuses{{41906, Passed(0x8412)}}));
            // One 100 ms wait per counted reader.
            EXPECT_EQ(m_clock.Sleeps(), Sleeps(100, c.needsReset.size()));
        }
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, ScanFailures) {
    struct Case {
        const char* name;
        const char* preset;
        uint32_t flag;
        bool refuse;
        Statuses status;
        std::vector<uint32_t> sleeps;
        uint32_t count;
    } cases[] = {
        {"no reader", "none", 0, false, {{41511, 0}}, std::vector<uint32_t>(21, 100), 0},
        {"no reader, short", "none", 1, false, {{41511, 0}}, std::vector<uint32_t>(6, 100), 0},
        {"reset refused", "flash-usb", 0, true, {{41906, Passed(0x0120)}, {41512, 0}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.preset);
        // Preset to 9 to show the scan writes the count even when it fails: 0 with no reader, 1
        // when the reset was refused.
        m_flash->m_dwDevCount = 9;
        if (c.refuse) {
            NeedsRomReset(0);
            Sim("set 0 accept.QDResetRom 0");
        }
        EXPECT_EQ(m_flash->DT_ScanReaders(c.flag), 0u);
        EXPECT_EQ(FwStatus(), c.status);
        // 21 waits of 100 ms for the full scan and 6 for the short one.
        EXPECT_EQ(m_clock.Sleeps(), c.sleeps);
        EXPECT_EQ(m_flash->m_dwDevCount, c.count);
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, CheckReadersReportsTheFirstReaderWithoutFirmware) {
    struct Case {
        const char* name;
        std::vector<uint32_t> keys; // per reader; 0 for one that needs a ROM reset
        uintptr_t missing;          // location value of the first reader without firmware
        size_t found;               // 41906 reports
    } cases[] = {
        {"every reader has firmware", {0x84120003, 0x84130003, 0x84120003}, 0, 3},
        // Readers on ports 1, 2, 3 of hub 1: location A is the hub, set per reader below.
        {"second reader has none", {0x84120003, 0x99990000, 0x84130003}, 0x12, 1},
        // A reader in ROM code is not looked up.
        {"reader in ROM code", {0, 0x84130003}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        TableEntry(0, 0x84120003, "a.bin", "a");
        TableEntry(1, 0x84130003, "b.bin", "b");
        for (size_t i = 0; i < c.keys.size(); ++i) {
            if (i > 0)
                Sim("add flash-usb");
            // Reader i gets location 0x11 + i: 0x11, 0x12, 0x13, so the second reader is 0x12.
            Sim(platform::StrPrintf("set %zu location-a 0x%zX", i, 0x11 + i));
            if (c.keys[i] == 0)
                NeedsRomReset(i);
            else
                SetKey(i, c.keys[i]);
        }
        // Sets the count directly instead of scanning.
        m_flash->m_dwDevCount = static_cast<uint32_t>(c.keys.size());
        // Returns 1 even when a reader lacks firmware; that reader is reported through
        // UM_FW_VERSIONS.
        EXPECT_EQ(m_flash->DT_CheckReaders(), 1u);
        // Statuses(n, x) is n copies of x; "second reader has none" expects one although the third
        // has firmware, so reports end at the first reader without firmware.
        EXPECT_EQ(FwStatus(), Statuses(c.found, {41906, 0}));
        // Parameter 0 is posted when every reader checked has firmware.
        EXPECT_EQ(m_dialog.ParamsOf(UM_FW_VERSIONS), (Statuses{{c.missing, 0}}));
        EXPECT_TRUE(m_clock.Sleeps().empty());
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, CheckReadersPollsAZeroFirmwareKey) {
    struct Case {
        const char* name;
        uint32_t zeroReads; // status reads that show a zero key
        bool found;
    } cases[] = {
        // The key shows after a few polls, 200 ms apart.
        {"key comes back", 7, true},
        // It never does: 30 polls, about 6 s, then the reader counts as one without firmware.
        {"key stays zero", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        TableEntry(0, kPresetKey, "a.bin", "a");
        Sim("set 0 location-a 0x21");
        // The simulator shows a zero key for that many status reads.
        Sim(platform::StrPrintf("set 0 zero-key-reads %u", c.zeroReads));
        m_flash->m_dwDevCount = 1;
        EXPECT_EQ(m_flash->DT_CheckReaders(), 1u);
        std::vector<uint32_t> sleeps = m_clock.Sleeps();
        // Every poll waits 200 ms.
        EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](uint32_t ms) { return ms == 200; }));
        if (c.found) {
            EXPECT_GE(sleeps.size(), 1u);
            EXPECT_LT(sleeps.size(), 30u);
            EXPECT_EQ(FwStatus(), (Statuses{{41906, 0}}));
            // A key that comes back posts location 0; one that stays zero posts the reader's
            // location 0x21.
            EXPECT_EQ(m_dialog.ParamsOf(UM_FW_VERSIONS), (Statuses{{0, 0}}));
        } else {
            EXPECT_EQ(sleeps.size(), 30u);
            EXPECT_TRUE(FwStatus().empty());
            EXPECT_EQ(m_dialog.ParamsOf(UM_FW_VERSIONS), (Statuses{{0x21, 0}}));
        }
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, CheckAndWaitNeedTheCountedReaders) {
    struct Case {
        const char* name;
        uint32_t counted;
        uint32_t (CFlashInfo_USB::*run)();
        std::vector<uint32_t> sleeps;
    } cases[] = {
        {"check without a scan", 0, &CFlashInfo_USB::DT_CheckReaders, {}},
        // 41 counts that never see the two readers, 100 ms after each.
        {"check, a reader missing", 2, &CFlashInfo_USB::DT_CheckReaders, std::vector<uint32_t>(41, 100)},
        {"wait, a reader missing", 2, &CFlashInfo_USB::DT_WaitReaders, std::vector<uint32_t>(41, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // 0 stands for no scan; 2 is one reader more than the preset has.
        m_flash->m_dwDevCount = c.counted;
        EXPECT_EQ(((*m_flash).*c.run)(), 0u);
        EXPECT_EQ(FwStatus(), (Statuses{{41511, 0}}));
        // Without a count the call fails at once; with one reader missing it counts 41 times, 100
        // ms apart.
        EXPECT_EQ(m_clock.Sleeps(), c.sleeps);
        EXPECT_TRUE(m_dialog.ParamsOf(UM_FW_VERSIONS).empty());
        TearDown();
    }
}

TEST_F(FirmwareOpsTest, WaitEndsWhenTheReadersAreBack) {
    Start();
    Sim("add flash-usb");
    // The second reader is away after a restart and refuses its first two opens.
    Sim("set 1 reconnect-opens 2");
    ASSERT_EQ(m_flash->OpenReaderByIndex(1), 1u);
    // Restarts reader 1 into its flash code, so it goes away and, with reconnect-opens, refuses
    // its next two opens.
    ASSERT_EQ(m_flash->SendResetCommand(kResetToFlashCode1), 1u);
    m_flash->m_dwDevCount = 2;
    // Succeeds once both readers open again.
    EXPECT_EQ(m_flash->DT_WaitReaders(), 1u);
    std::vector<uint32_t> sleeps = m_clock.Sleeps();
    EXPECT_FALSE(sleeps.empty()) << "the first count misses the second reader";
    EXPECT_LT(sleeps.size(), 41u);
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](uint32_t ms) { return ms == 100; }));
    EXPECT_TRUE(FwStatus().empty());
}

TEST_F(FirmwareOpsTest, ResetRestartsEveryReaderIntoItsFlashCode) {
    struct Case {
        const char* name;
        bool refuse;     // the second reader refuses the restart
        bool cancel;     // the dialog has asked to stop
        size_t restarts; // QDRst2FlashCode calls
        std::vector<uint32_t> sleeps;
    } cases[] = {
        {"three readers", false, false, 3, {}},
        // Three attempts, 128 ms after each failed one, then the next reader.
        {"second refuses", true, false, 5, {128, 128, 128}},
        {"cancelled", false, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        Sim("add flash-usb");
        Sim("add flash-usb");
        if (c.refuse)
            Sim("set 1 accept.QDRst2FlashCode 0");
        if (c.cancel)
            m_dialog.SetCancelFlag();
        m_sim->MustSim("journal clear");
        // Returns 1 even when a reader refuses or the dialog has cancelled.
        EXPECT_EQ(m_flash->DT_ResetReaders(), 1u);
        std::vector<std::string> restarts = m_sim->JournalOf("QDRst2FlashCode");
        // With the refusal: one restart for reader 0, three for reader 1, one for reader 2, five
        // in all.
        EXPECT_EQ(restarts.size(), c.restarts);
        for (const std::string& line : restarts)
            EXPECT_NE(line.find("(0x1)"), std::string::npos) << line;
        EXPECT_EQ(m_clock.Sleeps(), c.sleeps);
        // No message is posted in any case.
        EXPECT_TRUE(m_dialog.Posted().empty());
        EXPECT_EQ(m_flash->m_hDev, 0u);
        TearDown();
    }
}

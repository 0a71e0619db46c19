/*
 * Tests a CVrkFun session against the simulated reader: counting readers on a bus, picking one by
 * index, opening, resetting and reconnecting, refreshing the driver and checking versions. Start
 * builds the simulator from a preset, optionally writes a chip.ini, loads the IC type ini, sets
 * the bus and loads the library, then clears the call journal. Tests set up readers and faults
 * through simulator commands, then check return values, g_dwErrorCode, the journal and the fake
 * clock's recorded sleeps. Loops over cases call TearDown after each case so that the next Start
 * begins with fresh globals.
 */
#include "core/Broadcast.h"
#include "device/VrkFun.h"
#include "model/IcTypeIni.h"
#include "platform/FakeClock.h"
#include "platform/FileSystem.h"
#include "platform/OsInfo.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "tests/support/Process.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using testsupport::SimReader;

namespace {

// One device session on the simulated reader, with the fake clock and the call journal on.
class SessionTest : public testing::Test {
protected:
    void Start(const std::string& preset, BusType bus = USB, const std::string& icIni = "") {
        m_sim = std::make_unique<SimReader>(preset);
        if (!icIni.empty())
            m_sim->Write("chip.ini", icIni);
        g_pIcTypeIni = new CIcTypeIni();
        g_pIcTypeIni->ListIniFiles();
        g_pIcTypeIni->LoadIcIni();
        g_BusType = bus;
        ASSERT_EQ(m_session.LoadLib(), 1u);
        ASSERT_EQ(m_session.LoadFun(), 1u);
        m_sim->MustSim("journal on");
        // Clearing here keeps library loading out of the journal that the tests inspect.
        m_sim->MustSim("journal clear");
    }
    void TearDown() override {
        m_session.CloseSession();
        m_sim.reset();
        testsupport::ResetProcessGlobals();
    }
    // Journal lines of the entries whose names start with `prefix`, by entry name only.
    std::vector<std::string> CalledEntries(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const std::string& line : m_sim->Journal()) {
            // "[N] NAME(...)" when the call reached reader N, "NAME(...)" otherwise.
            size_t start = line.rfind('[', 0) == 0 ? line.find(']') + 2 : 0;
            // With no "(" open is npos, and substr then keeps the rest of the line.
            size_t open = line.find('(', start);
            std::string name = line.substr(start, open - start);
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    // Declared before the session, so it is built first and destroyed last.
    platform::FakeClock m_clock;
    std::unique_ptr<SimReader> m_sim;
    CVrkFun m_session;
};

} // namespace

TEST_F(SessionTest, CountsReadersOnTheConfiguredBus) {
    struct Case {
        const char* preset;
        const char* more; // a second reader, or none
        BusType bus;
        uint8_t count;
    } cases[] = {
        {"eeprom-usb", nullptr, USB, 1},      // storage device and its disk child: one reader
        {"flash-usb", nullptr, USB, 1},       // disk-only reader
        {"eeprom-usb", "eeprom-usb", USB, 2}, // two readers
        {"eeprom-usb", "flash-usb", USB, 2},  // storage reader and disk-only reader
        {"eeprom-pcie", nullptr, PCIE, 1},    // PCIe reader
        {"eeprom-pcie", nullptr, USB, 0},     // a PCIe reader is not on the USB bus
        {"eeprom-usb", nullptr, PCIE, 0},     // and a USB reader is not on PCIe
        {"none", nullptr, USB, 0},
    };
    for (const Case& c : cases) {
        Start(c.preset, c.bus);
        // The second reader is added after Start, so each case sees one or two readers on a single
        // simulator.
        if (c.more)
            m_sim->MustSim(std::string("add ") + c.more);
        EXPECT_EQ(m_session.CountReaders(), c.count) << c.preset << " " << (c.more ? c.more : "");
        EXPECT_EQ(m_session.m_hDev, 0u) << "counting leaves no device open";
        TearDown();
    }
}

TEST_F(SessionTest, TwoReadersRefuseTheOperation) {
    Start("eeprom-usb");
    m_sim->MustSim("add eeprom-usb");
    EXPECT_EQ(m_session.BeginOperation(false), 0u);
    EXPECT_EQ(g_dwErrorCode, 41513u);
    // The count refuses before any open entry is called.
    EXPECT_TRUE(CalledEntries("QDOpenVrkUsbCdrom").empty()) << "no open is attempted";
}

// A reader that leaves during the count (its disk answered the status, then the reader was gone) is
// not counted again as another reader: the operation fails as for no reader, not "more than one".
TEST_F(SessionTest, ReaderLeavingDuringTheCountIsNotASecondOne) {
    for (const char* preset : {"eeprom-usb", "flash-usb"}) {
        SCOPED_TRACE(preset);
        Start(preset);
        // The simulated reader answers one status read and is then detached.
        m_sim->MustSim("fault 0 detach-after QDReadStatus 1");
        EXPECT_EQ(m_session.BeginOperation(false), 0u);
        EXPECT_EQ(g_dwErrorCode, 41511u);
        TearDown();
    }
}

TEST_F(SessionTest, DiskWithStatusByte4IsNeitherCountedNorSelectable) {
    Start("flash-usb");
    m_sim->MustSim("set 0 status.4 1");
    EXPECT_EQ(m_session.CountReaders(), 0u);
    // A flagged disk is also rejected by index, and the device is closed before the flag is
    // cleared so the second open starts without a handle.
    EXPECT_EQ(m_session.OpenReaderByIndex(0), 0u);
    m_session.CloseDevice();
    m_sim->MustSim("set 0 status.4 0");
    EXPECT_EQ(m_session.OpenReaderByIndex(0), 1u);
    EXPECT_NE(m_session.m_hDev, 0u);
}

// A disk the count leaves out (status byte 4 set) must not be opened in place of the one it counted,
// nor when it counted none; a reader that was away at the count (resetting) is opened when it is back.
TEST_F(SessionTest, TheOpenTakesTheReaderTheCountCounted) {
    struct Case {
        const char* leftOut; // readers whose status byte 4 is set
        uint8_t count;
        const char* opened; // the journal's reader prefix of the open that succeeds, or none
        const char* back;   // a reader counted again between the count and the open (one that was away)
    } cases[] = {
        {"0", 1, "[1] QDOpenVrkUsbDisk", nullptr},
        {"1", 1, "[0] QDOpenVrkUsbDisk", nullptr},
        {"01", 0, nullptr, nullptr},
        {"01", 0, "[1] QDOpenVrkUsbDisk", "1"},
    };
    for (const Case& c : cases) {
        Start("flash-usb");
        m_sim->MustSim("add flash-usb");
        // Each character of leftOut names one reader by a single digit.
        for (const char* reader = c.leftOut; *reader; ++reader)
            m_sim->MustSim(std::string("set ") + *reader + " status.4 1");
        EXPECT_EQ(m_session.CountReaders(), c.count) << c.leftOut;
        if (c.back)
            m_sim->MustSim(std::string("set ") + c.back + " status.4 0");
        // Clearing after the count leaves only the open's calls in the journal.
        m_sim->MustSim("journal clear");
        EXPECT_EQ(m_session.OpenDevice(), c.opened ? 1u : 0u) << c.leftOut;
        // The reader of the last open that gave a handle is the one left open.
        std::string opened;
        for (const std::string& line : m_sim->Journal())
            if (line.find("QDOpenVrkUsbDisk") != std::string::npos && !line.ends_with("-> 0x0"))
                opened = line.substr(0, line.find('('));
        // Trace of the case {"1", 1, "[0] ..."}: reader 1 is flagged, the count is 1, and the open
        // must land on reader 0. In the last case both are flagged and the count is 0, but reader
        // 1 is cleared before the open, which then succeeds on it.
        if (c.opened) {
            EXPECT_EQ(opened, c.opened) << c.leftOut;
        } else {
            EXPECT_EQ(m_session.m_hDev, 0u) << c.leftOut;
        }
        m_session.CloseDevice();
        TearDown();
    }
}

TEST_F(SessionTest, StorageReadersAreNeverSelectedByIndex) {
    Start("eeprom-usb");
    m_sim->MustSim("add flash-usb");
    // The eeprom-usb reader is a storage reader and takes index 0; flash-usb is the disk-only
    // reader at index 1.
    ASSERT_EQ(m_session.OpenReaderByIndex(1), 1u)
        << "index 1 is the disk-only reader after one storage reader";
    uint32_t instance = 0;
    m_session.Qd_GetReaderInst(m_session.m_hDev, &instance);
    m_session.CloseDevice();
    EXPECT_EQ(m_session.OpenReaderByIndex(0), 0u);
    m_session.CloseDevice();
    // Index 2 is past both readers.
    EXPECT_EQ(m_session.OpenReaderByIndex(2), 0u);
}

TEST_F(SessionTest, ReaderListUsesHandlesOfItsOwn) {
    Start("station");
    ASSERT_EQ(m_session.OpenReaderByIndex(0), 1u);
    // The handle opened here must still be the session's handle after listing.
    const uint32_t held = m_session.m_hDev;
    m_sim->MustSim("journal clear");

    const std::vector<uint32_t> all = m_session.ListReaderInstances(3);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
    EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()).size(), 3u);
    EXPECT_EQ(m_session.ListReaderInstances(2), std::vector<uint32_t>(all.begin(), all.begin() + 2));

    // Every handle it opened is closed again; the session's own reader stays open.
    size_t opened = 0;
    for (const std::string& line : m_sim->Journal())
        if (line.find("QDOpenVrk") != std::string::npos && line.find(" -> 0x0") == std::string::npos)
            ++opened;
    EXPECT_EQ(CalledEntries("QDClose").size(), opened);
    EXPECT_EQ(m_session.m_hDev, held);

    // A session that never loaded the library lists nothing.
    CVrkFun unbound;
    EXPECT_TRUE(unbound.ListReaderInstances(3).empty());
}

TEST_F(SessionTest, PcieOpensOnlyThroughItsStorageEntry) {
    Start("eeprom-pcie", PCIE);
    EXPECT_EQ(m_session.BeginOperation(false), 1u);
    std::vector<std::string> opens = CalledEntries("QDOpen");
    ASSERT_FALSE(opens.empty());
    // Every entry starting with QDOpen must be the PCIe storage one.
    for (const std::string& name : opens)
        EXPECT_EQ(name, "QDOpenVrkPcieStor");
}

TEST_F(SessionTest, UnknownBusFailsAfterThreeOpenAttempts) {
    Start("eeprom-usb", static_cast<BusType>(7));
    EXPECT_EQ(m_session.BeginOperation(false), 0u);
    EXPECT_EQ(g_dwErrorCode, 41511u);
    // With an unrecognised bus value no open entry is called, yet the three 128 ms waits between
    // attempts still happen.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<uint32_t>{128, 128, 128}));
    EXPECT_TRUE(CalledEntries("QDOpen").empty());
}

TEST_F(SessionTest, MissingReaderFailsAfterThreeOpenAttempts) {
    Start("none");
    EXPECT_EQ(m_session.BeginOperation(false), 0u);
    EXPECT_EQ(g_dwErrorCode, 41511u);
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<uint32_t>{128, 128, 128}));
}

TEST_F(SessionTest, NeedResetZeroSkipsTheReset) {
    Start("eeprom-usb", USB, "[Vendor Info M1]\nNeed Reset=0\n");
    ASSERT_EQ(m_session.OpenDevice(), 1u);
    uint32_t handle = m_session.m_hDev;
    // The journal is cleared after the open, so an empty journal shows that the reset made no
    // library call.
    m_sim->MustSim("journal clear");
    EXPECT_EQ(m_session.ResetDevice(kResetSw), 1u);
    EXPECT_EQ(m_session.m_hDev, handle) << "the device stays open";
    EXPECT_TRUE(m_sim->Journal().empty()) << "no library call";
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

TEST_F(SessionTest, ReconnectionWaitDependsOnQuickReconnectAndCode) {
    struct Case {
        uint8_t ext29;
        uint8_t code;
        uint32_t wait;
    } cases[] = {
        {0x20, kResetRom, 128},
        {0x20, kResetSw, 1024},
        {0x00, kResetRom, 1024},
    };
    for (const Case& c : cases) {
        Start("flash-usb");
        m_sim->MustSim("set 0 ext.29 " + std::to_string(c.ext29));
        // Cleared before the open, so the single recorded sleep comes from the reset.
        m_clock.ClearSleeps();
        ASSERT_EQ(m_session.OpenDevice(), 1u);
        EXPECT_EQ(m_session.ResetDevice(c.code), 1u);
        EXPECT_NE(m_session.m_hDev, 0u);
        EXPECT_EQ(m_clock.Sleeps(), (std::vector<uint32_t>{c.wait})) << int(c.code) << " " << int(c.ext29);
        TearDown();
    }
}

TEST_F(SessionTest, ReaderSlowToReturnIsWaitedFor) {
    Start("eeprom-usb");
    // The reader refuses three opens: the whole first reconnection attempt fails.
    m_sim->MustSim("set 0 reconnect-opens 3");
    ASSERT_EQ(m_session.OpenDevice(), 1u);
    EXPECT_EQ(m_session.ResetDevice(kResetSw), 1u);
    // A reconnection attempt waits 1024 ms and then tries to open three times, 128 ms apart.
    std::vector<uint32_t> sleeps = m_clock.Sleeps();
    // First attempt: 1024, then three refused opens at 128 each. Second attempt: 1024, and its
    // first open succeeds without a further sleep.
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{1024, 128, 128, 128, 1024}));
}

TEST_F(SessionTest, RefusedResetFailsAfterThreeAttempts) {
    Start("eeprom-usb");
    m_sim->MustSim("fault 0 fail QDSwReset 3");
    ASSERT_EQ(m_session.OpenDevice(), 1u);
    EXPECT_EQ(m_session.ResetDevice(kResetSw), 0u);
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<uint32_t>{128, 128, 128}));
    // Each of the three refused resets is followed by a 128 ms wait before the reset gives up.
    EXPECT_EQ(CalledEntries("QDSwReset").size(), 3u);
    EXPECT_EQ(m_session.m_hDev, 0u) << "a failed reset leaves no device open";
}

TEST_F(SessionTest, DriverRefreshAfterTheFifthFailedReconnection) {
    Start("eeprom-usb");
    m_sim->MustSim("fault 0 reset-gone on");
    ASSERT_EQ(m_session.OpenDevice(), 1u);
    EXPECT_EQ(m_session.ResetDevice(kResetSw), 1u) << "the driver-update tool brings the reader back";
    std::vector<uint32_t> sleeps = m_clock.Sleeps();
    // Six reconnection waits: five attempts fail, the driver-update tool runs once, and the sixth
    // attempt finds the reader.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1024u), 6) << "five failed attempts, then success";
    std::vector<std::string> journal = m_sim->Journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line) { return line.find("udrvup") != std::string::npos; }),
              1);
}

TEST_F(SessionTest, DriverRefreshRunsTheToolOfTheSystemsKind) {
    // A 32-bit process on 64-bit Windows takes the 64-bit tool and driver file; every other one the
    // 32-bit ones.
    struct Case {
        uint32_t wow64;
        const char* folder;
    } cases[] = {{0, "32bitrelease"}, {1, "64bitrelease"}};
    OsInfo* saved = g_pOsInfo;
    for (const Case& c : cases) {
        Start("eeprom-usb");
        // The simulator folder gets a 64bitrelease directory made from the 32-bit release when it
        // has none, so either tool path exists.
        if (!platform::IsDirectory(m_sim->File("64bitrelease"))) {
            ASSERT_TRUE(
                testsupport::LinkOrCopy(SimReader::DistDir() + "32bitrelease", m_sim->File("64bitrelease")));
        }
        OsInfo info;
        info.bIsWow64 = c.wow64;
        g_pOsInfo = &info;
        m_session.RefreshDriver();
        // The saved pointer is restored before any assertion can return, so g_pOsInfo never
        // outlives the local info.
        g_pOsInfo = saved;
        std::vector<std::string> refresh = m_sim->JournalOf("udrvup");
        ASSERT_EQ(refresh.size(), 1u) << c.folder;
        // The refresh command line must name the driver file inside the folder chosen for the
        // case.
        std::string inf = std::string(c.folder) + platform::kPathSeparator + "VrkUStor.inf";
        EXPECT_NE(refresh[0].find(inf), std::string::npos) << refresh[0];
        TearDown();
    }
}

TEST_F(SessionTest, StationResetFindsTheSameReaderByLocation) {
    Start("station");
    g_dwCustomizeUI = 5;
    ASSERT_EQ(m_session.OpenReaderByIndex(2), 1u);
    uint32_t a = 0, b = 0, instance = 0;
    m_session.QDGetLocation(m_session.m_hDev, &a, &b);
    m_session.Qd_GetReaderInst(m_session.m_hDev, &instance);
    ASSERT_EQ(m_session.ResetDevice(kResetToFlashCode1), 1u);
    uint32_t a2 = 0, b2 = 0, instance2 = 0;
    m_session.QDGetLocation(m_session.m_hDev, &a2, &b2);
    m_session.Qd_GetReaderInst(m_session.m_hDev, &instance2);
    // After the reset the session's handle must point at the same location and reader instance as
    // before.
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(instance2, instance);
}

TEST_F(SessionTest, VersionChecksCompareOnlyTheKeysThatAreSet) {
    Start("flash-usb", USB,
          "[Vendor Info M1]\nRom IcVersion=0x8412\nCheck FwVersion=0x1234\nCheck SubVersion=0x0001\n");
    ReaderStatus status;
    ReaderStatusEx statusEx;
    // Rom IcVersion 0x8412 is compared with byte 7 only: 0x84 matches while byte 8 (0x99) is
    // ignored, and 0x85 fails.
    status.bytes[7] = 0x84;
    status.bytes[8] = 0x99;
    EXPECT_EQ(m_session.CheckRomVersion(statusEx, status), 1u)
        << "only the high byte of Rom IcVersion counts";
    status.bytes[7] = 0x85;
    EXPECT_EQ(m_session.CheckRomVersion(statusEx, status), 0u);
    // Bytes 7 and 8 give firmware 0x1234, which matches Check FwVersion. statusEx.bytes[1] is the
    // sub-version, so 0 fails against 0x0001 and 1 passes.
    status.bytes[7] = 0x12;
    status.bytes[8] = 0x34;
    EXPECT_EQ(m_session.CheckDevVersion(statusEx, status), 0u) << "sub-version 0 does not match 1";
    statusEx.bytes[1] = 0x01;
    EXPECT_EQ(m_session.CheckDevVersion(statusEx, status), 1u);
}

TEST_F(SessionTest, LibraryProvidesTheDeviceTreeWhileLoaded) {
    Start("station");
    platform::IDeviceTree* tree = platform::DeviceTree();
    ASSERT_NE(tree, nullptr);
    std::vector<platform::UsbHub> hubs = tree->EnumerateHubs();
    ASSERT_EQ(hubs.size(), 2u);
    // portInstances is zero-based, so index 6 is port 7 and index 7 is port 8.
    ASSERT_GE(hubs[0].portInstances.size(), 8u);
    EXPECT_NE(hubs[0].portInstances[6], 0u) << "SD1 on port 7 of hub 1";
    EXPECT_NE(hubs[0].portInstances[7], 0u) << "CF on port 8 of hub 1";
    EXPECT_NE(hubs[1].portInstances[6], 0u) << "SD2 on port 7 of hub 2";
    uint32_t changes = tree->ChangeCount();
    m_sim->MustSim("detach 1");
    EXPECT_GT(tree->ChangeCount(), changes);
    // Starting at true lets the check below show that the event reported a departure.
    bool arrived = true;
    uint32_t instance = 0;
    // The newest event is at ChangeCount() - 1; reader 1 left from port 8 of hub 1.
    EXPECT_TRUE(tree->GetDeviceEvent(tree->ChangeCount() - 1, arrived, instance));
    EXPECT_FALSE(arrived);
    EXPECT_EQ(instance, hubs[0].portInstances[7]);
    m_session.UnloadLib();
    // Unloading the library removes the device tree it provided.
    EXPECT_EQ(platform::DeviceTree(), nullptr);
}

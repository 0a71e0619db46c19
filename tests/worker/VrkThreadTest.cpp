/*
 * Tests the worker thread by letting it drive a recording device and recording dialogs, then
 * comparing what they saw with the expected sequence. The fixture writes an IC INI into a
 * temporary program folder, installs a RecordingDevice as the global device-type object, starts
 * the worker, posts requests, posts quit and joins. Device calls, dialog messages and hook calls
 * all go into one Journal in the order they happen, each stamped with the fake clock's tick.
 * Table-driven tests call TearDown at the top of each case so that every case starts from reset
 * globals and an empty journal. MemoryRecorder takes the place of the history store so the history
 * records can be checked too.
 */
#include "worker/VrkThread.h"

#include "core/Broadcast.h"
#include "core/FailureDetail.h"
#include "core/HistoryNote.h"
#include "core/MessageIds.h"
#include "core/UpdateDialogHooks.h"
#include "device/DevTypeClasses.h"
#include "model/ConfigIni.h"
#include "model/DefaultImages.h"
#include "model/IcTypeIni.h"
#include "platform/FakeClock.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/SimReader.h"
#include "tests/support/TempDir.h"
#include "worker/OperationHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using testsupport::SimReader;
using testsupport::TempProgramFolder;

namespace {

// Everything the worker does that a test observes, in the order it happened, each entry stamped with
// the fake clock's tick.
class Journal {
public:
    // Takes the lock like Add does, because the worker thread writes entries while the test thread
    // reads or clears them.
    void Clear() {
        std::lock_guard lock(m_lock);
        m_entries.clear();
    }
    void Add(const std::string& what) {
        std::lock_guard lock(m_lock);
        // The tick is read when the entry is added. In the timed tests, the gaps between ticks
        // match the fake clock's recorded sleeps, so "+100" means one 100 ms sleep came between
        // two entries.
        m_entries.push_back({platform::GetTickCount(), what});
    }
    // The entries without their ticks.
    std::vector<std::string> Plain() const {
        // Copies the texts while holding the lock, so the caller gets a snapshot that the worker
        // cannot change afterwards.
        std::lock_guard lock(m_lock);
        std::vector<std::string> plain;
        for (const Entry& entry : m_entries)
            plain.push_back(entry.what);
        return plain;
    }
    // The entries from `first` on, each as "+<ms since that entry's tick> <what>".
    std::vector<std::string> TimedFrom(const std::string& first) const {
        // Entries before the first one whose text equals `first` are dropped. If `first` never
        // occurs, the result is empty. A later entry with the same text does not reset the start.
        std::lock_guard lock(m_lock);
        std::vector<std::string> timed;
        uint32_t start = 0;
        for (const Entry& entry : m_entries) {
            if (timed.empty() && entry.what != first)
                continue;
            // For example, if the marker is at tick 500 and a message follows at tick 600, the
            // output is "+0 <marker>" then "+100 <message>".
            if (timed.empty())
                start = entry.tick;
            timed.push_back(platform::StrPrintf("+%u %s", entry.tick - start, entry.what.c_str()));
        }
        return timed;
    }

private:
    // One journal line: the tick when it was added and its text.
    struct Entry {
        uint32_t tick;
        std::string what;
    };
    // Mutable so that the const readers Plain and TimedFrom can still lock it.
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

// Formats a posted message as "0x<id in hex> <wParam> <lParam>", so expected dialog traffic can be
// compared as plain strings with device calls. The casts match %llu and %lld whatever the widths
// of uintptr_t and intptr_t are.
std::string Message(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    return platform::StrPrintf("0x%X %llu %lld", id, static_cast<unsigned long long>(wParam),
                               static_cast<long long>(lParam));
}

// Dialog-3 hooks that write each setter and the completion signal into the journal. GetRomReset
// always answers 0 and is not recorded.
class RecordingDlg3Hooks : public IPatchPkgDlg3Hooks {
public:
    explicit RecordingDlg3Hooks(Journal& journal) : m_journal(journal) {}
    void SetFwVersion(uint16_t wVersion) override {
        m_journal.Add(platform::StrPrintf("dlg3 fw %04X", wVersion));
    }
    void SetVendorProductId(uint16_t wVid, uint16_t wPid) override {
        m_journal.Add(platform::StrPrintf("dlg3 ids %04X %04X", wVid, wPid));
    }
    uint32_t GetRomReset() const override { return 0; }
    void SetRomReset(uint32_t bRomReset) override {
        m_journal.Add(platform::StrPrintf("dlg3 rom %u", bRomReset));
    }
    void SignalCompletion() override { m_journal.Add("dlg3 completed"); }

private:
    Journal& m_journal;
};

// Dialog-6 hooks that record the completion signal and the clearing of the scan-pending flag.
// ReaderCheckSequence expects the latter to be the last entry of every case.
class RecordingDlg6Hooks : public IPatchPkgDlg6Hooks {
public:
    explicit RecordingDlg6Hooks(Journal& journal) : m_journal(journal) {}
    void SignalCompletion() override { m_journal.Add("dlg6 completed"); }
    void ClearScanPending() override { m_journal.Add("dlg6 scan done"); }

private:
    Journal& m_journal;
};

// An EEPROM-over-USB object whose device operations only record their calls. Every call answers 1
// unless `failing` names it; the reader scan sets the reader count and the reset flag from the
// fields below, as the real scan does.
class RecordingDevice : public CEepromInfo_USB {
public:
    explicit RecordingDevice(Journal& journal) : m_journal(journal) {}

    uint32_t LoadLib() override { return Call("LoadLib"); }
    uint32_t LoadFun() override { return Call("LoadFun"); }
    // Records the call, then returns the base class's result, so whatever the base unload does
    // still happens. The `failing` list has no effect on this call.
    uint32_t UnloadLib() override {
        Call("UnloadLib");
        return CEepromInfo_USB::UnloadLib();
    }
    // The read leaves the first of m_misreads (taking it), else m_readImage, in the upload image; a failed
    // one then reports that no reader answered.
    uint32_t DT_Read() override {
        // The call is recorded first, and an image is stored even when the read fails. This is why
        // a quiet failed read can keep what it read.
        uint32_t result = Call("DT_Read");
        if (m_misreads.empty()) {
            SetUploadImage(m_readImage);
        } else {
            SetUploadImage(m_misreads.front());
            m_misreads.pop_front();
        }
        // Posted after the image is stored, so in the journal "DT_Read" comes before this failure
        // message.
        if (result == 0)
            BroadcastResult(UM_FAIL, 41511, 0);
        return result;
    }
    // The backup's read is the fake read too.
    uint32_t DT_ReadBeforeWrite() override { return DT_Read(); }
    uint32_t DT_Erase() override { return Call("DT_Erase"); }
    uint32_t DT_Update() override { return Call("DT_Update"); }
    uint32_t DT_Download() override {
        // StopFinishesQueuedRequestsThenEnds uses this handshake: it announces that the download
        // began, then blocks until the test releases it. This lets the test stop the worker in the
        // middle of a download.
        if (m_downloadStarted) {
            m_downloadStarted->set_value();
            m_downloadRelease->wait();
        }
        Merge();
        // The cancel flag is read only after the release, so the journal text shows whether a stop
        // posted during the wait reached the download.
        return Call(platform::StrPrintf("DT_Download cancel %u", IsCancelRequested()));
    }
    // A failed check shows the update tools "Check Device Info Fail!" as the reader's status.
    uint32_t DT_CheckDevInfo() override {
        uint32_t result = Call("DT_CheckDevInfo");
        // 41905 with 0x0120 stands in for the status a failing check would show.
        // EveryDeviceRequestEndsWithOneRecord expects this code in the history record.
        if (result == 0)
            BroadcastResult(UM_FW_STATUS, 41905, 0x0120);
        return result;
    }
    uint32_t DT_WaitCheckDevInfo(uint32_t flag) override {
        return Call(platform::StrPrintf("DT_WaitCheckDevInfo(%u)", flag));
    }
    uint32_t DT_GetFwVersion() override { return Call("DT_GetFwVersion"); }
    uint32_t DT_LoadFwVersion() override { return Call("DT_LoadFwVersion"); }
    uint32_t DT_UpdateSocket(uint32_t socket) override {
        Merge();
        // The text includes the worker's current socket, so a test can check that the worker sets
        // it before it calls the operation.
        return Call(
            platform::StrPrintf("DT_UpdateSocket(%u) current %d", socket, g_pVrkThread->GetCurrentSocket()));
    }
    uint32_t DT_UpdateReader(uint32_t index) override {
        return Call(platform::StrPrintf("DT_UpdateReader(%u)", index));
    }
    uint32_t DT_ScanReaders(uint32_t flag) override {
        // These are set before the call is recorded, as the real scan sets them. The worker then
        // decides from these fields whether to check, reset and wait.
        m_dwDevCount = m_dwScanFinds;
        m_bSkipReset = m_bScanSkipReset;
        return Call(platform::StrPrintf("DT_ScanReaders(%u)", flag));
    }
    uint32_t DT_CheckReaders() override { return Call("DT_CheckReaders"); }
    uint32_t DT_ResetReaders() override { return Call("DT_ResetReaders"); }
    uint32_t DT_WaitReaders() override { return Call("DT_WaitReaders"); }

    // Exact journal texts, arguments included, of the calls that answer 0. For example,
    // "DT_UpdateSocket(2) current 2" fails only the second socket.
    std::vector<std::string> failing;
    // When set, the writes keep the reader's vendor information: they merge it into their image, which
    // is then m_readImage.
    bool m_merges = false;
    // What an agreeing read returns once the misreads are used up. With m_merges set, it is also
    // the image the write ends with.
    std::vector<uint8_t> m_readImage;
    // Taken from the front, one per read, before m_readImage is returned.
    std::deque<std::vector<uint8_t>> m_misreads;
    // The reader count and reset flag that the next DT_ScanReaders installs.
    uint32_t m_dwScanFinds = 0;
    uint32_t m_bScanSkipReset = 0;
    // When set, the download announces its start and waits for the release before it looks at the
    // cancel flag.
    std::promise<void>* m_downloadStarted = nullptr;
    std::shared_future<void>* m_downloadRelease = nullptr;

private:
    // Runs before the write's Call, so the merged image is in place whether the write answers 1 or
    // 0.
    void Merge() {
        if (m_merges)
            m_mergedWrite = {m_readImage, 0};
    }
    uint32_t Call(const std::string& what) {
        m_journal.Add(what);
        // Answers 0 only when the full recorded text is in `failing`. Otherwise it answers 1.
        return std::find(failing.begin(), failing.end(), what) == failing.end() ? 1 : 0;
    }
    Journal& m_journal;
};

// Its Def Bin entry names the default image that DefaultImage looks up.
// ImageChangedCarriesZeroWithoutAnImage drops that entry to get a configuration without a default
// image.
constexpr const char* kEepromIni = "[Quillix Config]\nProject Type=Eeprom\nBus Type=USB\nDef Bin=EEU_7464\n";

// The default image that kEepromIni names, as the worker's initialisation loads it.
std::vector<uint8_t> DefaultImage() {
    std::vector<uint8_t> image;
    // Searches the built-in default images by name. If no entry matches, the result stays empty;
    // if several match, the last one is kept.
    for (const DefaultImageInfo& info : CIcTypeIni::DefaultImages()) {
        if (std::string(info.pszName) == "EEU_7464") {
            std::span<const uint8_t> bytes = FindDefaultImage(info.wId);
            image.assign(bytes.begin(), bytes.end());
        }
    }
    return image;
}

// A program folder with an IC INI file and the project configuration loaded from it, one recording
// dialog, the fake clock, and the worker started on demand. Every global a test sets is restored.
class VrkThreadTest : public testing::Test {
protected:
    // Every message the dialog receives is written to the same journal as the device calls. This
    // is how the tests can check how the two interleave.
    VrkThreadTest() : m_dlg3(m_journal), m_dlg6(m_journal) {
        m_dialog.onPost = [this](const testsupport::PostedMessage& message) {
            m_journal.Add(Message(message.id, message.wParam, message.lParam));
        };
    }

    // The table-driven tests also call this explicitly between cases. The globals are reset before
    // the folder is released, so nothing still points into the old folder.
    void TearDown() override {
        testsupport::ResetProcessGlobals();
        // Released before the next folder is made: a folder gives up the program-folder seam when it goes.
        m_folder.reset();
    }

    // Loads the project configuration from `icIni` in `folder` (a plain program folder unless given).
    void Configure(const std::string& icIni = kEepromIni,
                   std::unique_ptr<TempProgramFolder> folder = nullptr) {
        // A folder passed in, such as a SimReader that provides a simulated library, is used as it
        // is. Otherwise a fresh program folder is made. Either way, the folder exists before
        // chip.ini is written.
        m_folder = folder ? std::move(folder) : std::make_unique<TempProgramFolder>();
        // An empty string writes no chip.ini at all.
        if (!icIni.empty())
            m_folder->Write("chip.ini", icIni);
        g_pIcTypeIni = new CIcTypeIni();
        g_pIcTypeIni->ListIniFiles();
        g_pIcTypeIni->LoadIcIni();
        g_pIcTypeIni->Parse_ProjectType();
    }
    // Configures and installs the recording device as the device-type object.
    RecordingDevice& UseRecordingDevice(const std::string& icIni = kEepromIni) {
        Configure(icIni);
        // The caller gets a reference that stays valid only until the next reset of the globals.
        // Tests must not use it after TearDown.
        auto* device = new RecordingDevice(m_journal);
        g_pDevTypeInfo = device;
        return *device;
    }

    // Starts the worker, posts the requests, stops it and waits for its end.
    void Run(const std::vector<std::array<uint64_t, 3>>& requests) {
        // A failed ASSERT inside this void helper returns from Run only. The test then goes on to
        // its own checks, which fail in turn.
        ASSERT_NE(StartVrkThread(), nullptr);
        for (const auto& [id, wParam, lParam] : requests)
            ASSERT_TRUE(g_pVrkThread->PostThreadMessage(static_cast<uint32_t>(id), wParam,
                                                        static_cast<intptr_t>(lParam)));
        // The quit is posted after every request, so all queued requests run first. Join returns
        // only when the worker has ended and the journal is complete.
        g_pVrkThread->PostQuitMessage();
        g_pVrkThread->Join();
    }

    // What the recording device and dialog see around the requests of a test.
    static std::vector<std::string> Framed(std::vector<std::string> middle) {
        // With the recording device, every run begins by loading the library and announcing it,
        // and ends by unloading it and reporting that the worker ended.
        std::vector<std::string> all = {"LoadLib", "LoadFun", Message(UM_LIB_READY, 0, 0)};
        all.insert(all.end(), middle.begin(), middle.end());
        all.push_back("UnloadLib");
        all.push_back(Message(UM_WORKER_ENDED, 0, 0));
        return all;
    }

    testsupport::ProcessGlobals m_globals;
    platform::FakeClock m_clock;
    Journal m_journal;
    testsupport::RecordingDialog m_dialog;
    RecordingDlg3Hooks m_dlg3;
    RecordingDlg6Hooks m_dlg6;
    std::unique_ptr<TempProgramFolder> m_folder;
};

} // namespace

TEST_F(VrkThreadTest, LibraryOutcomeIsTheFirstAnswerBeforeAnyRequest) {
    struct Case {
        const char* name;
        bool simulated;
        std::string answer;
        std::vector<uint8_t> upload;
    } cases[] = {
        {"no library in the program folder", false, Message(UM_FATAL, 41501, 0), {}},
        {"simulated library", true, Message(UM_LIB_READY, 0, 0), DefaultImage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the globals even before the first case, so each case builds its own folder,
        // device object and dialog.
        TearDown();
        m_journal.Clear();
        std::unique_ptr<TempProgramFolder> folder;
        if (c.simulated)
            folder = std::make_unique<SimReader>("none");
        Configure(kEepromIni, std::move(folder));
        // The real device-type object is used here, not the recording one, so only dialog messages
        // appear in the journal.
        CreateDevTypeInfo();
        g_pMainDlg = &m_dialog;
        // A request posted at once still comes after the library's answer.
        Run({{UM_REQ_LOAD_DOWNLOAD_FILE, 0, 0}});
        // The load request fails with 41530 because no download file is named. It is still
        // answered after the library's outcome, and in the first case after a fatal 41501.
        EXPECT_EQ(m_journal.Plain(), (std::vector<std::string>{c.answer, Message(UM_FAIL, 41530, 0),
                                                               Message(UM_WORKER_ENDED, 0, 0)}));
        // Only a usable library leads on to the default image.
        EXPECT_EQ(std::vector<uint8_t>(g_pDevTypeInfo->GetDataUp(),
                                       g_pDevTypeInfo->GetDataUp() + g_pDevTypeInfo->GetDataUpSize()),
                  c.upload);
        EXPECT_FALSE(g_pDevTypeInfo->IsBound()) << "the library is released when the worker ends";
    }
}

TEST_F(VrkThreadTest, LibraryWithoutItsEntriesIsFatal) {
    RecordingDevice& device = UseRecordingDevice();
    // The library loads but its entry points do not: 41502 replaces the ready message, and the
    // library is still unloaded before the worker ends.
    device.failing = {"LoadFun"};
    g_pMainDlg = &m_dialog;
    Run({});
    EXPECT_EQ(m_journal.Plain(), (std::vector<std::string>{"LoadLib", "LoadFun", Message(UM_FATAL, 41502, 0),
                                                           "UnloadLib", Message(UM_WORKER_ENDED, 0, 0)}));
}

TEST_F(VrkThreadTest, InitialisationLoadsTheDefaultImageBeforeAnnouncingTheLibrary) {
    // Confirms that a default image is configured, so the probe's check below means something.
    ASSERT_EQ(DefaultImage().size(), 128u);
    UseRecordingDevice();
    // The dialog looks at the upload image as soon as the library is announced.
    class ImageProbe : public IResultDialog {
    public:
        // This probe is not journaled. It only captures the upload size at the moment of the
        // announcement; a size of 0 would mean the image came later.
        void PostMessage(uint32_t id, uintptr_t, intptr_t) override {
            if (id == UM_LIB_READY)
                size = g_pDevTypeInfo->GetDataUpSize();
        }
        uint32_t size = 0;
    } probe;
    g_pMainDlg = &probe;
    Run({});
    EXPECT_EQ(probe.size, DefaultImage().size());
}

TEST_F(VrkThreadTest, StartRuleCreatesOneWorker) {
    UseRecordingDevice();
    g_pMainDlg = &m_dialog;
    CVrkThread* first = StartVrkThread();
    ASSERT_NE(first, nullptr);
    // The second start returns the same worker. The single frame in the journal shows that the
    // library was loaded only once.
    EXPECT_EQ(StartVrkThread(), first) << "a second dialog finds the worker running";
    first->PostQuitMessage();
    first->Join();
    EXPECT_EQ(m_journal.Plain(), Framed({}));
}

TEST_F(VrkThreadTest, RequestsRunInPostingOrder) {
    UseRecordingDevice();
    g_pMainDlg = &m_dialog;
    // Requests of different kinds, including a repeated one, to check that they are handled
    // strictly in the order they were posted.
    Run({{UM_REQ_UPDATE, 0, 0},
         {UM_REQ_WAIT_CHECK_DEV_INFO, 1, 0},
         {UM_REQ_DOWNLOAD, 0, 0},
         {UM_REQ_CHECK_DEV_INFO, 0, 0},
         {UM_REQ_WAIT_CHECK_DEV_INFO, 0, 0},
         {UM_REQ_GET_FW_VERSION, 0, 0},
         {UM_REQ_UPDATE, 0, 0}});
    EXPECT_EQ(m_journal.Plain(),
              Framed({"DT_Update", "DT_WaitCheckDevInfo(1)", "DT_Download cancel 0", "DT_CheckDevInfo",
                      "DT_WaitCheckDevInfo(0)", "DT_GetFwVersion", "DT_Update"}));
}

TEST_F(VrkThreadTest, EachRequestCallsItsOperation) {
    struct Case {
        const char* name;
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
        std::vector<std::string> failing;
        std::vector<std::string> expected;
    } cases[] = {
        {"download", UM_REQ_DOWNLOAD, 0, 0, {}, {"DT_Download cancel 0"}},
        {"update", UM_REQ_UPDATE, 0, 0, {}, {"DT_Update"}},
        {"erase reports the default image",
         UM_REQ_ERASE,
         0,
         0,
         {},
         {"DT_Erase", Message(UM_IMAGE_CHANGED, 1, 0)}},
        {"failed erase too", UM_REQ_ERASE, 0, 0, {"DT_Erase"}, {"DT_Erase", Message(UM_IMAGE_CHANGED, 1, 0)}},
        {"check device info", UM_REQ_CHECK_DEV_INFO, 0, 0, {}, {"DT_CheckDevInfo"}},
        {"wait, then check", UM_REQ_WAIT_CHECK_DEV_INFO, 0, 0, {}, {"DT_WaitCheckDevInfo(0)"}},
        {"check without waiting", UM_REQ_WAIT_CHECK_DEV_INFO, 1, 0, {}, {"DT_WaitCheckDevInfo(1)"}},
        {"firmware versions", UM_REQ_GET_FW_VERSION, 0, 0, {}, {"DT_GetFwVersion"}},
        {"unknown request", 0x43a, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_journal.Clear();
        RecordingDevice& device = UseRecordingDevice();
        device.failing = c.failing;
        g_pMainDlg = &m_dialog;
        Run({{c.id, c.wParam, static_cast<uint64_t>(c.lParam)}});
        EXPECT_EQ(m_journal.Plain(), Framed(c.expected));
    }
}

TEST_F(VrkThreadTest, ReadReportsTheImageUnlessQuiet) {
    std::vector<uint8_t> readImage = DefaultImage();
    // Flipping bits in one byte gives a chip image that differs from the default one. ImageChanged
    // still carries 1 for it.
    readImage[4] ^= 0x5A; // a chip that differs from the default image but still checks out
    // For a blank chip, ImageChanged carries 0.
    std::vector<uint8_t> invalid(readImage.size(), 0x00);
    struct Case {
        const char* name;
        intptr_t lParam;
        bool readFails;
        std::vector<uint8_t> chip;
        std::vector<std::string> expected;
        std::vector<uint8_t> uploadAfter;
        // Reads that bring other bytes than the chip holds, before it reads right.
        size_t misreads = 0;
    } cases[] = {
        // What the dialog shows is read until two reads agree.
        {"read", 0, false, readImage, {"DT_Read", "DT_Read", Message(UM_IMAGE_CHANGED, 1, 0)}, readImage},
        {"read of a blank chip",
         0,
         false,
         invalid,
         {"DT_Read", "DT_Read", Message(UM_IMAGE_CHANGED, 0, 0)},
         invalid},
        {"a misread is read again",
         0,
         false,
         readImage,
         {"DT_Read", "DT_Read", "DT_Read", Message(UM_IMAGE_CHANGED, 1, 0)},
         readImage,
         1},
        {"reads that never agree fail and fall back to the default image",
         0,
         false,
         readImage,
         {"DT_Read", "DT_Read", "DT_Read", "DT_Read", Message(UM_FAIL, 41804, 0),
          Message(UM_IMAGE_CHANGED, 1, 0)},
         DefaultImage(),
         4},
        {"failed read falls back to the default image",
         0,
         true,
         readImage,
         {"DT_Read", Message(UM_FAIL, 41511, 0), Message(UM_IMAGE_CHANGED, 1, 0)},
         DefaultImage()},
        {"quiet read", 1, false, readImage, {"DT_Read"}, readImage},
        {"quiet failed read keeps what it read",
         1,
         true,
         readImage,
         {"DT_Read", Message(UM_FAIL, 41511, 0)},
         readImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_journal.Clear();
        RecordingDevice& device = UseRecordingDevice();
        device.m_readImage = c.chip;
        // Misread i has byte i flipped, so no misread equals another or the chip. With one
        // misread, the reads are misread, chip, chip: three reads. With four, all four reads
        // differ, and the case expects 41804 and a fall back to the default image.
        for (size_t i = 0; i < c.misreads; ++i) {
            device.m_misreads.push_back(c.chip);
            device.m_misreads.back().at(i) ^= 0x01;
        }
        if (c.readFails)
            device.failing = {"DT_Read"};
        g_pMainDlg = &m_dialog;
        // An lParam of 1 asks for a quiet read: one read, no re-reading and no ImageChanged
        // message.
        Run({{UM_REQ_READ, 0, static_cast<uint64_t>(c.lParam)}});
        EXPECT_EQ(m_journal.Plain(), Framed(c.expected));
        // Taken from the device after the worker ended, to check which image the read left behind.
        std::vector<uint8_t> upload(device.GetDataUp(), device.GetDataUp() + device.GetDataUpSize());
        EXPECT_EQ(upload, c.uploadAfter);
    }
}

TEST_F(VrkThreadTest, ImageChangedCarriesZeroWithoutAnImage) {
    // No default image configured: a failed read leaves no upload image at all.
    RecordingDevice& device = UseRecordingDevice("[Quillix Config]\nProject Type=Eeprom\nBus Type=USB\n");
    device.failing = {"DT_Read"};
    g_pMainDlg = &m_dialog;
    Run({{UM_REQ_READ, 0, 0}});
    EXPECT_EQ(device.GetDataUp(), nullptr);
    EXPECT_EQ(m_journal.Plain(),
              Framed({"DT_Read", Message(UM_FAIL, 41511, 0), Message(UM_IMAGE_CHANGED, 0, 0)}));
}

TEST_F(VrkThreadTest, LoadingTheDownloadFileAnswersWithItsCheck) {
    std::vector<uint8_t> good = DefaultImage();
    // The zero-filled image stands for another chip's file: FILE_LOADED carries 0 as its check,
    // and the request's lParam is echoed back in the second place.
    std::vector<uint8_t> foreign(good.size(), 0x00);
    struct Case {
        const char* name;
        const char* fileName;
        const std::vector<uint8_t>* content;
        intptr_t lParam;
        std::string expected;
    } cases[] = {
        {"valid image, then download", "fw.bin", &good, 1, Message(UM_FILE_LOADED, 1, 1)},
        {"valid image", "fw.bin", &good, 0, Message(UM_FILE_LOADED, 1, 0)},
        {"image of another chip", "fw.bin", &foreign, 1, Message(UM_FILE_LOADED, 0, 1)},
        {"missing file", "absent.bin", nullptr, 1, Message(UM_FAIL, 41530, 0)},
        {"empty path", "", nullptr, 0, Message(UM_FAIL, 41530, 0)},
        {"empty file", "fw.bin", nullptr, 0, Message(UM_FAIL, 41530, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_journal.Clear();
        RecordingDevice& device = UseRecordingDevice();
        // fw.bin is always written, empty when the case has no content. So "missing file" names
        // absent.bin, while "empty file" names an fw.bin that exists with no bytes.
        if (c.content)
            m_folder->Write("fw.bin", *c.content);
        else
            m_folder->Write("fw.bin", std::string());
        device.m_strDownloadFile = c.fileName;
        g_pMainDlg = &m_dialog;
        Run({{UM_REQ_LOAD_DOWNLOAD_FILE, 0, static_cast<uint64_t>(c.lParam)}});
        EXPECT_EQ(m_journal.Plain(), Framed({c.expected}));
        // The download buffer is compared only for cases that load bytes. The failing cases are
        // checked through their 41530 message alone.
        if (c.content) {
            EXPECT_EQ(
                std::vector<uint8_t>(device.GetDataDown(), device.GetDataDown() + device.GetDataDownSize()),
                *c.content);
        }
    }
}

TEST_F(VrkThreadTest, FetchingFirmwareIdsSignalsTheWaitingDialog) {
    struct Case {
        const char* name;
        bool dlg3;
        bool dlg6;
        bool fails;
        std::vector<std::string> expected;
    } cases[] = {
        {"single-reader dialog", true, false, false, {"DT_LoadFwVersion", "dlg3 completed"}},
        {"also after a failure", true, false, true, {"DT_LoadFwVersion", "dlg3 completed"}},
        {"multi-reader dialog", false, true, false, {"DT_LoadFwVersion", "dlg6 completed"}},
        {"no waiting dialog", false, false, false, {"DT_LoadFwVersion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_journal.Clear();
        RecordingDevice& device = UseRecordingDevice();
        if (c.fails)
            device.failing = {"DT_LoadFwVersion"};
        g_pMainDlg = &m_dialog;
        // A null hook pointer stands for "no dialog waiting". The last case expects only the
        // fetch, with no completion signal.
        g_pPatchPkgDlg3Hooks = c.dlg3 ? &m_dlg3 : nullptr;
        g_pPatchPkgDlg6Hooks = c.dlg6 ? &m_dlg6 : nullptr;
        Run({{UM_REQ_LOAD_FW_VERSION, 0, 0}});
        EXPECT_EQ(m_journal.Plain(), Framed(c.expected));
    }
}

TEST_F(VrkThreadTest, StopFinishesQueuedRequestsThenEnds) {
    RecordingDevice& device = UseRecordingDevice();
    g_pMainDlg = &m_dialog;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    device.m_downloadStarted = &started;
    device.m_downloadRelease = &released;

    ASSERT_NE(StartVrkThread(), nullptr);
    g_pVrkThread->PostThreadMessage(UM_REQ_DOWNLOAD, 0, 0);
    g_pVrkThread->PostThreadMessage(UM_REQ_CHECK_DEV_INFO, 0, 0);
    // Blocks until the worker is inside DT_Download, so the stop below lands in the middle of a
    // running operation.
    started.get_future().wait();
    // The user closes the dialog while the download runs.
    StopVrkThread(m_dialog);
    // After the stop, new posts are refused, but the check that was already queued still runs
    // after the download.
    EXPECT_FALSE(g_pVrkThread->PostThreadMessage(UM_REQ_UPDATE, 0, 0)) << "nothing is taken after the stop";
    // Releasing the download lets it read the cancel flag, which the stop has set by now, so the
    // journal shows "cancel 1".
    release.set_value();
    g_pVrkThread->Join();

    EXPECT_EQ(m_journal.Plain(), Framed({"DT_Download cancel 1", "DT_CheckDevInfo"}));
}

TEST_F(VrkThreadTest, StopWithoutWorkerEndsTheDialogAtOnce) {
    // With no worker running, the stop answers the dialog at once and leaves its cancel flag at 0.
    StopVrkThread(m_dialog);
    EXPECT_EQ(m_journal.Plain(), std::vector<std::string>{Message(UM_WORKER_ENDED, 0, 0)});
    EXPECT_EQ(m_dialog.GetCancelFlag(), 0u);
}

// A customize-UI value of 5 walks the station's sockets and announces each one. The other values
// walk m_dwDevCount readers. Sleeps: 100 ms after each successful step, 3000 ms at the end, and
// 1000 ms after a failed socket. For example, in the full station case the sockets start at +0,
// +100 and +200, then 100 ms plus 3000 ms puts ALL_UPDATED at +3300.
TEST_F(VrkThreadTest, UpdateLoopSequencesAndPauses) {
    const std::string progress = Message(UM_PROGRESS, 0, 0);
    struct Case {
        const char* name;
        uint32_t customizeUI;
        uint32_t readers;
        std::vector<std::string> failing;
        std::vector<std::string> expected;
        std::vector<uint32_t> sleeps;
        int32_t socketAfter;
    } cases[] = {
        {"station, every socket updated",
         5,
         0,
         {},
         {"+0 " + Message(UM_SOCKET_BEGIN, 0, 0), "+0 " + progress, "+0 DT_UpdateSocket(1) current 1",
          "+100 " + Message(UM_SOCKET_BEGIN, 1, 0), "+100 " + progress, "+100 DT_UpdateSocket(2) current 2",
          "+200 " + Message(UM_SOCKET_BEGIN, 2, 0), "+200 " + progress, "+200 DT_UpdateSocket(3) current 3",
          "+3300 " + Message(UM_ALL_UPDATED, 0, 0)},
         {100, 100, 100, 3000},
         3},
        {"station, second socket fails",
         5,
         0,
         {"DT_UpdateSocket(2) current 2"},
         {"+0 " + Message(UM_SOCKET_BEGIN, 0, 0), "+0 " + progress, "+0 DT_UpdateSocket(1) current 1",
          "+100 " + Message(UM_SOCKET_BEGIN, 1, 0), "+100 " + progress, "+100 DT_UpdateSocket(2) current 2",
          "+1100 " + Message(UM_UPDATE_STOPPED, 0, 0)},
         {100, 1000},
         2},
        {"station, first socket fails",
         5,
         0,
         {"DT_UpdateSocket(1) current 1"},
         {"+0 " + Message(UM_SOCKET_BEGIN, 0, 0), "+0 " + progress, "+0 DT_UpdateSocket(1) current 1",
          "+1000 " + Message(UM_UPDATE_STOPPED, 0, 0)},
         {1000},
         1},
        {"two readers updated",
         6,
         2,
         {},
         {"+0 " + progress, "+0 DT_UpdateReader(1)", "+100 " + progress, "+100 DT_UpdateReader(2)",
          "+3200 " + Message(UM_ALL_UPDATED, 2, 2)},
         {100, 100, 3000},
         0},
        {"second of three readers fails",
         0,
         3,
         {"DT_UpdateReader(2)"},
         {"+0 " + progress, "+0 DT_UpdateReader(1)", "+100 " + progress, "+100 DT_UpdateReader(2)",
          "+3100 " + Message(UM_UPDATE_STOPPED, 1, 3)},
         {100, 3000},
         0},
        {"no reader counted", 6, 0, {}, {"+3000 " + Message(UM_ALL_UPDATED, 0, 0)}, {3000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_journal.Clear();
        m_clock.ClearSleeps();
        RecordingDevice& device = UseRecordingDevice();
        device.failing = c.failing;
        // The reader count is set directly, since this loop uses no scan.
        device.m_dwDevCount = c.readers;
        g_dwCustomizeUI = c.customizeUI;
        g_pPatchPkgDlg5 = &m_dialog;
        // A marker request starts the timed part of the journal.
        Run({{UM_REQ_UPDATE, 0, 0}, {UM_REQ_UPDATE_ALL, 0, 0}});
        std::vector<std::string> expected = {"+0 DT_Update"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        std::vector<std::string> timed = m_journal.TimedFrom("DT_Update");
        ASSERT_GE(timed.size(), 2u);
        // Drops UnloadLib and WORKER_ENDED, whose timing is not part of the loop.
        timed.resize(timed.size() - 2); // the worker's end
        EXPECT_EQ(timed, expected);
        EXPECT_EQ(m_clock.Sleeps(), c.sleeps);
        // Station runs leave the current socket at the last one begun (1-based). The reader loops
        // leave it at 0.
        EXPECT_EQ(g_pVrkThread->GetCurrentSocket(), c.socketAfter);
    }
}

TEST_F(VrkThreadTest, ReaderCheckSequence) {
    struct Case {
        const char* name;
        intptr_t lParam;
        uint32_t found;
        uint32_t skipReset;
        std::vector<std::string> expected;
    } cases[] = {
        {"no reader: only the flag is cleared", 0, 0, 0, {"+0 DT_ScanReaders(0)", "+0 dlg6 scan done"}},
        {"readers that need a restart",
         0,
         2,
         0,
         {"+0 DT_ScanReaders(0)", "+0 DT_CheckReaders", "+1000 DT_ResetReaders", "+1000 DT_WaitReaders",
          "+2000 " + Message(UM_READERS_CHECKED, 0, 0), "+2000 dlg6 scan done"}},
        {"short scan of a reader that needs no restart",
         1,
         1,
         1,
         {"+0 DT_ScanReaders(1)", "+0 DT_CheckReaders", "+1000 " + Message(UM_READERS_CHECKED, 0, 0),
          "+1000 dlg6 scan done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_journal.Clear();
        RecordingDevice& device = UseRecordingDevice();
        // With 0 found, only the scan flag is cleared. With readers found and no skip, the check
        // is followed by a 1000 ms sleep, a reset, a wait and another 1000 ms sleep. With skip
        // set, the reset and the wait are left out.
        device.m_dwScanFinds = c.found;
        device.m_bScanSkipReset = c.skipReset;
        g_pPatchPkgDlg6 = &m_dialog;
        g_pPatchPkgDlg6Hooks = &m_dlg6;
        Run({{UM_REQ_CHECK_READERS, 0, static_cast<uint64_t>(c.lParam)}});
        // Strips the leading "+0 " from the first expected entry to get the marker text. This
        // works only because every case's first entry starts with "+0 ".
        std::vector<std::string> timed = m_journal.TimedFrom(c.expected.front().substr(3));
        ASSERT_GE(timed.size(), 2u);
        timed.resize(timed.size() - 2); // the worker's end
        EXPECT_EQ(timed, c.expected);
    }
}

namespace {

// Keeps the records in memory; with `fail` it refuses them as an unwritable database does.
class MemoryRecorder : public IHistoryRecorder {
public:
    MemoryRecorder() { SetHistoryRecorderOverride(this); }
    ~MemoryRecorder() override { SetHistoryRecorderOverride(nullptr); }
    bool Append(const OperationRecord& record, std::string& error) override {
        // Appends arrive from the worker thread, hence the lock.
        std::lock_guard lock(m_lock);
        if (fail) {
            // The error text is what HistoryThatCannotBeWrittenOnlyAddsANote looks for in the
            // history note.
            error = "disk I/O error";
            return false;
        }
        records.push_back(record);
        return true;
    }
    // One line per record: "<tool> <operation> <result> socket <n> serial <text>". A record
    // without a socket shows 0. Call it only after the worker has been joined.
    std::vector<std::string> Summary() const {
        std::vector<std::string> lines;
        for (const OperationRecord& r : records)
            lines.push_back(platform::StrPrintf("%s %s %u socket %u serial %s", r.tool.c_str(),
                                                r.operation.c_str(), r.result, r.socket.value_or(0),
                                                r.serial.c_str()));
        return lines;
    }

    bool fail = false;
    std::vector<OperationRecord> records;

private:
    std::mutex m_lock;
};

} // namespace

TEST_F(VrkThreadTest, EveryDeviceRequestEndsWithOneRecord) {
    struct Case {
        const char* name;
        uint32_t customizeUI;
        std::vector<std::array<uint64_t, 3>> requests;
        std::vector<std::string> failing;
        std::vector<std::string> records;
        bool merges = false;
    } cases[] = {
        {"read", 0, {{UM_REQ_READ, 0, 0}}, {}, {"main read 0 socket 0 serial "}},
        {"failed read keeps its code",
         0,
         {{UM_REQ_READ, 0, 0}},
         {"DT_Read"},
         {"main read 41511 socket 0 serial "}},
        {"download, erase and update",
         0,
         {{UM_REQ_DOWNLOAD, 0, 0}, {UM_REQ_ERASE, 0, 0}, {UM_REQ_UPDATE, 0, 0}},
         {"DT_Erase"},
         {"main download 0 socket 0 serial ", "main erase 1 socket 0 serial ",
          "main update 0 socket 0 serial 00007464"}},
        {"loading a file reaches no reader", 0, {{UM_REQ_LOAD_DOWNLOAD_FILE, 0, 0}}, {}, {}},
        {"station, one record per socket, up to the failing one",
         5,
         {{UM_REQ_UPDATE_ALL, 0, 0}},
         {"DT_UpdateSocket(2) current 2"},
         {"station update-firmware 0 socket 1 serial SN-A",
          "station update-firmware 1 socket 2 serial SN-B"}},
        {"writes that keep the reader's information record the serial number the memory holds",
         5,
         {{UM_REQ_UPDATE_ALL, 0, 0}, {UM_REQ_DOWNLOAD, 0, 0}},
         {},
         {"station update-firmware 0 socket 1 serial 00007464",
          "station update-firmware 0 socket 2 serial 00007464",
          "station update-firmware 0 socket 3 serial 00007464",
          "station download 0 socket 0 serial 00007464"},
         true},
        {"update tool", 1, {{UM_REQ_CHECK_DEV_INFO, 0, 0}}, {}, {"update-1 check-device 0 socket 0 serial "}},
        {"failed check of an update tool keeps the code it showed",
         1,
         {{UM_REQ_CHECK_DEV_INFO, 0, 0}},
         {"DT_CheckDevInfo"},
         {"update-1 check-device 41905 socket 0 serial "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        MemoryRecorder recorder;
        RecordingDevice& device = UseRecordingDevice();
        device.failing = c.failing;
        device.m_merges = c.merges;
        device.m_readImage = DefaultImage();
        // The station records take their serials from these socket texts, except when the writes
        // merge the reader's information.
        device.m_strSocketText[0] = "SN-A";
        device.m_strSocketText[1] = "SN-B";
        g_dwCustomizeUI = c.customizeUI;
        g_pMainDlg = &m_dialog;
        Run(c.requests);
        EXPECT_EQ(recorder.Summary(), c.records);
    }
}

TEST_F(VrkThreadTest, HistoryThatCannotBeWrittenOnlyAddsANote) {
    MemoryRecorder recorder;
    // The refusal goes into a UM_HISTORY_NOTE and the note text. The operation itself and its
    // messages are otherwise unchanged.
    recorder.fail = true;
    UseRecordingDevice();
    g_pMainDlg = &m_dialog;
    Run({{UM_REQ_DOWNLOAD, 0, 0}});
    EXPECT_EQ(m_journal.Plain(), Framed({"DT_Download cancel 0", Message(UM_HISTORY_NOTE, 0, 0)}));
    EXPECT_NE(LastHistoryNote().find("disk I/O error"), std::string::npos) << LastHistoryNote();
}

// The backup is the only copy of what the write replaces: it is read until two reads agree.
TEST_F(VrkThreadTest, BackupReadsQuietlyBeforeTheWriteAndAFailedOneStopsIt) {
    struct Case {
        const char* name;
        bool folderIsAFile;
        size_t misreads;
        std::vector<std::string> expected;
        std::vector<std::string> records;
    } cases[] = {
        {"backup written",
         false,
         0,
         {"DT_Read", "DT_Read", "DT_Download cancel 0"},
         {"main backup 0 socket 0 serial ", "main download 0 socket 0 serial "}},
        {"a misread is read again",
         false,
         1,
         {"DT_Read", "DT_Read", "DT_Read", "DT_Download cancel 0"},
         {"main backup 0 socket 0 serial ", "main download 0 socket 0 serial "}},
        {"reads that never agree stop the write",
         false,
         4,
         {"DT_Read", "DT_Read", "DT_Read", "DT_Read", Message(UM_FAIL, 41531, 0)},
         // The write the backup stopped has its record too, with the code the run ended with.
         {"main backup 41804 socket 0 serial ", "main download 41531 socket 0 serial "}},
        {"backup fails",
         true,
         0,
         {"DT_Read", "DT_Read", Message(UM_FAIL, 41531, 0)},
         {"main backup 41531 socket 0 serial ", "main download 41531 socket 0 serial "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_journal.Clear();
        MemoryRecorder recorder;
        RecordingDevice& device = UseRecordingDevice();
        device.m_readImage = DefaultImage();
        // Each misread has another bit flipped, so no two of them agree.
        for (size_t i = 0; i < c.misreads; ++i) {
            device.m_misreads.push_back(device.m_readImage);
            device.m_misreads.back().at(i) ^= 0x01;
        }
        // A file named like the backup folder means the folder cannot be created. The failure
        // detail for 41531 must say so.
        if (c.folderIsAFile)
            m_folder->Write("backups", "not a folder");
        // The configuration is local to the iteration, so the global is cleared right after Run,
        // before the object goes out of scope.
        CIniFile config;
        config.SetEntry("Quillix Config", "Backup Folder", "backups");
        g_pConfigIni = &config;
        g_pMainDlg = &m_dialog;
        Run({{UM_REQ_DOWNLOAD, 0, 0}});
        g_pConfigIni = nullptr;
        EXPECT_EQ(m_journal.Plain(), Framed(c.expected));
        EXPECT_EQ(recorder.Summary(), c.records);
        if (c.folderIsAFile) {
            const std::string detail = FailureDetailFor(41531);
            EXPECT_NE(detail.find("backups: the folder cannot be created"), std::string::npos) << detail;
        }
        // When the reads never agree, no backup file may be left in the folder.
        if (c.misreads == 4) {
            EXPECT_TRUE(platform::FindFiles(m_folder->File("backups"), "*.bin").empty()) << "no backup file";
        }
        ASSERT_EQ(recorder.records.size(), 2u);
        // A successful backup's dump file must hold exactly the agreed image, byte for byte.
        if (recorder.records[0].result == 0) {
            EXPECT_EQ(testsupport::ReadFileBytes(recorder.records[0].dumpPath),
                      std::string(device.m_readImage.begin(), device.m_readImage.end()));
        }
    }
}

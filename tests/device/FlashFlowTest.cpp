/*
 * Drives CFlashInfo_USB's read, erase, download, update and silent operations against a SimReader
 * that simulates one or more USB readers. Results are checked through four channels: the
 * simulator's journal of entry calls, the flash content, the messages posted to a recording
 * dialog, and the sleeps recorded by a fake clock. Start writes an IC INI file, loads it into the
 * global IC table, sets the global bus and project types, loads the device's entries, installs the
 * dialog and clears the journal. TearDown undoes all of this, and ForEach calls it after every
 * table case so each case starts on a fresh reader. kMethods lists the three access methods that
 * the presets select, so one test body covers each method.
 */
#include "core/Broadcast.h"
#include "core/FailureDetail.h"
#include "core/MessageIds.h"
#include "device/flash/FlashInfo.h"
#include "model/IcTypeIni.h"
#include "model/SilentFiles.h"
#include "platform/FakeClock.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

using testsupport::SimReader;

namespace {

// One access method of the simulated FLASH, as the reader's status bytes select it.
struct Method {
    // Name of the simulator preset that brings up a reader using this method.
    const char* preset;
    uint32_t mode;
    // Expected default code-area size, used both as the image size and as the read length.
    uint32_t codeSize; // derived from status byte 7
    const char* erase;
    const char* write;      // block write entry, or the control-pipe packet entry
    const char* read;       // null: the method cannot read
    const char* eraseReset; // the restart after an erase
    // Leading numeric arguments expected on the restart after an erase: 0 for both block methods,
    // none for the control pipe.
    std::vector<uint32_t> eraseResetArgs;
};

// Order matters: ImageLargerThanTheCodeAreaIsRefusedBeforeTheErase picks entries by index, with 0
// as the 32-bit block method, 1 as the 16-bit one and 2 as the control pipe.
const Method kMethods[] = {
    {"flash-usb",
     kFlashOp32,
     0x20000,
     "QDEraseFlash2",
     "QDWriteFlash2",
     "QDReadFlash2",
     "QDRst2FlashCode",
     {0}},
    {"flash-usb16",
     kFlashOp16,
     0xF000,
     "QDEraseFlash",
     "QDWriteFlash",
     "QDReadFlash",
     "QDRst2FlashCode",
     {0}},
    {"flash-usb-ctrl",
     kFlashOpCtrlPipe,
     0xD000,
     "QDDmEraseFlash",
     "QDDmWriteFlashWithRetry",
     nullptr,
     "QDDmResetRom",
     {}},
};

// The layout of the sample FLASH IC INI file: the vendor fields relative to the vendor area.
constexpr const char* kLayout = "PreOffset=0\nConfig Addr=8\nConfig DataMode=10\n"
                                "VID AddrMode=100\nVID Addr=2\nVID Mask=0xFF\nVID DataMode=21\n"
                                "PID AddrMode=100\nPID Addr=4\nPID Mask=0xFF\nPID DataMode=21\n"
                                "USBSTR Addr=9\n";

// An entry call of the journal: its name and its leading numeric arguments.
struct Call {
    // Entry name exactly as journaled, compared with == by CallsOf and IndexOf.
    std::string name;
    std::vector<uint32_t> args;
};

// The USB FLASH device type on a simulated reader, with the fake clock, the journal on and a recording
// main dialog.
class FlashFlowTest : public testing::Test {
protected:
    // `settings` are lines of "Vendor Info M1" besides the layout.
    void Start(const std::string& preset, const std::string& settings = "") {
        // A new simulator for each Start, so faults, status bytes and flash content from an
        // earlier case cannot leak into this one.
        m_sim = std::make_unique<SimReader>(preset);
        // The layout and the settings share the [Vendor Info M1] section, so a "Flash ..." or "Rom
        // ..." setting passed by a test sits next to the vendor layout keys.
        m_sim->Write("chip.ini", std::string("[Quillix Config]\nProject Type=Flash\nBus Type=USB\n"
                                             "[Vendor Info M1]\n") +
                                     kLayout + settings);
        g_pIcTypeIni = new CIcTypeIni();
        // chip.ini is written first because ListIniFiles and LoadIcIni read the files present at
        // this point.
        g_pIcTypeIni->ListIniFiles();
        g_pIcTypeIni->LoadIcIni();
        g_BusType = USB;
        g_ProjectType = FLASH;
        m_flash = std::make_unique<CFlashInfo_USB>();
        // A 0 from either load stops the test before any operation runs.
        ASSERT_EQ(m_flash->LoadLib(), 1u);
        ASSERT_EQ(m_flash->LoadFun(), 1u);
        g_pMainDlg = &m_dialog;
        m_sim->MustSim("journal on");
        // Clearing after setup leaves only the calls made from here on, so journal indexes count
        // from the operation under test.
        m_sim->MustSim("journal clear");
    }
    void Start(const Method& method, const std::string& settings = "") { Start(method.preset, settings); }
    // Destroys the device before the simulator it talks to. gtest calls this again after the test
    // body, so after ForEach's last case it runs a second time on already-empty pointers.
    void TearDown() override {
        m_flash.reset();
        m_sim.reset();
        testsupport::ResetProcessGlobals();
        m_dialog.Clear();
        m_clock.ClearSleeps();
    }
    // The user cancels when a progress message of at least `percent` arrives.
    void CancelAtProgress(uintptr_t percent) {
        // The flag is set from inside the post itself, so the operation sees it at its next check.
        // A threshold of 21, for example, trips on the first block-loop progress above the 20
        // reported before the loop.
        m_dialog.onPost = [this, percent](const testsupport::PostedMessage& message) {
            if (message.id == UM_PROGRESS && message.wParam >= percent)
                m_dialog.SetCancelFlag();
        };
    }
    // Runs the cases of a table one after the other, each on a fresh reader.
    template <typename Case, size_t N, typename Body> void ForEach(const Case (&cases)[N], Body body) {
        // The body must call Start itself; one fixture instance is reused, and TearDown between
        // cases resets it.
        for (const Case& c : cases) {
            body(c);
            TearDown();
        }
    }

    std::vector<uint8_t> Flash() const {
        // Reads reader 0's whole flash through the simulator's own command rather than through the
        // device under test.
        std::string path = m_sim->File("flash-now.bin");
        m_sim->MustSim("read 0 flash " + path);
        std::string bytes = testsupport::ReadFileBytes(path);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    void SetFlash(const std::vector<uint8_t>& content) const {
        m_sim->Write("flash-set.bin", content);
        m_sim->MustSim("write 0 flash " + m_sim->File("flash-set.bin"));
    }
    std::vector<Call> Calls() const {
        std::vector<Call> calls;
        for (const std::string& line : m_sim->Journal()) {
            // A line that starts with '[' has a prefix up to "] " that is skipped. For example,
            // "[x] QDWriteMem(0xFC02, 0x1) -> ..." gives the name QDWriteMem and the arguments
            // 0xFC02 and 1.
            size_t start = line.rfind('[', 0) == 0 ? line.find(']') + 2 : 0;
            size_t open = line.find('(', start);
            Call call{line.substr(start, open - start), {}};
            // Numbers, buffers as their length, pointers as the value they hold.
            size_t close = line.find(") -> ", open);
            std::istringstream args(line.substr(open + 1, close - open - 1));
            for (std::string arg; std::getline(args, arg, ',');) {
                arg.erase(0, arg.find_first_not_of(' '));
                unsigned value = 0;
                // Only "0x..", "&0x.." and "buf[n]" arguments are kept, and anything else is
                // dropped, so args.at(i) counts only the numeric ones.
                if (std::sscanf(arg.c_str(), "0x%x", &value) == 1 ||
                    std::sscanf(arg.c_str(), "&0x%x", &value) == 1 ||
                    std::sscanf(arg.c_str(), "buf[%u]", &value) == 1)
                    call.args.push_back(value);
            }
            calls.push_back(call);
        }
        return calls;
    }
    std::vector<Call> CallsOf(const std::string& name) const {
        // Filters the full journal by exact name and keeps journal order, so at(0) is the first
        // such call.
        std::vector<Call> calls = Calls();
        calls.erase(std::remove_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name != name; }),
                    calls.end());
        return calls;
    }
    bool Called(const std::string& name) const { return !CallsOf(name).empty(); }
    // Position of the first call of `name` in the journal, or -1.
    long IndexOf(const std::vector<Call>& calls, const std::string& name) const {
        auto it = std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; });
        // Returns -1 when absent, which makes an EXPECT_GT against a present index fail instead of
        // passing by accident.
        return it == calls.end() ? -1 : it - calls.begin();
    }
    // (address, length) of each block write, in journal order.
    std::vector<std::pair<uint32_t, uint32_t>> BlockWrites(const char* entry) const {
        std::vector<std::pair<uint32_t, uint32_t>> blocks;
        // Takes the first two numeric arguments as address and length. The same shape serves block
        // reads, as in ReadShortensTheLastBlockAndRetriesEachBlock, and at() throws when a call
        // has fewer.
        for (const Call& call : CallsOf(entry))
            blocks.emplace_back(call.args.at(0), call.args.at(1));
        return blocks;
    }
    std::vector<uintptr_t> Failures() const { return m_dialog.Of(UM_FAIL); }
    std::vector<uintptr_t> Successes() const { return m_dialog.Of(UM_SUCCEED); }

    // A firmware image of `size` bytes unlike the factory content, with a vendor block 256 bytes before
    // its end when `vid` is not 0.
    static std::vector<uint8_t> Image(uint32_t size, uint16_t vid = 0) {
        std::vector<uint8_t> image(size);
        // Byte i is (i·7 + 3) mod 256, so byte 0 is 3 and byte 1 is 10. No long run of 0xFF
        // appears, so an image can be told apart from erased flash.
        for (uint32_t i = 0; i < size; ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        // Images under 256 bytes get no vendor block even when vid is set.
        if (vid != 0 && size >= 256) {
            uint8_t* block = image.data() + size - 256;
            std::fill(block, block + 256, 0x00);
            // Offsets follow kLayout: 0x55 0xAA first, VID high byte first at 2, PID bytes at 4,
            // config at 8, and at 9 three strings, each led by its total length and a 3. Bytes 128
            // to 255 are filled with 0x5A.
            block[0] = 0x55;
            block[1] = 0xAA;
            block[2] = static_cast<uint8_t>(vid >> 8);
            block[3] = static_cast<uint8_t>(vid);
            block[4] = 0x77;
            block[5] = 0x88;
            block[8] = 0x60;
            const uint8_t strings[] = {5, 3, 'N', 'E', 'W', 4, 3, 'P', 'R', 4, 3, 'S', 'N'};
            std::memcpy(block + 9, strings, sizeof(strings));
            std::fill(block + 128, block + 256, 0x5A);
        }
        return image;
    }

    // Records each requested sleep instead of waiting, so tests can compare exact sleep lists.
    platform::FakeClock m_clock;
    std::unique_ptr<SimReader> m_sim;
    std::unique_ptr<CFlashInfo_USB> m_flash;
    testsupport::RecordingDialog m_dialog;
};

// The progress a block loop reports between `from` and `from` + 35.
std::vector<uintptr_t> BlockProgress(uint32_t from, uint32_t size, uint32_t block) {
    // One value per block, where the last block may be short. For example, from 55 with size
    // 0x3000 and block 4096, the values are 55+11, 55+23 and 55+35, that is 66, 78 and 90.
    std::vector<uintptr_t> values;
    for (uint32_t address = 0; address < size;) {
        address += std::min(block, size - address);
        // The product is computed in 64 bits so that 35 × address cannot overflow for any 32-bit
        // size.
        values.push_back(from + uint64_t{35} * address / size);
    }
    return values;
}

std::vector<uintptr_t> Concat(std::initializer_list<std::vector<uintptr_t>> parts) {
    std::vector<uintptr_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(FlashFlowTest, ReadBringsTheCodeAreaAndRestartsTheReader) {
    // A readable method reports 10 and 20, one progress value per 4096-byte block from 55, then
    // 100. It restarts with argument 1 after the read and closes the device last. The control pipe
    // refuses the read without calling any read, erase, write or verify entry.
    ForEach(kMethods, [&](const Method& m) {
        Start(m);
        std::vector<uint8_t> flash = Flash();
        uint32_t result = m_flash->DT_Read();
        if (!m.read) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41704}));
            for (const char* entry : {"QDReadFlash", "QDReadFlash2", "QDDmEraseFlash",
                                      "QDDmWriteFlashWithRetry", "QDDmVerifyFlashWithRetry"})
                EXPECT_FALSE(Called(entry)) << entry;
            return;
        }
        ASSERT_EQ(result, 1u) << m.preset;
        ASSERT_EQ(m_flash->GetDataUpSize(), m.codeSize);
        // Only the first codeSize bytes are compared, since the simulated flash can be larger than
        // the code area.
        EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + m.codeSize, m_flash->GetDataUp())) << m.preset;
        EXPECT_EQ(m_dialog.Of(UM_PROGRESS), Concat({{10, 20}, BlockProgress(55, m.codeSize, 4096), {100}}));
        EXPECT_EQ(Successes(), (std::vector<uintptr_t>{41751}));
        std::vector<Call> calls = Calls();
        EXPECT_EQ(calls.back().name, "QDClose");
        EXPECT_GT(IndexOf(calls, "QDRst2FlashCode"), IndexOf(calls, m.read)) << "restart after the read";
        EXPECT_EQ(CallsOf("QDRst2FlashCode").at(0).args, (std::vector<uint32_t>{1}));
        // A zero handle shows that the device was closed on the way out.
        EXPECT_EQ(m_flash->m_hDev, 0u);
    });
}

TEST_F(FlashFlowTest, ReadShortensTheLastBlockAndRetriesEachBlock) {
    // Code size 0x1800 with 0x1000-byte blocks gives a full block at 0 and a short block of 0x800
    // at 0x1000. Each block gets up to 8 attempts, and a failed read skips the restart.
    struct Case {
        const char* preset;
        const char* entry;
        const char* fault;
        uint32_t result;
    } cases[] = {
        {"flash-usb", "QDReadFlash2", "fail QDReadFlash2 7", 1},   // the 8th attempt succeeds
        {"flash-usb", "QDReadFlash2", "fail QDReadFlash2 8", 0},   // all 8 fail
        {"flash-usb16", "QDReadFlash", "fail QDReadFlash 7", 1},   // same on the 16-bit method
        {"flash-usb16", "QDReadFlash", "fail QDReadFlash 8 1", 0}, // the second block fails
    };
    ForEach(cases, [&](const Case& c) {
        Start(c.preset, "Flash CodeSize=0x1800\nFlash BlockSize=0x1000\n");
        m_sim->MustSim(std::string("fault 0 ") + c.fault);
        EXPECT_EQ(m_flash->DT_Read(), c.result) << c.fault;
        if (c.result) {
            std::vector<std::pair<uint32_t, uint32_t>> reads = BlockWrites(c.entry);
            // Nine reads: eight attempts on the first block (seven failed, one good) and one on
            // the second.
            ASSERT_EQ(reads.size(), 9u);
            EXPECT_EQ(reads.back(), std::make_pair(0x1000u, 0x800u));
            EXPECT_TRUE(Failures().empty());
        } else {
            EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41704}));
            EXPECT_FALSE(Called("QDRst2FlashCode")) << "no restart after a failed read";
        }
    });
}

TEST_F(FlashFlowTest, EraseClearsTheFlashAndRestartsTheReader) {
    // Every method leaves the whole flash at 0xFF, reports only 10, 20 and 100, and calls its own
    // restart entry after the erase.
    ForEach(kMethods, [&](const Method& m) {
        Start(m);
        ASSERT_EQ(m_flash->DT_Erase(), 1u) << m.preset;
        std::vector<uint8_t> flash = Flash();
        EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
        EXPECT_EQ(m_dialog.Of(UM_PROGRESS), (std::vector<uintptr_t>{10, 20, 100}));
        EXPECT_EQ(Successes(), (std::vector<uintptr_t>{41752}));
        std::vector<Call> calls = Calls();
        long erase = IndexOf(calls, m.erase);
        ASSERT_GE(erase, 0);
        ASSERT_GT(IndexOf(calls, m.eraseReset), erase);
        EXPECT_EQ(CallsOf(m.eraseReset).at(0).args, m.eraseResetArgs);
    });
}

TEST_F(FlashFlowTest, FailedEraseOrRestartReportsItsCode) {
    // A failed restart reports a code of its own, distinct from a failed erase, and neither case
    // posts a success.
    struct Case {
        const char* preset;
        const char* fault;
        uintptr_t code;
    } cases[] = {
        {"flash-usb", "fail QDEraseFlash2 1", 41705},       {"flash-usb16", "fail QDEraseFlash 1", 41705},
        {"flash-usb-ctrl", "fail QDDmEraseFlash 1", 41705}, {"flash-usb", "fail QDRst2FlashCode 3", 41512},
        {"flash-usb-ctrl", "fail QDDmResetRom 3", 41512},
    };
    ForEach(cases, [&](const Case& c) {
        Start(c.preset);
        m_sim->MustSim(std::string("fault 0 ") + c.fault);
        EXPECT_EQ(m_flash->DT_Erase(), 0u) << c.fault;
        EXPECT_EQ(Failures(), (std::vector<uintptr_t>{c.code})) << c.fault;
        EXPECT_TRUE(Successes().empty());
    });
}

TEST_F(FlashFlowTest, DownloadWritesVerifiesAndRestarts) {
    // The image must land in flash and the erase must come before the first write. Block methods
    // report write progress from 20 and read-back progress from 55, then restart. The control pipe
    // reports coarse steps and verifies packet by packet instead of reading back.
    ForEach(kMethods, [&](const Method& m) {
        Start(m);
        std::vector<uint8_t> image = Image(m.codeSize);
        m_flash->SetDownloadImage(image);
        ASSERT_EQ(m_flash->DT_Download(), 1u) << m.preset;
        std::vector<uint8_t> flash = Flash();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin())) << m.preset;
        EXPECT_EQ(Successes(), (std::vector<uintptr_t>{41754}));
        EXPECT_TRUE(Failures().empty());
        std::vector<Call> calls = Calls();
        EXPECT_LT(IndexOf(calls, m.erase), IndexOf(calls, m.write)) << "erase first";
        if (m.read) {
            EXPECT_EQ(m_dialog.Of(UM_PROGRESS), Concat({{10, 20},
                                                        BlockProgress(20, m.codeSize, 4096),
                                                        BlockProgress(55, m.codeSize, 4096),
                                                        {100}}));
            // With the default tag address of 0, the block holding address 0 is held back and
            // written after all others.
            EXPECT_EQ(BlockWrites(m.write).back(), std::make_pair(0u, 0x1000u)) << "the tag block last";
            EXPECT_GT(IndexOf(calls, "QDRst2FlashCode"), IndexOf(calls, m.read));
            EXPECT_EQ(CallsOf("QDRst2FlashCode").at(0).args, (std::vector<uint32_t>{1}));
        } else {
            EXPECT_EQ(m_dialog.Of(UM_PROGRESS), (std::vector<uintptr_t>{10, 20, 60, 80, 100}));
            // 4096 data bytes and the sequence number per packet; the verify repeats the packets.
            uint32_t packets = (m.codeSize + 4095) / 4096;
            EXPECT_EQ(CallsOf("QDDmWriteFlashWithRetry").size(), packets);
            EXPECT_EQ(CallsOf("QDDmVerifyFlashWithRetry").size(), packets);
            // The simulator refuses a packet out of sequence, so the writes succeeding shows the numbering.
            EXPECT_EQ(CallsOf("QDDmWriteFlashWithRetry").at(0).args, (std::vector<uint32_t>{4097, 0x1001}));
        }
    });
}

// Reader 0 is left out of the count (status byte 4 set): the firmware goes to reader 1, the one counted.
TEST_F(FlashFlowTest, DownloadGoesToTheCountedReader) {
    // A second reader is added and reader 0 is flagged through status byte 4, so exactly one
    // reader is counted.
    Start("flash-usb");
    m_sim->MustSim("add flash-usb");
    m_sim->MustSim("set 0 status.4 1");
    const std::vector<uint8_t> leftOut = Flash();
    const std::vector<uint8_t> image = Image(0x20000);
    m_flash->SetDownloadImage(image);
    ASSERT_EQ(m_flash->DT_Download(), 1u);
    // Reader 0's flash is unchanged, byte for byte.
    EXPECT_EQ(Flash(), leftOut);
    m_sim->MustSim("read 1 flash " + m_sim->File("flash-1.bin"));
    const std::string counted = testsupport::ReadFileBytes(m_sim->File("flash-1.bin"));
    EXPECT_EQ(std::vector<uint8_t>(counted.begin(), counted.end()), image);
}

TEST_F(FlashFlowTest, UpdateWritesTheUploadImage) {
    // Update writes the upload image rather than the download image and posts its own success
    // code.
    Start("flash-usb16");
    std::vector<uint8_t> image = Image(0x4000);
    m_flash->SetUploadImage(image);
    ASSERT_EQ(m_flash->DT_Update(), 1u);
    EXPECT_EQ(Successes(), (std::vector<uintptr_t>{41753}));
    std::vector<uint8_t> flash = Flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

TEST_F(FlashFlowTest, BlocksFollowTheTagAddressAndTheImageSize) {
    // Each case lists the expected (address, length) block writes in order. The block that holds
    // the tag address is deferred to the end, the last block is cut to the image size, and the
    // block size comes from the settings when given.
    struct Case {
        const char* preset;
        const char* entry;
        uint32_t size;
        const char* settings;
        std::vector<std::pair<uint32_t, uint32_t>> writes;
    } cases[] = {
        // Not a multiple of the block size: the last block is shortened; tag 0 goes last.
        {"flash-usb", "QDWriteFlash2", 0x2388, "", {{0x1000, 0x1000}, {0x2000, 0x388}, {0, 0x1000}}},
        {"flash-usb16", "QDWriteFlash", 0x2388, "", {{0x1000, 0x1000}, {0x2000, 0x388}, {0, 0x1000}}},
        // The tag in the middle block.
        {"flash-usb",
         "QDWriteFlash2",
         0x3000,
         "Flash TagAddr=0x1800\n",
         {{0, 0x1000}, {0x2000, 0x1000}, {0x1000, 0x1000}}},
        // The tag in the last, short block.
        {"flash-usb16",
         "QDWriteFlash",
         0x2100,
         "Flash TagAddr=0x20FF\n",
         {{0, 0x1000}, {0x1000, 0x1000}, {0x2000, 0x100}}},
        // A tag beyond the image defers nothing.
        {"flash-usb", "QDWriteFlash2", 0x2000, "Flash TagAddr=0x9000\n", {{0, 0x1000}, {0x1000, 0x1000}}},
        // Block size from the settings; the 16-bit method keeps only its low 16 bits.
        {"flash-usb", "QDWriteFlash2", 0x1000, "Flash BlockSize=0x800\n", {{0x800, 0x800}, {0, 0x800}}},
        {"flash-usb16", "QDWriteFlash", 0x1000, "Flash BlockSize=0x10800\n", {{0x800, 0x800}, {0, 0x800}}},
        // A block size that truncates to 0 counts as 4096, so the loop advances.
        {"flash-usb16", "QDWriteFlash", 0x2000, "Flash BlockSize=0x10000\n", {{0x1000, 0x1000}, {0, 0x1000}}},
    };
    ForEach(cases, [&](const Case& c) {
        // The tag-beyond-the-image case gives plain ascending order. The two 16-bit cases show
        // 0x10800 truncating to 0x800 and 0x10000 truncating to 0 and then counting as 4096.
        Start(c.preset, c.settings);
        std::vector<uint8_t> image = Image(c.size);
        m_flash->SetDownloadImage(image);
        ASSERT_EQ(m_flash->DT_Download(), 1u) << c.preset << " " << c.settings;
        EXPECT_EQ(BlockWrites(c.entry), c.writes) << c.preset << " " << c.settings;
        std::vector<uint8_t> flash = Flash();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    });
}

TEST_F(FlashFlowTest, SixteenBitMethodCoversExactly64KiB) {
    // 0x10000 bytes is the largest size the 16-bit method takes, and both download and read cover
    // it fully.
    Start("flash-usb16", "Flash CodeSize=0x10000\n");
    std::vector<uint8_t> image = Image(0x10000);
    m_flash->SetDownloadImage(image);
    ASSERT_EQ(m_flash->DT_Download(), 1u);
    EXPECT_EQ(Flash(), image);
    ASSERT_EQ(m_flash->DT_Read(), 1u);
    ASSERT_EQ(m_flash->GetDataUpSize(), 0x10000u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), m_flash->GetDataUp()));
    std::vector<std::pair<uint32_t, uint32_t>> writes = BlockWrites("QDWriteFlash");
    // Sixteen 4096-byte blocks: 0x1000 up to 0xF000 at indexes 0 to 14, then the tag block at 0 as
    // index 15.
    ASSERT_EQ(writes.size(), 16u);
    EXPECT_EQ(writes[14], std::make_pair(0xF000u, 0x1000u));
}

TEST_F(FlashFlowTest, SixteenBitMethodRefusesMoreThan64KiBBeforeTouchingTheFlash) {
    // 0x10100 exceeds the 16-bit limit, so both the download and the read are refused with their
    // own codes before any erase, write or read entry is called.
    Start("flash-usb16", "Flash CodeSize=0x10100\n");
    std::vector<uint8_t> before = Flash();
    m_flash->SetDownloadImage(Image(0x10100));
    EXPECT_EQ(m_flash->DT_Download(), 0u);
    EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41706}));
    EXPECT_EQ(m_flash->DT_Read(), 0u);
    EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41706, 41704}));
    for (const char* entry : {"QDEraseFlash", "QDWriteFlash", "QDReadFlash"})
        EXPECT_FALSE(Called(entry)) << entry;
    EXPECT_EQ(Flash(), before);
}

// An image larger than the reader's code area failed only after the erase, leaving the reader without
// firmware.
TEST_F(FlashFlowTest, ImageLargerThanTheCodeAreaIsRefusedBeforeTheErase) {
    // Each case gives an image one or more bytes over the code area, whether that area is the
    // method's default or comes from Flash CodeSize. The refusal must come before the erase and
    // leave the flash unchanged.
    struct Case {
        const Method& method;
        uint32_t size;
        const char* settings;
    } cases[] = {
        {kMethods[0], 200000, ""},
        {kMethods[0], 0x20001, ""},
        {kMethods[1], 0xF001, ""},
        {kMethods[2], 0xD001, ""},
        {kMethods[0], 0x1001, "Flash CodeSize=0x1000\n"},
    };
    ForEach(cases, [&](const Case& c) {
        Start(c.method, c.settings);
        const std::vector<uint8_t> before = Flash();
        m_flash->SetDownloadImage(Image(c.size));
        EXPECT_EQ(m_flash->DT_Download(), 0u) << c.method.preset << " " << c.size;
        EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41706}));
        // The detail text stored for the code explains the refusal.
        EXPECT_NE(FailureDetailFor(41706).find("the image is too large"), std::string::npos)
            << FailureDetailFor(41706);
        EXPECT_FALSE(Called(c.method.erase)) << c.method.preset << " " << c.size;
        EXPECT_FALSE(Called(c.method.write)) << c.method.preset << " " << c.size;
        EXPECT_EQ(Flash(), before);
    });
}

TEST_F(FlashFlowTest, EmptyImageIsRefusedBeforeTheErase) {
    ForEach(kMethods, [&](const Method& m) {
        // Without SetUploadImage, Update has nothing to write and is refused before the erase,
        // with the same code as an oversized image.
        Start(m);
        EXPECT_EQ(m_flash->DT_Update(), 0u) << "no upload image";
        EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41706}));
        EXPECT_FALSE(Called(m.erase)) << m.preset;
    });
}

TEST_F(FlashFlowTest, FailedAttemptIsRepeatedAfterReopenAndRomReset) {
    // With RetryCount=2 a whole attempt can run twice. Between attempts the device is closed and
    // reopened and reset into ROM code, and only the last attempt's failure is reported.
    struct Case {
        const char* preset;
        const char* erase;
        const char* faults[2];
        uintptr_t reported; // the code of the last failed attempt, or 0 when the second attempt succeeds
        size_t sleeps;      // of 1024 ms each
    } cases[] = {
        // Read-back differs once: the second attempt succeeds and the comparison failure stays silent.
        {"flash-usb", "QDEraseFlash2", {"flip QDReadFlash2", nullptr}, 0, 3},
        {"flash-usb16", "QDEraseFlash", {"flip QDReadFlash", nullptr}, 0, 3},
        {"flash-usb-ctrl", "QDDmEraseFlash", {"fail QDDmVerifyFlashWithRetry 1", nullptr}, 0, 2},
        // Both attempts fail in different steps: only the last attempt's code is reported.
        {"flash-usb", "QDEraseFlash2", {"fail QDEraseFlash2 1", "flip QDReadFlash2"}, 41709, 4},
        {"flash-usb16", "QDEraseFlash", {"fail QDEraseFlash 1", "flip QDReadFlash"}, 41709, 4},
        {"flash-usb-ctrl",
         "QDDmEraseFlash",
         {"fail QDDmVerifyFlashWithRetry 1", "fail QDDmEraseFlash 1 1"},
         41705,
         4},
    };
    ForEach(cases, [&](const Case& c) {
        // "flip" corrupts a read-back and "fail" fails calls. When two faults are given they hit
        // different steps, so each attempt fails in its own way.
        Start(c.preset, "Flash RetryCount=2\n");
        for (const char* fault : c.faults)
            if (fault)
                m_sim->MustSim(std::string("fault 0 ") + fault);
        std::vector<uint8_t> image = Image(0x3000);
        m_flash->SetDownloadImage(image);
        // Sleeps made during Start are dropped, so the list holds only those of this download.
        m_clock.ClearSleeps();
        uint32_t result = m_flash->DT_Download();
        EXPECT_EQ(result, c.reported == 0 ? 1u : 0u) << c.faults[0];
        if (c.reported == 0) {
            EXPECT_TRUE(Failures().empty()) << c.faults[0];
            // Spot-checks one byte to show the second attempt's data is in place.
            EXPECT_EQ(Flash().at(0x1234), image[0x1234]);
        } else {
            EXPECT_EQ(Failures(), (std::vector<uintptr_t>{c.reported})) << c.faults[0];
        }
        // After the failed attempt: 1024 ms, reopen, reset into ROM code (0x01) and its reconnection.
        std::vector<uint32_t> sleeps = m_clock.Sleeps();
        ASSERT_GE(sleeps.size(), 2u);
        EXPECT_EQ(sleeps[0], 1024u);
        // Each failed attempt: close, 1024 ms, reopen, reset into ROM code (one reconnection of 1024 ms);
        // a successful block write ends with the restart into the new code, a control-pipe write without.
        EXPECT_EQ(sleeps, std::vector<uint32_t>(c.sleeps, 1024)) << c.faults[0];
        std::vector<Call> calls = Calls();
        std::vector<long> erases, roms;
        // Collects the positions of every erase and every reset into ROM code.
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].name == c.erase)
                erases.push_back(static_cast<long>(i));
            if (calls[i].name == "QDResetRom")
                roms.push_back(static_cast<long>(i));
        }
        // Two erases mean two attempts, and the first ROM reset must fall between them.
        ASSERT_GE(erases.size(), 2u);
        ASSERT_FALSE(roms.empty());
        EXPECT_GT(roms[0], erases[0]);
        EXPECT_LT(roms[0], erases[1]) << "the whole attempt is repeated after the reset";
    });
}

TEST_F(FlashFlowTest, LastFailedAttemptLeavesTheFlashErased) {
    // Every write fails, or with "lie" reports success while storing nothing. Both attempts fail,
    // and a third erase follows, so the reader is left with blank flash rather than a partial
    // image.
    struct Case {
        const char* preset;
        const char* fault;
        const char* finalErase;
        uintptr_t code;
    } cases[] = {
        {"flash-usb", "fail QDWriteFlash2 1000", "QDEraseFlash2", 41706},
        {"flash-usb16", "fail QDWriteFlash 1000", "QDEraseFlash", 41706},
        {"flash-usb-ctrl", "fail QDDmWriteFlashWithRetry 1000", "QDDmEraseFlash", 41706},
        // Writes that store nothing: the read-back finds the erased flash.
        {"flash-usb", "lie QDWriteFlash2 1000", "QDEraseFlash2", 41709},
    };
    ForEach(cases, [&](const Case& c) {
        Start(c.preset, "Flash RetryCount=2\n");
        m_sim->MustSim(std::string("fault 0 ") + c.fault);
        m_flash->SetDownloadImage(Image(0x2000));
        EXPECT_EQ(m_flash->DT_Download(), 0u) << c.fault;
        EXPECT_EQ(Failures(), (std::vector<uintptr_t>{c.code})) << c.fault;
        // Two attempts, each with its own erase, then the final erase.
        EXPECT_EQ(CallsOf(c.finalErase).size(), 3u) << c.fault;
        std::vector<uint8_t> flash = Flash();
        EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; })) << c.fault;
    });
}

TEST_F(FlashFlowTest, BlockWriteHasEightAttempts) {
    // Seven failures on one block still succeed on the eighth try, while eight failures fail the
    // block.
    struct Case {
        const char* fault;
        uint32_t result;
    } cases[] = {{"fail QDWriteFlash2 7", 1}, {"fail QDWriteFlash2 8", 0}};
    // A 0x2000 image has two blocks: 0x1000 first, then the deferred tag block at 0.
    ForEach(cases, [&](const Case& c) {
        Start("flash-usb");
        m_sim->MustSim(std::string("fault 0 ") + c.fault);
        m_flash->SetDownloadImage(Image(0x2000));
        m_clock.ClearSleeps();
        EXPECT_EQ(m_flash->DT_Download(), c.result) << c.fault;
        if (c.result == 0) {
            // The tag block still goes in after the failed block; the comparison catches the gap.
            EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41709}));
            EXPECT_EQ(BlockWrites("QDWriteFlash2").back(), std::make_pair(0u, 0x1000u));
        } else {
            // The one sleep is the reconnection after the final restart, so no sleep happens
            // between the block attempts.
            EXPECT_EQ(m_clock.Sleeps(), (std::vector<uint32_t>{1024})) << "no pause between block attempts";
        }
    });
}

TEST_F(FlashFlowTest, RetryCountZeroStillWritesOnce) {
    // A retry count of 0 still runs one attempt, and its success needs no final erase.
    Start("flash-usb", "Flash RetryCount=0\n");
    std::vector<uint8_t> image = Image(0x2000);
    m_flash->SetDownloadImage(image);
    ASSERT_EQ(m_flash->DT_Download(), 1u);
    EXPECT_EQ(CallsOf("QDEraseFlash2").size(), 1u) << "one attempt, no final erase";
    std::vector<uint8_t> flash = Flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

TEST_F(FlashFlowTest, CancelDuringTheBlockLoopEndsThroughTheFailurePath) {
    Start("flash-usb");
    m_flash->SetDownloadImage(Image(0x4000));
    // The first block of a 0x4000 image reports 20 + 35·4096/16384 = 28, which is at least 21.
    CancelAtProgress(21); // after the first block written
    EXPECT_EQ(m_flash->DT_Download(), 0u);
    // The cancel ends with the same code as a refused image, and no success is posted.
    EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41706}));
    EXPECT_TRUE(Successes().empty());
    // The tag block, which makes the image valid, is never written.
    for (const auto& write : BlockWrites("QDWriteFlash2"))
        EXPECT_NE(write.first, 0u);
    EXPECT_FALSE(Called("QDReadFlash2")) << "no read-back after a cancel";
}

TEST_F(FlashFlowTest, HoldInfoKeepsTheReadersVendorInformation) {
    // With HoldInfo on, the reader's vendor block is read before the erase. The merge happens only
    // when both the image and the reader carry the block's signature; otherwise the image is
    // written unchanged.
    struct Case {
        const char* name;
        bool newSignature;
        bool oldSignature;
        bool merged;
    } cases[] = {
        {"both", true, true, true},
        {"no block in the new image", false, true, false},
        {"no block on the reader", true, false, false},
    };
    ForEach(cases, [&](const Case& c) {
        Start("flash-usb", "Flash HoldInfo=1\nFlash CodeSize=0x4000\n");
        // The reader's vendor block where a 16 KiB image keeps it.
        std::vector<uint8_t> flash = Flash();
        // Copies the vendor block from the end of the 128 KiB flash to 256 bytes before the 16 KiB
        // code-area end, where the image's own block lies.
        std::copy(flash.begin() + 0x20000 - 256, flash.begin() + 0x20000, flash.begin() + 0x4000 - 256);
        if (!c.oldSignature)
            flash[0x4000 - 256] = 0x00;
        SetFlash(flash);
        std::vector<uint8_t> image = Image(0x4000, c.newSignature ? 0x1234 : 0);
        m_flash->SetDownloadImage(image);
        ASSERT_EQ(m_flash->DT_Download(), 1u) << c.name;
        if (c.merged) {
            const size_t block = 0x4000 - 256;
            // VID and PID of the reader (the simulator's 0x2C7A / 0x0401), its raw half, its strings.
            EXPECT_EQ(Flash()[block + 2], 0x2C) << c.name;
            EXPECT_EQ(Flash()[block + 5], 0x01) << c.name;
            // Only the fields and the raw half are taken over; the block's other bytes are the image's.
            std::vector<uint8_t> now = Flash();
            EXPECT_TRUE(std::equal(now.begin() + block + 128, now.begin() + block + 256,
                                   flash.begin() + block + 128));
            // FieldsOf parses the first 128 bytes of the merged block with the vendor layout, and
            // the strings are the reader's.
            EXPECT_EQ(m_flash->FieldsOf(now.data() + block, 128).GetManufacturer(), "Quillix");
            EXPECT_EQ(m_flash->FieldsOf(now.data() + block, 128).GetSerialNumber(), "000000000001");
            EXPECT_TRUE(std::equal(now.begin(), now.begin() + block, image.begin())) << "the firmware is new";
        } else {
            std::vector<uint8_t> now = Flash();
            EXPECT_TRUE(std::equal(image.begin(), image.end(), now.begin())) << c.name;
        }
        // The current content is read, and the reader restarted, before the erase.
        std::vector<Call> calls = Calls();
        EXPECT_LT(IndexOf(calls, "QDReadFlash2"), IndexOf(calls, "QDEraseFlash2"));
    });
}

TEST_F(FlashFlowTest, HoldInfoOnTheControlPipeCannotRead) {
    // The control pipe has no read entry, so HoldInfo cannot fetch the vendor block. It fails with
    // the read's code before any erase.
    Start("flash-usb-ctrl", "Flash HoldInfo=1\n");
    m_flash->SetDownloadImage(Image(0x2000));
    EXPECT_EQ(m_flash->DT_Download(), 0u);
    EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41704}));
    EXPECT_FALSE(Called("QDDmEraseFlash"));
}

TEST_F(FlashFlowTest, HoldInfoMergeWithoutDataFails) {
    Start("flash-usb");
    // Work buffers are allocated first, so the failure comes from the null data pointer and not
    // from missing buffers.
    ASSERT_TRUE(m_flash->AllocWorkBuffers(0x1000));
    EXPECT_EQ(m_flash->HoldInfoMerge(kFlashOp32, 0x1000, nullptr), 0u);
    EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41707}));
}

TEST_F(FlashFlowTest, IcBugWritePatchWritesRegisterFC02Twice) {
    // The patch value decides whether register 0xFC02 gets two writes of 1. 0xFFFF depends on the
    // reader's sub-version bytes (ext.0 and ext.1), 0x0202 writes unconditionally unless ext.29
    // and ext.21 show a reset into ROM code, and 0 never writes.
    struct Case {
        const char* patch;
        uint8_t subVersionHigh, subVersionLow;
        bool romReset;
        size_t writes;
    } cases[] = {
        {"0xFFFF", 0x02, 0x02, false, 2}, // by the reader's sub-version
        {"0xFFFF", 0x00, 0x01, false, 0}, // another sub-version
        {"0x0202", 0x00, 0x01, false, 2}, // always
        {"0x0202", 0x00, 0x01, true, 0},  // not after a reset into ROM code
        {"0", 0x02, 0x02, false, 0},
    };
    ForEach(cases, [&](const Case& c) {
        Start("flash-usb", std::string("Flash IcBugWritePatch=") + c.patch + "\n");
        m_sim->MustSim("set 0 ext.0 " + std::to_string(c.subVersionHigh));
        m_sim->MustSim("set 0 ext.1 " + std::to_string(c.subVersionLow));
        if (c.romReset) {
            m_sim->MustSim("set 0 ext.29 0x42");
            m_sim->MustSim("set 0 ext.21 0x40");
        }
        m_flash->SetDownloadImage(Image(0x2000));
        ASSERT_EQ(m_flash->DT_Download(), 1u) << c.patch;
        std::vector<Call> calls = Calls();
        std::vector<long> at;
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name == "QDWriteMem" && calls[i].args.at(0) == 0xFC02) {
                EXPECT_EQ(calls[i].args.at(1), 1u);
                at.push_back(static_cast<long>(i));
            }
        ASSERT_EQ(at.size(), c.writes) << c.patch << " rom " << c.romReset;
        if (c.writes) {
            // The two writes are consecutive journal entries, placed after the erase and before
            // the first block write.
            EXPECT_EQ(at[1], at[0] + 1) << "twice in a row";
            EXPECT_GT(at[0], IndexOf(calls, "QDEraseFlash2"));
            EXPECT_LT(at[1], IndexOf(calls, "QDWriteFlash2"));
        }
    });
}

TEST_F(FlashFlowTest, IcBugPatchWritesThePhyOnlyFor0x31) {
    // 0x31 and 0x131 each lead to one PHY write before the erase, while 0x30 and 0 lead to none.
    struct Case {
        const char* patch;
        bool written;
    } cases[] = {{"0x31", true}, {"0x30", false}, {"0x131", true}, {"0", false}};
    ForEach(cases, [&](const Case& c) {
        Start("flash-usb", std::string("Flash IcBugPatch=") + c.patch + "\n");
        m_flash->SetDownloadImage(Image(0x1000));
        ASSERT_EQ(m_flash->DT_Download(), 1u);
        std::vector<Call> phy = CallsOf("QDPhyWrite");
        ASSERT_EQ(phy.size(), c.written ? 1u : 0u) << c.patch;
        if (c.written) {
            // The expected numeric arguments of the PHY write, in journal order.
            EXPECT_EQ(phy[0].args, (std::vector<uint32_t>{1, 4, 2, 0x5260, 2}));
            std::vector<Call> calls = Calls();
            EXPECT_LT(IndexOf(calls, "QDPhyWrite"), IndexOf(calls, "QDEraseFlash2"));
        }
    });
}

TEST_F(FlashFlowTest, RomVersionMismatchStopsEraseAndWrite) {
    struct Case {
        const char* settings;
        bool passes;
    } cases[] = {
        {"Rom FwVersion=0x0120\n", true}, // flash-usb: byte 7 = 0x01, byte 8 = 0x20
        {"Rom FwVersion=0x0121\n", false},
        {"Rom IcVersion=0x01FF\n", true}, // only the high byte counts
        {"Rom IcVersion=0x0201\n", false},
        {"Rom SubVersion=0x0002\n", false}, // the reader has sub-version 0x0001
    };
    ForEach(cases, [&](const Case& c) {
        // Each case runs both an erase and a download, each on a fresh reader. The inner TearDown
        // gives the second run its own Start, and ForEach's TearDown afterwards finds nothing left
        // to reset.
        for (bool erase : {true, false}) {
            Start("flash-usb", c.settings);
            m_flash->SetDownloadImage(Image(0x1000));
            uint32_t result = erase ? m_flash->DT_Erase() : m_flash->DT_Download();
            EXPECT_EQ(result, c.passes ? 1u : 0u) << c.settings << erase;
            if (!c.passes) {
                // A mismatch is reported with one code before any erase entry is called, for both
                // operations.
                EXPECT_EQ(Failures(), (std::vector<uintptr_t>{41905}));
                EXPECT_FALSE(Called("QDEraseFlash2")) << c.settings;
            }
            TearDown();
        }
    });
}

TEST_F(FlashFlowTest, CodeSizeFollowsStatusByte7UnlessSet) {
    // Status byte 7 picks the code size unless Flash CodeSize is set. The device must be open
    // before GetCodeSize, and it is closed again at the end of each case.
    struct Case {
        const char* generation;
        const char* settings;
        uint32_t size;
    } cases[] = {
        {"0x01", "", 0x20000},
        {"0x51", "", 0xD000},
        {"0x81", "", 0xF000},
        {"0x22", "", 0x10000},
        {"0x01", "Flash CodeSize=0x1234\n", 0x1234},
    };
    ForEach(cases, [&](const Case& c) {
        Start("flash-usb", c.settings);
        m_sim->MustSim(std::string("set 0 status.7 ") + c.generation);
        ASSERT_EQ(m_flash->OpenDevice(), 1u);
        uint32_t size = 0;
        EXPECT_EQ(m_flash->GetCodeSize(size), 1u);
        EXPECT_EQ(size, c.size) << c.generation << " " << c.settings;
        m_flash->CloseDevice();
    });
}

TEST_F(FlashFlowTest, AccessMethodFollowsTheStatusBytes) {
    // The 32-bit method needs extended status (status byte 15 at 0x80) with ext byte 29 at 0x02.
    // Otherwise status byte 14 at 0x01 gives the 16-bit method and 0 gives the control pipe.
    struct Case {
        const char* status15;
        const char* ext29;
        const char* status14;
        uint32_t mode;
    } cases[] = {
        {"0x80", "0x02", "0x01", kFlashOp32},
        {"0x00", "0x02", "0x01", kFlashOp16}, // no extended status: its byte 29 does not count
        {"0x80", "0x00", "0x01", kFlashOp16},
        {"0x80", "0x00", "0x00", kFlashOpCtrlPipe},
    };
    ForEach(cases, [&](const Case& c) {
        Start("flash-usb");
        m_sim->MustSim(std::string("set 0 status.15 ") + c.status15);
        m_sim->MustSim(std::string("set 0 ext.29 ") + c.ext29);
        m_sim->MustSim(std::string("set 0 status.14 ") + c.status14);
        ASSERT_EQ(m_flash->OpenDevice(), 1u);
        // 7 matches none of the modes, so an unchanged value would fail the check.
        uint32_t mode = 7;
        EXPECT_EQ(m_flash->GetFlashOpMode(mode), 1u);
        EXPECT_EQ(mode, c.mode);
        m_flash->CloseDevice();
    });
}

TEST_F(FlashFlowTest, OperationsNeedExactlyOneReader) {
    // Two readers and no reader ("none") fail with different codes. In both cases the device
    // handle ends at 0.
    struct Case {
        const char* preset;
        const char* more;
        uintptr_t code;
    } cases[] = {{"flash-usb", "flash-usb", 41513}, {"none", nullptr, 41511}};
    ForEach(cases, [&](const Case& c) {
        Start(c.preset);
        if (c.more)
            m_sim->MustSim(std::string("add ") + c.more);
        EXPECT_EQ(m_flash->DT_Read(), 0u);
        EXPECT_EQ(Failures(), (std::vector<uintptr_t>{c.code}));
        EXPECT_EQ(m_flash->m_hDev, 0u);
    });
}

TEST_F(FlashFlowTest, WithoutADialogTheFailureLandsInTheErrorCode) {
    Start("flash-usb-ctrl");
    // Without a main dialog, the failure code lands in g_dwErrorCode instead of a posted message.
    g_pMainDlg = nullptr;
    EXPECT_EQ(m_flash->DT_Read(), 0u);
    EXPECT_EQ(g_dwErrorCode, 41704u);
}

TEST_F(FlashFlowTest, SilentWriteChecksTheReaderBeforeTheDownload) {
    // A silent write checks the file, the Check version and the reader count before erasing.
    // Success leaves g_dwErrorCode at 0 and the image in flash, and the handle always ends closed.
    struct Case {
        const char* name;
        const char* settings;
        bool fileExists;
        const char* more; // a second reader
        uintptr_t code;   // 0: the download runs and succeeds
    } cases[] = {
        {"written", "", true, nullptr, 0},
        {"missing file", "", false, nullptr, 41701},
        {"other firmware", "Check FwVersion=0x0121\n", true, nullptr, 41905},
        {"two readers", "", true, "flash-usb", 41513},
    };
    ForEach(cases, [&](const Case& c) {
        Start("flash-usb", c.settings);
        if (c.more)
            m_sim->MustSim(std::string("add ") + c.more);
        std::vector<uint8_t> image = Image(0x20000);
        if (c.fileExists)
            m_sim->Write("fw.bin", image);
        g_pMainDlg = nullptr;
        uint32_t result = m_flash->DT_SilentWriteBin("fw.bin");
        EXPECT_EQ(result, c.code == 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(g_dwErrorCode, c.code) << c.name;
        EXPECT_EQ(Called("QDEraseFlash2"), c.code == 0) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(Flash(), image);
        }
        EXPECT_EQ(m_flash->m_hDev, 0u);
    });
}

TEST_F(FlashFlowTest, SilentReadDumpsTheCodeArea) {
    // CodeSize 0x20 limits both dumps to the first 32 bytes of flash.
    Start("flash-usb", "Flash CodeSize=0x20\n");
    g_pMainDlg = nullptr;
    std::vector<uint8_t> flash = Flash();
    ASSERT_EQ(m_flash->DT_SilentReadBin(m_sim->File("out/dump.bin")), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(m_sim->File("out/dump.bin")),
              std::string(flash.begin(), flash.begin() + 0x20));
    ASSERT_EQ(m_flash->DT_SilentReadTxt(m_sim->File("dump.txt")), 1u);
    // The text dump must match FormatTextDump for the same 32 bytes.
    EXPECT_EQ(testsupport::ReadFileBytes(m_sim->File("dump.txt")), FormatTextDump(flash.data(), 0x20));
    EXPECT_EQ(g_dwErrorCode, 0u);
}

TEST_F(FlashFlowTest, SilentReadThatCannotSaveFails) {
    Start("flash-usb", "Flash CodeSize=0x20\n");
    g_pMainDlg = nullptr;
    // Making "file" an ordinary file turns any path under it into one that cannot be created.
    m_sim->Write("file", "x");
    // A folder that is a file cannot take the dump.
    EXPECT_EQ(m_flash->DT_SilentReadBin(m_sim->File("file/dump.bin")), 0u);
    EXPECT_EQ(g_dwErrorCode, 41531u);
    // The error code is reset so the second call must set it again on its own.
    g_dwErrorCode = 0;
    EXPECT_EQ(m_flash->DT_SilentReadTxt(m_sim->File("file/dump.txt")), 0u);
    EXPECT_EQ(g_dwErrorCode, 41531u);
}

TEST_F(FlashFlowTest, SilentReadFailureWritesNoFile) {
    Start("flash-usb-ctrl");
    g_pMainDlg = nullptr;
    // The control pipe cannot read, so the dump fails with the read's code and leaves no content
    // at the path.
    EXPECT_EQ(m_flash->DT_SilentReadBin(m_sim->File("dump.bin")), 0u);
    EXPECT_EQ(g_dwErrorCode, 41704u);
    EXPECT_EQ(testsupport::ReadFileBytes(m_sim->File("dump.bin")), "");
}

TEST_F(FlashFlowTest, SilentEraseIsNotSupported) {
    Start("flash-usb");
    g_pMainDlg = nullptr;
    // The silent erase is refused with its own code, and the empty journal shows that no entry was
    // called.
    EXPECT_EQ(m_flash->DT_SilentErase(1), 0u);
    EXPECT_EQ(g_dwErrorCode, 41500u);
    EXPECT_TRUE(m_sim->Journal().empty());
}

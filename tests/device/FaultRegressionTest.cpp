// Faults the soak found, each replayed with the simulator's counted faults.
#include "core/MessageIds.h"
#include "device/eeprom/EepromInfo.h"
#include "device/efuse/EfuseInfo.h"
#include "device/flash/FlashInfo.h"
#include "platform/FileSystem.h"
#include "tests/device/FlowFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

using namespace flowtest;

namespace {

class FaultRegression : public FlowTest {};

// The mapped generation programs the current fuses back around the image's bits. A bit flipped in the
// read of the current fuses (byte 20 holds no logical bit) was burnt with them; now the fuses are read
// until two reads agree, and only the image's bits are burnt.
TEST_F(FaultRegression, MisreadMappedFusesAreNotBurntBack) {
    CMpFlow_Efuse& efuse = Start<CEfuseInfo_USB>("efuse-usb-mapped", USB);
    Sim("fault 0 flip QDReadEfuse");
    std::vector<uint8_t> image(40, 0x00);
    image[0] = 0x2C;
    efuse.SetDownloadImage(image);
    EXPECT_EQ(efuse.DT_Download(), 1u);
    std::vector<uint8_t> fuses(40, 0x00);
    fuses[37] = 0x2C; // the first logical byte's home
    EXPECT_EQ(Memory("efuse"), fuses);
}

// The fuses are read before a write, and the write is planned on them. One misread made a burnt fuse
// look blank: the write then burnt the other bytes for good (and failed its verification), or on the
// register generation, which programs and checks only the bytes that change, ended with exit 0 and a
// fuse block that was not the image. Now they are read until two reads agree: the write is refused,
// as without the misread, and nothing burns.
TEST_F(FaultRegression, AMisreadBeforeAnEfuseWriteBurnsNothing) {
    struct Case {
        const char* preset;
        BusType bus;
        size_t size;
        const char* fault; // flips bit 0 of the fuse byte in the middle
    } cases[] = {
        {"efuse-usb", USB, 16, "flip QDReadEfuse 1"},
        // The register generation reads a byte through the data register after three busy polls:
        // the 36th register read is byte 8's.
        {"efuse-usb-reg", USB, 16, "flip QDReadMem 1 35"},
        {"efuse-pcie", PCIE, 8, "flip QDReadEfuse 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        CMpFlow_Efuse& efuse = c.bus == PCIE
                                   ? static_cast<CMpFlow_Efuse&>(Start<CEfuseInfo_PCIE>(c.preset, PCIE))
                                   : Start<CEfuseInfo_USB>(c.preset, USB);
        // A fuse of the middle byte is burnt; the image has it blank, which the fuses cannot take.
        std::vector<uint8_t> fuses(c.size, 0xFF);
        fuses[c.size / 2] = 0xFE;
        SetMemory("efuse", fuses);
        std::vector<uint8_t> image(c.size, 0xFF);
        image[0] = 0x6B;
        image[1] = 0x1D;
        efuse.SetDownloadImage(image);
        Sim(std::string("fault 0 ") + c.fault);
        EXPECT_EQ(efuse.DT_Download(), 0u);
        EXPECT_EQ(Posted().back(), "F41602");
        EXPECT_EQ(Memory("efuse"), fuses);
        TearDown();
    }
}

// Each status read of a dump fails in turn. The status says how much there is to read and how (the
// FLASH code size, the EFUSE generation): guessed from zeroed blocks it gave a short dump reported as
// success. Now the dump is the whole memory or the operation fails, with the code that fits.
TEST_F(FaultRegression, AFailedStatusReadNeverGivesAShortDump) {
    struct Case {
        const char* preset;
        std::unique_ptr<CDevTypeInfo> (*create)();
        ResultCode statusFailure;
    } cases[] = {
        {"flash-usb", [] { return std::unique_ptr<CDevTypeInfo>(new CFlashInfo_USB); }, 41702},
        {"efuse-usb-mapped", [] { return std::unique_ptr<CDevTypeInfo>(new CEfuseInfo_USB); }, 41604},
        {"efuse-usb-reg", [] { return std::unique_ptr<CDevTypeInfo>(new CEfuseInfo_USB); }, 41604},
    };
    for (const Case& c : cases) {
        StartWith(c.create(), c.preset, USB);
        ASSERT_EQ(m_devType->DT_Read(), 1u) << c.preset;
        const std::vector<uint8_t> whole(m_devType->GetDataUp(),
                                         m_devType->GetDataUp() + m_devType->GetDataUpSize());
        const size_t statusReads = Calls("QDReadStatus").size();
        ASSERT_GT(statusReads, 0u);
        bool statusFailureSeen = false;
        for (size_t k = 0; k < statusReads; ++k) {
            Sim("fault 0 fail QDReadStatus 1 " + std::to_string(k));
            m_dialog.Clear();
            const uint32_t result = m_devType->DT_Read();
            const std::vector<uintptr_t> failures = m_dialog.Of(UM_FAIL);
            if (result == 1) {
                EXPECT_TRUE(failures.empty()) << c.preset << " status read " << k;
                EXPECT_EQ(std::vector<uint8_t>(m_devType->GetDataUp(),
                                               m_devType->GetDataUp() + m_devType->GetDataUpSize()),
                          whole)
                    << c.preset << " status read " << k;
            } else {
                EXPECT_FALSE(failures.empty()) << c.preset << " status read " << k;
            }
            statusFailureSeen |=
                std::find(failures.begin(), failures.end(), c.statusFailure) != failures.end();
            Sim("fault 0 off");
        }
        EXPECT_TRUE(statusFailureSeen) << c.preset;
        TearDown();
    }
}

// A dump read the memory once and believed it: a bit flipped or a tail left unfilled in that one read
// ended in the file, with exit 0. Now two reads must agree.
class DumpReads : public FaultRegression {
protected:
    struct Kind {
        const char* preset;
        std::unique_ptr<CDevTypeInfo> (*create)();
        const char* readEntry;
        ResultCode readFailure;
    };
    static constexpr Kind kKinds[] = {
        {"eeprom-usb", [] { return std::unique_ptr<CDevTypeInfo>(new CEepromInfo_USB); }, "QDReadEeprom",
         41804},
        {"efuse-usb", [] { return std::unique_ptr<CDevTypeInfo>(new CEfuseInfo_USB); }, "QDReadEfuse", 41604},
        {"flash-usb", [] { return std::unique_ptr<CDevTypeInfo>(new CFlashInfo_USB); }, "QDReadFlash2",
         41704},
    };

    // The silent binary dump into a fresh file, without a dialog; its result, and the file's bytes
    // (nullopt when no file was written).
    std::optional<std::string> Dump(uint32_t& result) {
        const std::string name = "dump-" + std::to_string(m_dumps++) + ".bin";
        g_pMainDlg = nullptr;
        g_dwErrorCode = 0;
        result = m_devType->DT_SilentReadBin(m_sim->File(name));
        if (!platform::IsRegularFile(m_sim->File(name)))
            return std::nullopt;
        return m_sim->Read(name);
    }

    int m_dumps = 0;
};

TEST_F(DumpReads, AMisreadIsReadAgainAndReadsThatNeverAgreeFail) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.preset);
        StartWith(kind.create(), kind.preset, USB);
        uint32_t result = 0;
        const std::optional<std::string> memory = Dump(result);
        ASSERT_EQ(result, 1u);
        ASSERT_TRUE(memory);

        // The first read comes back with a bit flipped: two more reads agree on the memory.
        Sim(std::string("fault 0 flip ") + kind.readEntry + " 1");
        EXPECT_EQ(Dump(result), memory);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(g_dwErrorCode, 0u);
        Sim("fault 0 off");

        // Every read is damaged: no file, and the read's failure code.
        Sim("fault 0 random 7 1000");
        EXPECT_EQ(Dump(result), std::nullopt);
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(g_dwErrorCode, kind.readFailure);
        Sim("fault 0 off");
        TearDown();
    }
}

// The soak in small: under random faults, a dump that succeeds holds the memory.
TEST_F(DumpReads, UnderRandomFaultsEveryDumpThatSucceedsHoldsTheMemory) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.preset);
        StartWith(kind.create(), kind.preset, USB);
        uint32_t result = 0;
        const std::optional<std::string> memory = Dump(result);
        ASSERT_TRUE(memory);
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            Sim("fault 0 random " + std::to_string(seed * 7919) + " 300");
            const std::optional<std::string> dump = Dump(result);
            if (result == 1)
                EXPECT_EQ(dump, memory) << "seed " << seed * 7919;
            else
                EXPECT_EQ(dump, std::nullopt) << "seed " << seed * 7919;
            Sim("fault 0 off");
            // A lost reset leaves the reader away until the driver tool runs: start again from the preset.
            Sim("init " + std::string(kind.preset));
            Sim("journal on");
        }
        TearDown();
    }
}

} // namespace

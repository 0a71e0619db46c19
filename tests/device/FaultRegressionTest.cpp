// Faults the soak found, each replayed with the simulator's counted faults.
#include "core/MessageIds.h"
#include "device/efuse/EfuseInfo.h"
#include "device/flash/FlashInfo.h"
#include "tests/device/FlowFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace flowtest;

namespace {

class FaultRegression : public FlowTest {};

// The mapped generation programs the current fuses back around the image's bits. A bit flipped in the
// read of the current fuses (byte 20 holds no logical bit) was burnt with them; now the content counts
// only when a second read agrees, and nothing is burnt.
TEST_F(FaultRegression, MisreadMappedFusesAreNotBurntBack) {
    CMpFlow_Efuse& efuse = Start<CEfuseInfo_USB>("efuse-usb-mapped", USB);
    Sim("fault 0 flip QDReadEfuse");
    std::vector<uint8_t> image(40, 0x00);
    image[0] = 0x2C;
    efuse.SetDownloadImage(image);
    EXPECT_EQ(efuse.DT_Download(), 0u);
    EXPECT_THAT(Posted(), testing::Contains("F41604"));
    EXPECT_EQ(Memory("efuse"), Bytes(40, 0x00));
    EXPECT_TRUE(Calls("QDWriteEfuse").empty());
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

} // namespace

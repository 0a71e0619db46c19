// A history that a file-size limit (`ulimit -f`) keeps from being written changes no result: the run
// that succeeded still ends with 0, and is not ended by the signal the limit raises.
#include "history/HistoryStore.h"
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kPrlimit = "/usr/bin/prlimit";

TEST(HistoryUnderAFileSizeLimit, ChangesNoResult) {
    if (access(kPrlimit, X_OK) != 0)
        GTEST_SKIP() << "prlimit is missing";
    testsupport::SimReader sim("eeprom-usb");
    sim.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\nIc Name=Chip E\n");
    sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
    const std::string tool = testsupport::CopyInto(QUILLIX_BINARY, sim.Path());
    // A history of more than 20 KiB, beyond the limit below: bringing the new record into it fails.
    {
        std::string error;
        auto store = HistoryStore::Open(sim.File("history.db"), error);
        ASSERT_TRUE(store) << error;
        OperationRecord record;
        record.time = "2026-12-10T13:57:34.123Z";
        record.tool = "cli";
        record.operation = "read";
        record.memory = "EEPROM";
        record.bus = "USB";
        record.imagePath = std::string(200, 'p');
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(store->Append(record, error)) << error;
    }
    ASSERT_GT(std::filesystem::file_size(sim.File("history.db")), 20u * 1024);
    // The signal in its default state, as a shell's `ulimit -f` leaves it.
    std::signal(SIGXFSZ, SIG_DFL);

    testsupport::RunResult run =
        testsupport::RunProgram(kPrlimit, {"--fsize=16384", tool, "-r", sim.File("dump.bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(std::filesystem::file_size(sim.File("dump.bin")), 0u);
}

} // namespace

// What a write records, for every memory kind: the VID, PID, firmware version and serial number of the
// image written, read where the chip keeps them (a FLASH image's vendor block lies near its end), the
// hash of that image, and where the reader is, so that --reader finds the work.
#include "history/HistoryStore.h"
#include "history/Sha256.h"
#include "sim/DeviceTree.h"
#include "sim/Presets.h"
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using testsupport::RunProgram;
using testsupport::RunResult;

namespace {

std::string SampleIni(const std::string& preset) {
    std::ifstream file(std::string(QUILLIX_SOURCE_DIR) + "/examples/" + preset + ".ini", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The image's own vendor fields are written, not the reader's.
    return std::regex_replace(text.str(), std::regex("Flash HoldInfo=1"), "Flash HoldInfo=0");
}

// A number field of quillix-image's show --json ("0x..." or a number); nullopt when it has none.
std::optional<uint32_t> ShownNumber(const std::string& json, const std::string& field) {
    std::smatch match;
    if (!std::regex_search(json, match, std::regex("\"" + field + "\": *\"?(0x)?([0-9A-Fa-f]+)")))
        return std::nullopt;
    return std::stoul(match[2].str(), nullptr, match[1].matched ? 16 : 10);
}

// Every record of the program folder's history, oldest first.
std::vector<OperationRecord> Records(const testsupport::SimReader& sim) {
    std::string error;
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(sim.File("history.db"), error, true);
    EXPECT_TRUE(store) << error;
    if (!store)
        return {};
    std::vector<OperationRecord> records = store->Query({}, error);
    EXPECT_EQ(error, "");
    return records;
}

// Where the sample FLASH IC INI file keeps the firmware version: 0x7E into the vendor area, high byte
// first.
constexpr size_t kFwVersionInVendorArea = 0x7E;

TEST(HistoryRecordFields, AWriteRecordsTheImageWrittenAndTheReader) {
    struct Case {
        const char* preset; // also the sample IC INI file examples/<preset>.ini
        bool holdsSerial;
    } cases[] = {
        {"eeprom-usb", true},  {"eeprom-pcie", false}, {"efuse-usb", false},
        {"efuse-pcie", false}, {"flash-usb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        testsupport::SimReader sim(c.preset);
        sim.Write("Chip.ini", SampleIni(c.preset));
        sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
        const std::string tool = testsupport::CopyInto(QUILLIX_BINARY, sim.Path());
        testsupport::RunOptions options;
        options.setEnvironment = {{"QUILLIX_SIM_DIR", sim.StateDir()}};

        RunResult read = RunProgram(tool, {"-r", sim.File("base.bin")}, options);
        ASSERT_EQ(read.status, 0) << read.err;
        std::vector<std::string> set = {"set",   sim.File("base.bin"),
                                        "-o",    sim.File("unit.bin"),
                                        "--ic",  sim.File("Chip.ini"),
                                        "--vid", "1D6B",
                                        "--pid", "0104"};
        if (c.holdsSerial)
            set.insert(set.end(), {"--serial", "SN0042"});
        RunResult made = RunProgram(QUILLIX_IMAGE_BINARY, set);
        ASSERT_EQ(made.status, 0) << made.err;
        const std::vector<std::string> show = {"show", "--json", sim.File("unit.bin"), "--ic",
                                               sim.File("Chip.ini")};
        RunResult shown = RunProgram(QUILLIX_IMAGE_BINARY, show);
        ASSERT_EQ(shown.status, 0) << shown.err;
        // A FLASH image gets a firmware version in its vendor area (the reader's has none there).
        if (std::optional<uint32_t> vendor = ShownNumber(shown.out, "vendor_offset")) {
            std::string unit = testsupport::ReadFileBytes(sim.File("unit.bin"));
            ASSERT_LT(*vendor + kFwVersionInVendorArea + 1, unit.size());
            unit[*vendor + kFwVersionInVendorArea] = 0x01;
            unit[*vendor + kFwVersionInVendorArea + 1] = 0x21;
            sim.Write("unit.bin", unit);
            shown = RunProgram(QUILLIX_IMAGE_BINARY, show);
            ASSERT_EQ(ShownNumber(shown.out, "fw_version"), 0x0121u) << shown.out;
        }
        RunResult write = RunProgram(tool, {"-w", sim.File("unit.bin")}, options);
        ASSERT_EQ(write.status, 0) << write.err;

        const std::vector<OperationRecord> records = Records(sim);
        ASSERT_EQ(records.size(), 2u);
        const OperationRecord& r = records[1];
        EXPECT_EQ(r.operation, "write");
        EXPECT_EQ(r.vid, 0x1D6Bu);
        EXPECT_EQ(r.pid, 0x0104u);
        EXPECT_EQ(r.fwVersion, ShownNumber(shown.out, "fw_version")) << shown.out;
        EXPECT_EQ(r.serial, c.holdsSerial ? "SN0042" : "");
        const std::string unit = testsupport::ReadFileBytes(sim.File("unit.bin"));
        EXPECT_EQ(r.imageSha256, Sha256Hex({reinterpret_cast<const uint8_t*>(unit.data()), unit.size()}));
        const std::string reader =
            HistoryLocation(sim::ReaderInstance(sim::MakeReader(*sim::FindPreset(c.preset), 0)));
        EXPECT_EQ(r.location, reader);
        EXPECT_EQ(records[0].location, reader) << "the read before";
    }
}

// With "Flash HoldInfo=1" the reader keeps its VID, PID and strings: the write merges them into the
// image, and the record is of the merged image the flash now holds, not of the file.
TEST(HistoryRecordFields, AFlashWriteKeepingTheReadersInformationRecordsTheMergedImage) {
    testsupport::SimReader sim("flash-usb");
    std::string ini = SampleIni("flash-usb");
    ini = std::regex_replace(ini, std::regex("Flash HoldInfo=0"), "Flash HoldInfo=1");
    sim.Write("Chip.ini", ini);
    sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
    const std::string tool = testsupport::CopyInto(QUILLIX_BINARY, sim.Path());
    testsupport::RunOptions options;
    options.setEnvironment = {{"QUILLIX_SIM_DIR", sim.StateDir()}};
    auto show = [&](const std::string& name) {
        RunResult shown = RunProgram(QUILLIX_IMAGE_BINARY,
                                     {"show", "--json", sim.File(name), "--ic", sim.File("Chip.ini")});
        EXPECT_EQ(shown.status, 0) << shown.err;
        return shown.out;
    };

    ASSERT_EQ(RunProgram(tool, {"-r", sim.File("base.bin")}, options).status, 0);
    RunResult made = RunProgram(
        QUILLIX_IMAGE_BINARY, {"set", sim.File("base.bin"), "-o", sim.File("unit.bin"), "--ic",
                               sim.File("Chip.ini"), "--vid", "1D6B", "--pid", "0104", "--serial", "SN0042"});
    ASSERT_EQ(made.status, 0) << made.err;
    RunResult write = RunProgram(tool, {"-w", sim.File("unit.bin")}, options);
    ASSERT_EQ(write.status, 0) << write.err;
    ASSERT_EQ(RunProgram(tool, {"-r", sim.File("after.bin")}, options).status, 0);
    const std::string before = show("base.bin");
    const std::string after = show("after.bin");
    ASSERT_NE(ShownNumber(before, "vid"), 0x1D6Bu) << "the reader's own VID must differ from the file's";
    EXPECT_EQ(ShownNumber(after, "vid"), ShownNumber(before, "vid")) << "the reader kept its VID";

    const std::vector<OperationRecord> records = Records(sim);
    ASSERT_EQ(records.size(), 3u);
    const OperationRecord& r = records[1];
    EXPECT_EQ(r.operation, "write");
    EXPECT_EQ(r.vid, ShownNumber(before, "vid"));
    EXPECT_EQ(r.pid, ShownNumber(before, "pid"));
    std::smatch serial;
    ASSERT_TRUE(std::regex_search(after, serial, std::regex("\"serial\": *\"([^\"]*)\""))) << after;
    EXPECT_EQ(r.serial, serial[1].str());
    EXPECT_NE(r.serial, "SN0042");
    const std::string flash = testsupport::ReadFileBytes(sim.File("after.bin"));
    EXPECT_EQ(r.imageSha256, Sha256Hex({reinterpret_cast<const uint8_t*>(flash.data()), flash.size()}));
    EXPECT_EQ(r.imagePath, sim.File("unit.bin"));
}

} // namespace

/*
 * Tests the rules behind the station and one-button update dialogs. These cover how detected
 * readers map to the three sockets (SD1, CF, SD2), and how a station's statuses, file readiness
 * and message follow from detection and the last run. They also cover station settings files,
 * whether a firmware reference matches what a reader holds, and the texts, button state and kept
 * failure line of the dialogs. Most groups are parameterised tables whose first field names the
 * generated test. The ReferenceFiles fixture builds a device-type object in SetUp and gives it a
 * fixed upload image, and each of its tests writes candidate files into a fresh temporary folder.
 */
#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/TempDir.h"
#include "view/update/FirmwareCompare.h"
#include "view/update/StationRules.h"
#include "view/update/StatusTone.h"
#include "view/update/UpdateDlgRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Hubs 1 and 2 of a station, by instance.
constexpr uint32_t kHub1 = 0x0F000001;
// Two distinct hub instances, so cases can put readers on the same hub as the CF reader or on
// another.
constexpr uint32_t kHub2 = 0x0F000002;

// One assignment case: readers as found, each given as reader, hub instance and port, and the
// station readers expected, each given as reader, hub instance and socket.
struct AssignCase {
    const char* name;
    std::vector<PortReader> readers;
    std::vector<StationReader> expected;
};

class SocketAssignment : public testing::TestWithParam<AssignCase> {};

TEST_P(SocketAssignment, FollowsPortAndHub) {
    // The result is compared as a whole vector, so both the chosen sockets and the order of the
    // entries count.
    EXPECT_EQ(AssignSockets(GetParam().readers), GetParam().expected);
}

// Read from the rows: the first port-8 reader takes socket 1. A port-7 reader on the CF reader's
// hub takes socket 0, and one on another hub takes socket 2. With no CF reader a lone port-7
// reader takes socket 0. Of two such readers, only 30, the later one, is kept, as SD1. Other ports
// get no socket, and the output is ordered by socket whatever the input order.
INSTANTIATE_TEST_SUITE_P(
    Station, SocketAssignment,
    testing::Values(
        AssignCase{"FullStation",
                   {{10, kHub1, 7}, {20, kHub1, 8}, {30, kHub2, 7}},
                   {{10, kHub1, 0}, {20, kHub1, 1}, {30, kHub2, 2}}},
        AssignCase{"FoundInAnotherOrder",
                   {{30, kHub2, 7}, {20, kHub1, 8}, {10, kHub1, 7}},
                   {{10, kHub1, 0}, {20, kHub1, 1}, {30, kHub2, 2}}},
        AssignCase{"CfOnly", {{20, kHub1, 8}}, {{20, kHub1, 1}}},
        AssignCase{"SinglePort7WithoutCf", {{30, kHub2, 7}}, {{30, kHub2, 0}}},
        AssignCase{
            "SinglePort7OnTheCfHub", {{10, kHub1, 7}, {20, kHub1, 8}}, {{10, kHub1, 0}, {20, kHub1, 1}}},
        AssignCase{
            "SinglePort7OnAnotherHub", {{30, kHub2, 7}, {20, kHub1, 8}}, {{20, kHub1, 1}, {30, kHub2, 2}}},
        AssignCase{"TwoPort7WithoutCfTakesTheLaterAsSd1", {{10, kHub1, 7}, {30, kHub2, 7}}, {{30, kHub2, 0}}},
        AssignCase{"FirstCfWins", {{20, kHub1, 8}, {21, kHub2, 8}}, {{20, kHub1, 1}}},
        AssignCase{"OtherPortsHaveNoSocket", {{40, kHub1, 3}, {20, kHub1, 8}}, {{20, kHub1, 1}}},
        AssignCase{"Nobody", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Readers 11, 22 and 33 were updated in sockets 0, 1 and 2; 44 and 55 are readers of the next batch.
constexpr std::array<uint32_t, 3> kUpdated = {11, 22, 33};
// Firmware paths per socket in SD1, CF, SD2 order, the same order the station file sections use.
constexpr std::array<const char*, 3> kFiles = {"/fw/sd1.bin", "/fw/cf.bin", "/fw/sd2.bin"};
// Statuses expected when every socket has a reader and no run result applies.
constexpr std::array<const char*, 3> kAllReady = {"Ready", "Ready", "Ready"};
// Every socket finished, used both as a run's recorded statuses and as an expected view.
constexpr std::array<const char*, 3> kAllFinished = {kStatusFinished, kStatusFinished, kStatusFinished};
constexpr const char* kFinishedMessage =
    "Firmware Update Finished, please disconnect device and change next one to start.";
constexpr const char* kFailedMessage = "Firmware Update Fail!\r\nErase Flash Fail!";
// Detection message for a station missing a reader. After a run it is appended to the run's
// message with "\r\n".
constexpr const char* kNotFullReady = "3 card reader devices not full ready, please check.";
// Detection message when all three readers are there and all three files are ready.
constexpr const char* kReadyToStart = "Device is detect and ready to start update firmware.";

// The last run's result as a case gives it; no message: no run yet.
struct RunCase {
    // Left null for cases with no run, so the test gives the inputs no result at all.
    const char* message = nullptr;
    // The run's recorded status per socket; "" marks a socket the run did not reach.
    std::array<const char*, 3> status = {"", "", ""};
};

struct StationCase {
    const char* name;
    std::array<uint32_t, 3> readers; // the reader detected in each socket, 0 for none
    std::array<const char*, 3> paths;
    // Whether each socket's firmware file passes the availability check, given directly instead of
    // probed on disk.
    std::array<bool, 3> available;
    bool afterUpdate;
    RunCase run;
    // Expected per-socket statuses, file readiness and station message of the view.
    std::array<const char*, 3> status;
    std::array<bool, 3> fileReady;
    std::string message;
};

class StationEvaluation : public testing::TestWithParam<StationCase> {};

TEST_P(StationEvaluation, GivesStatusesReadinessAndMessage) {
    const StationCase& c = GetParam();
    StationInputs inputs;
    // Readers are placed straight into their socket with hub 1, skipping AssignSockets, so each
    // row controls exactly which socket holds which reader.
    for (uint32_t socket = 0; socket < 3; ++socket)
        if (c.readers[socket] != 0)
            inputs.readers.push_back({c.readers[socket], 1, socket});
    inputs.fileAvailable = c.available;
    inputs.bAfterUpdate = c.afterUpdate;
    for (size_t socket = 0; socket < 3; ++socket) {
        inputs.firmwarePath[socket] = c.paths[socket];
        // File names are derived from the paths the way FirmwareFileName does elsewhere, so the
        // "not available" message can name the file.
        inputs.fileName[socket] = FirmwareFileName(c.paths[socket]);
    }
    if (c.run.message) {
        // Every run in these cases updated readers 11, 22 and 33, so a row tells the batch apart
        // only by which readers it detects.
        StationResult result{c.run.message, {}, kUpdated};
        for (size_t socket = 0; socket < 3; ++socket)
            result.status[socket] = c.run.status[socket];
        inputs.result = result;
    }
    const StationView view = EvaluateStation(inputs);
    for (size_t socket = 0; socket < 3; ++socket)
        EXPECT_EQ(view.status[socket], c.status[socket]) << socket;
    EXPECT_EQ(view.fileReady, c.fileReady);
    EXPECT_EQ(view.message, c.message);
    // The controls must be enabled exactly when all three sockets are file-ready. For example
    // {true, false, true} gives disabled.
    EXPECT_EQ(StationControlsEnabled(view.fileReady), c.fileReady[0] && c.fileReady[1] && c.fileReady[2]);
}

// After a run, a socket holding one of the updated readers keeps that reader's recorded status. A
// socket whose run status is "" shows its detected reader, and a new reader such as 44 shows
// Ready. The station message is the run's message with the detection message joined after "\r\n".
// In UpdatedReadersBack only the run's message stays, because all detected readers are the updated
// ones.
INSTANTIATE_TEST_SUITE_P(
    Station, StationEvaluation,
    testing::Values(
        StationCase{"AllReady",
                    {11, 22, 33},
                    kFiles,
                    {true, true, true},
                    false,
                    {},
                    kAllReady,
                    {true, true, true},
                    kReadyToStart},
        StationCase{"NoReader",
                    {0, 0, 0},
                    kFiles,
                    {true, true, true},
                    false,
                    {},
                    {"Not detect", "Not detect", "Not detect"},
                    {false, false, false},
                    "Please connect device to start."},
        StationCase{"CfOnly",
                    {0, 22, 0},
                    kFiles,
                    {true, true, true},
                    false,
                    {},
                    {"Not detect", "Ready", "Not detect"},
                    {false, true, false},
                    kNotFullReady},
        StationCase{"Sd2Missing",
                    {11, 22, 0},
                    kFiles,
                    {true, true, true},
                    false,
                    {},
                    {"Ready", "Ready", "Not detect"},
                    {true, true, false},
                    kNotFullReady},
        StationCase{"EmptyPath",
                    {11, 22, 33},
                    {"/fw/sd1.bin", "", "/fw/sd2.bin"},
                    {true, false, true},
                    false,
                    {},
                    kAllReady,
                    {true, false, true},
                    "3 card reader firmware not full load, please check."},
        StationCase{"CfFileNotAvailable",
                    {11, 22, 33},
                    kFiles,
                    {true, false, false},
                    false,
                    {},
                    kAllReady,
                    {true, false, false},
                    "The firmware file cf.bin is not available to update, please check."},
        // After a run: the socket the run did not reach shows its reader.
        StationCase{"AfterUpdateTheMessageStays",
                    {11, 22, 33},
                    kFiles,
                    {true, true, true},
                    true,
                    {kFailedMessage, {kStatusFinished, kStatusFailed, ""}},
                    {kStatusFinished, kStatusFailed, "Ready"},
                    {true, true, true},
                    kFailedMessage},
        // The updated readers come back after their reset: no "ready to start" for the same batch.
        StationCase{"UpdatedReadersBack",
                    {11, 22, 33},
                    kFiles,
                    {true, true, true},
                    false,
                    {kFinishedMessage, kAllFinished},
                    {kStatusFinished, kStatusFinished, kStatusFinished},
                    {true, true, true},
                    kFinishedMessage},
        StationCase{"AfterUpdateAReaderLeft",
                    {11, 0, 33},
                    kFiles,
                    {true, true, true},
                    true,
                    {kFinishedMessage, kAllFinished},
                    {kStatusFinished, kStatusFinished, kStatusFinished},
                    {true, false, true},
                    std::string(kFinishedMessage) + "\r\n" + kNotFullReady},
        // The reader that failed left during its update: its socket still says it failed, and the
        // station says so above what the detection found.
        StationCase{"FailedReaderLeft",
                    {11, 22, 0},
                    kFiles,
                    {true, true, true},
                    true,
                    {kFailedMessage, {kStatusFinished, kStatusFinished, kStatusFailed}},
                    {kStatusFinished, kStatusFinished, kStatusFailed},
                    {true, true, false},
                    std::string(kFailedMessage) + "\r\n" + kNotFullReady},
        // Without a CF reader the later of two SD readers is taken for SD1: it shows its own result.
        StationCase{"UpdatedReaderInAnotherSocket",
                    {33, 0, 0},
                    kFiles,
                    {true, true, true},
                    false,
                    {kFailedMessage, {kStatusFinished, kStatusFinished, kStatusFailed}},
                    {kStatusFailed, kStatusFinished, kStatusFailed},
                    {true, false, false},
                    std::string(kFailedMessage) + "\r\n" + kNotFullReady},
        // The next batch goes in: each new reader shows as ready; the run's message stays until Start.
        StationCase{"NextBatchGoingIn",
                    {44, 0, 0},
                    kFiles,
                    {true, true, true},
                    false,
                    {kFailedMessage, {kStatusFinished, kStatusFinished, kStatusFailed}},
                    {"Ready", kStatusFinished, kStatusFailed},
                    {true, false, false},
                    std::string(kFailedMessage) + "\r\n" + kNotFullReady},
        StationCase{"NextBatchIn",
                    {44, 55, 33},
                    kFiles,
                    {true, true, true},
                    false,
                    {kFailedMessage, {kStatusFinished, kStatusFinished, kStatusFailed}},
                    {"Ready", "Ready", kStatusFailed},
                    {true, true, true},
                    std::string(kFailedMessage) + "\r\n" + kReadyToStart}),
    [](const auto& info) { return std::string(info.param.name); });

// In the first call, a socket still Updating when the run stopped is recorded as Failed, and a
// socket still Ready becomes "". The updated readers are listed by socket. In the second call only
// reader 22 in socket 1 is given, so the list is {0, 22, 0}.
TEST(StationRun, LeavesTheStatusesItFinished) {
    const std::vector<StationReader> readers = {{11, 1, 0}, {22, 1, 1}, {33, 2, 2}};
    const std::array<std::string, 3> stopped = {kStatusFinished, kStatusUpdating, "Ready"};
    EXPECT_EQ(StationRunResult("m", stopped, readers, true),
              (StationResult{"m", {kStatusFinished, kStatusFailed, ""}, {11, 22, 33}}));
    const std::array<std::string, 3> finished = {kStatusFinished, kStatusFinished, kStatusFinished};
    EXPECT_EQ(StationRunResult("m", finished, {{22, 1, 1}}, false),
              (StationResult{"m", {kStatusFinished, kStatusFinished, kStatusFinished}, {0, 22, 0}}));
}

// The batch counts as the same while every detected reader is one of those updated, including when
// none is detected. A single reader such as 44 makes it a new batch.
TEST(StationRun, SameBatchWhileOnlyUpdatedReadersAreDetected) {
    const StationReader sd1{11, 1, 0}, cf{22, 1, 1}, sd2{33, 2, 2}, next{44, 1, 1};
    struct Case {
        const char* name;
        std::vector<StationReader> detected;
        bool same;
    } cases[] = {
        {"all back", {sd1, cf, sd2}, true},
        {"one still away after its reset", {sd1, sd2}, true},
        {"all unplugged", {}, true},
        {"a reader of the next batch", {sd1, next, sd2}, false},
        {"only the next batch", {next}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnlyUpdatedReaders(kUpdated, c.detected), c.same) << c.name;
    // With nothing updated there is no batch to be the same as, so any detection gives false.
    EXPECT_FALSE(OnlyUpdatedReaders({}, {sd1})) << "nothing was updated";
}

// Only the leading run of digits and capital ASCII letters is kept, stopping at the first other
// character. So "AB12x9" gives "AB12", "0-1" gives "0", and "ab12" or "Ä1" give "".
TEST(StationSerialNumber, KeepsTheLeadingDigitsAndCapitals) {
    const std::pair<const char*, const char*> cases[] = {
        {"ab12", ""}, {"AB12", "AB12"}, {"AB12x9", "AB12"}, {"0-1", "0"}, {"", ""}, {"Ä1", ""}, {"Z 9", "Z"}};
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(FilterSerialNumber(typed), kept) << typed;
}

// Sections come in SD1, CF, SD2 order, each with FW Path then SN, CRLF line ends and a blank line
// after it. Empty values are written as empty.
TEST(StationFile, SaveFormatIsFixed) {
    StationSettings settings{{"/fw/a.bin", "", "/fw/c.bin"}, {"A1", "B2", ""}};
    EXPECT_EQ(FormatStationFile(settings), "[SD1]\r\nFW Path=/fw/a.bin\r\nSN=A1\r\n\r\n"
                                           "[CF]\r\nFW Path=\r\nSN=B2\r\n\r\n"
                                           "[SD2]\r\nFW Path=/fw/c.bin\r\nSN=\r\n\r\n");
}

// Every field of loaded starts as "x", so equality shows that load overwrote all six. The paths
// include a non-ASCII one and a relative one. A missing file makes load return false.
TEST(StationFile, LoadReadsWhatSaveWrites) {
    testsupport::TempDir folder;
    StationSettings saved{{"/fw/sd1 é.bin", "relative/cf.bin", "/fw/sd2.bin"}, {"A1", "", "Z9"}};
    folder.Write("station.ini", FormatStationFile(saved));
    StationSettings loaded{{"x", "x", "x"}, {"x", "x", "x"}};
    ASSERT_TRUE(LoadStationFile(folder.File("station.ini"), loaded));
    EXPECT_EQ(loaded, saved);
    EXPECT_FALSE(LoadStationFile(folder.File("missing.ini"), loaded));
}

// LF line ends are read too. Sections or keys that are absent give empty values rather than
// leaving the "x" in place.
TEST(StationFile, MissingSectionsGiveEmptyValues) {
    testsupport::TempDir folder;
    folder.Write("station.ini", "[CF]\nFW Path=/fw/cf.bin\n");
    StationSettings loaded{{"x", "x", "x"}, {"x", "x", "x"}};
    ASSERT_TRUE(LoadStationFile(folder.File("station.ini"), loaded));
    EXPECT_EQ(loaded, (StationSettings{{"", "/fw/cf.bin", ""}, {"", "", ""}}));
}

// Availability needs an existing, non-empty file. A directory and the empty path fail.
TEST(StationFirmwareFile, AvailableMeansAReadableFileWithContent) {
    testsupport::TempDir folder;
    folder.Write("fw.bin", std::string("\x01\x02", 2));
    folder.Write("empty.bin", std::string());
    EXPECT_TRUE(FirmwareFileAvailable(folder.File("fw.bin")));
    EXPECT_FALSE(FirmwareFileAvailable(folder.File("empty.bin")));
    EXPECT_FALSE(FirmwareFileAvailable(folder.File("missing.bin")));
    EXPECT_FALSE(FirmwareFileAvailable(folder.Path()));
    EXPECT_FALSE(FirmwareFileAvailable(""));
    EXPECT_EQ(FirmwareFileName("/fw/line 3/cf.bin"), "cf.bin");
    // The name is what follows the last separator, and both '/' and '\' count as separators.
    EXPECT_EQ(FirmwareFileName("C:\\fw\\cf.bin"), "cf.bin");
}

// One comparison case: the image read from the reader, the reference bytes, and the expected
// verdict.
struct MatchCase {
    const char* name;
    std::vector<uint8_t> image;
    std::vector<uint8_t> reference;
    bool matches;
};

class ReferenceComparison : public testing::TestWithParam<MatchCase> {};

TEST_P(ReferenceComparison, ComparesOverTheReferenceInsideTheImage) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(ReferenceMatches(c.image.data(), c.image.size(), c.reference.data(), c.reference.size()),
              c.matches);
}

// Read from the rows: the reference must match the image over its own length, and every image byte
// beyond it must be 0xFF. So {1,2,0xFF,0xFF} against {1,2} matches, while {1,2,3} against {1,2}
// does not. An empty image or reference, or a reference longer than the image, never matches.
INSTANTIATE_TEST_SUITE_P(
    FirmwareCheck, ReferenceComparison,
    testing::Values(MatchCase{"Equal", {1, 2, 3}, {1, 2, 3}, true},
                    MatchCase{"PrefixOfTheCodeRead", {1, 2, 3}, {1, 2}, false},
                    MatchCase{"ShorterWithTheRestErased", {1, 2, 0xFF, 0xFF}, {1, 2}, true},
                    MatchCase{"ShorterWithTheRestNotAllErased", {1, 2, 0xFF, 0}, {1, 2}, false},
                    MatchCase{"Differs", {1, 2, 3}, {1, 9, 3}, false},
                    MatchCase{"LongerThanTheImage", {1, 2}, {1, 2, 3}, false},
                    MatchCase{"EmptyReference", {1, 2}, {}, false}, MatchCase{"EmptyImage", {}, {1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A USB FLASH device-type object with an upload image of 1 KiB whose vendor block sits 256 bytes
// before the end.
class ReferenceFiles : public testing::Test {
protected:
    // The image is 1024 bytes. Bytes 0..767 hold i*7+1 cut to a byte, and bytes 768 and 769 hold
    // 0x55 and 0xAA at the start of the last 256 bytes. The resize leaves the rest zero.
    void SetUp() override {
        CreateDevTypeInfo();
        m_image.resize(1024);
        // Code below the vendor block; the block itself blank after its mark.
        for (size_t i = 0; i < 768; ++i)
            m_image[i] = static_cast<uint8_t>(i * 7 + 1);
        m_image[768] = 0x55;
        m_image[769] = 0xAA;
        g_pDevTypeInfo->SetUploadImage(m_image);
    }

    // Names become full paths in the temporary folder. A match is returned with the folder prefix,
    // the length of File(""), cut off, so tests can expect a plain name.
    std::optional<std::string> Find(const std::vector<std::string>& names, bool holdInfo = false) {
        std::vector<std::string> files;
        for (const std::string& name : names)
            files.push_back(m_folder.File(name));
        std::optional<std::string> match = FindMatchingReference(*g_pDevTypeInfo, files, holdInfo);
        if (!match)
            return std::nullopt;
        return match->substr(m_folder.File("").size());
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { m_folder.Write(name, bytes); }

    testsupport::ProcessGlobals m_globals;
    testsupport::TempDir m_folder;
    std::vector<uint8_t> m_image;
};

// a.bin differs from the image in byte 5, so it fails. b.bin and c.bin both match, and the earlier
// one in the list is returned.
TEST_F(ReferenceFiles, FirstMatchingFileWins) {
    std::vector<uint8_t> other = m_image;
    other[5] ^= 1;
    Write("a.bin", other);
    Write("b.bin", m_image);
    Write("c.bin", m_image);
    EXPECT_EQ(Find({"a.bin", "b.bin", "c.bin"}), "b.bin");
}

// Writing a file inside "dir.bin" makes it a directory. The empty file, the directory and the
// missing name are passed over without ending the search.
TEST_F(ReferenceFiles, EmptyAndUnreadableFilesAreSkipped) {
    Write("empty.bin", {});
    Write("b.bin", m_image);
    m_folder.Write("dir.bin/inner", std::string("x"));
    EXPECT_EQ(Find({"empty.bin", "dir.bin", "missing.bin", "b.bin"}), "b.bin");
    EXPECT_EQ(Find({"empty.bin"}), std::nullopt);
}

// The download image is set to a match first, so a match here could only come from comparing that
// leftover copy.
TEST_F(ReferenceFiles, AFileThatCannotBeLoadedIsNotComparedWithTheLastReference) {
    // The download image already holds a copy of the reader's image from an earlier check.
    g_pDevTypeInfo->SetDownloadImage(m_image);
    EXPECT_EQ(Find({"missing.bin"}), std::nullopt);
}

// The extra byte is 0xFF, yet a reference longer than the image still fails.
TEST_F(ReferenceFiles, LongerReferenceIsNoMatch) {
    std::vector<uint8_t> longer = m_image;
    longer.push_back(0xFF);
    Write("longer.bin", longer);
    EXPECT_EQ(Find({"longer.bin"}), std::nullopt);
}

// A reference passes only when writing it would leave the flash as read: a piece of the reader's own
// firmware (its first 256 bytes) is not the firmware it runs.
TEST_F(ReferenceFiles, APieceOfTheFirmwareIsNoMatch) {
    // Bytes 256..767 of the image are code, not all 0xFF, so the first 256 bytes cannot pass, with
    // or without holdInfo.
    Write("PREFIX.BIN", std::vector<uint8_t>(m_image.begin(), m_image.begin() + 256));
    EXPECT_EQ(Find({"PREFIX.BIN"}), std::nullopt);
    EXPECT_EQ(Find({"PREFIX.BIN"}, true), std::nullopt);
}

// The file carries two changes to the vendor block: a byte flipped at 768+128+10 = 906, and a VID
// differing from the upload image's. It matches only with holdInfo.
TEST_F(ReferenceFiles, HoldInfoIgnoresTheVendorBlock) {
    std::vector<uint8_t> other = m_image;
    // Raw half of the vendor block, and a field inside its first half.
    other[768 + 128 + 10] ^= 0xFF;
    g_pDevTypeInfo->SetDownloadImage(other);
    // The asserts stop the test unless the edited image was accepted and the VID was set, so the
    // checks below run only on the intended file.
    ASSERT_TRUE(g_pDevTypeInfo->CheckDownloadImage());
    // XOR with 0x1111 always gives a different value, whatever VID the upload image holds.
    ASSERT_TRUE(g_pDevTypeInfo->DownloadFields().SetVID(
        static_cast<uint16_t>(g_pDevTypeInfo->UploadFields().GetVID() ^ 0x1111)));
    // The file is taken from the object's download data, so it holds both edits as the object
    // stores them.
    other.assign(g_pDevTypeInfo->GetDataDown(),
                 g_pDevTypeInfo->GetDataDown() + g_pDevTypeInfo->GetDataDownSize());
    Write("vendor.bin", other);
    EXPECT_EQ(Find({"vendor.bin"}, false), std::nullopt);
    EXPECT_EQ(Find({"vendor.bin"}, true), "vendor.bin");
    // Code outside the vendor block still counts.
    other[3] ^= 1;
    Write("code.bin", other);
    // Byte 3 lies in the code below the vendor block, so holdInfo no longer hides the difference.
    EXPECT_EQ(Find({"code.bin"}, true), std::nullopt);
}

// The images are 512 bytes, and from has its 0x55 0xAA mark at 256, the start of its last 256
// bytes. While to lacks a mark the copy fails and to stays unchanged. Once to[0..1] is set to 0xAA
// 0x55 the copy succeeds, and to[128..256) then equals from[384..512).
TEST(HoldInfoCopy, NeedsAVendorBlockInBothImages) {
    // There is no fixture here, so the test sets the project and bus type itself before creating
    // the object.
    g_ProjectType = FLASH;
    g_BusType = USB;
    CreateDevTypeInfo();
    std::vector<uint8_t> from(512, 0x11), to(512, 0x22);
    from[256] = 0x55;
    from[257] = 0xAA;
    EXPECT_FALSE(CopyHoldInfo(*g_pDevTypeInfo, from.data(), from.size(), to.data(), to.size()));
    EXPECT_EQ(to, std::vector<uint8_t>(512, 0x22));
    to[0] = 0xAA;
    to[1] = 0x55;
    EXPECT_TRUE(CopyHoldInfo(*g_pDevTypeInfo, from.data(), from.size(), to.data(), to.size()));
    EXPECT_TRUE(std::equal(to.begin() + 128, to.begin() + 256, from.begin() + 256 + 128));
    // Nothing beyond the raw half moved.
    EXPECT_TRUE(std::all_of(to.begin() + 256, to.end(), [](uint8_t b) { return b == 0x22; }));
    // The object is destroyed here because no fixture does it for this test.
    DestroyDevTypeInfo();
}

// The pass text keeps only the file name after the last '/' and puts it on a new line. Pass and
// fail each name a highlight word and a colour.
TEST(CheckResultTexts, PassFailAndReadFailures) {
    CheckResultText pass = PassText("/opt/quillix/TRX9_V121.BIN");
    EXPECT_EQ(pass.text, "F/W compare PASS, the F/W version is \nTRX9_V121.BIN");
    EXPECT_EQ(pass.highlight, "PASS");
    EXPECT_EQ(pass.rgb, 0x0000FFu);
    EXPECT_TRUE(pass.bColourTail);
    CheckResultText fail = FailText();
    EXPECT_EQ(fail.text, "F/W compare FAIL");
    EXPECT_EQ(fail.highlight, "FAIL");
    EXPECT_EQ(fail.rgb, 0xCC0000u);
    // Both stay readable on the result's white.
    for (uint32_t rgb : {pass.rgb, fail.rgb})
        EXPECT_GE(ContrastRatio({static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb)},
                                {255, 255, 255}),
                  kMinimumTextContrast)
            << std::hex << rgb;
    // Only the detect and multiple-device failures get their own lines ending in "\n". Any other
    // code gives its message text with no highlight, as the read-flash case shows.
    EXPECT_EQ(ReadFailureText(IDS_DETECT_DEVICE_FAIL).text, "Cann't Find Corvane Card Reader Device\n");
    EXPECT_EQ(ReadFailureText(IDS_MORE_THAN_ONE_DEVICE).text, "Exist Multiple Corvane Card Reader Device\n");
    EXPECT_EQ(ReadFailureText(IDS_READ_FLASH_FAIL).text, LoadMessage(IDS_READ_FLASH_FAIL));
    EXPECT_TRUE(ReadFailureText(IDS_READ_FLASH_FAIL).highlight.empty());
}

// Inputs of the update button and the enabled flag and text it must give.
struct ButtonCase {
    bool needsFile, hasFile, ready, busy, libFailed;
    UpdateButtonState expected;
};

class UpdateButtonRule : public testing::TestWithParam<ButtonCase> {};

TEST_P(UpdateButtonRule, EnabledAndText) {
    const ButtonCase& c = GetParam();
    EXPECT_EQ(ComputeUpdateButton(c.needsFile, c.hasFile, c.ready, c.busy, c.libFailed), c.expected);
}

// In these rows a busy dialog shows Cancel and stays enabled unless the library failed. A library
// failure disables the button in every state. Otherwise it needs a ready reader and, when a file
// is needed, a loaded file.
INSTANTIATE_TEST_SUITE_P(UpdateDialogs, UpdateButtonRule,
                         testing::Values(ButtonCase{true, true, true, false, false, {true, "Update"}},
                                         ButtonCase{true, false, true, false, false, {false, "Update"}},
                                         ButtonCase{true, true, false, false, false, {false, "Update"}},
                                         ButtonCase{false, false, true, false, false, {true, "Update"}},
                                         ButtonCase{true, true, true, true, false, {true, "Cancel"}},
                                         ButtonCase{true, true, true, true, true, {false, "Cancel"}},
                                         ButtonCase{false, false, true, false, true, {false, "Update"}}));

// The status passed in keeps only its low 16 bits as four hex digits, so 0xFF000120 gives "0120".
// CurrentFirmwareHex pads to four digits after "0x", so 0x3A7 gives "0x03A7". An empty name gives
// the caption its default for FLASH, and a given name is used as is.
TEST(UpdateDialogTexts, FormatsOfTheLines) {
    EXPECT_EQ(ReaderLineWithStatus(IDS_CHECK_DEVICE_INFO_SUCCEED, static_cast<intptr_t>(0xFF000120u)),
              "Check Device Info Succeed.\n\nCurrent Firmware : 0120");
    EXPECT_EQ(CurrentFirmwareHex(0x3A7), "Current Firmware : 0x03A7");
    EXPECT_EQ(CurrentFirmware(static_cast<intptr_t>(0xFF00BEEFu)), "Current Firmware : BEEF");
    EXPECT_EQ(FirmwareInfoText("N/A"), "Firmware Information : N/A");
    EXPECT_EQ(PortCheckFailText(7), "Port 7 Check Device Info Fail!");
    EXPECT_EQ(UpdateBoxCaption("", FLASH), "ReaderFF");
    EXPECT_EQ(UpdateBoxCaption("Line 3", FLASH), "Line 3");
}

// What the one-button tools keep on show beside the reader's line, after a sequence of events.
enum class Event {
    FileFailed,
    FileLoaded,
    FileDropped,
    UpdateStarted,
    UpdateFailed,
    NoReaderFailure,
    StoppedRun
};

struct KeptCase {
    const char* name;
    std::vector<Event> events;
    std::string text;
    bool fileFailed;
};

class KeptFailureLine : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptFailureLine, SaysWhatWentWrongUntilItIsMended) {
    // A fresh KeptFailures per row, with events applied in the order listed.
    KeptFailures kept;
    for (Event event : GetParam().events) {
        switch (event) {
        case Event::FileFailed:
            kept.FileLoadEnded(LoadMessage(IDS_LOAD_FILE_DATA_FAIL));
            break;
        case Event::FileLoaded:
            // An empty message marks a file load that succeeded.
            kept.FileLoadEnded("");
            break;
        case Event::FileDropped:
            kept.FileDropped();
            break;
        case Event::UpdateStarted:
            kept.UpdateStarted();
            break;
        case Event::UpdateFailed:
            kept.UpdateFailed(LoadMessage(IDS_ERASE_FLASH_FAIL));
            break;
        case Event::NoReaderFailure:
            kept.UpdateFailed(LoadMessage(IDS_DETECT_DEVICE_FAIL));
            break;
        case Event::StoppedRun:
            // A run that stopped with no message, where one reader of three was updated.
            kept.UpdateFailed("", UpdatedReadersText(1, 3));
            break;
        }
    }
    EXPECT_EQ(kept.Text(), GetParam().text);
    EXPECT_EQ(kept.FileFailed(), GetParam().fileFailed);
}

// Read from the rows: an update failure shows as "Last update: " plus its message, and an empty
// message gives "Last update failed." and the count line. A file failure comes first, joined with
// "\n". Starting an update clears only the update failure. A file that loads later or is dropped
// clears only the file failure.
INSTANTIATE_TEST_SUITE_P(
    UpdateDialogs, KeptFailureLine,
    testing::Values(KeptCase{"Nothing", {}, "", false},
                    KeptCase{"FailedUpdate", {Event::UpdateFailed}, "Last update: Erase Flash Fail!", false},
                    KeptCase{"NextUpdateClearsIt", {Event::UpdateFailed, Event::UpdateStarted}, "", false},
                    // A file that loads, or a reader check, is no Update: the failure stays.
                    KeptCase{"FileLoadedKeepsIt",
                             {Event::UpdateFailed, Event::FileLoaded},
                             "Last update: Erase Flash Fail!",
                             false},
                    KeptCase{
                        "HeadlineOnly", {Event::NoReaderFailure}, "Last update: Detect Device Fail!", false},
                    KeptCase{"StoppedWithoutAMessage",
                             {Event::StoppedRun},
                             "Last update failed.\n1 of 3 readers updated.",
                             false},
                    KeptCase{"FileThatDidNotLoad", {Event::FileFailed}, "Load File Data Fail!", true},
                    KeptCase{"FileAndUpdate",
                             {Event::UpdateFailed, Event::FileFailed},
                             "Load File Data Fail!\nLast update: Erase Flash Fail!",
                             true},
                    KeptCase{"FileLoadsLater", {Event::FileFailed, Event::FileLoaded}, "", false},
                    KeptCase{"FileNoLongerUsed", {Event::FileFailed, Event::FileDropped}, "", false},
                    KeptCase{"UpdateDoesNotMendTheFile",
                             {Event::FileFailed, Event::UpdateStarted},
                             "Load File Data Fail!",
                             true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

/*
 * Table tests of the serial-number reuse check. They cover which serial numbers a download or a
 * station plans to write, which of those the history shows on another reader, and how the first
 * use and the question are worded. Each table is a parameterised suite whose cases are named by
 * their name field. FakeHistory replaces the history lookup, answering from a map and logging
 * every query.
 */
#include "view/SerialReuse.h"

#include <gtest/gtest.h>

#include <map>

// gtest uses these to print planned and reused serials in failure messages, e.g. "SN2 to
// [00010002] " when the target is empty.
void PrintTo(const PlannedSerial& p, std::ostream* os) {
    *os << p.serial << " to [" << p.location << "] " << p.target;
}

void PrintTo(const ReusedSerial& r, std::ostream* os) {
    PrintTo(r.planned, os);
    *os << " first " << r.firstUse;
}

namespace {

struct DownloadCase {
    const char* name;
    const char* fileSerial;
    const char* fieldSerial;
    std::vector<PlannedSerial> planned;
};

class DownloadSerialsTable : public testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadSerialsTable, ChecksOnlyAChangedField) {
    // Only a field that differs from the file and is not empty plans a write, to the location
    // given and with no target.
    EXPECT_EQ(DownloadSerials(GetParam().fileSerial, GetParam().fieldSerial, "00010002"), GetParam().planned);
}

INSTANTIATE_TEST_SUITE_P(SerialReuse, DownloadSerialsTable,
                         testing::Values(DownloadCase{"Unchanged", "SN1", "SN1", {}},
                                         DownloadCase{"Changed", "SN1", "SN2", {{"SN2", "00010002", ""}}},
                                         DownloadCase{
                                             "TypedIntoAnEmptyField", "", "SN2", {{"SN2", "00010002", ""}}},
                                         DownloadCase{"Cleared", "SN1", "", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StationCase {
    const char* name;
    std::array<std::string, kStationSockets> serials;
    std::vector<PlannedSerial> planned;
};

class StationSerialsTable : public testing::TestWithParam<StationCase> {};

TEST_P(StationSerialsTable, NamesEachSocketAndItsReader) {
    // Locations are written as eight upper-case hex digits, so 0x2A0 becomes 000002A0. The three
    // sockets, in order, are SD Card #1, CF Card and SD Card #2.
    EXPECT_EQ(StationSerials(GetParam().serials, {0x10, 0x2A0, 0xFFFFFFFF}), GetParam().planned);
}

INSTANTIATE_TEST_SUITE_P(
    SerialReuse, StationSerialsTable,
    testing::Values(StationCase{"AllThree",
                                {"A1", "B2", "C3"},
                                {{"A1", "00000010", "SD Card #1"},
                                 {"B2", "000002A0", "CF Card"},
                                 {"C3", "FFFFFFFF", "SD Card #2"}}},
                    // An empty serial number leaves the file's: nothing to check.
                    StationCase{"EmptyOnesLeftOut", {"", "B2", ""}, {{"B2", "000002A0", "CF Card"}}},
                    StationCase{"None", {"", "", ""}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A history of first writes: serial number -> (location of the reader, time).
class FakeHistory {
public:
    std::map<std::string, std::pair<std::string, std::string>> firstWrites;
    std::vector<std::string> asked;

    // The lambda captures this, so the FakeHistory must outlive the lookup it returns.
    FirstWriteLookup Lookup() {
        return
            [this](const std::string& serial, const std::string& location) -> std::optional<OperationRecord> {
                // Each query is logged as serial@location, e.g. OLD1@00000001, before the answer
                // is chosen.
                asked.push_back(serial + "@" + location);
                auto found = firstWrites.find(serial);
                // There is no record for an unknown serial or for one first written at the same
                // non-empty location. An empty location counts as another reader.
                if (found == firstWrites.end() || (!location.empty() && found->second.first == location))
                    return std::nullopt;
                OperationRecord record;
                record.serial = serial;
                record.location = found->second.first;
                record.time = found->second.second;
                return record;
            };
    }
};

struct ReuseCase {
    const char* name;
    std::vector<PlannedSerial> planned;
    std::vector<ReusedSerial> reused;
};

class FindReusedSerialsTable : public testing::TestWithParam<ReuseCase> {};

TEST_P(FindReusedSerialsTable, KeepsWhatAnotherReaderGot) {
    FakeHistory history;
    // OLD1 was first written at 00000001 and OLD2 at 00000002.
    history.firstWrites = {{"OLD1", {"00000001", "2026-12-01T08:00:00.000Z"}},
                           {"OLD2", {"00000002", "2026-12-02T09:30:15.250Z"}}};
    // OLD1 planned for 00000009 differs from its first location, so it is reported; planned for
    // 00000001 it is not. Results keep the planned order and leave out NEW.
    EXPECT_EQ(FindReusedSerials(GetParam().planned, history.Lookup()), GetParam().reused);
}

INSTANTIATE_TEST_SUITE_P(
    SerialReuse, FindReusedSerialsTable,
    testing::Values(ReuseCase{"NewSerial", {{"NEW", "00000001", ""}}, {}},
                    ReuseCase{"WrittenToAnotherReader",
                              {{"OLD1", "00000009", ""}},
                              {{{"OLD1", "00000009", ""}, "2026-12-01T08:00:00.000Z"}}},
                    ReuseCase{"SameReaderAgain", {{"OLD1", "00000001", ""}}, {}},
                    ReuseCase{"ReaderNotKnownCountsAsAnother",
                              {{"OLD2", "", ""}},
                              {{{"OLD2", "", ""}, "2026-12-02T09:30:15.250Z"}}},
                    ReuseCase{"OnlyTheReusedOnesInPlannedOrder",
                              {{"OLD2", "00000010", "SD Card #1"},
                               {"NEW", "00000020", "CF Card"},
                               {"OLD1", "00000030", "SD Card #2"}},
                              {{{"OLD2", "00000010", "SD Card #1"}, "2026-12-02T09:30:15.250Z"},
                               {{"OLD1", "00000030", "SD Card #2"}, "2026-12-01T08:00:00.000Z"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialReuse, EmptySerialIsNeverLookedUp) {
    FakeHistory history;
    EXPECT_TRUE(FindReusedSerials({{"", "00000001", ""}}, history.Lookup()).empty());
    // asked stays empty, which shows that an empty serial skips the lookup instead of being found
    // absent.
    EXPECT_TRUE(history.asked.empty());
}

struct TimeCase {
    const char* name;
    const char* recorded;
    const char* shown;
};

class FirstUseTextTable : public testing::TestWithParam<TimeCase> {};

// A recorded ISO time with T, milliseconds and Z loses the milliseconds and gets a space and
// "UTC". Any other form, and the empty string, come back unchanged.
TEST_P(FirstUseTextTable, ShowsTheSecondInUtc) {
    EXPECT_EQ(FirstUseText(GetParam().recorded), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    SerialReuse, FirstUseTextTable,
    testing::Values(TimeCase{"Recorded", "2026-12-10T13:57:34.123Z", "2026-12-10 13:57:34 UTC"},
                    TimeCase{"OtherForm", "2026-12-10 13:57", "2026-12-10 13:57"}, TimeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct QuestionCase {
    const char* name;
    std::vector<ReusedSerial> reused;
    const char* text;
};

class SerialReuseQuestionTable : public testing::TestWithParam<QuestionCase> {};

TEST_P(SerialReuseQuestionTable, NamesEachSerialWithItsFirstUse) {
    // One serial gives the singular wording and two give the plural. The socket name appears in
    // parentheses only when the target is not empty.
    EXPECT_EQ(SerialReuseQuestion(GetParam().reused), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    SerialReuse, SerialReuseQuestionTable,
    testing::Values(QuestionCase{"One",
                                 {{{"SN7", "00000001", ""}, "2026-12-10T13:57:34.123Z"}},
                                 "This serial number was already written to another reader:\n"
                                 "    SN7, first written 2026-12-10 13:57:34 UTC\n"
                                 "Write it again?"},
                    QuestionCase{"TwoSockets",
                                 {{{"A1", "00000010", "SD Card #1"}, "2026-12-01T08:00:00.000Z"},
                                  {{"C3", "00000030", "SD Card #2"}, "2026-12-02T09:30:15.250Z"}},
                                 "These serial numbers were already written to other readers:\n"
                                 "    A1 (SD Card #1), first written 2026-12-01 08:00:00 UTC\n"
                                 "    C3 (SD Card #2), first written 2026-12-02 09:30:15 UTC\n"
                                 "Write them again?"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

/*
 * Checks ExitStatusForResult, which folds a result code into a POSIX exit status of 1 to 99, and
 * ResultReport, the one line printed for a code. Each family of codes maps in order onto its own
 * block of ten statuses, and every other non-zero code becomes 1. A report is the code's message,
 * any failure detail set for that code, then the full code in parentheses.
 */
#include "app/ExitStatus.h"
#include "core/FailureDetail.h"

#include <gtest/gtest.h>

namespace {

// POSIX exit statuses: 8 bits, and 126-255 belong to the shell; on Windows the exit code is the whole
// result code.

struct StatusCase {
    ResultCode code;
    int status;
};

class ExitStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatusTest, MapsIntoItsFamily) {
    EXPECT_EQ(ExitStatusForResult(GetParam().code), GetParam().status);
}

// Worked example: the first family, 41500-41539, maps onto 10-49, so 41511 - 41490 gives 21; 41540
// and 41651 fall between families and become 1, as does 256, which a POSIX status of 8 bits would
// otherwise wrap to 0.
INSTANTIATE_TEST_SUITE_P(Families, ExitStatusTest,
                         testing::Values(StatusCase{0, 0}, StatusCase{41500, 10}, StatusCase{41511, 21},
                                         StatusCase{41530, 40}, StatusCase{41539, 49}, StatusCase{41600, 50},
                                         StatusCase{41602, 52}, StatusCase{41609, 59}, StatusCase{41700, 60},
                                         StatusCase{41706, 66}, StatusCase{41709, 69}, StatusCase{41740, 70},
                                         StatusCase{41743, 73}, StatusCase{41749, 79}, StatusCase{41800, 80},
                                         StatusCase{41806, 86}, StatusCase{41809, 89}, StatusCase{41900, 90},
                                         StatusCase{41905, 95}, StatusCase{41909, 99},
                                         // Outside every family: never 0, never a shell's reserved range.
                                         StatusCase{1, 1}, StatusCase{41499, 1}, StatusCase{41540, 1},
                                         StatusCase{41599, 1}, StatusCase{41610, 1}, StatusCase{41651, 1},
                                         StatusCase{41710, 1}, StatusCase{41739, 1}, StatusCase{41750, 1},
                                         StatusCase{41810, 1}, StatusCase{41910, 1}, StatusCase{42000, 1},
                                         StatusCase{256, 1}, StatusCase{0xFFFFFFFF, 1}));

TEST(ExitStatus, NoNonZeroCodeEndsWithStatusZeroOrAboveNinetyNine) {
    // Walking every code below 50000 covers the gaps between families and the codes just past each
    // one.
    for (ResultCode code = 1; code < 50000; ++code) {
        int status = ExitStatusForResult(code);
        ASSERT_GE(status, 1) << code;
        ASSERT_LE(status, 99) << code;
    }
}

TEST(ResultReport, TextAndFullCodeOnOneLine) {
    EXPECT_EQ(ResultReport(41511),
              "quillix: Detect Device Fail! Please Insert Card Reader or Insert one Card "
              "if auto-delink function is enable. (41511)");
    EXPECT_EQ(ResultReport(41500), "quillix: Not Support! (41500)");
    // A code with no message gets a generic text and no parentheses.
    EXPECT_EQ(ResultReport(12), "quillix: result code 12");
}

TEST(ResultReport, NamesTheFileAndTheReasonOfAFailedSave) {
    SetFailureDetail(41531, "/tmp/out/dump.bin: the disk is full");
    EXPECT_EQ(ResultReport(41531),
              "quillix: Save File Data Fail! /tmp/out/dump.bin: the disk is full (41531)");
    // Clearing the detail brings back the plain message, which the next check expects.
    SetFailureDetail(41531, "");
    EXPECT_EQ(ResultReport(41531), "quillix: Save File Data Fail! (41531)");
}

} // namespace

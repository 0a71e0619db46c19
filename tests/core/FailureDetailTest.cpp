#include "core/FailureDetail.h"
#include "core/Reports.h"
#include "tests/support/ProcessGlobals.h"

#include <gtest/gtest.h>

namespace {

// "Save File Data Fail!" named neither the file nor the reason: the failure now carries them, and only
// for as long as it is the last failure reported.
TEST(FailureDetail, TheLastFailureReportedDecides) {
    testsupport::ProcessGlobals globals;
    ReportFailure(41531, "/tmp/out/dump.bin: the disk is full");
    EXPECT_EQ(FailureDetailFor(41531), "/tmp/out/dump.bin: the disk is full");
    EXPECT_EQ(FailureDetailFor(41530), "");
    EXPECT_EQ(MessageWithDetail(41531), "Save File Data Fail!\n\n/tmp/out/dump.bin: the disk is full");

    ReportFailure(41704);
    EXPECT_EQ(FailureDetailFor(41531), "") << "another failure came since";
    ReportFailure(41531);
    EXPECT_EQ(FailureDetailFor(41531), "") << "a failure reported without a detail has none";
    EXPECT_EQ(MessageWithDetail(41531), "Save File Data Fail!");
}

} // namespace

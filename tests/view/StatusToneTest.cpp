/*
 * Checks two helpers of the update view through parameterised tables. ToneOfStatus picks a
 * StatusTone from a status line and a busy flag. ContrastRatio gives the ratio between two
 * colours. Each row reaches its test through GetParam, so a new case is one more value in its
 * list.
 */
#include "view/update/StatusTone.h"
#include "model/Messages.h"
#include "view/update/StationRules.h"

#include <gtest/gtest.h>

namespace {

// One row: the status line as shown, whether a request is running, and the tone that pair must
// give.
struct ToneCase {
    std::string text;
    bool busy;
    StatusTone tone;
};

class StatusToneTest : public testing::TestWithParam<ToneCase> {};

TEST_P(StatusToneTest, ColourFollowsWhatTheLineSays) {
    // The line is streamed after the check so a failing row names the text it came from.
    EXPECT_EQ(ToneOfStatus(GetParam().text, GetParam().busy), GetParam().tone) << GetParam().text;
}

// In these rows a result line that starts with a message text keeps that message's tone even with
// the firmware line appended after "\n\n". A busy flag turns a failure line into Updating, and the
// empty line gives Plain.
INSTANTIATE_TEST_SUITE_P(
    Lines, StatusToneTest,
    testing::Values(
        // The station's socket statuses.
        ToneCase{"Ready", false, StatusTone::Plain}, ToneCase{"N/A", false, StatusTone::Plain},
        ToneCase{"Not detect", false, StatusTone::Absent},
        ToneCase{kStatusUpdating, false, StatusTone::Updating},
        ToneCase{kStatusFinished, false, StatusTone::Finished},
        ToneCase{kStatusFailed, false, StatusTone::Failed},
        // The result lines of the one-button tools: message texts, alone or with the firmware below.
        ToneCase{LoadMessage(IDS_CHECK_DEVICE_INFO_SUCCEED) + "\n\nCurrent Firmware : 0120", false,
                 StatusTone::Finished},
        ToneCase{LoadMessage(IDS_DETECT_DEVICE_FAIL) + "\n\nCurrent Firmware : 0000", false,
                 StatusTone::Absent},
        ToneCase{LoadMessage(IDS_CHECK_DEVICE_INFO_FAIL), false, StatusTone::Failed},
        ToneCase{"Port 5 Check Device Info Fail!", false, StatusTone::Failed},
        ToneCase{LoadMessage(IDS_FW_UPDATE_SUCCEED), false, StatusTone::Finished},
        ToneCase{LoadMessage(IDS_ERASE_FLASH_FAIL), false, StatusTone::Failed},
        ToneCase{LoadMessage(IDS_MORE_THAN_ONE_DEVICE), false, StatusTone::Failed},
        // A running request shows as updating whatever the line said before.
        ToneCase{LoadMessage(IDS_CHECK_DEVICE_INFO_FAIL), true, StatusTone::Updating},
        ToneCase{"", false, StatusTone::Plain}));

// A colour pair and the ratio expected between them, checked to within 0.01.
struct ContrastCase {
    Rgb first, second;
    double ratio;
};

class ContrastRatioTest : public testing::TestWithParam<ContrastCase> {};

TEST_P(ContrastRatioTest, FollowsTheRelativeLuminance) {
    const ContrastCase& c = GetParam();
    EXPECT_NEAR(ContrastRatio(c.first, c.second), c.ratio, 0.01);
    // The ratio must not depend on argument order, so callers need not know which colour is the
    // text and which the background.
    EXPECT_NEAR(ContrastRatio(c.second, c.first), c.ratio, 0.01);
}

// Reference values of the accessibility guidelines' formula.
INSTANTIATE_TEST_SUITE_P(Colours, ContrastRatioTest,
                         testing::Values(ContrastCase{{0, 0, 0}, {255, 255, 255}, 21.0},
                                         ContrastCase{{236, 236, 236}, {236, 236, 236}, 1.0},
                                         ContrastCase{{119, 119, 119}, {255, 255, 255}, 4.48},
                                         ContrastCase{{255, 0, 0}, {255, 255, 255}, 4.0},
                                         ContrastCase{{131, 131, 131}, {236, 236, 236}, 3.21}));

} // namespace

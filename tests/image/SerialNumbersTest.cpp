// The serial numbers of quillix-image serials and the words for the images a failed batch left.
#include "tools/image/SerialNumbers.h"

#include <gtest/gtest.h>

namespace {

// ConsecutiveSerials counts up the last run of digits wherever it sits ("A7-B" gives "A8-B") and
// keeps its width: "SN0098" goes to "SN0100", while "9" has no room for 10 and yields nullopt. The
// 23-digit cases go past any 64-bit integer yet still count, and a serial without digits or a
// count of zero yields nullopt.
TEST(ConsecutiveSerials, CountUpTheLastDigitsWithTheirWidth) {
    using Serials = std::vector<std::string>;
    struct Case {
        const char* first;
        size_t count;
        std::optional<Serials> serials;
    } cases[] = {
        {"SN0098", 3, Serials{"SN0098", "SN0099", "SN0100"}},
        {"A7-B", 2, Serials{"A7-B", "A8-B"}},
        {"12X34", 1, Serials{"12X34"}},
        {"9", 1, Serials{"9"}},
        {"9", 2, std::nullopt}, // 10 needs another digit
        {"S0000000000000000001", 2, Serials{"S0000000000000000001", "S0000000000000000002"}},
        {"S99999999999999999999998", 2, Serials{"S99999999999999999999998", "S99999999999999999999999"}},
        {"S99999999999999999999998", 3, std::nullopt},
        {"SN", 1, std::nullopt},
        {"SN1", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsecutiveSerials(c.first, c.count), c.serials) << c.first << " " << c.count;
}

// Runs of three or more written images are joined with "to", while a run of two is listed as two
// names. Each name gets the .bin suffix, and no written image gives an empty text.
TEST(WrittenImagesText, NamesRunsOfConsecutiveImages) {
    const std::vector<std::string> serials = {"S1", "S2", "S3", "S4", "S5", "S6"};
    struct Case {
        std::vector<bool> written;
        const char* text;
    } cases[] = {
        {{false, false, false, false, false, false}, ""},
        {{true, false, false, false, false, false}, "S1.bin"},
        {{true, true, false, false, false, false}, "S1.bin, S2.bin"},
        {{true, true, true, true, false, true}, "S1.bin to S4.bin, S6.bin"},
        {{false, true, false, true, true, true}, "S2.bin, S4.bin to S6.bin"},
        // More marks than serial numbers are not read past the list.
        {{true, true, true, true, true, true, true}, "S1.bin to S6.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrittenImagesText(serials, c.written), c.text);
}

} // namespace

// The serial numbers of quillix-image serials and the words for the images a failed batch left.
#include "tools/image/SerialNumbers.h"

#include <gtest/gtest.h>

namespace {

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

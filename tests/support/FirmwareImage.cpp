/*
 * Fills the last 256 bytes of a firmware image with a fixed sample vendor block.
 */
#include "tests/support/FirmwareImage.h"

#include <algorithm>
#include <iterator>

namespace testsupport {

void PutSampleVendorBlock(std::vector<uint8_t>& image, bool vendorId) {
    // A shorter image is left untouched and no error is reported.
    if (image.size() < 256)
        return;
    auto block = image.end() - 256;
    std::fill(block, image.end(), uint8_t{0x00});
    block[0] = 0x55;
    block[1] = 0xAA;
    if (vendorId) {
        block[2] = 0x2C;
        block[3] = 0x7A;
    }
    block[8] = 0x60;
    // Each string is a length byte that counts itself, a type byte 3, then the characters. For
    // example 5, 3, 'N', 'E', 'W' is five bytes.
    const uint8_t strings[] = {5, 3, 'N', 'E', 'W', 4, 3, 'P', 'R', 4, 3, 'S', 'N'};
    std::copy(std::begin(strings), std::end(strings), block + 9);
}

} // namespace testsupport

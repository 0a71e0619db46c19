#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// Writes the sample FLASH vendor block into the last 256 bytes of `image` (at least 256 long): mark
// 0x55 0xAA, configuration 0x60 at byte 8, manufacturer "NEW", product "PR" and serial "SN" from byte
// 9; with `vendorId` also the vendor ID 0x2C7A at bytes 2-3.
void PutSampleVendorBlock(std::vector<uint8_t>& image, bool vendorId);

} // namespace testsupport

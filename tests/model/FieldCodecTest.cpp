/*
 * Tests the byte-level field codec on small in-memory images. Masked reads and writes touch only
 * the bits a mask selects. Fields are decoded by data mode, with optional addresses relative to an
 * offset read from the image. Failed reads and writes are checked to leave the image unchanged.
 * Checks also cover the enable-bit writer, the 16-bit overlay, the FieldHolds range check, and
 * bounds on images of zero to three bytes.
 */
#include "model/FieldCodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One masked-byte case: the mask, the image byte before, the value the masked read should give,
// the value written back, and the byte expected afterwards.
struct MaskedCase {
    uint8_t mask;
    uint8_t before;
    uint8_t read;
    uint8_t written;
    uint8_t after;
};

class MaskedByte : public testing::TestWithParam<MaskedCase> {};

TEST_P(MaskedByte, ReadsAndWritesOnlyTheMaskBits) {
    const MaskedCase& c = GetParam();
    // The target byte sits between two zero bytes, so the final comparison also catches any spill
    // into a neighbour.
    std::vector<uint8_t> image = {0x00, c.before, 0x00};
    // Starts from a value no case expects, so a read that left the output untouched would fail the
    // check.
    uint8_t value = 0xEE;
    ASSERT_TRUE(ReadMasked(image.data(), image.size(), 1, c.mask, value));
    EXPECT_EQ(value, c.read);
    ASSERT_TRUE(WriteMasked(image.data(), image.size(), 1, c.mask, c.written));
    EXPECT_EQ(image, (std::vector<uint8_t>{0x00, c.after, 0x00}));
}

// Worked example for the first row: 0xA5 is 1010 0101, whose bits 5:4 are 10, so the read gives 2.
// Writing 1 clears those bits (0x85) and sets bit 4, giving 0x95. The 0x0C and 0x01 rows show that
// a value wider than the mask is cut to the mask's width: 7 becomes 3 and fills both bits, and
// 0xFE becomes 0 and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskedByte,
    testing::Values(MaskedCase{0x30, 0xA5, 2, 1, 0x95}, MaskedCase{0x00, 0xA5, 0, 3, 0xA5},
                    MaskedCase{0x80, 0x7F, 0, 1, 0xFF}, MaskedCase{0xFF, 0x12, 0x12, 0x34, 0x34},
                    MaskedCase{0x0C, 0xF3, 0, 7, 0xFF}, MaskedCase{0x01, 0xFE, 0, 0xFE, 0xFE}));

// Eight-byte image shared by the read and failure cases; bytes 2 to 7 are distinct so byte order
// shows in every result.
const std::vector<uint8_t> kSample = {0x00, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

// One read case: the field layout (address mode, address, mask, data mode), the value expected
// from kSample and the width in bytes that the read reports.
struct ReadCase {
    FieldLayout field;
    uint32_t value;
    uint8_t width;
};

class FieldRead : public testing::TestWithParam<ReadCase> {};

TEST_P(FieldRead, DecodesTheDataMode) {
    const ReadCase& c = GetParam();
    std::optional<FieldValue> value = ReadField(c.field, ConfigBlockLayout{}, kSample.data(), kSample.size());
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->dwValue, c.value);
    EXPECT_EQ(value->byWidth, c.width);
}

// Traced on kSample at address 2: modes 21 and 23 take 12 34 high byte first (0x1234), while 22
// and 24 give 0x3412. Modes 33/41 and 34/42 do the same over four bytes. Mode 10 with mask 0xF0 at
// address 3 reads the high nibble of 0x34, which is 3. Mode 13 with mask 0x0F reads the low
// nibble, 4.
INSTANTIATE_TEST_SUITE_P(
    DataModes, FieldRead,
    testing::Values(ReadCase{{100, 2, 0xFF, 21}, 0x1234, 2}, ReadCase{{100, 2, 0xFF, 23}, 0x1234, 2},
                    ReadCase{{100, 2, 0xFF, 22}, 0x3412, 2}, ReadCase{{100, 2, 0xFF, 24}, 0x3412, 2},
                    ReadCase{{100, 2, 0xFF, 33}, 0x12345678, 4}, ReadCase{{100, 2, 0xFF, 41}, 0x12345678, 4},
                    ReadCase{{100, 2, 0xFF, 34}, 0x78563412, 4}, ReadCase{{100, 2, 0xFF, 42}, 0x78563412, 4},
                    ReadCase{{100, 3, 0xF0, 10}, 0x3, 1}, ReadCase{{100, 3, 0x0F, 13}, 0x4, 1},
                    // Any address mode but 115 and 255 is absolute.
                    ReadCase{{0, 6, 0xFF, 12}, 0x9A, 1},
                    // Multi-byte fields that end exactly at the image end.
                    ReadCase{{100, 6, 0xFF, 21}, 0x9ABC, 2}, ReadCase{{100, 4, 0xFF, 34}, 0xBC9A7856, 4}),
    // Named by the data mode and the row: the default name prints the case's bytes, padding included,
    // which differ between the listing and the run.
    [](const testing::TestParamInfo<ReadCase>& info) {
        // The data mode alone repeats across rows, so the row index is appended to keep every
        // generated test name unique.
        return "Mode" + std::to_string(info.param.field.byDataMode) + "Row" + std::to_string(info.index);
    });

class FieldReadFails : public testing::TestWithParam<FieldLayout> {};

// Each failing layout must fail both the read and the write, and the write of all ones must leave
// every byte as it was.
TEST_P(FieldReadFails, AndWritesNothing) {
    std::vector<uint8_t> image = kSample;
    EXPECT_FALSE(ReadField(GetParam(), ConfigBlockLayout{}, image.data(), image.size()).has_value());
    uint8_t last = 0x77;
    EXPECT_FALSE(WriteField(GetParam(), ConfigBlockLayout{}, image.data(), image.size(), 0xFFFFFFFF, last));
    EXPECT_EQ(image, kSample);
}

// Address mode 255 marks an absent field, and data modes 255, 20 and 0 are rejected. Address 8 is
// one past the end of the eight-byte image. The two end-crossing rows need bytes 7 to 8 and 5 to
// 8.
INSTANTIATE_TEST_SUITE_P(Layouts, FieldReadFails,
                         testing::Values(FieldLayout{255, 2, 0xFF, 21}, // field absent
                                         FieldLayout{100, 2, 0xFF, 255}, FieldLayout{100, 2, 0xFF, 20},
                                         FieldLayout{100, 2, 0xFF, 0}, FieldLayout{100, 8, 0xFF, 10},
                                         FieldLayout{100, 7, 0xFF, 21},   // crosses the end by one byte
                                         FieldLayout{100, 5, 0xFF, 33})); // crosses the end by one byte

TEST(FieldCodec, WritesThirtyTwoBitsLeastSignificantFirst) {
    std::vector<uint8_t> image(8, 0);
    uint8_t last = 0;
    // Data mode 34 at address 4 stores 0x11223344 as 44 33 22 11, reads it back whole, and reports
    // the field's address, 4, through the last argument.
    ASSERT_TRUE(
        WriteField({100, 4, 0xFF, 34}, ConfigBlockLayout{}, image.data(), image.size(), 0x11223344, last));
    EXPECT_EQ(image, (std::vector<uint8_t>{0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(last, 4);
    EXPECT_EQ(ReadField({100, 4, 0xFF, 34}, ConfigBlockLayout{}, image.data(), image.size())->dwValue,
              0x11223344u);
}

// The position argument is set to the field address before the data mode is rejected, so the
// caller sees 6 even though the write fails and no byte changes.
TEST(FieldCodec, RecordsTheWritePositionEvenForAnUnsupportedDataMode) {
    std::vector<uint8_t> image(8, 0);
    uint8_t last = 0;
    EXPECT_FALSE(WriteField({100, 6, 0xFF, 20}, ConfigBlockLayout{}, image.data(), image.size(), 1, last));
    EXPECT_EQ(last, 6);
    EXPECT_EQ(image, std::vector<uint8_t>(8, 0));
}

struct RelativeCase {
    ConfigBlockLayout config;
    size_t expectedPos;
};

class RelativeAddress : public testing::TestWithParam<RelativeCase> {};

// Byte 24 holds the pointer byte 0x40. With the first row's base of 16, the configuration offset
// is 0x40 + 16 = 0x50, and field address 5 lands at 0x55. The expected byte is planted at each
// case's position, so only the right address reads 0x5A.
TEST_P(RelativeAddress, AddsTheConfigurationOffsetWhenThereIsOne) {
    std::vector<uint8_t> image(0x60, 0);
    image[24] = 0x40;
    image[GetParam().expectedPos] = 0x5A;
    std::optional<FieldValue> value =
        ReadField({115, 5, 0xFF, 10}, GetParam().config, image.data(), image.size());
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->dwValue, 0x5Au);
    EXPECT_EQ(FieldPosition({115, 5, 0xFF, 10}, GetParam().config, image.data(), image.size()),
              GetParam().expectedPos);
}

INSTANTIATE_TEST_SUITE_P(Configs, RelativeAddress,
                         testing::Values(RelativeCase{{16, 24, 10}, 0x55},
                                         // No configuration block: the address stays absolute.
                                         RelativeCase{{16, 24, 255}, 5},
                                         // The pointer byte lies outside the image.
                                         RelativeCase{{16, 200, 10}, 5}));

// 0xF0 + 0x20 = 0x110, which wraps to 0x10 in a byte. No offset results when the mode is 255, when
// the pointer position equals the image size, or when the image pointer is null.
TEST(FieldCodec, ConfigurationOffsetWrapsModulo256) {
    std::vector<uint8_t> image(16, 0);
    image[8] = 0xF0;
    EXPECT_EQ(GetConfigOffset({0x20, 8, 10}, image.data(), image.size()), 0x10);
    EXPECT_FALSE(GetConfigOffset({0x20, 8, 255}, image.data(), image.size()).has_value());
    EXPECT_FALSE(GetConfigOffset({0x20, 16, 10}, image.data(), image.size()).has_value());
    EXPECT_FALSE(GetConfigOffset({0x20, 8, 10}, nullptr, 16).has_value());
}

// The offset byte is 0x1E = 30 in a 32-byte image. Address 2 lands at 32, past the end. A two-byte
// field at 31 needs byte 32. A one-byte field at 31 fits.
TEST(FieldCodec, RelativeFieldBeyondTheImageFails) {
    std::vector<uint8_t> image(0x20, 0);
    image[8] = 0x1E;
    EXPECT_FALSE(ReadField({115, 2, 0xFF, 10}, {0, 8, 10}, image.data(), image.size()).has_value());
    EXPECT_FALSE(ReadField({115, 1, 0xFF, 21}, {0, 8, 10}, image.data(), image.size()).has_value());
    EXPECT_TRUE(ReadField({115, 1, 0xFF, 10}, {0, 8, 10}, image.data(), image.size()).has_value());
}

struct FunEnableCase {
    FunEnableLayout layout;
    uint8_t after;
};

class FunEnable : public testing::TestWithParam<FunEnableCase> {};

// The byte 0x5A (0101 1010) sits at the end of the image, so a wrong index would leave it
// unchanged or run off the end.
TEST_P(FunEnable, SetsOrClearsTheMaskBits) {
    std::vector<uint8_t> image = {0x00, 0x00, 0x5A};
    WriteFunEnable(GetParam().layout, image.data(), image.size());
    EXPECT_EQ(image[2], GetParam().after);
}

// Mode 11 ORs the mask in (0x5A | 0x01 = 0x5B), mode 12 clears it (0x5A & ~0xF0 = 0x0A), and modes
// 0 and 13 leave the byte alone.
INSTANTIATE_TEST_SUITE_P(Modes, FunEnable,
                         testing::Values(FunEnableCase{{11, 2, 0x01}, 0x5B},
                                         FunEnableCase{{12, 2, 0x02}, 0x58},
                                         FunEnableCase{{11, 2, 0x30}, 0x5A}, // stores 1 in the group: 01b
                                         FunEnableCase{{12, 2, 0xF0}, 0x0A},
                                         FunEnableCase{{0, 2, 0xFF}, 0x5A},
                                         FunEnableCase{{13, 2, 0xFF}, 0x5A}));

// Covers an address equal to the size, a zero-size image and a null image; none may write.
TEST(FieldCodec, FunEnableOutsideTheImageWritesNothing) {
    std::vector<uint8_t> image = {0x00, 0x00, 0x00};
    WriteFunEnable({11, 3, 0xFF}, image.data(), image.size());
    WriteFunEnable({11, 0, 0xFF}, image.data(), 0);
    WriteFunEnable({11, 0, 0xFF}, nullptr, 3);
    EXPECT_EQ(image, std::vector<uint8_t>(3, 0));
}

// A one-byte value replaces only the low byte of the preset. Two- and four-byte values replace all
// 16 bits, a four-byte value through its low half.
TEST(FieldCodec, OneByteFieldKeepsTheHighByteOfASixteenBitPreset) {
    EXPECT_EQ(OverlayU16(0xFFFF, {0x12, 1}), 0xFF12);
    EXPECT_EQ(OverlayU16(0xFFFF, {0x1234, 2}), 0x1234);
    EXPECT_EQ(OverlayU16(0xFFFF, {0x56781234, 4}), 0x1234);
}

// A value a field cannot hold whole would be stored cut; FieldHolds tells which values read back.
TEST(FieldCodec, HoldsOnlyValuesThatReadBackWhole) {
    // One FieldHolds case: the mask and data mode of a field at absolute address 0, the value
    // tried, and whether it should fit.
    struct Case {
        uint8_t mask;
        uint8_t dataMode;
        uint32_t value;
        bool holds;
    } cases[] = {
        {0x0F, 10, 15, true},          {0x0F, 10, 16, false}, // 16 in four bits would be stored as 0
        {0xF0, 11, 15, true},          {0xF0, 11, 16, false},    {0x70, 12, 7, true},
        {0x70, 12, 8, false},          {0x05, 13, 1, true},      {0x05, 13, 2, false}, // a gap in the mask
        {0xFF, 10, 255, true},         {0xFF, 10, 256, false},   {0x00, 10, 0, true},
        {0x00, 10, 1, false},          {0xFF, 21, 0xFFFF, true}, {0xFF, 22, 0x10000, false},
        {0x01, 34, 0xFFFFFFFF, true},  {0xFF, 255, 0, false}, // a data mode the codec does not write
        {0x80, 10, 0xFFFFFFFF, false},
    };
    // The last row shows that a single mask bit cannot hold a 32-bit value. The row before it
    // expects all ones to fit a four-byte mode, whose check ignores the mask.
    for (const Case& c : cases) {
        const FieldLayout field{kAddrModeAbsolute, 0, c.mask, c.dataMode};
        EXPECT_EQ(FieldHolds(field, c.value), c.holds)
            << "mask " << int(c.mask) << " mode " << int(c.dataMode) << " value " << c.value;
        // Only single-byte modes (13 or below in these cases) are round-tripped, because the
        // one-byte image has no room for wider fields.
        if (!c.holds || c.dataMode > 13)
            continue;
        // What it holds reads back as written.
        std::vector<uint8_t> image = {0xA5};
        uint8_t byLastWritePos = 0;
        // The image starts at 0xA5, so the read-back also proves the bits outside the mask did not
        // leak into the value.
        ASSERT_TRUE(WriteField(field, {}, image.data(), image.size(), c.value, byLastWritePos));
        EXPECT_EQ(ReadField(field, {}, image.data(), image.size())->dwValue, c.value);
    }
}

// Every access on images of 0 to 3 bytes, each in an allocation of exactly its size so that the address
// sanitizer sees any read or write beyond it.
TEST(FieldCodec, TinyImagesAreNeverAccessedOutside) {
    for (size_t size = 0; size < 4; ++size) {
        // A zero-size image still gets a one-byte allocation, but size 0 is what the codec is
        // given.
        std::unique_ptr<uint8_t[]> image(new uint8_t[size == 0 ? 1 : size]);
        std::fill_n(image.get(), size, uint8_t{0xA5});
        uint8_t last = 0;
        for (uint8_t mode : {10, 21, 22, 33, 34}) {
            for (uint8_t addr = 0; addr < 6; ++addr) {
                const FieldLayout field = {100, addr, 0xFF, mode};
                std::optional<FieldValue> value = ReadField(field, {0, 0, 10}, image.get(), size);
                // A field fits only when its last byte is inside the image. For example, a
                // two-byte mode at address 2 of a 3-byte image needs bytes 2 and 3, so it must
                // fail.
                const bool fits = addr + FieldWidth(mode) <= size;
                EXPECT_EQ(value.has_value(), fits) << size << " " << int(mode) << " " << int(addr);
                // The written bytes equal the 0xA5 fill, so successful writes leave the image
                // unchanged and the final loop detects only writes that should not have happened.
                EXPECT_EQ(WriteField(field, {0, 0, 10}, image.get(), size, 0xA5A5A5A5, last), fits);
            }
        }
        uint16_t word = 0;
        uint32_t dword = 0;
        // A two-byte read at size - 1 always lacks a byte. With size 0, the position wraps to the
        // largest size_t and must still be refused.
        EXPECT_EQ(ReadU16BE(image.get(), size, size - 1, word), false);
        // A four-byte read from position 0 needs four bytes, which none of these images has, so
        // every case here must fail.
        EXPECT_EQ(ReadU32LE(image.get(), size, 0, dword), size >= 4);
        EXPECT_FALSE(WriteU8(image.get(), size, size, 0));
        for (size_t i = 0; i < size; ++i)
            EXPECT_EQ(image[i], 0xA5);
    }
}

} // namespace

/*
 * Checks the layouts that GetBuiltInLayout returns for each DevTypeClass, the class DevTypeClassOf
 * derives from a memory kind and a bus. Each layout reads and writes fields of a raw image passed
 * as pointer and size, and the accessors are tested at the bounds of that buffer: a failed read
 * gives 0xFFFF, 0xFF or an empty string, and a failed write returns false with the buffer
 * unchanged. For the EEPROM USB class, byte 8 points at a configuration block; the inquiry strings
 * sit in the 28 bytes before it, the LUN bytes after it, and the USB string area runs from byte 9
 * up to the inquiry strings.
 */
#include "model/BuiltInLayouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BuiltInLayouts, ClassFollowsMemoryKindAndBus) {
    struct Row {
        MemoryKind kind;
        BusType bus;
        const char* className;
    };
    const Row rows[] = {
        {EFUSE, USB, "CEfuseInfo_USB"},
        {EFUSE, PCIE, "CEfuseInfo_PCIE"},
        {FLASH, USB, "CFlashInfo_USB"},
        {FLASH, PCIE, "CFlashInfo_PCIE"},
        {EEPROM, USB, "CEepromInfo_USB"},
        {EEPROM, PCIE, "CEepromInfo_PCIE"},
        {SERIALFLASH, USB, "CSerialFlashInfo_USB"},
        {SERIALFLASH, PCIE, "CSerialFlashInfo_PCIE"},
    };
    for (const Row& row : rows) {
        // Each kind and bus pair listed maps to its own layout, whose name and stored class both
        // match.
        const BuiltInLayout& layout = GetBuiltInLayout(DevTypeClassOf(row.kind, row.bus));
        EXPECT_STREQ(layout.pszClassName, row.className);
        EXPECT_EQ(layout.devClass, DevTypeClassOf(row.kind, row.bus));
    }
}

// Positions differ per class: EfuseUsb stores the VID low byte first at 0 and 1, EepromUsb high
// byte first at 2 and 3, and EepromPcie spreads the two bytes to 8 and 4.
struct IdCase {
    DevTypeClass devClass;
    std::vector<size_t> vidBytes; // positions of the VID's bytes, most significant first
    std::vector<size_t> pidBytes;
};

class BuiltInIds : public testing::TestWithParam<IdCase> {};

TEST_P(BuiltInIds, StoresVidAndPidWhereTheClassKeepsThem) {
    const IdCase& c = GetParam();
    const BuiltInLayout& layout = GetBuiltInLayout(c.devClass);
    // 32 zero bytes reach past every position listed below, the highest being 16.
    std::vector<uint8_t> image(32, 0);
    ASSERT_TRUE(layout.SetVID(image.data(), image.size(), 0x1234));
    ASSERT_TRUE(layout.SetPID(image.data(), image.size(), 0xABCD));
    std::vector<uint8_t> expected(32, 0);
    expected[c.vidBytes[0]] = 0x12;
    expected[c.vidBytes[1]] = 0x34;
    expected[c.pidBytes[0]] = 0xAB;
    expected[c.pidBytes[1]] = 0xCD;
    EXPECT_EQ(image, expected);
    EXPECT_EQ(layout.GetVID(image.data(), image.size()), 0x1234);
    EXPECT_EQ(layout.GetPID(image.data(), image.size()), 0xABCD);

    // An image too short for the identifier: nothing is read or written.
    std::vector<uint8_t> tiny(c.pidBytes[0], 0x5A);
    // The image ends just before the PID's most significant byte; where its other byte comes
    // earlier, as for EfuseUsb at 2, that byte would fit, yet the write is refused whole and the
    // 0x5A fill stays.
    EXPECT_FALSE(layout.SetPID(tiny.data(), tiny.size(), 0));
    EXPECT_EQ(tiny, std::vector<uint8_t>(c.pidBytes[0], 0x5A));
    EXPECT_EQ(layout.GetPID(tiny.data(), tiny.size()), 0xFFFF);
    // A null image also reads as 0xFFFF, whatever size is passed.
    EXPECT_EQ(layout.GetVID(nullptr, 32), 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(Classes, BuiltInIds,
                         testing::Values(IdCase{DevTypeClass::EfuseUsb, {1, 0}, {3, 2}},
                                         IdCase{DevTypeClass::EfusePcie, {2, 1}, {4, 3}},
                                         IdCase{DevTypeClass::EepromPcie, {8, 4}, {16, 12}},
                                         IdCase{DevTypeClass::EepromUsb, {2, 3}, {4, 5}},
                                         IdCase{DevTypeClass::FlashUsb, {2, 3}, {4, 5}}));

// These three classes have no vendor fields: every getter returns its failure value and every
// setter returns false, and the 0x60 fill checked at the end shows nothing was written.
TEST(BuiltInLayouts, ClassesWithoutVendorFieldsFailEveryAccess) {
    for (DevTypeClass devClass :
         {DevTypeClass::FlashPcie, DevTypeClass::SerialFlashUsb, DevTypeClass::SerialFlashPcie}) {
        const BuiltInLayout& layout = GetBuiltInLayout(devClass);
        std::vector<uint8_t> image(128, 0x60);
        EXPECT_EQ(layout.GetVID(image.data(), image.size()), 0xFFFF);
        EXPECT_FALSE(layout.SetVID(image.data(), image.size(), 1));
        EXPECT_FALSE(layout.SetUSBStrings(image.data(), image.size(), "m", "p", "s"));
        EXPECT_FALSE(layout.SetInquiry(image.data(), image.size(), InquiryField::Vendor, "v"));
        // With mask 0xFF, the failure value 0xFF cannot be mistaken for the 0x60 fill.
        EXPECT_EQ(layout.GetLunData(image.data(), image.size(), 0, 0xFF), 0xFF);
        EXPECT_EQ(layout.GetInqStrMode(image.data(), image.size()), 0xFF);
        EXPECT_EQ(image, std::vector<uint8_t>(128, 0x60));
    }
    // EfuseUsb has a VID yet no USB string area, so string access fails there.
    const BuiltInLayout& efuse = GetBuiltInLayout(DevTypeClass::EfuseUsb);
    std::vector<uint8_t> image(40, 0x60);
    EXPECT_EQ(efuse.GetUsbString(image.data(), image.size(), 0), "");
    EXPECT_FALSE(efuse.SetLunStr(image.data(), image.size(), 0, "x"));
}

// An EEPROM USB image whose configuration block starts at 0x60.
class EepromUsbLayout : public testing::Test {
protected:
    // Pointer 0x60 puts the block at byte 96; the 28 letters from 0x44 fill exactly the inquiry
    // region 0x44 to 0x5F before it.
    EepromUsbLayout() : image(128, 0) {
        image[8] = 0x60;
        for (size_t i = 0; i < 28; ++i)
            image[0x44 + i] = static_cast<uint8_t>('A' + i);
    }
    const BuiltInLayout& layout = GetBuiltInLayout(DevTypeClass::EepromUsb);
    std::vector<uint8_t> image;
};

TEST_F(EepromUsbLayout, InquiryStringsLieBeforeTheConfigurationBlock) {
    // The region splits into 8 vendor, 16 product and 4 revision bytes; the last four letters, 'A'
    // + 24 to 'A' + 27, come out as "YZ[\\".
    EXPECT_EQ(layout.GetInquiry(image.data(), image.size(), InquiryField::Vendor), "ABCDEFGH");
    EXPECT_EQ(layout.GetInquiry(image.data(), image.size(), InquiryField::Product), "IJKLMNOPQRSTUVWX");
    EXPECT_EQ(layout.GetInquiry(image.data(), image.size(), InquiryField::Revision), "YZ[\\");

    // Setting pads the field with spaces to its width, and reading trims them again.
    ASSERT_TRUE(layout.SetInquiry(image.data(), image.size(), InquiryField::Vendor, "Qx"));
    EXPECT_EQ(std::string(image.begin() + 0x44, image.begin() + 0x4C), "Qx      ");
    EXPECT_EQ(layout.GetInquiry(image.data(), image.size(), InquiryField::Vendor), "Qx");
    // Text longer than its field is cut to the field's 4 bytes, not refused.
    ASSERT_TRUE(layout.SetInquiry(image.data(), image.size(), InquiryField::Revision, "2.345"));
    EXPECT_EQ(std::string(image.begin() + 0x5C, image.begin() + 0x60), "2.34");
    EXPECT_EQ(image[0x60], 0); // the configuration block is not touched
}

TEST_F(EepromUsbLayout, InquiryPositionWrapsAndIsBoundsChecked) {
    // Offset 10: the vendor string starts at (10 - 28) modulo 256 = 238, beyond a 128-byte image.
    image[8] = 10;
    const std::vector<uint8_t> before = image;
    // The vendor field would lie outside the 128 bytes, so the read gives an empty string and the
    // write fails without touching the image.
    EXPECT_EQ(layout.GetInquiry(image.data(), image.size(), InquiryField::Vendor), "");
    EXPECT_FALSE(layout.SetInquiry(image.data(), image.size(), InquiryField::Vendor, "V"));
    EXPECT_EQ(image, before);

    std::vector<uint8_t> big(256, ' ');
    big[8] = 10;
    // In a 256-byte image the wrapped position 238 is reachable and the write lands there,
    // space-padded to 8 bytes.
    ASSERT_TRUE(layout.SetInquiry(big.data(), big.size(), InquiryField::Vendor, "Wrapped"));
    EXPECT_EQ(std::string(big.begin() + 238, big.begin() + 246), "Wrapped ");
}

TEST_F(EepromUsbLayout, LunBytesFollowTheConfigurationBlock) {
    // LUNs 0 to 2 sit in the three bytes from the block start; LUNs 3 and 4 step by four, at block
    // + 6 and block + 10.
    const size_t expected[] = {0x60, 0x61, 0x62, 0x66, 0x6A};
    for (size_t lun = 0; lun < 5; ++lun) {
        EXPECT_EQ(layout.LunPosition(image.data(), image.size(), lun), expected[lun]);
        // The value is shifted into the mask's bits: 2 under mask 0x0C is stored as 0x08, which
        // the check on 0x66 below confirms.
        ASSERT_TRUE(layout.SetLunData(image.data(), image.size(), lun, 0x0C, 2));
        EXPECT_EQ(layout.GetLunData(image.data(), image.size(), lun, 0x0C), 2);
    }
    EXPECT_EQ(image[0x66], 0x08);
    // Only LUNs 0 to 4 have a byte; LUN 5 reads as the failure value 0xFF and cannot be set.
    EXPECT_EQ(layout.GetLunData(image.data(), image.size(), 5, 0xFF), 0xFF);
    EXPECT_FALSE(layout.SetLunData(image.data(), image.size(), 5, 0xFF, 0));

    // A block pointer that puts LUN 4 beyond the image.
    image[8] = 0x78;
    // Block 0x78 puts LUN 3 at 0x7E, still inside the 128-byte image, and LUN 4 at 0x82, past its
    // end.
    EXPECT_EQ(layout.GetLunData(image.data(), image.size(), 3, 0xFF), 0x00);
    EXPECT_EQ(layout.GetLunData(image.data(), image.size(), 4, 0xFF), 0xFF);
    EXPECT_FALSE(layout.SetLunData(image.data(), image.size(), 4, 0xFF, 0));
}

TEST_F(EepromUsbLayout, InquiryStringModeIsTheUpperNibbleOfByteSeven) {
    image[7] = 0x35;
    // 0x35 has upper nibble 3; setting 9 keeps the lower nibble 5, giving 0x95.
    EXPECT_EQ(layout.GetInqStrMode(image.data(), image.size()), 3);
    ASSERT_TRUE(layout.SetInqStrMode(image.data(), image.size(), 9));
    EXPECT_EQ(image[7], 0x95);
    // A size of 7 excludes byte 7 itself, so the read fails with 0xFF.
    EXPECT_EQ(layout.GetInqStrMode(image.data(), 7), 0xFF);
}

TEST_F(EepromUsbLayout, StringsRoundTripThroughTheArea) {
    ASSERT_TRUE(layout.SetUSBStrings(image.data(), image.size(), "Maker", "Reader", "0001"));
    ASSERT_TRUE(layout.SetLunStr(image.data(), image.size(), 2, "SD"));
    EXPECT_EQ(layout.GetUsbString(image.data(), image.size(), 0), "Maker");
    EXPECT_EQ(layout.GetUsbString(image.data(), image.size(), 1), "Reader");
    EXPECT_EQ(layout.GetUsbString(image.data(), image.size(), 2), "0001");
    EXPECT_EQ(layout.GetLunStr(image.data(), image.size(), 2), "SD");
    // A record's first byte is its length including a two-byte header: "Maker" gives 5 + 2 = 7.
    EXPECT_EQ(image[9], 7);
    // After records of 7, 8 and 6 bytes, the LUN record's first byte holds the length 4 of "SD" in
    // its low five bits and LUN 2 in its upper three.
    EXPECT_EQ(image[9 + 7 + 8 + 6], (4 | (2 << 5)));
    // The area ends 28 bytes before the block: the inquiry strings stay.
    EXPECT_EQ(layout.GetInquiry(image.data(), image.size(), InquiryField::Vendor), "ABCDEFGH");
    // 59 bytes of area: a 62-character product string no longer fits.
    EXPECT_FALSE(layout.SetUSBStrings(image.data(), image.size(), "Maker", std::string(62, 'p'), "0001"));
    EXPECT_EQ(layout.GetUsbString(image.data(), image.size(), 1), "Reader");
    // Only LUNs 0 to 7 have strings; LUN 8 reads as empty.
    EXPECT_EQ(layout.GetLunStr(image.data(), image.size(), 8), "");
}

// An image holds Latin-1 text: a character beyond it, or bytes that are not UTF-8, are refused with the
// image unchanged, never stored as a lookalike such as '?'.
TEST_F(EepromUsbLayout, TextWithoutALatin1FormIsRefused) {
    ASSERT_TRUE(layout.SetUSBStrings(image.data(), image.size(), "Maker", "Reader", "0001"));
    const std::vector<uint8_t> before = image;
    // Each text either lies beyond Latin-1 or is not valid UTF-8, and all three setters must
    // refuse it.
    for (const std::string text : {"\xCE\xA9-01", "\xE6\x97\xA5\xE6\x9C\xAC", "caf\xE9"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(layout.SetUSBStrings(image.data(), image.size(), "Maker", "Reader", text));
        EXPECT_FALSE(layout.SetLunStr(image.data(), image.size(), 2, text));
        EXPECT_FALSE(layout.SetInquiry(image.data(), image.size(), InquiryField::Product, text));
        // Checked after every text, so a setter that wrote part of its field would show.
        EXPECT_EQ(image, before);
    }
    // Latin-1 itself is stored exactly.
    ASSERT_TRUE(layout.SetUSBStrings(image.data(), image.size(), "Maker", "Caf\xC3\xA9", "0001"));
    EXPECT_EQ(layout.GetUsbString(image.data(), image.size(), 1), "Caf\xC3\xA9");
}

} // namespace

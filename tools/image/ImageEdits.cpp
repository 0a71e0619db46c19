/*
 * Checks and applies the edits of `set` and `serials` to the image in the device-type object's
 * upload buffer. ApplyImageEdits first refuses any text an image cannot store exactly. It then
 * takes the upload buffer's ImageFields, records each text field with the value it must end with,
 * writes VID, PID, the USB strings, the LUN strings and the inquiry strings, and checks that every
 * text field reads back as recorded. Only then does it write the named properties. Each step
 * returns at the first failure, with a result code and a one-line reason in `error`.
 */
#include "tools/image/ImageEdits.h"

#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/InquiryStrings.h"
#include "model/PropertyDisplay.h"
#include "model/ResultCodes.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// The LUN string boxes of the editor take up to 16 characters.
constexpr size_t kLunStringMaxChars = 16;

// For a text longer than its field: IDS_TOO_MANY_CHARACTERS, naming what was too long.
ResultCode TooLong(std::string& error, const std::string& what) {
    error = what + ": too long for the image";
    return IDS_TOO_MANY_CHARACTERS;
}

// For a field or property the layout lacks: IDS_NOT_SUPPORT.
ResultCode Lacks(std::string& error, const std::string& what) {
    error = "the image layout has no " + what;
    return IDS_NOT_SUPPORT;
}

// A text field the image's layout does not have: refused as text that does not fit (none of it does).
ResultCode CannotHold(std::string& error, const std::string& what, const std::string& reason) {
    error = "the image cannot hold the " + what + " (" + reason + ")";
    return IDS_TOO_MANY_CHARACTERS;
}

// Why a text cannot be stored exactly in an image, or none. Images hold Latin-1 text (byte value = code
// point): a character above U+00FF would become "?". Control characters (C0, DEL, C1) are refused too.
std::optional<std::string> UnstorableReason(const std::string& text) {
    // Invalid UTF-8 is refused before conversion. In UTF-16 every character up to U+FFFF is one
    // unit, so the check runs per character: "é" (U+00E9) passes, "€" (U+20AC) is refused, and a
    // tab (U+0009) is a control character.
    if (!platform::IsValidUtf8(text))
        return std::string("is not UTF-8 text");
    const std::u16string units = platform::Utf8ToUtf16(text);
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            return platform::StrPrintf("holds the control character U+%04X", static_cast<unsigned>(unit));
        if (unit > 0xFF) {
            // A character beyond U+FFFF is a surrogate pair: both units name it.
            const size_t length = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() ? 2 : 1;
            return "holds \"" + platform::Utf16ToUtf8(units.substr(i, length)) +
                   "\", which an image cannot store (it holds Latin-1 characters only, up to U+00FF)";
        }
    }
    return std::nullopt;
}

// The text for an error line: control characters as \xNN, so the line stays one line.
std::string Printable(const std::string& text) {
    // Only C0 bytes and DEL are escaped; bytes from 0x80 up are kept, so UTF-8 text stays
    // readable. For example, "a\nb" is shown as a\x0Ab.
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7F ? platform::StrPrintf("\\x%02X", byte) : std::string(1, c);
    }
    return shown;
}

// The text fields of an image as `show` reads them: the three USB strings, the eight LUN strings and the
// three inquiry strings (blank-padded in the image, so compared without trailing blanks).
struct TextField {
    // The field's name as it appears in error messages.
    std::string name;
    // The value read from the image before any edit.
    std::string value;
    // The value an edit asks for; nullopt means the field must keep `value`.
    std::optional<std::string> wanted;
};

// The LUN strings take positions 3 to 10 in the field list, and the inquiry strings start at 11.
constexpr size_t kLunStringCount = 8;

std::string WithoutTrailingBlanks(std::string text) {
    // find_last_not_of gives npos for an empty or all-blank text, and npos + 1 wraps to 0, so
    // everything is erased: "AB  " becomes "AB", and "   " becomes "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The order is fixed: 3 USB strings, then 8 LUN strings, then 3 inquiry strings. WantedTextFields
// and CheckTextsReadBack match fields by position, so they depend on it.
std::vector<TextField> ReadTextFields(const ImageFields& fields) {
    std::vector<TextField> texts = {{"manufacturer string", fields.GetManufacturer(), std::nullopt},
                                    {"product string", fields.GetProduct(), std::nullopt},
                                    {"serial-number string", fields.GetSerialNumber(), std::nullopt}};
    for (size_t lun = 0; lun < kLunStringCount; ++lun)
        texts.push_back({platform::StrPrintf("LUN %zu string", lun), fields.GetLunStr(lun), std::nullopt});
    texts.push_back({"inquiry vendor", WithoutTrailingBlanks(fields.GetInqVendor()), std::nullopt});
    texts.push_back({"inquiry product", WithoutTrailingBlanks(fields.GetInqProduct()), std::nullopt});
    texts.push_back({"inquiry revision", WithoutTrailingBlanks(fields.GetInqRevision()), std::nullopt});
    return texts;
}

// The text fields the edits ask for, in the order of ReadTextFields, with their values before the edits.
std::vector<TextField> WantedTextFields(const ImageFields& fields, const ImageEdits& edits) {
    std::vector<TextField> texts = ReadTextFields(fields);
    texts[0].wanted = edits.manufacturer;
    texts[1].wanted = edits.product;
    texts[2].wanted = edits.serial;
    for (const auto& [lun, text] : edits.lunStrings)
        texts[3 + lun].wanted = text;
    const size_t inquiry = 3 + kLunStringCount;
    texts[inquiry].wanted = edits.inqVendor;
    texts[inquiry + 1].wanted = edits.inqProduct;
    texts[inquiry + 2].wanted = edits.inqRevision;
    // Only the inquiry wishes are trimmed, matching the trimmed inquiry values read back; USB and
    // LUN strings are compared exactly as given.
    for (size_t i = inquiry; i < texts.size(); ++i)
        if (texts[i].wanted)
            texts[i].wanted = WithoutTrailingBlanks(*texts[i].wanted);
    return texts;
}

// After the writes every text field must read back as asked, and every other one as it was: a string
// the layout drops is not a success.
ResultCode CheckTextsReadBack(const ImageFields& fields, const std::vector<TextField>& before,
                              std::string& error) {
    const std::vector<TextField> after = ReadTextFields(fields);
    bool emptyUsbString = false;
    // If any of the three USB strings will end up empty, the hint about the string area is added
    // to whichever mismatch is found, even a LUN or inquiry one.
    for (size_t i = 0; i < 3; ++i)
        emptyUsbString = emptyUsbString || before[i].wanted.value_or(before[i].value).empty();
    // The first field whose read-back differs from its expected value fails the edits; a wished
    // inquiry vendor "ACME  " is expected as "ACME".
    for (size_t i = 0; i < before.size(); ++i) {
        const std::string& expected = before[i].wanted.value_or(before[i].value);
        if (after[i].value == expected)
            continue;
        error = "the " + before[i].name + " would read back as \"" + Printable(after[i].value) +
                "\" instead of \"" + Printable(expected) + "\"" +
                (emptyUsbString ? " (an empty manufacturer, product or serial-number string ends the string "
                                  "area, and every string after it is lost)"
                                : "");
        return IDS_TOO_MANY_CHARACTERS;
    }
    return 0;
}

ResultCode WriteInquiry(ImageFields& fields, InquiryField which, const std::string& text, const char* name,
                        bool (ImageFields::*set)(const std::string&), std::string& error) {
    // Length is counted in characters, not bytes, against the field's width; a setter that returns
    // false means the layout has no inquiry strings.
    if (platform::CharCount(text) > InquiryFieldWidth(which))
        return TooLong(error, platform::StrPrintf("inquiry %s \"%s\" (at most %zu characters)", name,
                                                  text.c_str(), InquiryFieldWidth(which)));
    if (!(fields.*set)(text))
        return CannotHold(error, std::string("inquiry ") + name, "its layout has no inquiry strings");
    return 0;
}

// The value a property's text stands for: one of its options, or a number (0x hexadecimal, leading 0
// octal, else decimal) that fits its field. None for anything else.
std::optional<uint32_t> PropertyValueOf(const PropertyLayout& property, const std::string& text) {
    if (!property.options.empty()) {
        if (std::find(property.options.begin(), property.options.end(), text) == property.options.end())
            return std::nullopt;
        return PropertyValueToStore(property, ParsePropertyText(property, text));
    }
    // strtoull would accept a leading sign, as in "+5", so signed text is refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFull || !FieldHolds(property.field, static_cast<uint32_t>(value)))
        return std::nullopt;
    return PropertyValueToStore(property, ParsePropertyText(property, text));
}

ResultCode WriteProperties(ImageFields& fields, const ImageEdits& edits, std::string& error) {
    // With no IC INI loaded the list is empty, so every named property is refused as lacking.
    const std::vector<PropertyLayout> properties =
        g_pIcTypeIni ? g_pIcTypeIni->GetProperties(g_ProjectType, g_BusType) : std::vector<PropertyLayout>();
    // Properties are written in the order of edits.properties, and the first failure stops the
    // rest.
    for (const auto& edit : edits.properties) {
        const std::string& name = edit.first;
        const std::string& text = edit.second;
        auto property = std::find_if(properties.begin(), properties.end(),
                                     [&name](const PropertyLayout& p) { return p.strName == name; });
        if (property == properties.end())
            return Lacks(error, "property \"" + name + "\"");
        const std::optional<uint32_t> value = PropertyValueOf(*property, text);
        if (!value) {
            // Lists the options quoted and separated by ", ", for the error line.
            std::string options;
            for (const std::string& option : property->options)
                options += (options.empty() ? "" : ", ") + ("\"" + option + "\"");
            error = "property \"" + name + "\" cannot take \"" + text + "\"" +
                    (options.empty() ? std::string(": not a number its field holds")
                                     : "; its options are " + options);
            return IDS_NO_CORRECT_OPTION;
        }
        if (!fields.WriteProperty(*property, *value))
            return Lacks(error, "room for property \"" + name + "\"");
    }
    return 0;
}

} // namespace

// Hexadecimal only, with an optional 0x or 0X prefix and one to four digits, so the value always
// fits 16 bits: "0x1D6B" and "1d6b" both give 0x1D6B, "12345" is too long, and a bare "0x" keeps
// its 'x' and is refused.
std::optional<uint16_t> ParseUsbId(const std::string& text) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    uint16_t value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = static_cast<uint16_t>(value << 4 |
                                      (std::isdigit(static_cast<unsigned char>(c))
                                           ? c - '0'
                                           : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10));
    }
    return value;
}

// Used by serials as well, before any file is written; the error names the text with control
// characters escaped, e.g. manufacturer string "a\x09b" holds the control character U+0009.
ResultCode CheckStorableText(const std::string& what, const std::string& text, std::string& error) {
    if (std::optional<std::string> reason = UnstorableReason(text)) {
        error = what + " \"" + Printable(text) + "\" " + *reason;
        return IDS_TOO_MANY_CHARACTERS;
    }
    return 0;
}

ResultCode ApplyImageEdits(const ImageEdits& edits, std::string& error) {
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"manufacturer string", &edits.manufacturer}, {"product string", &edits.product},
        {"serial-number string", &edits.serial},      {"inquiry vendor", &edits.inqVendor},
        {"inquiry product", &edits.inqProduct},       {"inquiry revision", &edits.inqRevision}};
    // Every text edit is checked before the fields are even read, so a bad character fails before
    // anything is written.
    for (const auto& [name, text] : texts) {
        if (*text) {
            if (ResultCode code = CheckStorableText(name, **text, error))
                return code;
        }
    }
    for (const auto& [lun, text] : edits.lunStrings) {
        if (ResultCode code = CheckStorableText(platform::StrPrintf("LUN %zu string", lun), text, error))
            return code;
    }

    ImageFields fields = g_pDevTypeInfo->UploadFields();
    // Recorded before any write, so the read-back check can tell a field that should be untouched
    // from one that was edited.
    const std::vector<TextField> before = WantedTextFields(fields, edits);
    if (edits.vid && !fields.SetVID(*edits.vid))
        return Lacks(error, "VID field");
    if (edits.pid && !fields.SetPID(*edits.pid))
        return Lacks(error, "PID field");
    // SetUSBStrings takes all three strings at once, so any USB string edit rewrites all three,
    // filling the ones not asked for with their current values.
    const bool usbStrings = edits.manufacturer || edits.product || edits.serial;
    if ((usbStrings || !edits.lunStrings.empty()) && !fields.HasStringArea()) {
        // The error names the most specific text asked for: the serial first, then the
        // manufacturer, the product, and the LUN strings last.
        const std::string what = edits.serial         ? "serial-number string"
                                 : edits.manufacturer ? "manufacturer string"
                                 : edits.product      ? "product string"
                                                      : "LUN strings";
        return CannotHold(error, what, "its layout has no string area");
    }
    if (usbStrings) {
        const std::string manufacturer = edits.manufacturer.value_or(fields.GetManufacturer());
        const std::string product = edits.product.value_or(fields.GetProduct());
        const std::string serial = edits.serial.value_or(fields.GetSerialNumber());
        if (!fields.SetUSBStrings(manufacturer, product, serial))
            return TooLong(error, "manufacturer, product and serial strings together");
    }
    for (const auto& [lun, text] : edits.lunStrings) {
        // The 16-character limit is checked first; the setter can still refuse a shorter string.
        if (platform::CharCount(text) > kLunStringMaxChars)
            return TooLong(error, platform::StrPrintf("LUN %zu string \"%s\" (at most %zu characters)", lun,
                                                      text.c_str(), kLunStringMaxChars));
        if (!fields.SetLunStr(lun, text))
            return TooLong(error, platform::StrPrintf("LUN %zu string \"%s\"", lun, text.c_str()));
    }
    if (edits.inqVendor) {
        if (ResultCode code = WriteInquiry(fields, InquiryField::Vendor, *edits.inqVendor, "vendor",
                                           &ImageFields::SetInqVendor, error))
            return code;
    }
    if (edits.inqProduct) {
        if (ResultCode code = WriteInquiry(fields, InquiryField::Product, *edits.inqProduct, "product",
                                           &ImageFields::SetInqProduct, error))
            return code;
    }
    if (edits.inqRevision) {
        if (ResultCode code = WriteInquiry(fields, InquiryField::Revision, *edits.inqRevision, "revision",
                                           &ImageFields::SetInqRevision, error))
            return code;
    }
    // Before the properties: a property the user names may share bytes with a string.
    if (ResultCode code = CheckTextsReadBack(fields, before, error))
        return code;
    // The properties come last, and their writes are not covered by the read-back check.
    return WriteProperties(fields, edits, error);
}

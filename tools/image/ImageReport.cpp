/*
 * Gathers an image's vendor fields into an ImageReport and renders that report as JSON or as
 * aligned text. ReadImageReport passes the bytes to the global device-type object's upload image
 * and then calls ReadUploadReport, which reads every field back through that object. The global IC
 * INI object, when present, adds the LUN pages and the properties, and the global project and bus
 * types give the kind, the bus and the FLASH-only block. ReportToJson and ReportToText only read a
 * finished report.
 */
#include "tools/image/ImageReport.h"

#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "model/PropertyDisplay.h"
#include "platform/Text.h"
#include "tools/image/ChipContext.h"
#include "view/editor/DetailDlgRules.h"
#include "view/editor/FieldsLunAccess.h"

namespace {

// The image holds single-byte text; a string that is not UTF-8 is shown as Latin-1.
std::string Printable(const std::string& text) {
    // Plain ASCII is valid UTF-8 and passes unchanged; any other byte sequence is widened from
    // Latin-1, so the JSON output gets UTF-8, which nlohmann's dump requires by default.
    return platform::IsValidUtf8(text) ? text : platform::Latin1ToUtf8(text);
}

std::string Hex16(uint16_t value) {
    // Always four uppercase digits, zero-padded: 0x1B prints as "0x001B", and the 0xFFFF defaults
    // print as "0xFFFF".
    return platform::StrPrintf("0x%04X", value);
}

// LUN string slots 0 to 7; the same range that --lun-string accepts in the command-line parser.
constexpr size_t kLunStringCount = 8;

} // namespace

ImageReport ReadImageReport(const std::vector<uint8_t>& image) {
    // The image becomes the upload image first, because ReadUploadReport reads only from the
    // device-type object.
    g_pDevTypeInfo->SetUploadImage(image);
    return ReadUploadReport();
}

ImageReport ReadUploadReport() {
    ImageReport report;
    report.strKind = MemoryKindKey(g_ProjectType);
    report.strBus = BusKey(g_BusType);
    report.strDeviceType = g_pDevTypeInfo->Layout().pszClassName;
    // Without an IC INI object both IC fields stay empty, which ReportToJson writes as null and
    // ReportToText as "built-in layout".
    if (g_pIcTypeIni) {
        report.strIcIni = g_pIcTypeIni->m_strIniName;
        report.strIcName = g_pIcTypeIni->m_strIcName;
    }
    CDevTypeInfo& dev = *g_pDevTypeInfo;
    report.nSize = dev.GetDataUpSize();
    report.bCheckPassed = dev.CheckUploadImage();
    // One field accessor serves every read below, so all values come from the same upload image.
    ImageFields fields = dev.UploadFields();
    report.wVid = fields.GetVID();
    report.wPid = fields.GetPID();
    report.strManufacturer = Printable(fields.GetManufacturer());
    report.strProduct = Printable(fields.GetProduct());
    report.strSerial = Printable(fields.GetSerialNumber());
    report.strInqVendor = Printable(fields.GetInqVendor());
    report.strInqProduct = Printable(fields.GetInqProduct());
    report.strInqRevision = Printable(fields.GetInqRevision());
    report.byInqStrMode = fields.GetInqStrMode();
    // Eight entries are read whatever the layout, so lunStrings always has kLunStringCount items.
    for (size_t n = 0; n < kLunStringCount; ++n)
        report.lunStrings.push_back(Printable(fields.GetLunStr(n)));

    // LUN pages and properties come only from an IC INI file; with the built-in layout both lists
    // stay empty.
    if (g_pIcTypeIni) {
        // The INI's MAX LUN is clamped before it bounds the card read.
        const int maxLun = ClampMaxLun(g_pIcTypeIni->GetMaxLun());
        for (int page : DetailPagesForUiType(g_pIcTypeIni->GetUIType())) {
            const std::optional<CardLayout> layout = PageCardLayout(page);
            // Pages of the UI type that have no card layout are skipped, so lunPages can be
            // shorter than the page list.
            if (!layout)
                continue;
            CardGrid grid;
            // The returned index is the page's MAX LUN selection; the report stores one more than
            // it, and rows 0 through that index are shown up to kShownLunRows: a selection of 3
            // gives MAX LUN 4 and four rows unless the cap is lower.
            const int selected = ReadCardLayout(*layout, FieldsLunAccess(fields), maxLun, grid);
            ImageReport::LunPage shown{page, selected + 1, {}};
            for (int row = 0; row <= selected && row < kShownLunRows; ++row) {
                std::vector<std::string> cards;
                for (int column = 0; column < kCardColumns; ++column) {
                    // A card counts only where the layout has a box at that column and row and the
                    // grid has it ticked; it is named by its column heading.
                    if (HasCardBox(*layout, column, row) && grid.bCard[column][row])
                        cards.push_back(CardColumnHeading(*layout, column));
                }
                // A row with no ticked card still adds an empty list, so each list's index stays
                // its LUN number.
                shown.cards.push_back(cards);
            }
            report.lunPages.push_back(shown);
        }
        const uint32_t showStyle = g_pIcTypeIni->GetShowStyle();
        // Both messages are loaded once here and handed to DisplayProperty for every property,
        // instead of once per property.
        const std::string dependsOnFw = LoadMessage(IDS_DEPENDS_ON_FW);
        const std::string noOption = LoadMessage(IDS_NO_CORRECT_OPTION);
        for (const PropertyLayout& property : g_pIcTypeIni->GetProperties(g_ProjectType, g_BusType)) {
            const ImageFields::PropertyReading reading = fields.ReadProperty(property);
            const PropertyDisplay display = DisplayProperty(property, reading.dwValue, reading.dwEnable,
                                                            showStyle, dependsOnFw, noOption);
            // In-effect comes from the enable mode and the enable word read back, not from the
            // value.
            report.properties.push_back({property.byIndex, Printable(property.strGroupName),
                                         Printable(property.strName), reading.dwValue, reading.dwEnable,
                                         IsPropertyInEffect(property.funEnable.byMode, reading.dwEnable),
                                         Printable(display.text)});
        }
    }

    report.bFlash = g_ProjectType == FLASH;
    if (report.bFlash) {
        if (dev.GetVendorUp())
            report.vendorOffset = static_cast<uint64_t>(dev.GetVendorUp() - dev.GetDataUp());
        uint32_t codeSize = 0;
        // Only set when the INI configures a code size; left empty otherwise, which the text shows
        // as "set by the reader" and JSON as null.
        if (g_pIcTypeIni && g_pIcTypeIni->GetFlashCodeSize(codeSize))
            report.codeSize = codeSize;
        report.wFwVersion = fields.GetFWVER();
    }
    return report;
}

nlohmann::ordered_json ReportToJson(const ImageReport& report) {
    nlohmann::ordered_json json;
    json["kind"] = report.strKind;
    json["bus"] = report.strBus;
    json["device_type"] = report.strDeviceType;
    json["ic_ini"] =
        report.strIcIni.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(report.strIcIni);
    json["ic_name"] = report.strIcName;
    json["size"] = report.nSize;
    json["check"] = report.bCheckPassed ? "pass" : "fail";
    json["vid"] = Hex16(report.wVid);
    json["pid"] = Hex16(report.wPid);
    json["manufacturer"] = report.strManufacturer;
    json["product"] = report.strProduct;
    json["serial"] = report.strSerial;
    json["inquiry"] = {{"vendor", report.strInqVendor},
                       {"product", report.strInqProduct},
                       {"revision", report.strInqRevision},
                       {"string_mode", report.byInqStrMode}};
    json["lun_strings"] = report.lunStrings;
    // Starting from an explicit array keeps an empty list as [] in the output; a default json
    // value would stay null when nothing is pushed.
    nlohmann::ordered_json properties = nlohmann::ordered_json::array();
    for (const ImageReport::Property& property : report.properties)
        properties.push_back({{"section", property.nSection},
                              {"group", property.strGroup},
                              {"name", property.strName},
                              {"value", property.dwValue},
                              {"enable", property.dwEnable},
                              {"in_effect", property.bInEffect},
                              {"text", property.strText}});
    json["properties"] = properties;
    nlohmann::ordered_json lunPages = nlohmann::ordered_json::array();
    for (const ImageReport::LunPage& page : report.lunPages)
        lunPages.push_back({{"page", page.nPage}, {"max_lun", page.nMaxLun}, {"cards", page.cards}});
    json["lun_pages"] = lunPages;
    // The "flash" key exists only for FLASH images.
    if (report.bFlash) {
        nlohmann::ordered_json flash;
        flash["vendor_offset"] =
            report.vendorOffset ? nlohmann::ordered_json(*report.vendorOffset) : nlohmann::ordered_json();
        flash["code_size"] =
            report.codeSize ? nlohmann::ordered_json(*report.codeSize) : nlohmann::ordered_json();
        flash["fw_version"] = Hex16(report.wFwVersion);
        json["flash"] = flash;
    }
    return json;
}

std::string ReportToText(const ImageReport& report) {
    std::string text;
    auto line = [&text](const char* name, const std::string& value) {
        // The name is left-aligned and padded to 22 characters, so every value starts in the same
        // column.
        text += platform::StrPrintf("%-22s %s\n", name, value.c_str());
    };
    line("Memory:", report.strKind + " " + report.strBus + " (" + report.strDeviceType + ")");
    line("IC INI:", report.strIcIni.empty() ? "built-in layout" : report.strIcIni);
    if (!report.strIcName.empty())
        line("IC name:", report.strIcName);
    line("Size:", std::to_string(report.nSize));
    line("Check:", report.bCheckPassed ? "pass" : "fail");
    line("VID:", Hex16(report.wVid));
    line("PID:", Hex16(report.wPid));
    // Quotes make leading or trailing spaces and empty strings visible.
    line("Manufacturer:", "\"" + report.strManufacturer + "\"");
    line("Product:", "\"" + report.strProduct + "\"");
    line("Serial:", "\"" + report.strSerial + "\"");
    line("Inquiry vendor:", "\"" + report.strInqVendor + "\"");
    line("Inquiry product:", "\"" + report.strInqProduct + "\"");
    line("Inquiry revision:", "\"" + report.strInqRevision + "\"");
    line("Inquiry string mode:", std::to_string(report.byInqStrMode));
    for (size_t n = 0; n < report.lunStrings.size(); ++n)
        line(platform::StrPrintf("LUN %zu string:", n).c_str(), "\"" + report.lunStrings[n] + "\"");
    for (const ImageReport::LunPage& page : report.lunPages) {
        line(platform::StrPrintf("LUN page %d:", page.nPage).c_str(),
             "MAX LUN " + std::to_string(page.nMaxLun));
        for (size_t lun = 0; lun < page.cards.size(); ++lun) {
            std::string cards;
            for (const std::string& card : page.cards[lun])
                cards += (cards.empty() ? "" : " ") + card;
            // A LUN row with no ticked cards prints "none".
            line(platform::StrPrintf("  LUN %zu cards:", lun).c_str(), cards.empty() ? "none" : cards);
        }
    }
    for (const ImageReport::Property& property : report.properties)
        text += platform::StrPrintf("Property %s / %s: %s%s\n", property.strGroup.c_str(),
                                    property.strName.c_str(), property.strText.c_str(),
                                    property.bInEffect ? "" : " (not in effect)");
    if (report.bFlash) {
        line("Vendor block offset:",
             report.vendorOffset
                 ? platform::StrPrintf("0x%llX", static_cast<unsigned long long>(*report.vendorOffset))
                 : std::string("none"));
        // The code size is hex without zero padding, unlike the 16-bit fields.
        line("Code size:", report.codeSize ? platform::StrPrintf("0x%X", *report.codeSize)
                                           : std::string("set by the reader"));
        line("Firmware version:", Hex16(report.wFwVersion));
    }
    return text;
}

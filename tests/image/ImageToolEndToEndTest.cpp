// quillix-image as users run it: on fresh dumps of the simulated reader, per memory kind and bus.
#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "model/PropertyDisplay.h"
#include "platform/Text.h"
#include "tests/image/ImageToolFixture.h"
#include "view/editor/FieldsLunAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using testsupport::ExitStatusFor;
using testsupport::NativePath;
using testsupport::RunResult;

namespace {

// One row per simulated reader: the preset the fixture dumps, the kind and bus as both the IC INI
// and the tool's options spell them, and the enum values the editor objects take for the same
// chip.
struct Chip {
    const char* preset;
    const char* kind; // IC INI spelling
    const char* bus;
    // Lowercase spelling passed to --kind and expected back verbatim in show's "kind" field;
    // busOption plays the same part for --bus and "bus".
    const char* kindOption;
    const char* busOption;
    MemoryKind memoryKind;
    BusType busType;
};

// Builds the gtest parameter name from the preset alone, turning each '-' into '_' because gtest
// names may hold only letters, digits and underscores: "eeprom-usb" becomes "eeprom_usb".
std::string ChipName(const testing::TestParamInfo<Chip>& info) {
    std::string name = info.param.preset;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// Five readers, with no PCIE flash row. SetRoundTrip picks rows by index (0 eeprom-usb, 2
// efuse-usb, 4 flash-usb), so reordering this table silently moves those edit cases to other
// chips.
const Chip kChips[] = {
    {"eeprom-usb", "EEPROM", "USB", "eeprom", "usb", EEPROM, USB},
    {"eeprom-pcie", "EEPROM", "PCIE", "eeprom", "pcie", EEPROM, PCIE},
    {"efuse-usb", "EFUSE", "USB", "efuse", "usb", EFUSE, USB},
    {"efuse-pcie", "EFUSE", "PCIE", "efuse", "pcie", EFUSE, PCIE},
    {"flash-usb", "FLASH", "USB", "flash", "usb", FLASH, USB},
};

// The device-type object of a memory kind and bus with the built-in layout, as the editor has it.
class EditorObjects {
public:
    // Installs a fresh CIcTypeIni with no INI file loaded, which is the built-in layout, and
    // assigns the kind and bus globals before CreateDevTypeInfo runs. Because it is an object on
    // the stack, a failing ASSERT that returns from the test still runs the destructor.
    EditorObjects(MemoryKind kind, BusType bus) {
        g_pIcTypeIni = new CIcTypeIni();
        g_ProjectType = kind;
        g_BusType = bus;
        CreateDevTypeInfo();
    }
    // Tears down in reverse order, destroying the device-type object before the INI it was built
    // with, and nulls the global so later tests that install their own CIcTypeIni do not see a
    // dangling pointer.
    ~EditorObjects() {
        DestroyDevTypeInfo();
        delete g_pIcTypeIni;
        g_pIcTypeIni = nullptr;
    }
};

// Formats as "0x" plus four uppercase hex digits, zero-padded, the form show prints for vid and
// pid: 0x0abc gives "0x0ABC" and 0x1d6b gives "0x1D6B".
std::string Hex16(uint16_t value) {
    return platform::StrPrintf("0x%04X", value);
}

class FreshDump : public testing::TestWithParam<Chip> {};

// Runs show twice on one dump, once told the kind and bus and once with no options so the tool
// must arrive at them itself. Every field of both results is then compared with what the editor's
// own objects read from the same bytes.
TEST_P(FreshDump, ShowGivesWhatTheEditorReads) {
    const Chip& c = GetParam();
    ImageToolFolder tool(c.preset, c.kind, c.bus);
    const std::string dump = tool.Dump();
    const nlohmann::json byKind = tool.Show(dump, {"--kind", c.kindOption, "--bus", c.busOption});
    const nlohmann::json byFolder = tool.Show(dump);
    // Guards the indexing below against an empty result; byFolder has no such guard, so an empty
    // one shows up as a failure on each of its fields instead.
    ASSERT_FALSE(byKind.empty());

    const std::string bytes = testsupport::ReadFileBytes(dump);
    EditorObjects editor(c.memoryKind, c.busType);
    // Hands the raw file bytes to the editor as a pointer and length; the device-type object was
    // created by the EditorObjects line just above, which must come first.
    g_pDevTypeInfo->SetUploadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    // Computed once, so show's "check" is compared with the editor's verdict whichever way it
    // goes, and the dump itself is then required to pass below.
    const bool passed = g_pDevTypeInfo->CheckUploadImage();
    ImageFields fields = g_pDevTypeInfo->UploadFields();
    for (const nlohmann::json& shown : {byKind, byFolder}) {
        EXPECT_EQ(shown["kind"], c.kindOption);
        EXPECT_EQ(shown["bus"], c.busOption);
        EXPECT_EQ(shown["size"], bytes.size());
        EXPECT_EQ(shown["check"], passed ? "pass" : "fail");
        EXPECT_EQ(shown["vid"], Hex16(fields.GetVID()));
        EXPECT_EQ(shown["pid"], Hex16(fields.GetPID()));
        EXPECT_EQ(shown["manufacturer"], fields.GetManufacturer());
        EXPECT_EQ(shown["product"], fields.GetProduct());
        EXPECT_EQ(shown["serial"], fields.GetSerialNumber());
        EXPECT_EQ(shown["inquiry"]["vendor"], fields.GetInqVendor());
        EXPECT_EQ(shown["inquiry"]["product"], fields.GetInqProduct());
        EXPECT_EQ(shown["inquiry"]["revision"], fields.GetInqRevision());
        EXPECT_EQ(shown["inquiry"]["string_mode"], fields.GetInqStrMode());
        // The eight LUN strings, indices 0 to 7; the index is streamed so a failure names which
        // one differs.
        for (size_t n = 0; n < 8; ++n)
            EXPECT_EQ(shown["lun_strings"][n], fields.GetLunStr(n)) << n;
        // Only flash images report a vendor area. Its offset is the distance between the editor's
        // vendor pointer and data pointer, and the ASSERT keeps a null vendor pointer out of that
        // subtraction.
        if (c.memoryKind == FLASH) {
            ASSERT_TRUE(g_pDevTypeInfo->GetVendorUp());
            EXPECT_EQ(shown["flash"]["vendor_offset"],
                      g_pDevTypeInfo->GetVendorUp() - g_pDevTypeInfo->GetDataUp());
        }
    }
    // Every fresh dump of a reader belongs to its chip.
    EXPECT_TRUE(passed);
    // The tool's own check subcommand must also accept the fresh dump with exit status 0.
    RunResult check = tool.Image({"check", NativePath(dump)});
    EXPECT_EQ(check.status, 0) << check.err;
}

// A diff of a file against itself must exit 0 and report equal, with empty field and range lists;
// SetRoundTrip relies on the contrasting status 1 when the images differ.
TEST_P(FreshDump, DiffOfAnImageWithItselfIsEqual) {
    const Chip& c = GetParam();
    ImageToolFolder tool(c.preset, c.kind, c.bus);
    const std::string dump = tool.Dump();
    RunResult diff = tool.Image({"diff", "--json", NativePath(dump), NativePath(dump)});
    ASSERT_EQ(diff.status, 0) << diff.err;
    const nlohmann::json json = nlohmann::json::parse(diff.out);
    EXPECT_TRUE(json["equal"]);
    EXPECT_TRUE(json["fields"].empty());
    EXPECT_TRUE(json["ranges"].empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, FreshDump, testing::ValuesIn(kChips), ChipName);

// Edits per chip whose layout has the fields: the options, and what show reads back.
struct EditCase {
    Chip chip;
    // Appended after "set <dump> -o <edited>", in the order given.
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> expected; // JSON pointer, value
};

// Splits on every '/' and keeps empty parts. For "inquiry/vendor" the loop finds the slash at 7,
// pushes "inquiry", restarts at 8 and finally pushes "vendor". "a//b" gives "a", "" and "b", and
// "" gives one empty part. Callers strip the pointer's leading '/' first, or the first part would
// be empty.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    return parts;
}

class SetRoundTrip : public testing::TestWithParam<EditCase> {};

// Writes an edited copy with set, checks that show reads each expected JSON pointer back, then
// checks that diff against the original reports a difference and names every edited field.
TEST_P(SetRoundTrip, ShowReadsTheWrittenFieldsAndDiffNamesThem) {
    const EditCase& e = GetParam();
    ImageToolFolder tool(e.chip.preset, e.chip.kind, e.chip.bus);
    const std::string dump = tool.Dump();
    // A path inside the simulated reader's folder, under "out".
    const std::string edited = tool.m_sim.File("out/edited.bin");
    std::vector<std::string> args = {"set", NativePath(dump), "-o", NativePath(edited)};
    args.insert(args.end(), e.options.begin(), e.options.end());
    RunResult set = tool.Image(args);
    // Stops before show or diff is pointed at a file that set did not write.
    ASSERT_EQ(set.status, 0) << set.err;
    const nlohmann::json shown = tool.Show(edited);
    for (const auto& [pointer, value] : e.expected)
        EXPECT_EQ(shown[nlohmann::json::json_pointer(pointer)], value) << pointer;

    RunResult diff = tool.Image({"diff", "--json", NativePath(dump), NativePath(edited)});
    // Status 1 means the images differ; 0 is kept for equal images.
    ASSERT_EQ(diff.status, 1) << diff.err;
    const nlohmann::json json = nlohmann::json::parse(diff.out);
    EXPECT_FALSE(json["equal"]);
    // Field names alone are not enough: at least one changed byte range must be listed too.
    EXPECT_FALSE(json["ranges"].empty());
    std::vector<std::string> named;
    for (const nlohmann::json& field : json["fields"])
        named.push_back(field["field"]);
    for (const auto& [pointer, value] : e.expected) {
        // "/inquiry/vendor" is named "inquiry.vendor", "/lun_strings/1" "lun_strings[1]".
        std::string field;
        // A part starting with a digit becomes a bracketed index with no dot, and any other part
        // joins with a dot except the first. An empty part reads its terminating '\0', which is
        // not a digit.
        for (const std::string& part : Split(pointer.substr(1)))
            field += std::isdigit(static_cast<unsigned char>(part[0])) ? "[" + part + "]"
                                                                       : (field.empty() ? "" : ".") + part;
        EXPECT_NE(std::find(named.begin(), named.end(), field), named.end()) << field;
    }
}

// Bare hex is accepted and printed normalised: "1d6b" reads back as "0x1D6B", and "1234" as
// "0x1234" rather than a decimal value. The EFUSE case edits only vid and pid, because text
// options are refused on EFUSE images. The flash case sets LUN 1 with the "index=text" form.
INSTANTIATE_TEST_SUITE_P(Chips, SetRoundTrip,
                         testing::Values(EditCase{kChips[0],
                                                  {"--vid", "1d6b", "--pid", "0x0ABC", "--manufacturer",
                                                   "Maker", "--product", "Card Reader", "--serial", "SN42",
                                                   "--inquiry-vendor", "VENDOR", "--inquiry-product",
                                                   "PRODUCT", "--inquiry-revision", "2.00"},
                                                  {{"/vid", "0x1D6B"},
                                                   {"/pid", "0x0ABC"},
                                                   {"/manufacturer", "Maker"},
                                                   {"/product", "Card Reader"},
                                                   {"/serial", "SN42"},
                                                   {"/inquiry/vendor", "VENDOR"},
                                                   {"/inquiry/product", "PRODUCT"},
                                                   {"/inquiry/revision", "2.00"}}},
                                         EditCase{kChips[2],
                                                  {"--vid", "1234", "--pid", "5678"},
                                                  {{"/vid", "0x1234"}, {"/pid", "0x5678"}}},
                                         EditCase{kChips[4],
                                                  {"--serial", "FLASH0001", "--lun-string", "1=CARD"},
                                                  {{"/serial", "FLASH0001"}, {"/lun_strings/1", "CARD"}}}),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             // Reuses ChipName by wrapping the case's chip in a
                             // TestParamInfo<Chip>. Names come only from the preset, so two cases
                             // for one chip would give duplicate names, which gtest rejects.
                             return ChipName({info.param.chip, info.index});
                         });

// Each value is too long for its field: 200 characters of serial, nine for the inquiry vendor
// where six fitted above, five for the revision where four fitted, and seventeen for a LUN string.
// Each must be refused with the message "nothing written" and no output file.
TEST(ImageToolSet, TextThatDoesNotFitWritesNothing) {
    struct Case {
        std::vector<std::string> options;
    } cases[] = {
        {{"--serial", std::string(200, 'S')}},
        {{"--inquiry-vendor", "NINE CHAR"}},
        {{"--inquiry-revision", "1.000"}},
        {{"--lun-string", "0=SEVENTEEN CHARS!!"}},
    };
    ImageToolFolder tool("eeprom-usb", "EEPROM", "USB");
    const std::string dump = tool.Dump();
    for (const Case& c : cases) {
        // One path serves every case, which works only because none may create it; a file left by
        // one case would fail each later case's last check.
        const std::string out = tool.m_sim.File("too-long.bin");
        std::vector<std::string> args = {"set", NativePath(dump), "-o", NativePath(out)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult set = tool.Image(args);
        EXPECT_EQ(set.status, ExitStatusFor(32, IDS_TOO_MANY_CHARACTERS)) << c.options[0];
        EXPECT_NE(set.err.find("nothing written"), std::string::npos) << set.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.options[0];
    }
}

// Every text option on EFUSE images, whose layouts hold no strings: refused with 41522 and words that say
// so, for each generation, with the built-in layout and with the example IC INI file.
TEST(ImageToolSet, TextFieldsAnEfuseImageCannotHoldAreRefused) {
    // Three USB presets share efuse-usb.ini and the PCIE preset has its own, so all four
    // generations are covered under both layouts.
    struct Generation {
        const char* preset;
        const char* bus;
        const char* exampleIni;
    } generations[] = {{"efuse-usb", "USB", "efuse-usb.ini"},
                       {"efuse-usb-reg", "USB", "efuse-usb.ini"},
                       {"efuse-usb-mapped", "USB", "efuse-usb.ini"},
                       {"efuse-pcie", "PCIE", "efuse-pcie.ini"}};
    // Every text option set takes, with values short enough that only the lack of a string area
    // can be the reason for refusal.
    const std::vector<std::vector<std::string>> options = {{"--serial", "S1"},
                                                           {"--manufacturer", "Maker"},
                                                           {"--product", "Reader"},
                                                           {"--lun-string", "0=CARD"},
                                                           {"--inquiry-vendor", "VENDOR"},
                                                           {"--inquiry-product", "PRODUCT"},
                                                           {"--inquiry-revision", "1.00"}};
    for (const Generation& g : generations) {
        ImageToolFolder tool(g.preset, "EFUSE", g.bus);
        const std::string dump = tool.Dump();
        const std::string ini = tool.m_sim.File(g.exampleIni);
        // Copied beside the dump for the same reason the properties test gives.
        std::filesystem::copy_file(std::string(QUILLIX_SOURCE_DIR) + "/examples/" + g.exampleIni, ini);
        // Two passes per generation: no extra arguments, which keeps the built-in layout, then
        // --ic with the copied example INI.
        for (const std::vector<std::string>& chip :
             {std::vector<std::string>{}, std::vector<std::string>{"--ic", NativePath(ini)}}) {
            // Failure label such as "efuse-pcie" or "efuse-pcie with <path>"; chip[1] is the
            // native INI path.
            const std::string what = std::string(g.preset) + (chip.empty() ? "" : " with " + chip[1]);
            for (const std::vector<std::string>& option : options) {
                const std::string out = tool.m_sim.File("out.bin");
                std::vector<std::string> args = {"set", NativePath(dump), "-o", NativePath(out)};
                args.insert(args.end(), option.begin(), option.end());
                args.insert(args.end(), chip.begin(), chip.end());
                RunResult set = tool.Image(args);
                EXPECT_EQ(set.status, ExitStatusFor(32, IDS_TOO_MANY_CHARACTERS)) << what << " " << option[0];
                EXPECT_NE(set.err.find("cannot hold"), std::string::npos) << what << ": " << set.err;
                EXPECT_FALSE(std::filesystem::exists(out)) << what << " " << option[0];
            }
            // serials writes serial numbers too, so it must be refused the same way and must not
            // even create its output folder.
            const std::string folder = tool.m_sim.File("serials");
            std::vector<std::string> args = {"serials", NativePath(dump),  "--from", "01", "--count", "2",
                                             "-o",      NativePath(folder)};
            args.insert(args.end(), chip.begin(), chip.end());
            RunResult serials = tool.Image(args);
            EXPECT_EQ(serials.status, ExitStatusFor(32, IDS_TOO_MANY_CHARACTERS))
                << what << ": " << serials.err;
            EXPECT_NE(serials.err.find("cannot hold"), std::string::npos) << what << ": " << serials.err;
            EXPECT_FALSE(std::filesystem::exists(folder)) << what;
        }
    }
}

// Text an image cannot store exactly (characters above U+00FF, control characters, an empty string that
// would end the string area before the strings after it) is refused, not changed on the way in.
TEST(ImageToolSet, TextThatCannotBeStoredExactlyIsRefused) {
    // Each option value holds text the comment above names as not storable exactly: wide
    // characters, a newline, other control bytes, a tab, or an empty manufacturer. Each must be
    // refused rather than stored altered.
    const std::vector<std::vector<std::string>> cases = {
        {"--product", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"--manufacturer", "\xCE\xA9mega"},
        {"--serial", "A\nB"},
        {"--serial", "A\x01"},
        {"--serial", "DEL\x7F"},
        {"--serial", "C1\xC2\x85"},
        {"--lun-string", "1=\xCE\xA9"},
        {"--inquiry-vendor", "\xE2\x82\xAC"},
        {"--inquiry-product", "TAB\tX"},
        {"--manufacturer", ""},
    };
    ImageToolFolder tool("eeprom-usb", "EEPROM", "USB");
    const std::string dump = tool.Dump();
    for (const std::vector<std::string>& option : cases) {
        const std::string out = tool.m_sim.File("unstorable.bin");
        std::vector<std::string> args = {"set", NativePath(dump), "-o", NativePath(out)};
        args.insert(args.end(), option.begin(), option.end());
        RunResult set = tool.Image(args);
        EXPECT_EQ(set.status, ExitStatusFor(32, IDS_TOO_MANY_CHARACTERS)) << option[0] << " " << option[1];
        // The refusal must be exactly one line of error output: one newline, neither none nor
        // several.
        EXPECT_EQ(std::count(set.err.begin(), set.err.end(), '\n'), 1) << set.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << option[0] << " " << option[1];
    }
    // Latin-1 text is stored as it is.
    const std::string out = tool.m_sim.File("latin1.bin");
    // The argument is UTF-8; show must give back the identical bytes, so the text round-trips
    // through the image's single-byte storage unchanged.
    RunResult set =
        tool.Image({"set", NativePath(dump), "-o", NativePath(out), "--product", "Lecteur \xC3\xA0 carte"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(tool.Show(out)["product"], "Lecteur \xC3\xA0 carte");
}

// serials never names a file after a serial number it did not store: no file at all then.
TEST(ImageToolSerials, SerialsThatCannotBeStoredExactlyWriteNoFile) {
    ImageToolFolder tool("eeprom-usb", "EEPROM", "USB");
    const std::string dump = tool.Dump();
    // Each --from value already holds text that cannot be stored exactly, so no serial in the
    // batch of two can be, and the folder must not appear.
    for (const char* from : {"\xCE\xA9-01", "A\n01", "\xE6\x97\xA5-1"}) {
        const std::string folder = tool.m_sim.File("serials");
        RunResult serials = tool.Image(
            {"serials", NativePath(dump), "--from", from, "--count", "2", "-o", NativePath(folder)});
        EXPECT_EQ(serials.status, ExitStatusFor(32, IDS_TOO_MANY_CHARACTERS)) << from << ": " << serials.err;
        EXPECT_FALSE(std::filesystem::exists(folder)) << from;
    }
}

// From "0098" with count 4, the numbers keep the width of --from across the carry: 0098, 0099,
// 0100, 0101. Each lands in "<serial>.bin" and shows its own serial.
TEST(ImageToolSerials, MakesDistinctImagesWhoseSerialsShowReadsBack) {
    ImageToolFolder tool("eeprom-usb", "EEPROM", "USB");
    const std::string dump = tool.Dump();
    const std::string folder = tool.m_sim.File("serials");
    RunResult serials =
        tool.Image({"serials", NativePath(dump), "--from", "0098", "--count", "4", "-o", NativePath(folder)});
    ASSERT_EQ(serials.status, 0) << serials.err;
    const char* expected[] = {"0098", "0099", "0100", "0101"};
    std::vector<std::string> contents;
    for (const char* serial : expected) {
        const std::string path = folder + "/" + serial + ".bin";
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(tool.Show(path)["serial"], serial);
        contents.push_back(testsupport::ReadFileBytes(path));
    }
    // After sorting, unique returns end only when no two neighbours are equal, proving all four
    // images differ byte for byte.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(std::unique(contents.begin(), contents.end()), contents.end());
    // Exactly four entries in the folder, with no leftover temporary or extra files.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 4);
}

// A batch that fails says why and which images it left: an existing file is replaced at once, new ones
// appear only with the whole batch.
TEST(ImageToolSerials, FailureNamesTheReasonAndTheImagesWritten) {
    // The run should produce S01 to S04. A directory named S03.bin blocks the third image, and
    // S02.bin already exists holding "old".
    ImageToolFolder tool("eeprom-usb", "EEPROM", "USB");
    const std::string dump = tool.Dump();
    const std::string folder = tool.m_sim.File("serials");
    ASSERT_TRUE(std::filesystem::create_directories(folder + "/S03.bin"));
    // The temporary stream writes and closes within this statement, so the file is on disk before
    // the tool runs.
    std::ofstream(folder + "/S02.bin") << "old";
    RunResult serials =
        tool.Image({"serials", NativePath(dump), "--from", "S01", "--count", "4", "-o", NativePath(folder)});
    // The failure must name S03.bin, its reason and S02.bin as written. S01.bin, a new file, is
    // held back because the batch failed, while the existing S02.bin was replaced at once and now
    // carries serial S02.
    EXPECT_EQ(serials.status, ExitStatusFor(41, IDS_SAVE_FILE_DATA_FAIL));
    EXPECT_NE(serials.err.find("S03.bin: its folder is missing or is not a folder"), std::string::npos)
        << serials.err;
    EXPECT_NE(serials.err.find("; written before it: S02.bin ("), std::string::npos) << serials.err;
    EXPECT_FALSE(std::filesystem::exists(folder + "/S01.bin"));
    EXPECT_EQ(tool.Show(folder + "/S02.bin")["serial"], "S02");
}

// "98" has two digits and a count of 3 needs 98, 99 and 100; 100 does not fit in two digits, so
// the run exits 2 before creating the folder.
TEST(ImageToolSerials, NumbersBeyondTheDigitsOfFromAreRefusedBeforeAnyFile) {
    ImageToolFolder tool("eeprom-usb", "EEPROM", "USB");
    const std::string dump = tool.Dump();
    const std::string folder = tool.m_sim.File("serials");
    RunResult serials =
        tool.Image({"serials", NativePath(dump), "--from", "98", "--count", "3", "-o", NativePath(folder)});
    EXPECT_EQ(serials.status, 2);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The example IC INI file's properties: show gives each as the advanced page shows it, set writes them.
TEST(ImageToolProperties, ShowAndSetFollowTheAdvancedPage) {
    ImageToolFolder tool("eeprom-usb", "EEPROM", "USB");
    const std::string dump = tool.Dump();
    // A copy beside the dump: the source tree's path has no drive letter under Wine.
    const std::string ini = tool.m_sim.File("eeprom-usb.ini");
    std::filesystem::copy_file(std::string(QUILLIX_SOURCE_DIR) + "/examples/eeprom-usb.ini", ini);
    // Show's view of the properties under the copied INI, to be compared with the editor's view of
    // the same bytes.
    const nlohmann::json shown = tool.Show(dump, {"--ic", NativePath(ini)});

    g_pIcTypeIni = new CIcTypeIni();
    g_pIcTypeIni->m_strIniName = "eeprom-usb.ini";
    g_pIcTypeIni->m_IniFileNames = {g_pIcTypeIni->m_strIniName};
    g_pIcTypeIni->SetPath(ini);
    ASSERT_TRUE(g_pIcTypeIni->Load());
    g_pIcTypeIni->Parse_ProjectType();
    CreateDevTypeInfo();
    const std::string bytes = testsupport::ReadFileBytes(dump);
    g_pDevTypeInfo->SetUploadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    // The dump must pass the editor's check under this INI before any property is compared.
    ASSERT_TRUE(g_pDevTypeInfo->CheckUploadImage());
    const std::vector<PropertyLayout> properties = g_pIcTypeIni->GetProperties(g_ProjectType, g_BusType);
    // Equal counts let index i pair show's entries with the INI's properties in order.
    ASSERT_EQ(shown["properties"].size(), properties.size());
    for (size_t i = 0; i < properties.size(); ++i) {
        // The raw value and enable word come from the image; DisplayProperty turns them into the
        // advanced page's text, with the two loaded messages as fallbacks.
        const ImageFields::PropertyReading reading =
            g_pDevTypeInfo->UploadFields().ReadProperty(properties[i]);
        const PropertyDisplay display =
            DisplayProperty(properties[i], reading.dwValue, reading.dwEnable, g_pIcTypeIni->GetShowStyle(),
                            LoadMessage(IDS_DEPENDS_ON_FW), LoadMessage(IDS_NO_CORRECT_OPTION));
        EXPECT_EQ(shown["properties"][i]["name"], properties[i].strName);
        EXPECT_EQ(shown["properties"][i]["value"], reading.dwValue) << i;
        EXPECT_EQ(shown["properties"][i]["text"], display.text) << i;
        EXPECT_EQ(shown["properties"][i]["in_effect"],
                  IsPropertyInEffect(properties[i].funEnable.byMode, reading.dwEnable));
    }
    // "UI Type" 3: the LUN pages 2 and 3, read as the pages read them.
    ASSERT_EQ(shown["lun_pages"].size(), 2u);
    for (const nlohmann::json& page : shown["lun_pages"]) {
        const CardLayout layout = *PageCardLayout(page["page"]);
        CardGrid grid;
        // ReadCardLayout fills the grid from the LUN fields and returns the selected last LUN
        // index. If it returns 1, show must report max_lun 2 and exactly two rows of cards.
        const int selected = ReadCardLayout(layout, FieldsLunAccess(g_pDevTypeInfo->UploadFields()),
                                            ClampMaxLun(g_pIcTypeIni->GetMaxLun()), grid);
        EXPECT_EQ(page["max_lun"], selected + 1);
        ASSERT_EQ(page["cards"].size(), static_cast<size_t>(selected + 1));
        // For each LUN, the headings of columns that both have a box in this layout and are ticked
        // in the grid, in column order, are what show must list.
        for (int row = 0; row <= selected; ++row) {
            std::vector<std::string> cards;
            for (int column = 0; column < kCardColumns; ++column)
                if (HasCardBox(layout, column, row) && grid.bCard[column][row])
                    cards.push_back(CardColumnHeading(layout, column));
            EXPECT_EQ(page["cards"][row], cards) << "page " << page["page"] << " LUN " << row;
        }
    }
    // Tears the globals down in the same order as EditorObjects does, before the tool is run
    // again.
    DestroyDevTypeInfo();
    delete g_pIcTypeIni;
    g_pIcTypeIni = nullptr;

    const std::string out = tool.m_sim.File("properties.bin");
    // One property of each kind: an option picked by its text, an on/off switch, and a number
    // given in hex.
    RunResult set =
        tool.Image({"set", NativePath(dump), "-o", NativePath(out), "--ic", NativePath(ini), "--property",
                    "Speed=High speed", "--property", "Remote wake-up=On", "--property", "Bus power=0x32"});
    ASSERT_EQ(set.status, 0) << set.err;
    const nlohmann::json written = tool.Show(out, {"--ic", NativePath(ini)});
    // Name to (text, in_effect), so each property is found by name whatever its position.
    std::map<std::string, std::pair<std::string, bool>> texts;
    for (const nlohmann::json& property : written["properties"])
        texts[property["name"]] = {property["text"], property["in_effect"]};
    EXPECT_EQ(texts["Speed"].first, "High speed");
    // Writing the value sets its function-enable bit too, so the property comes into effect.
    EXPECT_EQ(texts["Remote wake-up"], std::make_pair(std::string("On"), true));
    // The number is shown in hex and decimal: 0x32 is 50.
    EXPECT_EQ(texts["Bus power"].first, "0x32 (50)");

    // Refusals: "Fast" is not an option of Speed, 256 is not taken by Bus power where 0x32 was,
    // and Colour is no property of the INI, which gives a different status. None may leave a file.
    struct Refusal {
        const char* property;
        int status;
    } refusals[] = {{"Speed=Fast", ExitStatusFor(1, IDS_NO_CORRECT_OPTION)},
                    {"Bus power=256", ExitStatusFor(1, IDS_NO_CORRECT_OPTION)},
                    {"Colour=Red", ExitStatusFor(10, IDS_NOT_SUPPORT)}};
    for (const Refusal& r : refusals) {
        const std::string refused = tool.m_sim.File("refused.bin");
        RunResult run = tool.Image({"set", NativePath(dump), "-o", NativePath(refused), "--ic",
                                    NativePath(ini), "--property", r.property});
        EXPECT_EQ(run.status, r.status) << r.property << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(refused)) << r.property;
    }
}

// A number wider than its field would be stored cut (16 in the four socket bits as 0) and then burnt:
// refused, no file.
TEST(ImageToolProperties, NumberWiderThanItsFieldIsRefused) {
    // Values 16, 17, 0x10 and 255 are all above 15, the four bits' largest. Cut to four bits, 17
    // would become 1 and 255 would become 15, a value that looks valid, so each must be refused
    // with the quoted message.
    ImageToolFolder tool("efuse-usb", "EFUSE", "USB");
    const std::string dump = tool.Dump();
    const std::string ini = tool.m_sim.File("efuse-usb.ini");
    std::filesystem::copy_file(std::string(QUILLIX_SOURCE_DIR) + "/examples/efuse-usb.ini", ini);
    for (const char* value : {"16", "17", "0x10", "255"}) {
        const std::string out = tool.m_sim.File("sockets.bin");
        RunResult run = tool.Image({"set", NativePath(dump), "-o", NativePath(out), "--ic", NativePath(ini),
                                    "--property", std::string("Enabled sockets=") + value});
        EXPECT_EQ(run.status, ExitStatusFor(1, IDS_NO_CORRECT_OPTION)) << value << ": " << run.err;
        EXPECT_NE(run.err.find("not a number its field holds"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << value;
    }
    // 15 fits and is written.
    const std::string out = tool.m_sim.File("sockets.bin");
    RunResult run = tool.Image({"set", NativePath(dump), "-o", NativePath(out), "--ic", NativePath(ini),
                                "--property", "Enabled sockets=15"});
    ASSERT_EQ(run.status, 0) << run.err;
    // at(5) fails if the file is shorter than six bytes. Only the low four bits of byte 5 are
    // checked, and all four must be set.
    EXPECT_EQ(static_cast<uint8_t>(testsupport::ReadFileBytes(out).at(5)) & 0x0F, 0x0F);
}

} // namespace

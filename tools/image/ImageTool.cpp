/*
 * Parses the quillix-image command line with CLI11 and hands the work to one of six command
 * functions. Every command except efuse-plan takes the same ChipOptions, which Problem checks
 * after parsing and Choice turns into a ChipChoice. All subcommands bind the same image, second,
 * output and json variables; require_subcommand(1) lets only one of them run, so they never clash.
 * The set command's raw strings are validated and copied into an ImageEdits only after parsing,
 * and a field is set only when its option was given. Usage errors are reported on stderr in the
 * tool's own wording with kExitUsage.
 */
#include "tools/image/ImageTool.h"

#include "tools/image/ImageCommands.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <optional>

namespace {

// Problem and Choice both look names up here, so any kind Problem accepts can be mapped by
// Choice's at().
const std::map<std::string, MemoryKind> kKinds = {
    {"efuse", EFUSE}, {"eeprom", EEPROM}, {"flash", FLASH}, {"serialflash", SERIALFLASH}};
const std::map<std::string, BusType> kBuses = {{"usb", USB}, {"pcie", PCIE}};

// The chip options every image command takes.
struct ChipOptions {
    std::string strIcIni;
    std::string strKind;
    // Defaulting to "usb" means an omitted --bus always passes Problem's check.
    std::string strBus = "usb";

    void AddTo(CLI::App& command) {
        CLI::Option* ic = command.add_option("--ic", strIcIni, "IC INI file describing the chip");
        CLI::Option* kind = command.add_option(
            "--kind", strKind, "memory kind, with the built-in layout: efuse, eeprom, flash or serialflash");
        // --bus only matters with --kind, and --ic and --kind cannot both be given, because the
        // INI file describes the chip itself.
        command.add_option("--bus", strBus, "bus of the chip: usb (default) or pcie")->needs(kind);
        ic->excludes(kind);
    }

    // The reason the kind or bus given is unknown, or none.
    std::optional<std::string> Problem() const {
        // An empty kind means --kind was not given, which is allowed.
        if (!strKind.empty() && kKinds.count(strKind) == 0)
            return "unknown memory kind " + strKind + " (efuse, eeprom, flash or serialflash)";
        if (kBuses.count(strBus) == 0)
            return "unknown bus " + strBus + " (usb or pcie)";
        return std::nullopt;
    }

    // Call only after Problem returned none; an unknown name would make at() throw. The kind is
    // assigned only when --kind was given.
    ChipChoice Choice() const {
        ChipChoice choice;
        choice.strIcIni = strIcIni;
        if (!strKind.empty())
            choice.kind = kKinds.at(strKind);
        choice.bus = kBuses.at(strBus);
        return choice;
    }
};

// The tool's own words for a command line the parser refused: what was not understood, not the
// parser's wording.
std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error) {
    // The arguments the parser did not consume, gathered from the subcommands too; the first one
    // is what gets named.
    const std::vector<std::string> extras = app.remaining(true);
    // No subcommand selected: either none was written or the first leftover word is not a command
    // name.
    if (app.get_subcommands().empty()) {
        const std::string commands = "show, check, set, diff, efuse-plan or serials";
        return extras.empty() ? "a command is needed: " + commands
                              : "unknown command " + extras.front() + " (" + commands + ")";
    }
    if (!extras.empty()) {
        const std::string& first = extras.front();
        // A lone "-" counts as an argument; only a dash followed by more is called an option.
        return (first.size() > 1 && first[0] == '-' ? "unknown option " : "unexpected argument ") + first;
    }
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
        return text.substr(0, text.find(':')) + " needs a value";
    return text;
}

// A count of 1 or more, in decimal digits only.
std::optional<size_t> ParseCount(const std::string& text) {
    // Twelve digits at most keep stoull far below 64-bit overflow; a sign, spaces or "0" are
    // refused.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const size_t count = static_cast<size_t>(std::stoull(text));
    return count == 0 ? std::nullopt : std::optional<size_t>(count);
}

// "N=TEXT" of --lun-string.
bool ParseLunString(const std::string& text, std::pair<size_t, std::string>& lunString) {
    const size_t equals = text.find('=');
    // The number must be the single character before the first '=': "3=Disk" gives {3, "Disk"},
    // while "10=x", "=x" and "x" are refused; the text may be empty or contain more '='.
    if (equals == 0 || equals == std::string::npos || equals > 1 || text[0] < '0' || text[0] > '7')
        return false;
    lunString = {static_cast<size_t>(text[0] - '0'), text.substr(equals + 1)};
    return true;
}

int Usage(const std::string& reason) {
    std::fprintf(stderr, "quillix-image: %s (see quillix-image --help)\n", reason.c_str());
    return kExitUsage;
}

} // namespace

int RunImageTool(int argc, const char* const* argv) {
    CLI::App app{"Inspect, check, edit, compare and plan card-reader configuration images offline.",
                 "quillix-image"};
    // QUILLIX_FILE_VERSION is expected as a string literal, appended to the tool name.
    app.set_version_flag("--version", std::string("quillix-image ") + QUILLIX_FILE_VERSION);
    // Exactly one subcommand per run; none, or a second one, becomes a parse error.
    app.require_subcommand(1);
    app.footer("Without --ic or --kind the chip is the one quillix is configured for in its program folder.");

    ChipOptions chip;
    std::string image;
    std::string second;
    std::string output;
    bool json = false;

    CLI::App* show =
        app.add_subcommand("show", "Every vendor field of an image and the chip check's verdict");
    show->add_option("IMAGE", image, "image file")->required();
    show->add_flag("--json", json, "print JSON");
    chip.AddTo(*show);

    CLI::App* check = app.add_subcommand("check", "Whether an image belongs to the chip (status 0: pass)");
    check->add_option("IMAGE", image, "image file")->required();
    chip.AddTo(*check);

    ImageEdits edits;
    std::string vid;
    std::string pid;
    std::string manufacturer;
    std::string product;
    std::string serial;
    std::vector<std::string> lunStrings;
    std::string inqVendor;
    std::string inqProduct;
    std::string inqRevision;
    CLI::App* set = app.add_subcommand("set", "Write vendor fields into a copy of an image");
    set->add_option("IMAGE", image, "image file")->required();
    set->add_option("-o,--output", output, "output image (written atomically)")->required();
    CLI::Option* vidOption = set->add_option("--vid", vid, "USB vendor ID, up to four hexadecimal digits");
    CLI::Option* pidOption = set->add_option("--pid", pid, "USB product ID, up to four hexadecimal digits");
    CLI::Option* manufacturerOption = set->add_option("--manufacturer", manufacturer, "manufacturer string");
    CLI::Option* productOption = set->add_option("--product", product, "product string");
    CLI::Option* serialOption = set->add_option("--serial", serial, "serial-number string");
    set->add_option("--lun-string", lunStrings, "LUN string N (0-7) as N=TEXT; may be repeated")
        ->allow_extra_args(false);
    CLI::Option* vendorOption = set->add_option("--inquiry-vendor", inqVendor, "SCSI inquiry vendor (8)");
    CLI::Option* inqProductOption =
        set->add_option("--inquiry-product", inqProduct, "SCSI inquiry product (16)");
    CLI::Option* revisionOption =
        set->add_option("--inquiry-revision", inqRevision, "SCSI inquiry revision (4)");
    std::vector<std::string> properties;
    set->add_option("--property", properties, "property NAME=VALUE of the IC INI file; may be repeated")
        ->allow_extra_args(false);
    chip.AddTo(*set);

    CLI::App* diff = app.add_subcommand("diff", "Field-by-field and byte differences (status 1: different)");
    diff->add_option("A", image, "first image")->required();
    diff->add_option("B", second, "second image")->required();
    diff->add_flag("--json", json, "print JSON");
    chip.AddTo(*diff);

    std::string generation;
    bool forceCheck = false;
    CLI::App* plan = app.add_subcommand("efuse-plan", "What programming NEW over CURRENT would burn");
    plan->add_option("CURRENT", image, "the fuses' current content, as a read dumps it")->required();
    plan->add_option("NEW", second, "the image to program")->required();
    plan->add_option("--generation", generation, "EFUSE generation: direct, register, mapped or pcie")
        ->required();
    plan->add_flag("--force-check", forceCheck, "also check that CURRENT is in its initial state");
    plan->add_flag("--json", json, "print JSON");
    // The generation names the chip here: the footer about --ic and --kind is not for this command.
    plan->footer("");

    std::string from;
    std::string count;
    CLI::App* serials = app.add_subcommand("serials", "One image per serial number, named by serial");
    serials->add_option("IMAGE", image, "image file")->required();
    serials->add_option("--from", from, "first serial number; its last digits count up")->required();
    // The count is taken as text and checked after parsing, so a bad count gets the tool's own
    // message.
    serials->add_option("--count", count, "number of images (1 or more)")->required();
    serials->add_option("-o,--output", output, "output folder")->required();
    chip.AddTo(*serials);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(ParseErrorText(app, e));
    }
    // Checked before every command; efuse-plan passes because its chip options keep the empty kind
    // and the "usb" default.
    if (std::optional<std::string> problem = chip.Problem())
        return Usage(*problem);

    if (*show)
        return ShowCommand(chip.Choice(), image, json);
    if (*check)
        return CheckCommand(chip.Choice(), image);
    if (*set) {
        struct IdOption {
            CLI::Option* option;
            const std::string& text;
            std::optional<uint16_t>& target;
            const char* name;
        };
        for (const IdOption& id :
             {IdOption{vidOption, vid, edits.vid, "VID"}, IdOption{pidOption, pid, edits.pid, "PID"}}) {
            // An option that was not given leaves its edit empty, so the image keeps that field.
            if (id.option->count() == 0)
                continue;
            id.target = ParseUsbId(id.text);
            if (!id.target) {
                std::fprintf(stderr, "quillix-image: %s %s is not up to four hexadecimal digits\n", id.name,
                             id.text.c_str());
                return kExitUsage;
            }
        }
        // count() tells an option given with an empty value, which writes an empty string, from
        // one not given at all.
        if (manufacturerOption->count())
            edits.manufacturer = manufacturer;
        if (productOption->count())
            edits.product = product;
        if (serialOption->count())
            edits.serial = serial;
        // Every --lun-string is kept in command-line order, including more than one for the same
        // N.
        for (const std::string& text : lunStrings) {
            std::pair<size_t, std::string> lunString;
            if (!ParseLunString(text, lunString)) {
                std::fprintf(stderr, "quillix-image: --lun-string %s is not N=TEXT with N from 0 to 7\n",
                             text.c_str());
                return kExitUsage;
            }
            edits.lunStrings.push_back(lunString);
        }
        if (vendorOption->count())
            edits.inqVendor = inqVendor;
        if (inqProductOption->count())
            edits.inqProduct = inqProduct;
        if (revisionOption->count())
            edits.inqRevision = inqRevision;
        for (const std::string& text : properties) {
            const size_t equals = text.find('=');
            // Splits at the first '=': the name must not be empty, and the value may be empty or
            // contain '='.
            if (equals == 0 || equals == std::string::npos) {
                std::fprintf(stderr, "quillix-image: --property %s is not NAME=VALUE\n", text.c_str());
                return kExitUsage;
            }
            edits.properties.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
        return SetCommand(chip.Choice(), image, output, edits);
    }
    if (*diff)
        return DiffCommand(chip.Choice(), image, second, json);
    if (*plan)
        return EfusePlanCommand(image, second, generation, forceCheck, json);
    // Reached only by serials, since exactly one subcommand ran and every other branch returned.
    const std::optional<size_t> images = ParseCount(count);
    if (!images)
        return Usage("--count takes a number of images from 1 up, not " + count);
    return SerialsCommand(chip.Choice(), image, from, *images, output);
}

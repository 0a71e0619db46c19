/*
 * Runs the quillix-history command line into the `out` and `err` strings and returns its exit
 * status. CLI11 parses the arguments into a HistoryFilter. The time bounds, operation, reader
 * location and limit are then checked and normalized, and the first bad one ends the run with
 * status 2. Only then is the history store opened, from --db or else the database config.ini
 * names, and it either counts the matching records or queries them and formats them as text, JSON
 * or CSV. A store that cannot be opened, counted or queried gives status 1.
 */
#include "tools/history/HistoryTool.h"

#include "history/HistoryFormat.h"
#include "history/HistoryStore.h"
#include "history/OperationNames.h"
#include "model/HistorySettings.h"
#include "model/IniFile.h"
#include "platform/ProgramFolder.h"

#include "platform/Text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

namespace {

enum class Output { Text, Json, Csv, Count };

// The database config.ini of the program folder names (its default when there is none).
std::string ConfiguredDatabase() {
    CIniFile config;
    // The path is the program folder plus "config.ini", so the program-folder path is expected to
    // end in a separator.
    config.SetPath(GetProgramFolder() + "config.ini");
    (void)config.Load(); // a missing or partial file leaves the defaults
    return ReadHistorySettings(&config).strPath;
}

// The operation names the tool records (quillix-history(1) lists them).

// A reader's location as the records hold it (eight upper-case hexadecimal digits), from any form the
// tool shows or a user types: "10001", "00010001", "0x0001000a". None for anything else.
std::optional<std::string> LocationValue(const std::string& text) {
    // Example: "0x0001000a" loses its prefix here, giving "0001000a". Its first non-zero digit
    // sits at index 3, leaving "1000a", five digits, which is printed as "0001000A".
    std::string digits = text;
    // The size test keeps a bare "0x" as the text "0x", which the digit check below then refuses.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    // Leading zeros do not count toward the eight-digit limit, so "000000010001" is accepted. For
    // an all-zero input, find_first_not_of gives npos, which min turns into the size, and the
    // empty remainder is parsed as "0", giving "00000000".
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    if (digits.size() - first > 8)
        return std::nullopt;
    return platform::StrPrintf(
        "%08lX", std::stoul(digits.substr(first).empty() ? "0" : digits.substr(first), nullptr, 16));
}

// A number of records from 1 up, in decimal digits.
std::optional<uint32_t> RecordCount(const std::string& text) {
    // Nine decimal digits at most (999999999) always fit in uint32_t, so stoul and the cast cannot
    // overflow. The digit check also stops stoul from throwing.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto count = static_cast<uint32_t>(std::stoul(text));
    return count == 0 ? std::nullopt : std::optional<uint32_t>(count);
}

} // namespace

int RunHistoryTool(const std::vector<std::string>& args, std::string& out, std::string& err) {
    CLI::App app("Lists the operation history of Quillix (for anything else: sqlite3 on the same file).",
                 "quillix-history");
    std::string database;
    HistoryFilter filter;
    bool backups = false, json = false, csv = false, count = false;
    std::string limit;
    std::string reader;
    app.add_option("--db", database, "History database (default: the one config.ini names)");
    app.set_version_flag("--version", std::string("quillix-history ") + QUILLIX_FILE_VERSION);
    CLI::Option* since = app.add_option("--since", filter.since,
                                        "Records from this UTC time on (2026-12-10 or 2026-12-10T08:00)");
    CLI::Option* until = app.add_option("--until", filter.until, "Records before this UTC time");
    app.add_option("--serial", filter.serial, "Records of this serial number");
    CLI::Option* operation = app.add_option("--operation", filter.operation,
                                            "Records of this operation (write, read, download, ...)");
    app.add_option("--ic", filter.icName, "Records of this IC name");
    CLI::Option* readerOption =
        app.add_option("--reader", reader, "Records of the reader with this location value (hex)");
    app.add_flag("--failed", filter.failedOnly, "Failed operations only");
    app.add_flag("--backups", backups, "Backups only (with --reader: the backups of that reader)");
    CLI::Option* limitOption = app.add_option("--limit", limit, "The newest this many records (1 or more)");
    auto* jsonFlag = app.add_flag("--json", json, "JSON output");
    auto* csvFlag = app.add_flag("--csv", csv, "CSV output");
    auto* countFlag = app.add_flag("--count", count, "Only the number of matching records");
    // --json, --csv and --count cannot be combined. Giving none of them selects the text output.
    jsonFlag->excludes(csvFlag)->excludes(countFlag);
    csvFlag->excludes(countFlag);

    // CLI11's vector overload of parse takes the arguments in reverse order, last argument first,
    // so the list is reversed before it is handed over.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out = app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out = std::string("quillix-history ") + QUILLIX_FILE_VERSION + "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        err = std::string("quillix-history: ") + error.what() + "\n";
        return 2;
    }
    // --since and --until are rewritten in place to the form HistoryTimeBound returns, and only
    // when they were given. An empty default is never validated.
    for (auto [option, bound] : {std::pair{since, &filter.since}, std::pair{until, &filter.until}}) {
        if (option->count() == 0)
            continue;
        std::optional<std::string> time = HistoryTimeBound(*bound);
        if (!time) {
            err = "quillix-history: " + option->get_name() + " takes a UTC time such as 2026-12-10, " +
                  "2026-12-10T08:00 or 2026-12-10T08:00:00.000, not " + *bound + "\n";
            return 2;
        }
        *bound = *time;
    }
    // The name must match one entry of HistoryOp::kAll exactly. On a mismatch, the error lists
    // every accepted name separated by commas.
    if (operation->count() && std::find(HistoryOp::kAll.begin(), HistoryOp::kAll.end(), filter.operation) ==
                                  HistoryOp::kAll.end()) {
        std::string names;
        for (const char* name : HistoryOp::kAll)
            names += (names.empty() ? "" : ", ") + std::string(name);
        err = "quillix-history: --operation takes one of " + names + "; not " + filter.operation + "\n";
        return 2;
    }
    if (readerOption->count()) {
        const std::optional<std::string> location = LocationValue(reader);
        if (!location) {
            err = "quillix-history: --reader takes a location value of up to eight hexadecimal digits, not " +
                  reader + "\n";
            return 2;
        }
        filter.location = *location;
    }
    // --backups replaces any --operation value with "backup", even a valid one, and can be
    // combined with --reader.
    if (backups)
        filter.operation = "backup";
    if (limitOption->count()) {
        const std::optional<uint32_t> count = RecordCount(limit);
        if (!count) {
            err = "quillix-history: --limit takes a number of records from 1 up, not " + limit + "\n";
            return 2;
        }
        filter.limit = *count;
    }
    // The configuration is read only when --db was not given, so an explicit database never
    // depends on config.ini.
    if (database.empty())
        database = ConfiguredDatabase();

    std::string error;
    std::unique_ptr<HistoryStore> store = HistoryStore::Open(database, error, true);
    if (!store) {
        err = "quillix-history: cannot open " + database + ": " + error + "\n";
        return 1;
    }
    if (count) {
        std::optional<uint64_t> n = store->Count(filter, error);
        if (!n) {
            err = "quillix-history: " + error + "\n";
            return 1;
        }
        // Count ignores the limit, so the count is capped here to match what a query with --limit
        // would return. Example: 250 matches with --limit 100 prints 100.
        out = std::to_string(filter.limit ? std::min<uint64_t>(*n, *filter.limit) : *n) + "\n";
        return 0;
    }
    std::vector<OperationRecord> records = store->Query(filter, error);
    // Query reports failure only through a non-empty `error`, because an empty result is a valid
    // answer.
    if (!error.empty()) {
        err = "quillix-history: " + error + "\n";
        return 1;
    }
    out = json ? RecordsToJson(records) : csv ? RecordsToCsv(records) : RecordsToText(records);
    return 0;
}

/*
 * Turns operation records into a JSON array, an RFC 4180 CSV table or a terminal listing. JSON and
 * CSV both walk the one column table from Columns(), so they share column names and order. Each
 * column maps a record to a JSON value, with null for an empty text or an absent number; CSV then
 * turns that value into a field. The text listing reads the record fields directly and shows
 * control characters in caret notation.
 */
#include "history/HistoryFormat.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>

namespace {

// One column: its database name and its value as text ("" when absent) and as JSON.
struct Column {
    const char* name;
    std::function<nlohmann::ordered_json(const OperationRecord&)> value;
};

// An empty text counts as absent, so a stored "" and a missing value both come out as null in JSON
// and as an empty field in CSV.
nlohmann::ordered_json Text(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

nlohmann::ordered_json Number(std::optional<uint32_t> value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

// Built once on first use; its order is the key order of each JSON object and the column order of
// the CSV.
const std::vector<Column>& Columns() {
    static const std::vector<Column> columns = {
        {"id", [](const OperationRecord& r) { return nlohmann::ordered_json(r.id); }},
        {"time", [](const OperationRecord& r) { return Text(r.time); }},
        {"tool", [](const OperationRecord& r) { return Text(r.tool); }},
        {"memory", [](const OperationRecord& r) { return Text(r.memory); }},
        {"bus", [](const OperationRecord& r) { return Text(r.bus); }},
        {"ic_name", [](const OperationRecord& r) { return Text(r.icName); }},
        {"ic_ini", [](const OperationRecord& r) { return Text(r.icIni); }},
        {"operation", [](const OperationRecord& r) { return Text(r.operation); }},
        {"vid", [](const OperationRecord& r) { return Number(r.vid); }},
        {"pid", [](const OperationRecord& r) { return Number(r.pid); }},
        {"fw_version", [](const OperationRecord& r) { return Number(r.fwVersion); }},
        {"location", [](const OperationRecord& r) { return Text(r.location); }},
        {"socket", [](const OperationRecord& r) { return Number(r.socket); }},
        {"image_path", [](const OperationRecord& r) { return Text(r.imagePath); }},
        {"image_sha256", [](const OperationRecord& r) { return Text(r.imageSha256); }},
        {"dump_path", [](const OperationRecord& r) { return Text(r.dumpPath); }},
        {"dump_sha256", [](const OperationRecord& r) { return Text(r.dumpSha256); }},
        {"serial", [](const OperationRecord& r) { return Text(r.serial); }},
        {"result", [](const OperationRecord& r) { return nlohmann::ordered_json(r.result); }},
        {"elapsed_ms", [](const OperationRecord& r) { return nlohmann::ordered_json(r.elapsedMs); }},
    };
    return columns;
}

std::string CsvField(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return {};
    // A number becomes its JSON text, so 4660 gives "4660" and is never quoted.
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    // Quoting is needed only for a comma, a double quote, CR or LF; each quote inside is doubled,
    // so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// A stored text on one line of the listing: control characters in caret notation (a line feed in a
// file name as ^J), as cat -v shows them.
std::string OneLine(const std::string& text) {
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // For a byte below 0x20, adding 0x40 gives its caret letter: a line feed 0x0A becomes
        // 0x4A, so it shows as ^J. DEL shows as ^?, and bytes from 0x80 up pass through unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            shown += '^';
            shown += byte == 0x7F ? '?' : static_cast<char>(byte + 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

std::string RecordsToJson(const std::vector<OperationRecord>& records) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const OperationRecord& record : records) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const Column& column : Columns())
            object[column.name] = column.value(record);
        array.push_back(std::move(object));
    }
    // Paths and strings from images may hold bytes that are not UTF-8; they are replaced, not fatal.
    return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string RecordsToCsv(const std::vector<OperationRecord>& records) {
    std::string csv;
    for (const Column& column : Columns())
        csv += std::string(csv.empty() ? "" : ",") + column.name;
    // Each line ends in CRLF, the header line included.
    csv += "\r\n";
    for (const OperationRecord& record : records) {
        bool first = true;
        for (const Column& column : Columns()) {
            if (!first)
                csv += ',';
            first = false;
            csv += CsvField(column.value(record));
        }
        csv += "\r\n";
    }
    return csv;
}

std::string RecordsToText(const std::vector<OperationRecord>& records) {
    std::string text;
    for (const OperationRecord& r : records) {
        // Shows the image path, or the dump path when there is no image; when both are empty the
        // line has no file part.
        const std::string file = OneLine(!r.imagePath.empty() ? r.imagePath : r.dumpPath);
        const std::string icName = r.icName.empty() ? "-" : OneLine(r.icName);
        const std::string serial = r.serial.empty() ? "-" : OneLine(r.serial);
        char line[512];
        // The widths pad short values but never cut long ones; a line longer than 511 characters
        // is cut by snprintf.
        std::snprintf(line, sizeof(line), "%s  %-8s %-15s %-12s %-16s %5u %6u ms", r.time.c_str(),
                      r.tool.c_str(), r.operation.c_str(), icName.c_str(), serial.c_str(), r.result,
                      r.elapsedMs);
        text += line;
        if (!file.empty())
            text += "  " + file;
        text += "\n";
    }
    return text;
}

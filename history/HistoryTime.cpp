/*
 * Produces and checks the UTC timestamps of history records. HistoryTimeNow formats the current
 * time in the stored form. HistoryTimeBound accepts a looser typed time and either rewrites it
 * into the leading part of that form or refuses it.
 */
#include "history/HistoryFilter.h"
#include "history/OperationRecord.h"

#include <chrono>
#include <cstdio>
#include <regex>

std::string HistoryTimeNow() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    // Whole days are floored off, so the remainder fed to hh_mm_ss stays below one day. At
    // millisecond precision, subseconds() then counts 0 to 999.
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss clock{now - day};
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::optional<std::string> HistoryTimeBound(const std::string& text) {
    static const std::regex form(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(\.\d{3})?)?)?Z?)");
    std::smatch parts;
    if (!std::regex_match(text, parts, form))
        return std::nullopt;
    // Optional groups that did not match read as 0. A date without a time therefore passes the
    // hour, minute and second checks.
    auto number = [&](size_t i) { return parts[i].matched ? std::stoi(parts[i].str()) : 0; };
    const std::chrono::year_month_day date{std::chrono::year(number(1)),
                                           std::chrono::month(static_cast<unsigned>(number(2))),
                                           std::chrono::day(static_cast<unsigned>(number(3)))};
    // date.ok() rejects impossible dates such as month 13 or day 30 of February. The fraction
    // group is not range-checked.
    if (!date.ok() || number(4) > 23 || number(5) > 59 || number(6) > 59)
        return std::nullopt;
    std::string bound = text;
    if (bound.back() == 'Z')
        bound.pop_back();
    // A blank separator at position 10 becomes 'T'. For example, "YYYY-MM-DD hh:mm" is returned as
    // "YYYY-MM-DDThh:mm", with no trailing Z.
    if (bound.size() > 10)
        bound[10] = 'T';
    return bound;
}

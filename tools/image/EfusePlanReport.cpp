/*
 * Turns an EFUSE programming plan into a report and renders that report as JSON or as text.
 * PlanEfuseImage fills an EfusePlanReport. On the mapped generation it first converts the dump to
 * physical bytes, then asks PlanEfuseWrite for a verdict and target fuse bytes, and lists the bit
 * changes only when the plan has fuse bytes. EfusePlanToJson and EfusePlanToText both read that
 * one report: the changed bytes, the bits burned and the bits that would need un-burning, with
 * logical positions added on the mapped generation. The name table maps command-line generation
 * names to the enum in both directions.
 */
#include "tools/image/EfusePlanReport.h"

#include "model/Messages.h"
#include "platform/Text.h"

#include <array>

namespace {

// One row of the name table: the name that is accepted on input and printed in reports.
struct GenerationName {
    EfuseGeneration generation;
    const char* pszName;
};

// Both lookups scan this table, so a generation without a row here gets no name and cannot be
// chosen by name.
constexpr std::array<GenerationName, 4> kGenerationNames = {{
    {EfuseGeneration::Direct, "direct"},
    {EfuseGeneration::Register, "register"},
    {EfuseGeneration::Mapped, "mapped"},
    {EfuseGeneration::Pcie, "pcie"},
}};

// On the mapped generation the logical position is always present as two keys, set to null when
// MappedLogicalBit has none, so every mapped entry has the same four keys.
nlohmann::ordered_json BitJson(const EfusePlanReport& report, const EfuseBitChange& change) {
    nlohmann::ordered_json bit = {{"byte", change.nByte}, {"bit", change.nBit}};
    if (report.generation == EfuseGeneration::Mapped) {
        const std::optional<EfuseBitPosition> logical = MappedLogicalBit(change.nByte, change.nBit);
        bit["logical_byte"] = logical ? nlohmann::ordered_json(logical->nByte) : nlohmann::ordered_json();
        bit["logical_bit"] = logical ? nlohmann::ordered_json(logical->nBit) : nlohmann::ordered_json();
    }
    return bit;
}

// Unlike BitJson, the logical part is left out entirely when there is none, so an entry reads just
// "byte 3 bit 5".
std::string BitText(const EfusePlanReport& report, const EfuseBitChange& change) {
    std::string text = platform::StrPrintf("byte %zu bit %u", change.nByte, change.nBit);
    if (report.generation == EfuseGeneration::Mapped) {
        if (const std::optional<EfuseBitPosition> logical = MappedLogicalBit(change.nByte, change.nBit))
            text += platform::StrPrintf(" (logical byte %zu bit %u)", logical->nByte, logical->nBit);
    }
    return text;
}

} // namespace

// An exact, case-sensitive match: "Mapped" gives nullopt, which EfusePlanCommand reports as a
// usage error.
std::optional<EfuseGeneration> EfuseGenerationFromName(const std::string& name) {
    for (const GenerationName& row : kGenerationNames) {
        if (name == row.pszName)
            return row.generation;
    }
    return std::nullopt;
}

// Returns "" for a generation that has no row in the table.
std::string EfuseGenerationName(EfuseGeneration generation) {
    for (const GenerationName& row : kGenerationNames) {
        if (row.generation == generation)
            return row.pszName;
    }
    return "";
}

// report.current, the plan and the change list are all in the bytes the write flow sees: physical
// bytes on the mapped generation, the dump as given otherwise. An empty fuse plan leaves changes
// empty.
EfusePlanReport PlanEfuseImage(EfuseGeneration generation, const std::vector<uint8_t>& currentDump,
                               const std::vector<uint8_t>& image, bool checkInitial) {
    EfusePlanReport report;
    report.generation = generation;
    report.current =
        generation == EfuseGeneration::Mapped ? MappedPhysicalFromDump(currentDump) : currentDump;
    report.plan = PlanEfuseWrite(generation, image, report.current, checkInitial);
    if (!report.plan.fuses.empty())
        report.changes = EfuseBitChanges(generation, report.current, report.plan.fuses);
    return report;
}

// "allowed" is just code == 0, and "message" is empty in that case. Burn and unburn split the bit
// changes by bUnburn and keep their order.
nlohmann::ordered_json EfusePlanToJson(const EfusePlanReport& report) {
    nlohmann::ordered_json json;
    json["generation"] = EfuseGenerationName(report.generation);
    json["size"] = EfuseImageSize(report.generation);
    json["allowed"] = report.plan.code == 0;
    json["code"] = report.plan.code;
    json["message"] = report.plan.code == 0 ? "" : LoadMessage(report.plan.code);
    nlohmann::ordered_json bytes = nlohmann::ordered_json::array();
    // Only the overlapping length of plan and current is compared, so bytes past the shorter one
    // are never listed; values are shown as "0x%02X", e.g. "0x0F".
    for (size_t i = 0; i < report.plan.fuses.size() && i < report.current.size(); ++i) {
        if (report.plan.fuses[i] != report.current[i])
            bytes.push_back({{"byte", i},
                             {"current", platform::StrPrintf("0x%02X", report.current[i])},
                             {"new", platform::StrPrintf("0x%02X", report.plan.fuses[i])}});
    }
    json["bytes"] = bytes;
    nlohmann::ordered_json burn = nlohmann::ordered_json::array();
    nlohmann::ordered_json unburn = nlohmann::ordered_json::array();
    for (const EfuseBitChange& change : report.changes)
        (change.bUnburn ? unburn : burn).push_back(BitJson(report, change));
    json["burn"] = burn;
    json["unburn"] = unburn;
    return json;
}

// The header's direction comes from the generation: mapped fuses burn from 0 to 1, the others from
// 1 to 0. All un-burn lines come before all burn lines, which is why there are two passes over the
// changes.
std::string EfusePlanToText(const EfusePlanReport& report) {
    const bool toOne = report.generation == EfuseGeneration::Mapped;
    std::string text = platform::StrPrintf("Generation: %s, %u bytes, a fuse burns from %d to %d\n",
                                           EfuseGenerationName(report.generation).c_str(),
                                           EfuseImageSize(report.generation), toOne ? 0 : 1, toOne ? 1 : 0);
    for (size_t i = 0; i < report.plan.fuses.size() && i < report.current.size(); ++i) {
        if (report.plan.fuses[i] != report.current[i])
            text += platform::StrPrintf("Byte %zu: 0x%02X -> 0x%02X\n", i, report.current[i],
                                        report.plan.fuses[i]);
    }
    // Counts only the changes that burn a fuse; un-burns are reported but not counted.
    size_t burnt = 0;
    for (const EfuseBitChange& change : report.changes) {
        if (change.bUnburn)
            text += "Cannot un-burn " + BitText(report, change) + "\n";
        else
            ++burnt;
    }
    for (const EfuseBitChange& change : report.changes) {
        if (!change.bUnburn)
            text += "Burns " + BitText(report, change) + "\n";
    }
    text += platform::StrPrintf("Fuses burnt: %zu\n", burnt);
    // A refused plan ends with its message and then its code in parentheses.
    if (report.plan.code == 0)
        text += "Verdict: allowed\n";
    else
        text += platform::StrPrintf("Verdict: refused, %s (%u)\n", LoadMessage(report.plan.code).c_str(),
                                    report.plan.code);
    return text;
}

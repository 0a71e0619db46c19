#pragma once

#include "device/DevTypeInfo.h"
#include "model/IniFile.h"
#include "model/ProjectTypes.h"
#include "sim/Scenario.h"
#include "tests/support/SimReader.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace testsupport {

// One write flow of the tool, for tests that run every operation kind: the reader it starts from,
// the memory it changes and the operation.
struct WriteFlow {
    const char* name;
    const char* preset;
    BusType bus;
    MemoryKind kind;
    sim::Memory memory; // of every reader
    std::function<std::unique_ptr<CDevTypeInfo>()> create;
    // Puts the files and settings of the flow in place (once).
    std::function<void(SimReader&, CIniFile&)> files;
    // Prepares a fresh object for the run and runs the operation.
    std::function<void(CDevTypeInfo&)> prepare;
    std::function<uint32_t(CDevTypeInfo&)> run;
};

// Every write flow: EEPROM, EFUSE of each generation, FLASH of each access method, the reader update
// and the station socket. A new memory kind or write flow gets its row here.
const std::vector<WriteFlow>& WriteFlows();

// A flow as test output names it.
void PrintTo(const WriteFlow& flow, std::ostream* out);

} // namespace testsupport

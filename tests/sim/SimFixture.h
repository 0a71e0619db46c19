/*
 * Declares the fixture shared by the simulated-reader tests. The SIM_ENTRIES list drives
 * everything else. Each name in it becomes one function-pointer slot in SimLibrary, and Lib hands
 * out a single read-only instance of that struct. SimTest gives each test its own temporary folder
 * and state folder. It also offers helpers that run the quillix-sim program with argument lists,
 * read results back as journal lines, scenario bytes or memory contents, and open a reader through
 * one of the open entries.
 */
#pragma once

#include "readerlib/QdCRLibApi.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace simtest {

// X-macro list: a caller defines X and expands SIM_ENTRIES(X) to apply it to every entry name in
// this order. Adding a name here adds a SimLibrary slot, which compiles only if a type PFN_
// followed by that exact name is declared.
#define SIM_ENTRIES(X)                                                                                       \
    X(QDOpenVrkUsbDisk)                                                                                      \
    X(QDOpenVrkUsbStor)                                                                                      \
    X(QDOpenVrkUsbCdrom)                                                                                     \
    X(QDOpenVrkPcieDisk)                                                                                     \
    X(QDOpenVrkPcieStor)                                                                                     \
    X(QDClose)                                                                                               \
    X(QDGetHandleInst)                                                                                       \
    X(QDGetInstHandle)                                                                                       \
    X(QDReadStatus)                                                                                          \
    X(QDPpStatus)                                                                                            \
    X(QDInquiry)                                                                                             \
    X(QDResetRom)                                                                                            \
    X(QDSwReset)                                                                                             \
    X(QDWriteFlash)                                                                                          \
    X(QDReadFlash)                                                                                           \
    X(QDEraseFlash)                                                                                          \
    X(QDRst2FlashCode)                                                                                       \
    X(QDWriteFlash2)                                                                                         \
    X(QDReadFlash2)                                                                                          \
    X(QDEraseFlash2)                                                                                         \
    X(QDReadEeprom)                                                                                          \
    X(QDWriteEeprom)                                                                                         \
    X(QDReadEeprom2)                                                                                         \
    X(QDWriteEeprom2)                                                                                        \
    X(QDEraseEeprom2)                                                                                        \
    X(QDReadEfuse)                                                                                           \
    X(QDWriteEfuse)                                                                                          \
    X(QDReadLdo)                                                                                             \
    X(QDWriteLdo)                                                                                            \
    X(QDReadMem)                                                                                             \
    X(QDWriteMem)                                                                                            \
    X(QDGetLunDrive)                                                                                         \
    X(QDDmGetPID)                                                                                            \
    X(QDDmEraseFlash)                                                                                        \
    X(QDDmWriteFlashWithRetry)                                                                               \
    X(QDDmVerifyFlashWithRetry)                                                                              \
    X(QDDmWriteFlash)                                                                                        \
    X(QDDmVerifyFlash)                                                                                       \
    X(QDDmResetFlash)                                                                                        \
    X(QDDmResetRom)                                                                                          \
    X(GetUsbCRInfos)                                                                                         \
    X(GetUsbCRCount)                                                                                         \
    X(GetOneUsbCRInfo)                                                                                       \
    X(ReleaseCRInfos)                                                                                        \
    X(QDReadRom)                                                                                             \
    X(QDGetLocation)                                                                                         \
    X(Qd_GetReaderInst)                                                                                      \
    X(QDSleInit)                                                                                             \
    X(QDSleUninit)                                                                                           \
    X(QDSleGetCardType)                                                                                      \
    X(QDSle4442Read)                                                                                         \
    X(QDSle4442Write)                                                                                        \
    X(QDSle4442VerifyPSC)                                                                                    \
    X(QDSle4442ChangePSC)                                                                                    \
    X(QDSle4428Read)                                                                                         \
    X(QDSle4428Write)                                                                                        \
    X(QDSle4428VerifyPSC)                                                                                    \
    X(QDSle4428ChangePSC)                                                                                    \
    X(QDGetBusWidth)                                                                                         \
    X(QDSetScsiOpLun)                                                                                        \
    X(QDGetPath)                                                                                             \
    X(QDPhyRead)                                                                                             \
    X(QDPhyWrite)                                                                                            \
    X(QdSimGetParentInst)                                                                                    \
    X(QdSimEnumHubs)                                                                                         \
    X(QdSimGetPortDevice)                                                                                    \
    X(QdSimGetChangeCount)                                                                                   \
    X(QdSimGetDeviceEvent)

// The built reader library, loaded once by absolute path, every entry bound by name.
struct SimLibrary {
// Each entry becomes a member of the entry's own name and of type PFN_<name>, null until something
// binds it. The macro is undefined right after use so the name does not leak into files that
// include this header.
#define SIM_SLOT(name) PFN_##name name = nullptr;
    // One pointer member per SIM_ENTRIES name, in list order.
    SIM_ENTRIES(SIM_SLOT)
#undef SIM_SLOT
};
// Callers get a const reference, so tests can call through the slots but cannot rebind them.
const SimLibrary& Lib();

using testsupport::RunProgram;
using testsupport::RunResult;

// Every test gets its own state folder through QUILLIX_SIM_DIR.
class SimTest : public ::testing::Test {
protected:
    // gtest calls this before each test body, on a fresh fixture object.
    void SetUp() override;
    // gtest calls this after each test body, even when the body failed.
    void TearDown() override;

    // A reference into the fixture, valid only while the test's fixture object lives.
    const std::string& StateFolder() const { return m_state; }
    // The name goes to TempDir::File as it stands, so the path lies in this test's own temporary
    // folder.
    std::string Scratch(const std::string& name) const { return m_dir.File(name); }

    // Returns the RunResult as is: status -1 means the program did not start or was killed by a
    // signal.
    RunResult Sim(std::initializer_list<std::string> args) const;
    // Runs quillix-sim and fails the test unless it succeeded.
    void SimOk(std::initializer_list<std::string> args) const;
    std::vector<std::string> JournalLines() const;
    std::string ScenarioBytes() const;
    // `reader` is a plain int and `memory` a name string, while Open takes a uint32_t index.
    std::vector<uint8_t> Memory(int reader, const std::string& memory) const;

    // Opens reader `index` of an open kind; 0 when none.
    static uint32_t Open(PFN_QDOpenVrkUsbDisk open, uint32_t index);

    // Declared before m_state, so it is constructed first and destroyed last.
    testsupport::TempDir m_dir;
    // Empty by default; StateFolder returns whatever it holds.
    std::string m_state;
};

} // namespace simtest

/*
 * The EFUSE accesses of CMpFlow2 come in two families. The first uses the library's whole-block
 * QDReadEfuse and QDWriteEfuse calls, retried and checked by read-back, with one boosted-regulator
 * retry for generations other than Mapped. The second drives the fuse controller byte by byte
 * through QDReadMem and QDWriteMem. The register path programs only bytes that differ from blank,
 * brackets the writes with the voltage sequence and the program-enable register, and reads each
 * byte back. Cancel requests are checked between attempts and between bytes.
 */
#include "core/Broadcast.h"
#include "core/Reports.h"
#include "device/MpFlow2.h"
#include "model/ChipGeneration.h"
#include "model/ResultCodes.h"
#include "model/TraceLog.h"
#include "platform/Clock.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kRegEfuseCommand = 0xFE7D; // 0x80 + index: read, 0xA0 + index: program; bit 7 busy
constexpr uint16_t kRegEfuseData = 0xFE7E;
constexpr uint16_t kRegEfuseProgramEnable = 0xFD7A;
constexpr uint16_t kRegEfuseVoltageSelect = 0xFE40;
constexpr uint16_t kRegEfuseVoltageValue = 0xFE41;
constexpr uint16_t kRegEfuseVoltageStrobe = 0xFE42;
constexpr uint8_t kEfuseReadCommand = 0x80;
constexpr uint8_t kEfuseProgramCommand = 0xA0;
constexpr uint8_t kEfuseBusy = 0x80;
constexpr uint8_t kProgramEnable = 0xFC;
constexpr uint8_t kProgramDisable = 0xFF;
// Taken as the unprogrammed value: read-back buffers are filled with it, and UpdateEfuseReg
// compares against a row of it.
constexpr uint8_t kBlankFuse = 0xFF;

struct RegisterWrite {
    uint16_t address;
    uint8_t value; // 0 in the first row: the voltage value passed in
};

// The programming-voltage sequence: the value, then two strobes loading it.
constexpr RegisterWrite kVoltageSequence[] = {
    {kRegEfuseVoltageValue, 0x00},  {kRegEfuseVoltageSelect, 0x02}, {kRegEfuseVoltageStrobe, 0x00},
    {kRegEfuseVoltageStrobe, 0x00}, {kRegEfuseVoltageStrobe, 0x01}, {kRegEfuseVoltageSelect, 0x0C},
    {kRegEfuseVoltageStrobe, 0x00}, {kRegEfuseVoltageStrobe, 0x00}, {kRegEfuseVoltageStrobe, 0x01},
};

} // namespace

// Makes up to kAttempts reads of `length` bytes from fuse 0, pausing kRetryDelayMs after each
// failure. A cancel request returns 0 before the next attempt.
uint32_t CMpFlow2::MP_ReadEfuse(uint8_t* buffer, uint8_t length) {
    for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
        if (IsCancelRequested())
            return 0;
        if (QDReadEfuse(m_hDev, 0, length, buffer) == 1)
            return 1;
        platform::Sleep(kRetryDelayMs);
    }
    return 0;
}

uint32_t CMpFlow2::WriteEfuseVerified(const uint8_t* data, uint8_t length) {
    std::vector<uint8_t> readBack(length);
    for (uint32_t pass = 0; pass < kEfuseVerifyPasses; ++pass) {
        // The buffer is refilled each pass, so bytes a failed read left untouched cannot match
        // with values from an earlier pass.
        std::fill(readBack.begin(), readBack.end(), kBlankFuse);
        // Any non-zero answer counts as written here, while MP_ReadEfuse requires exactly 1.
        bool ok = QDWriteEfuse(m_hDev, 0, length, data) != 0;
        if (ok) {
            platform::Sleep(kRetryDelayMs);
            ok = QDReadEfuse(m_hDev, 0, length, readBack.data()) != 0 &&
                 std::equal(readBack.begin(), readBack.end(), data);
        }
        if (ok)
            return 1;
        // Each failed pass, whether the write or the compare failed, waits before the next; there
        // are at most kEfuseVerifyPasses passes.
        platform::Sleep(kRetryDelayMs);
    }
    return 0;
}

uint32_t CMpFlow2::MP_UpdateEfuseEx(const uint8_t* data, uint8_t length) {
    TraceScope scope("CMpFlow2::MP_UpdateEfuseEx", kTraceDevice);
    // The generation is read before writing because the boosted retry below depends on it.
    const std::optional<uint8_t> statusByte7 = ReadChipGeneration();
    uint32_t result = WriteEfuseVerified(data, length);
    // The mapped generation is never boosted; without a status the generation is not known either.
    if (result == 1 || !statusByte7 || ChipGenerationOf(*statusByte7).efuse == EfuseGeneration::Mapped)
        return result;
    // Fuses that did not take are tried once more with the regulator boosted.
    uint8_t ldo = 0;
    // Without an answer the setting restored afterwards is 0; the boosted retry goes ahead either way.
    (void)QDReadLdo(m_hDev, &ldo, 1);
    TraceLine(scope, "ReadLdo : 0x%02X\n", ldo);
    // The regulator is boosted only for the second sequence of passes.
    QDWriteLdo(m_hDev, kBoostedLdo);
    platform::Sleep(kRetryDelayMs);
    result = WriteEfuseVerified(data, length);
    // Written back to the value read whatever the second sequence returned, so the boost does not
    // outlast this call.
    QDWriteLdo(m_hDev, ldo);
    platform::Sleep(kRetryDelayMs);
    return result;
}

// Each attempt may run two verified sequences, so up to kAttempts times that many writes. The
// pause follows every attempt, including a successful one.
uint32_t CMpFlow2::MP_UpdateEfuse(const uint8_t* data, uint8_t length) {
    for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
        if (IsCancelRequested())
            return 0;
        uint32_t result = MP_UpdateEfuseEx(data, length);
        platform::Sleep(kRetryDelayMs);
        if (result == 1)
            return 1;
    }
    return 0;
}

// Writes one byte to one controller register; any non-zero library answer becomes 1.
uint32_t CMpFlow2::WriteEfuseReg(uint16_t address, uint8_t value) {
    return QDWriteMem(m_hDev, address, 1, &value, 1) != 0 ? 1 : 0;
}

// Polls the command register every kEfusePollDelayMs until its busy bit clears. A failed read, or
// kEfuseBusyPolls polls with the bit still set, gives 0. It sleeps before the first poll, so even
// an idle controller costs one delay.
uint32_t CMpFlow2::WaitEfuseNotBusy() {
    for (uint32_t poll = 0; poll < kEfuseBusyPolls; ++poll) {
        platform::Sleep(kEfusePollDelayMs);
        uint8_t command = 0;
        if (QDReadMem(m_hDev, kRegEfuseCommand, 1, &command, 1) == 0)
            return 0;
        if ((command & kEfuseBusy) == 0)
            return 1;
    }
    return 0;
}

uint32_t CMpFlow2::ReadEfuseByteReg(uint8_t index, uint8_t& value) {
    // The index is masked to its low 4 bits, so index 17 (0x11) issues command 0x80 + 0x01 = 0x81,
    // the same as index 1.
    if (!WriteEfuseReg(kRegEfuseCommand, static_cast<uint8_t>(kEfuseReadCommand + (index & 0x0F))) ||
        !WaitEfuseNotBusy())
        return 0;
    // The data register is read only after the controller has reported not busy.
    return QDReadMem(m_hDev, kRegEfuseData, 1, &value, 1) != 0 ? 1 : 0;
}

uint32_t CMpFlow2::WriteEfuseByteReg(uint8_t index, uint8_t value) {
    // The program command burns whatever the data register holds: a value that did not arrive there
    // would burn the bits of the byte before for good, so it is read back first.
    uint8_t held = 0;
    // Writes the data, reads it back, then writes the program command, with the index masked as in
    // the read. Any failing step returns 0 before the command is written.
    if (!WriteEfuseReg(kRegEfuseData, value) || QDReadMem(m_hDev, kRegEfuseData, 1, &held, 1) == 0 ||
        held != value ||
        !WriteEfuseReg(kRegEfuseCommand, static_cast<uint8_t>(kEfuseProgramCommand + (index & 0x0F))))
        return 0;
    // Success here only means the controller went idle; the caller checks the programmed value by
    // reading it.
    return WaitEfuseNotBusy();
}

uint32_t CMpFlow2::SetEfuseVoltage(uint8_t value) {
    for (const RegisterWrite& write : kVoltageSequence) {
        // Rows are written in table order and the loop stops at the first failed write, which
        // leaves the sequence partly applied.
        uint8_t byte = write.address == kRegEfuseVoltageValue ? value : write.value;
        if (!WriteEfuseReg(write.address, byte))
            return 0;
    }
    // One delay follows the whole sequence, not each row.
    platform::Sleep(kEfuseVoltageDelayMs);
    return 1;
}

uint32_t CMpFlow2::ReadEfuseReg(uint8_t length, uint8_t* buffer, bool reportProgress) {
    // A zero length reads nothing and returns 0, not 1.
    if (length == 0)
        return 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (IsCancelRequested())
            return 0;
        if (!ReadEfuseByteReg(static_cast<uint8_t>(i), buffer[i]))
            return 0;
        // Progress runs from 20 to 100. With length 16, byte 0 reports 80*1/16+20 = 25 and byte 15
        // reports 80*16/16+20 = 100.
        if (reportProgress)
            ReportProgress(80 * (i + 1) / length + 20);
    }
    return 1;
}

uint32_t CMpFlow2::WriteEfuseRegVerified(const uint8_t* blank, const uint8_t* data, uint8_t length) {
    TraceScope scope("CMpFlow2::WriteEfuseRegVerified", kTraceDevice);
    // Programming goes ahead even when the voltage or enable write fails; only the pause is
    // skipped then.
    if (SetEfuseVoltage(kEfuseProgramVoltage) && WriteEfuseReg(kRegEfuseProgramEnable, kProgramEnable))
        platform::Sleep(kRetryDelayMs);
    uint32_t result = 1;
    for (uint32_t i = 0; i < length; ++i) {
        if (IsCancelRequested()) {
            result = 0;
            break;
        }
        // Bytes equal to blank are skipped, so with a blank row of 0xFF a data byte of 0xFF is
        // never programmed.
        if (data[i] == blank[i])
            continue;
        uint8_t readBack = 0;
        // Each programmed byte is read back through the register path and must match exactly. The
        // first mismatch stops the loop, and later bytes stay unprogrammed.
        if (!WriteEfuseByteReg(static_cast<uint8_t>(i), data[i]) ||
            !ReadEfuseByteReg(static_cast<uint8_t>(i), readBack) || readBack != data[i]) {
            result = 0;
            break;
        }
    }
    // Programming is switched off whatever happened.
    if (WriteEfuseReg(kRegEfuseProgramEnable, kProgramDisable) && SetEfuseVoltage(kEfuseIdleVoltage))
        platform::Sleep(kRetryDelayMs);
    // Cancellation and failures break out of the loop instead of returning, so the disable write
    // and the idle-voltage sequence always run first.
    return result;
}

uint32_t CMpFlow2::UpdateEfuseReg(uint8_t length, const uint8_t* data) {
    // Every byte is taken as blank, so each data byte other than 0xFF is programmed, whatever the
    // fuses hold now.
    std::vector<uint8_t> blank(length, kBlankFuse);
    uint32_t result = WriteEfuseRegVerified(blank.data(), data, length);
    // This register-path entry reports the update failure itself; the verify and write helpers
    // report nothing.
    if (result == 0)
        ReportFailure(IDS_UPDATE_EFUSE_FAIL);
    return result;
}

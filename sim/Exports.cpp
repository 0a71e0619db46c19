// The exported entries of the simulated reader library: argument checks, then the reader model.
// Every entry answers 0 for a zero or dead handle, a missing buffer or a length its buffer cannot hold.
// The exports themselves are defined from the rows of readerlib/VrkCalls.h at the end: each answers from
// a recording while a replay runs, and from the simulated entry of the same name otherwise.
#ifdef _WIN32
#define QDCRLIB_API __declspec(dllexport)
#else
// On non-Windows builds this attribute gives the exported entries default symbol visibility, so
// they stay visible from the shared library even when other symbols are built hidden; it is
// defined before readerlib/VrkCalls.h so that header sees it.
#define QDCRLIB_API __attribute__((visibility("default")))
#endif
#include "readerlib/VrkCalls.h"

#include "platform/Text.h"
#include "sim/EfuseAccess.h"
#include "sim/EntryCall.h"
#include "sim/Journal.h"
#include "sim/Replay.h"

#include <algorithm>
#include <cstring>

using sim::ArgList;
using sim::BufferArg;
using sim::HexArg;
using sim::Memory;
using sim::OpenHandle;
using sim::ReaderModel;
using sim::ValueArg;

namespace {

// Size of one reader status block: the bytes the fault pass covers in QDReadStatus, and the bytes
// each GetUsbCRInfos snapshot entry holds and GetOneUsbCRInfo copies out.
constexpr uint32_t kStatusSize = 16;
// Size of the extended status block returned by QDPpStatus; the fault pass covers exactly these
// bytes.
constexpr uint32_t kExtStatusSize = 32;
// Length of the inquiry answer QDInquiry builds; a caller's buffer must hold at least this much,
// and byte 4 carries this size minus 5, which is 31.
constexpr uint32_t kInquirySize = 36;
// The most flash data one control-pipe packet may carry after its sequence byte, so a packet is 1
// to 4097 bytes long.
constexpr uint32_t kDmPacketData = 4096;
// Size of the mask ROM QDReadRom can serve: 0x4000, or 16384, bytes.
constexpr uint32_t kRomSize = 0x4000;
// The 16-bit flash entries address at most 64 KiB; for example address 0xFFF0 with length 0x20
// sums to 0x10010 and is refused.
constexpr uint32_t kFlash16Space = 0x10000;

// Shared read path for flash, EEPROM and eFuse: refuses a missing chip, a null buffer, a length
// larger than the buffer or a range the chip does not cover, then reads and lets the fault
// settings alter the result.
uint32_t ReadMemory(ReaderModel& model, Memory memory, uint32_t offset, uint32_t length, uint8_t* buffer,
                    uint32_t bufferLength) {
    // Each call obtains its own chip object, which is released when this function returns.
    std::unique_ptr<sim::MemoryChip> chip = model.Chip(memory);
    if (!chip || !buffer || length > bufferLength || !chip->InRange(offset, length))
        return 0;
    // A short read fills only the start of the buffer; the rest keeps what the caller had there.
    if (!chip->Read(offset, buffer, model.Faults().TransferLength(length)))
        return 0;
    // The fault pass runs over the full requested length even when TransferLength shortened the
    // actual read.
    model.Faults().ApplyToRead(buffer, length);
    return 1;
}

// Shared write path with the same checks as ReadMemory; the fault settings may drop the write or
// shorten how many bytes reach the chip.
uint32_t WriteMemory(ReaderModel& model, Memory memory, uint32_t offset, uint32_t length, const uint8_t* data,
                     uint32_t dataLength) {
    std::unique_ptr<sim::MemoryChip> chip = model.Chip(memory);
    if (!chip || !data || length > dataLength || !chip->InRange(offset, length))
        return 0;
    // A dropped write still answers 1, so the caller sees success while the chip keeps its old
    // content.
    if (model.Faults().DropsWrite())
        return 1;
    return chip->Write(offset, data, model.Faults().TransferLength(length)) ? 1 : 0;
}

// Erases the whole chip; there is no offset or range to check, only whether this reader has such a
// memory.
uint32_t EraseMemory(ReaderModel& model, Memory memory) {
    std::unique_ptr<sim::MemoryChip> chip = model.Chip(memory);
    if (!chip)
        return 0;
    if (model.Faults().DropsWrite())
        return 1;
    return chip->Erase() ? 1 : 0;
}

// Control-pipe packets: byte 0 numbers the packet within its phase (from 0, wrapping), the rest is
// flash data for the next offset. Packet 0 out of turn starts the phase again at offset 0.
bool TakePacket(const uint8_t* packet, uint32_t length, uint32_t& offset, uint32_t& packets) {
    // The length is checked for zero before subtracting, so length - 1 cannot wrap; an empty or
    // null packet, or one over 4097 bytes, is refused.
    if (!packet || length < 1 || length - 1 > kDmPacketData)
        return false;
    // The counter is compared in its low 8 bits, so numbering wraps. After 256 packets the counter
    // is 256, which casts to 0, so a packet numbered 0 is then in turn and continues at the
    // current offset rather than restarting.
    if (packet[0] != static_cast<uint8_t>(packets)) {
        if (packet[0] != 0)
            return false;
        // A packet numbered 0 that arrives out of turn restarts the phase: for example, after
        // three packets it rewinds the offset to 0 and the counter to 0, and it is then accepted
        // as packet 0.
        offset = 0;
        packets = 0;
    }
    return true;
}

// Writes one packet's data at the handle's running write offset. Offset and counter advance only
// when the packet is taken, so after a failure the same packet number is accepted again.
uint32_t DmWrite(ReaderModel& model, OpenHandle& handle, const uint8_t* packet, uint32_t length) {
    std::unique_ptr<sim::MemoryChip> flash = model.Chip(Memory::Flash);
    // TakePacket may rewind the handle's offset before the range check below uses it.
    if (!flash || !TakePacket(packet, length, handle.dmWriteOffset, handle.dmWritePackets))
        return 0;
    uint32_t n = length - 1;
    if (!flash->InRange(handle.dmWriteOffset, n))
        return 0;
    // A dropped write skips the chip but still counts as success, so later packets land at the
    // offsets they would have had.
    if (!model.Faults().DropsWrite() &&
        !flash->Write(handle.dmWriteOffset, packet + 1, model.Faults().TransferLength(n)))
        return 0;
    // The offset advances by the full payload size even if TransferLength made the chip take fewer
    // bytes.
    handle.dmWriteOffset += n;
    ++handle.dmWritePackets;
    return 1;
}

// Compares one packet's data with flash at the handle's running verify offset. The verify phase
// keeps its own offset and counter, separate from the write phase.
uint32_t DmVerify(ReaderModel& model, OpenHandle& handle, const uint8_t* packet, uint32_t length) {
    std::unique_ptr<sim::MemoryChip> flash = model.Chip(Memory::Flash);
    if (!flash || !TakePacket(packet, length, handle.dmVerifyOffset, handle.dmVerifyPackets))
        return 0;
    uint32_t n = length - 1;
    std::vector<uint8_t> current(n);
    if (!flash->Read(handle.dmVerifyOffset, current.data(), n))
        return 0;
    // Offset and counter advance before the comparison result is known, so a mismatching packet
    // still moves the phase on, while a failed read leaves it in place.
    handle.dmVerifyOffset += n;
    ++handle.dmVerifyPackets;
    return std::equal(current.begin(), current.end(), packet + 1) ? 1 : 0;
}

// Every reset entry ends here; the model receives the entry's name, and its true or false becomes
// 1 or 0.
uint32_t ResetCommand(ReaderModel& model, const char* entry) {
    return model.Reset(entry) ? 1 : 0;
}

// Copies a NUL-terminated text into a caller's buffer; 0 when it does not fit.
uint32_t CopyText(const std::string& text, char* out, uint32_t length) {
    // The buffer must hold the text plus its terminator; for example "simreader0-lun1" has 15
    // characters and needs a length of at least 16.
    if (!out || text.size() + 1 > length)
        return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

// The snapshot of USB readers taken by GetUsbCRInfos (status blocks, in reader order).
std::vector<std::array<uint8_t, kStatusSize>>& Snapshot() {
    // A function-local static shared by all handles and callers in the process; it keeps its
    // content until the next GetUsbCRInfos rebuilds it or ReleaseCRInfos clears it.
    static std::vector<std::array<uint8_t, kStatusSize>> snapshot;
    return snapshot;
}

// Gives the node word used in QDGetPath paths; a value outside the three cases yields an empty
// word.
const char* NodeName(sim::Node node) {
    switch (node) {
    case sim::Node::Device:
        return "device";
    case sim::Node::Storage:
        return "storage";
    case sim::Node::Disk:
        return "disk";
    }
    return "";
}

// Memory smart-card entries: no simulated reader has a card in its slot.
uint32_t NoCard(const char* name, uint32_t dev, ArgList args) {
    // Goes through OnHandle like the other entries, so handle checks and the argument list work
    // the same way, but the answer is always 0.
    return sim::OnHandle(
        name, dev, [](ReaderModel&, OpenHandle&) -> uint32_t { return 0; }, [&] { return args; });
}

} // namespace

// The simulated entries, by the names of the exports.
namespace simulated {

// The five open entries differ only in the OpenKind they pass to OnOpen.
uint32_t QDOpenVrkUsbDisk(uint32_t* index) {
    return sim::OnOpen("QDOpenVrkUsbDisk", sim::OpenKind::UsbDisk, index);
}
uint32_t QDOpenVrkUsbStor(uint32_t* index) {
    return sim::OnOpen("QDOpenVrkUsbStor", sim::OpenKind::UsbStor, index);
}
uint32_t QDOpenVrkUsbCdrom(uint32_t* index) {
    return sim::OnOpen("QDOpenVrkUsbCdrom", sim::OpenKind::UsbCdrom, index);
}
uint32_t QDOpenVrkPcieDisk(uint32_t* index) {
    return sim::OnOpen("QDOpenVrkPcieDisk", sim::OpenKind::PcieDisk, index);
}
uint32_t QDOpenVrkPcieStor(uint32_t* index) {
    return sim::OnOpen("QDOpenVrkPcieStor", sim::OpenKind::PcieStor, index);
}

uint32_t QDClose(uint32_t dev) {
    return sim::OnClose(dev);
}

// Answers the instance number of the node this handle was opened on, worked out from the reader's
// settings.
uint32_t QDGetHandleInst(uint32_t dev) {
    return sim::OnHandle(
        "QDGetHandleInst", dev,
        [](ReaderModel& model, OpenHandle& handle) {
            return sim::NodeInstance(model.Settings(), handle.node);
        },
        [] { return ArgList{}; });
}

uint32_t QDGetInstHandle(uint32_t inst) {
    return sim::OnOpenInstance(inst);
}

// The model fills the status block; the firmware key is then hidden, and the fault pass runs over
// kStatusSize bytes whatever length the caller gave.
uint32_t QDReadStatus(uint32_t dev, uint8_t* status, uint32_t length) {
    return sim::OnHandle(
        "QDReadStatus", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.ReadStatus(status, length))
                return 0;
            model.HideFirmwareKey(status);
            model.Faults().ApplyToRead(status, kStatusSize);
            return 1;
        },
        [&] {
            // The argument list is passed as a lambda, so OnHandle decides whether it is ever
            // built.
            return ArgList{BufferArg(status, length), HexArg(length)};
        });
}

// Like QDReadStatus, but for the 32-byte extended block, with the sub-version hidden instead of
// the firmware key.
uint32_t QDPpStatus(uint32_t dev, uint8_t* status, uint32_t length) {
    return sim::OnHandle(
        "QDPpStatus", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.ReadExtendedStatus(status, length))
                return 0;
            model.HideSubVersion(status);
            model.Faults().ApplyToRead(status, kExtStatusSize);
            return 1;
        },
        [&] {
            return ArgList{BufferArg(status, length), HexArg(length)};
        });
}

// Builds a standard SCSI INQUIRY answer in the first 36 bytes; any bytes of a larger buffer past
// byte 35 keep their old content.
uint32_t QDInquiry(uint32_t dev, uint8_t* data, uint32_t length) {
    return sim::OnHandle(
        "QDInquiry", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!data || length < kInquirySize)
                return 0;
            // Space filling pads the vendor, product and revision fields, and the reserved bytes
            // are cleared below.
            std::memset(data, ' ', kInquirySize);
            data[0] = 0x00; // direct-access device
            data[1] = 0x80; // removable medium
            // Version byte 0x02 and response data format 2.
            data[2] = 0x02;
            data[3] = 0x02;
            // The additional-length byte counts the bytes after byte 4: 36 - 5 = 31.
            data[4] = kInquirySize - 5;
            data[5] = data[6] = data[7] = 0x00;
            std::memcpy(data + 8, "QUILLIX ", 8);
            std::memcpy(data + 16, "SIM READER      ", 16);
            // The revision is the chip generation bytes in hex; for example status bytes 0x12 and
            // 0x3A give "123A", exactly the four bytes copied.
            std::string revision =
                platform::StrPrintf("%02X%02X", model.Settings().status[7], model.Settings().status[8]);
            std::memcpy(data + 32, revision.data(), 4);
            model.Faults().ApplyToRead(data, kInquirySize);
            return 1;
        },
        [&] {
            return ArgList{BufferArg(data, length), HexArg(length)};
        });
}

// The block and its length are only listed as arguments; the reset itself depends only on the
// entry name.
uint32_t QDResetRom(uint32_t dev, uint8_t* block, uint32_t length) {
    return sim::OnHandle(
        "QDResetRom", dev, [](ReaderModel& model, OpenHandle&) { return ResetCommand(model, "QDResetRom"); },
        [&] {
            return ArgList{BufferArg(block, length), HexArg(length)};
        });
}

uint32_t QDSwReset(uint32_t dev, uint8_t* block, uint32_t length) {
    return sim::OnHandle(
        "QDSwReset", dev, [](ReaderModel& model, OpenHandle&) { return ResetCommand(model, "QDSwReset"); },
        [&] {
            return ArgList{BufferArg(block, length), HexArg(length)};
        });
}

// Needs the model's 16-bit flash access. The sum is widened so that, for example, address 0xFFFF
// with length 2 gives 0x10001 and is refused instead of wrapping.
uint32_t QDWriteFlash(uint32_t dev, uint16_t address, uint16_t length, const uint8_t* data,
                      uint32_t dataLength) {
    return sim::OnHandle(
        "QDWriteFlash", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.HasFlashAccess16() || uint32_t{address} + length > kFlash16Space)
                return 0;
            return WriteMemory(model, Memory::Flash, address, length, data, dataLength);
        },
        [&] {
            return ArgList{HexArg(address), HexArg(length), BufferArg(data, dataLength), HexArg(dataLength)};
        });
}

uint32_t QDReadFlash(uint32_t dev, uint16_t address, uint16_t length, uint8_t* buffer,
                     uint32_t bufferLength) {
    return sim::OnHandle(
        "QDReadFlash", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.HasFlashAccess16() || uint32_t{address} + length > kFlash16Space)
                return 0;
            return ReadMemory(model, Memory::Flash, address, length, buffer, bufferLength);
        },
        [&] {
            return ArgList{HexArg(address), HexArg(length), BufferArg(buffer, bufferLength),
                           HexArg(bufferLength)};
        });
}

// Only mode 1 is accepted, and it erases the whole flash.
uint32_t QDEraseFlash(uint32_t dev, uint32_t mode) {
    return sim::OnHandle(
        "QDEraseFlash", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.HasFlashAccess16() || mode != 1)
                return 0;
            return EraseMemory(model, Memory::Flash);
        },
        [&] { return ArgList{HexArg(mode)}; });
}

// Modes 0 and 1 both perform the same reset under this entry's name; any other mode answers 0.
uint32_t QDRst2FlashCode(uint32_t dev, uint8_t mode) {
    return sim::OnHandle(
        "QDRst2FlashCode", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            return mode <= 1 ? ResetCommand(model, "QDRst2FlashCode") : 0;
        },
        [&] { return ArgList{HexArg(mode)}; });
}

// The 32-bit flash variant has no 64 KiB cap; only the chip's own InRange bounds the address and
// length.
uint32_t QDWriteFlash2(uint32_t dev, uint32_t address, uint32_t length, const uint8_t* data,
                       uint32_t dataLength) {
    return sim::OnHandle(
        "QDWriteFlash2", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.HasFlashAccess32())
                return 0;
            return WriteMemory(model, Memory::Flash, address, length, data, dataLength);
        },
        [&] {
            return ArgList{HexArg(address), HexArg(length), BufferArg(data, dataLength), HexArg(dataLength)};
        });
}

uint32_t QDReadFlash2(uint32_t dev, uint32_t address, uint32_t length, uint8_t* buffer,
                      uint32_t bufferLength) {
    return sim::OnHandle(
        "QDReadFlash2", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.HasFlashAccess32())
                return 0;
            return ReadMemory(model, Memory::Flash, address, length, buffer, bufferLength);
        },
        [&] {
            return ArgList{HexArg(address), HexArg(length), BufferArg(buffer, bufferLength),
                           HexArg(bufferLength)};
        });
}

// Only mode 1 with start 0 is accepted, which is a full flash erase; any other pair answers 0.
uint32_t QDEraseFlash2(uint32_t dev, uint32_t mode, uint32_t start) {
    return sim::OnHandle(
        "QDEraseFlash2", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.HasFlashAccess32() || mode != 1 || start != 0)
                return 0;
            return EraseMemory(model, Memory::Flash);
        },
        [&] {
            return ArgList{HexArg(mode), HexArg(start)};
        });
}

// Always reads from EEPROM offset 0, with 16-bit length and buffer size.
uint32_t QDReadEeprom(uint32_t dev, uint16_t length, uint8_t* buffer, uint16_t bufferLength) {
    return sim::OnHandle(
        "QDReadEeprom", dev,
        [&](ReaderModel& model, OpenHandle&) {
            return ReadMemory(model, Memory::Eeprom, 0, length, buffer, bufferLength);
        },
        [&] {
            return ArgList{HexArg(length), BufferArg(buffer, bufferLength), HexArg(bufferLength)};
        });
}

uint32_t QDWriteEeprom(uint32_t dev, uint16_t length, const uint8_t* data, uint16_t dataLength) {
    return sim::OnHandle(
        "QDWriteEeprom", dev,
        [&](ReaderModel& model, OpenHandle&) {
            return WriteMemory(model, Memory::Eeprom, 0, length, data, dataLength);
        },
        [&] {
            return ArgList{HexArg(length), BufferArg(data, dataLength), HexArg(dataLength)};
        });
}

// The addressed variant, with 32-bit offset and lengths checked against the EEPROM chip's range.
uint32_t QDReadEeprom2(uint32_t dev, uint32_t address, uint32_t length, uint8_t* buffer,
                       uint32_t bufferLength) {
    return sim::OnHandle(
        "QDReadEeprom2", dev,
        [&](ReaderModel& model, OpenHandle&) {
            return ReadMemory(model, Memory::Eeprom, address, length, buffer, bufferLength);
        },
        [&] {
            return ArgList{HexArg(address), HexArg(length), BufferArg(buffer, bufferLength),
                           HexArg(bufferLength)};
        });
}

uint32_t QDWriteEeprom2(uint32_t dev, uint32_t address, uint32_t length, const uint8_t* data,
                        uint32_t dataLength) {
    return sim::OnHandle(
        "QDWriteEeprom2", dev,
        [&](ReaderModel& model, OpenHandle&) {
            return WriteMemory(model, Memory::Eeprom, address, length, data, dataLength);
        },
        [&] {
            return ArgList{HexArg(address), HexArg(length), BufferArg(data, dataLength), HexArg(dataLength)};
        });
}

uint32_t QDEraseEeprom2(uint32_t dev) {
    return sim::OnHandle(
        "QDEraseEeprom2", dev,
        [](ReaderModel& model, OpenHandle&) { return EraseMemory(model, Memory::Eeprom); },
        [] { return ArgList{}; });
}

// No separate buffer size is passed, so the buffer is assumed to hold length bytes; passing length
// twice makes that check always pass. Start and length are 8-bit, so at most 255 each.
uint32_t QDReadEfuse(uint32_t dev, uint8_t start, uint8_t length, uint8_t* buffer) {
    return sim::OnHandle(
        "QDReadEfuse", dev,
        [&](ReaderModel& model, OpenHandle&) {
            return ReadMemory(model, Memory::Efuse, start, length, buffer, length);
        },
        [&] {
            return ArgList{HexArg(start), HexArg(length), BufferArg(buffer, length)};
        });
}

// Programming goes through ProgramEfuse rather than WriteMemory, so eFuse rules live there.
uint32_t QDWriteEfuse(uint32_t dev, uint8_t start, uint8_t length, const uint8_t* data) {
    return sim::OnHandle(
        "QDWriteEfuse", dev,
        [&](ReaderModel& model, OpenHandle&) { return sim::ProgramEfuse(model, start, length, data); },
        [&] {
            return ArgList{HexArg(start), HexArg(length), BufferArg(data, length)};
        });
}

// The LDO setting is a single byte; any buffer of at least one byte is enough.
uint32_t QDReadLdo(uint32_t dev, uint8_t* setting, uint32_t length) {
    return sim::OnHandle(
        "QDReadLdo", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!setting || length < 1)
                return 0;
            setting[0] = model.Settings().ldo;
            model.Faults().ApplyToRead(setting, 1);
            return 1;
        },
        [&] {
            return ArgList{BufferArg(setting, length), HexArg(length)};
        });
}

// Any byte value is stored; a dropped write still answers 1.
uint32_t QDWriteLdo(uint32_t dev, uint8_t setting) {
    return sim::OnHandle(
        "QDWriteLdo", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!model.Faults().DropsWrite()) {
                model.Settings().ldo = setting;
                // Changed is called only when a setting was actually stored.
                model.Changed();
            }
            return 1;
        },
        [&] { return ArgList{HexArg(setting)}; });
}

// Reads registers one byte at a time. The bound keeps address + i within 16 bits; for example
// address 0xFFFE with count 3 sums to 0x10001 and is refused. A zero count is refused here, unlike
// the memory reads.
uint32_t QDReadMem(uint32_t dev, uint16_t address, uint16_t count, uint8_t* buffer, uint32_t bufferLength) {
    return sim::OnHandle(
        "QDReadMem", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!buffer || count == 0 || count > bufferLength || uint32_t{address} + count > 0x10000)
                return 0;
            for (uint32_t i = 0; i < count; ++i)
                buffer[i] = model.ReadRegister(static_cast<uint16_t>(address + i));
            model.Faults().ApplyToRead(buffer, count);
            return 1;
        },
        [&] {
            return ArgList{HexArg(address), HexArg(count), BufferArg(buffer, bufferLength),
                           HexArg(bufferLength)};
        });
}

// Writes registers in ascending address order under the same bounds as QDReadMem; a dropped write
// touches none of them.
uint32_t QDWriteMem(uint32_t dev, uint16_t address, uint16_t count, const uint8_t* data,
                    uint32_t dataLength) {
    return sim::OnHandle(
        "QDWriteMem", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!data || count == 0 || count > dataLength || uint32_t{address} + count > 0x10000)
                return 0;
            if (model.Faults().DropsWrite())
                return 1;
            for (uint32_t i = 0; i < count; ++i)
                model.WriteRegister(static_cast<uint16_t>(address + i), data[i]);
            return 1;
        },
        [&] {
            return ArgList{HexArg(address), HexArg(count), BufferArg(data, dataLength), HexArg(dataLength)};
        });
}

// The drive name comes from the reader index and the LUN; for example reader 2 with LUN 1 gives
// "simreader2-lun1". No LUN value is refused.
uint32_t QDGetLunDrive(uint32_t dev, uint8_t lun, char* drive, uint32_t length) {
    return sim::OnHandle(
        "QDGetLunDrive", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            return CopyText(platform::StrPrintf("simreader%zu-lun%u", model.Index(), lun), drive, length);
        },
        [&] {
            return ArgList{HexArg(lun), BufferArg(drive, length), HexArg(length)};
        });
}

uint32_t QDDmGetPID(uint32_t dev, uint32_t* productId) {
    return sim::OnHandle(
        "QDDmGetPID", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!productId)
                return 0;
            *productId = model.ProductId();
            return 1;
        },
        [&] { return ArgList{ValueArg(productId)}; });
}

// Both packet phases restart before the erase, even if the erase then fails or is dropped, so the
// next write and verify packets must be numbered 0.
uint32_t QDDmEraseFlash(uint32_t dev) {
    return sim::OnHandle(
        "QDDmEraseFlash", dev,
        [](ReaderModel& model, OpenHandle& handle) {
            handle.dmWriteOffset = handle.dmWritePackets = 0;
            handle.dmVerifyOffset = handle.dmVerifyPackets = 0;
            return EraseMemory(model, Memory::Flash);
        },
        [] { return ArgList{}; });
}

// The retry and plain write entries share DmWrite and behave the same.
uint32_t QDDmWriteFlashWithRetry(uint32_t dev, const uint8_t* packet, uint32_t length) {
    return sim::OnHandle(
        "QDDmWriteFlashWithRetry", dev,
        [&](ReaderModel& model, OpenHandle& handle) { return DmWrite(model, handle, packet, length); },
        [&] {
            return ArgList{BufferArg(packet, length), HexArg(length)};
        });
}

// The retry and plain verify entries share DmVerify and behave the same.
uint32_t QDDmVerifyFlashWithRetry(uint32_t dev, const uint8_t* packet, uint32_t length) {
    return sim::OnHandle(
        "QDDmVerifyFlashWithRetry", dev,
        [&](ReaderModel& model, OpenHandle& handle) { return DmVerify(model, handle, packet, length); },
        [&] {
            return ArgList{BufferArg(packet, length), HexArg(length)};
        });
}

uint32_t QDDmWriteFlash(uint32_t dev, const uint8_t* packet, uint32_t length) {
    return sim::OnHandle(
        "QDDmWriteFlash", dev,
        [&](ReaderModel& model, OpenHandle& handle) { return DmWrite(model, handle, packet, length); },
        [&] {
            return ArgList{BufferArg(packet, length), HexArg(length)};
        });
}

uint32_t QDDmVerifyFlash(uint32_t dev, const uint8_t* packet, uint32_t length) {
    return sim::OnHandle(
        "QDDmVerifyFlash", dev,
        [&](ReaderModel& model, OpenHandle& handle) { return DmVerify(model, handle, packet, length); },
        [&] {
            return ArgList{BufferArg(packet, length), HexArg(length)};
        });
}

uint32_t QDDmResetFlash(uint32_t dev) {
    return sim::OnHandle(
        "QDDmResetFlash", dev,
        [](ReaderModel& model, OpenHandle&) { return ResetCommand(model, "QDDmResetFlash"); },
        [] { return ArgList{}; });
}

uint32_t QDDmResetRom(uint32_t dev) {
    return sim::OnHandle(
        "QDDmResetRom", dev,
        [](ReaderModel& model, OpenHandle&) { return ResetCommand(model, "QDDmResetRom"); },
        [] { return ArgList{}; });
}

// Rebuilds the snapshot from the present USB readers only, in reader order, and answers how many
// it took.
uint32_t GetUsbCRInfos(void) {
    return sim::OnState(
        "GetUsbCRInfos", true,
        [](sim::SimState& state) -> uint32_t {
            Snapshot().clear();
            for (const sim::Reader& reader : state.Data().readers)
                if (reader.bus == sim::Bus::Usb && reader.Present())
                    Snapshot().push_back(reader.status);
            return static_cast<uint32_t>(Snapshot().size());
        },
        [] { return ArgList{}; });
}

// Answers the snapshot size without scanning again: 0 before any GetUsbCRInfos or after
// ReleaseCRInfos.
uint32_t GetUsbCRCount(void) {
    return sim::OnState(
        "GetUsbCRCount", true, [](sim::SimState&) { return static_cast<uint32_t>(Snapshot().size()); },
        [] { return ArgList{}; });
}

// Serves from the snapshot, so changes to a reader after GetUsbCRInfos are not seen until it runs
// again.
uint32_t GetOneUsbCRInfo(uint32_t index, uint8_t* status, uint32_t length) {
    return sim::OnState(
        "GetOneUsbCRInfo", true,
        [&](sim::SimState&) -> uint32_t {
            if (index >= Snapshot().size() || !status || length < kStatusSize)
                return 0;
            std::memcpy(status, Snapshot()[index].data(), kStatusSize);
            return 1;
        },
        [&] {
            return ArgList{HexArg(index), BufferArg(status, length), HexArg(length)};
        });
}

uint32_t ReleaseCRInfos(void) {
    return sim::OnState(
        "ReleaseCRInfos", true,
        [](sim::SimState&) -> uint32_t {
            Snapshot().clear();
            return 1;
        },
        [] { return ArgList{}; });
}

// Mask ROM content comes from a linear congruential generator seeded from status byte 7. Byte i is
// the top byte of the state after i + 1 steps, so every read steps from 0; for example address 2
// with length 1 runs three steps and keeps only the third.
uint32_t QDReadRom(uint32_t dev, uint32_t address, uint32_t length, uint8_t* buffer, uint32_t bufferLength) {
    return sim::OnHandle(
        "QDReadRom", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            // The 64-bit sum refuses, for example, address 0xFFFFFFFF with length 1, which would
            // wrap in 32 bits; after this check address + length is at most 0x4000.
            if (!buffer || length > bufferLength || uint64_t{address} + length > kRomSize)
                return 0;
            // Mask ROM: fixed content per chip generation.
            uint32_t state = 0x9E3779B9u ^ model.Settings().status[7];
            for (uint32_t i = 0; i < address + length; ++i) {
                state = state * 1664525u + 1013904223u;
                if (i >= address)
                    buffer[i - address] = static_cast<uint8_t>(state >> 24);
            }
            model.Faults().ApplyToRead(buffer, length);
            return 1;
        },
        [&] {
            return ArgList{HexArg(address), HexArg(length), BufferArg(buffer, bufferLength),
                           HexArg(bufferLength)};
        });
}

// Both outputs come from stored settings, and neither is written unless both pointers are given.
uint32_t QDGetLocation(uint32_t dev, uint32_t* valueA, uint32_t* valueB) {
    return sim::OnHandle(
        "QDGetLocation", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!valueA || !valueB)
                return 0;
            *valueA = model.Settings().locationA;
            *valueB = model.Settings().locationB;
            return 1;
        },
        [&] {
            return ArgList{ValueArg(valueA), ValueArg(valueB)};
        });
}

uint32_t Qd_GetReaderInst(uint32_t dev, uint32_t* instance) {
    return sim::OnHandle(
        "Qd_GetReaderInst", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!instance)
                return 0;
            *instance = sim::ReaderInstance(model.Settings());
            return 1;
        },
        [&] { return ArgList{ValueArg(instance)}; });
}

// SLE init and uninit answer 1 for any live handle and change nothing.
uint32_t QDSleInit(uint32_t dev) {
    return sim::OnHandle(
        "QDSleInit", dev, [](ReaderModel&, OpenHandle&) -> uint32_t { return 1; }, [] { return ArgList{}; });
}

uint32_t QDSleUninit(uint32_t dev) {
    return sim::OnHandle(
        "QDSleUninit", dev, [](ReaderModel&, OpenHandle&) -> uint32_t { return 1; },
        [] { return ArgList{}; });
}

// Reports card type 0 for every live handle.
uint32_t QDSleGetCardType(uint32_t dev, uint32_t* cardType) {
    return sim::OnHandle(
        "QDSleGetCardType", dev,
        [&](ReaderModel&, OpenHandle&) -> uint32_t {
            if (!cardType)
                return 0;
            *cardType = 0; // no card
            return 1;
        },
        [&] { return ArgList{ValueArg(cardType)}; });
}

// All SLE 4442 and 4428 card entries answer 0 through NoCard.
uint32_t QDSle4442Read(uint32_t dev, uint32_t address, uint32_t length, uint8_t* buffer,
                       uint32_t bufferLength) {
    return NoCard("QDSle4442Read", dev,
                  {HexArg(address), HexArg(length), BufferArg(buffer, bufferLength), HexArg(bufferLength)});
}

uint32_t QDSle4442Write(uint32_t dev, uint32_t address, uint32_t length, const uint8_t* data,
                        uint32_t dataLength) {
    return NoCard("QDSle4442Write", dev,
                  {HexArg(address), HexArg(length), BufferArg(data, dataLength), HexArg(dataLength)});
}

uint32_t QDSle4442VerifyPSC(uint32_t dev, const uint8_t* psc, uint32_t length) {
    return NoCard("QDSle4442VerifyPSC", dev, {BufferArg(psc, length), HexArg(length)});
}

uint32_t QDSle4442ChangePSC(uint32_t dev, const uint8_t* psc, uint32_t length) {
    return NoCard("QDSle4442ChangePSC", dev, {BufferArg(psc, length), HexArg(length)});
}

uint32_t QDSle4428Read(uint32_t dev, uint32_t address, uint32_t length, uint8_t* buffer,
                       uint32_t bufferLength) {
    return NoCard("QDSle4428Read", dev,
                  {HexArg(address), HexArg(length), BufferArg(buffer, bufferLength), HexArg(bufferLength)});
}

uint32_t QDSle4428Write(uint32_t dev, uint32_t address, uint32_t length, const uint8_t* data,
                        uint32_t dataLength) {
    return NoCard("QDSle4428Write", dev,
                  {HexArg(address), HexArg(length), BufferArg(data, dataLength), HexArg(dataLength)});
}

uint32_t QDSle4428VerifyPSC(uint32_t dev, const uint8_t* psc, uint32_t length) {
    return NoCard("QDSle4428VerifyPSC", dev, {BufferArg(psc, length), HexArg(length)});
}

uint32_t QDSle4428ChangePSC(uint32_t dev, const uint8_t* psc, uint32_t length) {
    return NoCard("QDSle4428ChangePSC", dev, {BufferArg(psc, length), HexArg(length)});
}

uint32_t QDGetBusWidth(uint32_t dev, uint32_t* width) {
    // The bus width is the inserted card's; without a card there is none.
    return NoCard("QDGetBusWidth", dev, {ValueArg(width)});
}

// Only checks that the LUN is below 8; nothing is stored.
uint32_t QDSetScsiOpLun(uint32_t dev, uint8_t lun) {
    return sim::OnHandle(
        "QDSetScsiOpLun", dev, [&](ReaderModel&, OpenHandle&) -> uint32_t { return lun < 8 ? 1 : 0; },
        [&] { return ArgList{HexArg(lun)}; });
}

// For example, reader 1 opened on its storage node gives "simreader:1:storage".
uint32_t QDGetPath(uint32_t dev, char* path, uint32_t length) {
    return sim::OnHandle(
        "QDGetPath", dev,
        [&](ReaderModel& model, OpenHandle& handle) -> uint32_t {
            return CopyText(platform::StrPrintf("simreader:%zu:%s", model.Index(), NodeName(handle.node)),
                            path, length);
        },
        [&] {
            return ArgList{BufferArg(path, length), HexArg(length)};
        });
}

// Registers are keyed by port in the high 16 bits and register in the low 16. For example port 3
// register 0x10 gives key 0x00030010. The reg + count bound keeps reg + i from spilling into the
// port bits; unset registers read 0.
uint32_t QDPhyRead(uint32_t dev, uint32_t port, uint32_t reg, uint32_t count, uint16_t* values,
                   uint32_t size) {
    return sim::OnHandle(
        "QDPhyRead", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            // Size is in bytes, so count * 2 is computed in 64 bits; a huge count cannot wrap past
            // the check.
            if (!values || count == 0 || uint64_t{count} * 2 > size || port > 0xFFFF ||
                uint64_t{reg} + count > 0x10000)
                return 0;
            for (uint32_t i = 0; i < count; ++i) {
                auto it = model.Settings().phy.find(port << 16 | (reg + i));
                values[i] = it != model.Settings().phy.end() ? it->second : 0;
            }
            model.Faults().ApplyToRead(reinterpret_cast<uint8_t*>(values), count * 2);
            return 1;
        },
        [&] {
            return ArgList{HexArg(port), HexArg(reg), HexArg(count), ValueArg(values), HexArg(size)};
        });
}

// Uses the same keys and bounds as QDPhyRead; Changed runs once after all values are stored.
uint32_t QDPhyWrite(uint32_t dev, uint32_t port, uint32_t reg, uint32_t count, const uint16_t* values,
                    uint32_t size) {
    return sim::OnHandle(
        "QDPhyWrite", dev,
        [&](ReaderModel& model, OpenHandle&) -> uint32_t {
            if (!values || count == 0 || uint64_t{count} * 2 > size || port > 0xFFFF ||
                uint64_t{reg} + count > 0x10000)
                return 0;
            if (model.Faults().DropsWrite())
                return 1;
            for (uint32_t i = 0; i < count; ++i)
                model.Settings().phy[port << 16 | (reg + i)] = values[i];
            model.Changed();
            return 1;
        },
        [&] {
            return ArgList{HexArg(port), HexArg(reg), HexArg(count), ValueArg(values), HexArg(size)};
        });
}

// The output is written only when the instance has a parent; otherwise the answer is 0 and the
// output is left as it was.
uint32_t QdSimGetParentInst(uint32_t instance, uint32_t* parent) {
    return sim::OnState(
        "QdSimGetParentInst", false,
        [&](sim::SimState& state) -> uint32_t {
            std::optional<uint32_t> found = sim::ParentOf(state.Data(), instance);
            if (!parent || !found)
                return 0;
            *parent = *found;
            return 1;
        },
        [] { return ArgList{}; });
}

// The hub list is rebuilt on every call, so an index is only meaningful against the state at that
// moment; highSpeed is reported as 0 or 1.
uint32_t QdSimEnumHubs(uint32_t index, uint32_t* hubInstance, uint32_t* highSpeed, uint32_t* portCount) {
    return sim::OnState(
        "QdSimEnumHubs", false,
        [&](sim::SimState& state) -> uint32_t {
            std::vector<sim::Hub> hubs = sim::HubsOf(state.Data());
            if (index >= hubs.size() || !hubInstance || !highSpeed || !portCount)
                return 0;
            *hubInstance = sim::HubInstance(hubs[index].number);
            *highSpeed = hubs[index].highSpeed ? 1 : 0;
            *portCount = hubs[index].ports;
            return 1;
        },
        [] { return ArgList{}; });
}

// Answers 0 when no device sits on that hub port, leaving the output unwritten.
uint32_t QdSimGetPortDevice(uint32_t hubInstance, uint32_t port, uint32_t* device) {
    return sim::OnState(
        "QdSimGetPortDevice", false,
        [&](sim::SimState& state) -> uint32_t {
            std::optional<uint32_t> found = sim::PortDevice(state.Data(), hubInstance, port);
            if (!device || !found)
                return 0;
            *device = *found;
            return 1;
        },
        [] { return ArgList{}; });
}

// The change count is returned as the answer itself, so a caller can compare it between calls.
uint32_t QdSimGetChangeCount(void) {
    return sim::OnState(
        "QdSimGetChangeCount", false, [](sim::SimState& state) { return state.Data().changeCount; },
        [] { return ArgList{}; });
}

// Events are looked up by exact sequence number; a number with no event answers 0.
uint32_t QdSimGetDeviceEvent(uint32_t sequence, uint32_t* arrived, uint32_t* device) {
    return sim::OnState(
        "QdSimGetDeviceEvent", false,
        [&](sim::SimState& state) -> uint32_t {
            auto it = state.Data().events.find(sequence);
            if (!arrived || !device || it == state.Data().events.end())
                return 0;
            *arrived = it->second.arrived ? 1 : 0;
            *device = it->second.device;
            return 1;
        },
        [] { return ArgList{}; });
}

} // namespace simulated

// Defines one extern "C" export per call row. The simulated entry is wrapped in a lambda, so it
// runs only when Answer chooses it; each row's name must match a function in namespace simulated,
// or the build fails.
#define QUILLIX_SIM_EXPORT(name, ...)                                                                        \
    extern "C" uint32_t name(QUILLIX_VRK_PARAMS(__VA_ARGS__)) {                                              \
        return sim::Answer(VrkCall::name, QUILLIX_VRK_RAW(__VA_ARGS__),                                      \
                           [&] { return simulated::name(QUILLIX_VRK_NAMES(__VA_ARGS__)); });                 \
    }

// Expands the macro once for every row of both call lists.
QUILLIX_VRK_CALLS(QUILLIX_SIM_EXPORT)
QUILLIX_VRK_TREE_CALLS(QUILLIX_SIM_EXPORT)

#undef QUILLIX_SIM_EXPORT

extern "C" uint32_t QdCRLibIsReady(void) {
    // Readiness is decided by the folder where the library keeps its state.
    const std::string folder = sim::LibraryStateFolder();
    // Without an active replay the library is always ready; with one, readiness is whatever
    // loading the recording from that folder answers.
    return sim::ReplayActive(folder) ? sim::ReplayLoad(folder) : 1;
}

/*
 * Builds simulated readers from a fixed table of presets, along with the factory bytes their
 * memories start with. A preset is found by name. MakeReader turns it into a Reader whose status
 * bytes carry the vendor and product IDs and the preset's generation and version, and
 * StationReaders makes three such readers on fixed hub ports. FactoryContent finds the preset
 * again through the reader's preset name. For the memory kind the preset is built around, it lays
 * a vendor block, a PCIe header or seeded firmware bytes over a blank fill chosen by BlankByte.
 */
#include "sim/Presets.h"

#include "model/ChipGeneration.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Writes the vendor block the built-in layout expects at `block`: VID and PID most significant byte
// first at 2 and 4, the configuration offset at 8, the USB string area from 9, the inquiry strings
// below the configuration block and the LUN bytes in it. `block` holds at least 128 bytes.
void WriteVendorBlock(uint8_t* block, uint8_t first, uint8_t second, const Reader& reader) {
    // The configuration block offset, 96. The string and inquiry areas are laid out relative to
    // it.
    constexpr uint8_t kConfig = 0x60;
    block[0] = first;
    block[1] = second;
    // Bytes 2 to 5 copy status 0 to 3, which MakeReader fills with the VID and then the PID, high
    // byte first.
    block[2] = reader.status[0];
    block[3] = reader.status[1];
    block[4] = reader.status[2];
    block[5] = reader.status[3];
    block[6] = 0x00;
    block[7] = 0x00;
    block[8] = kConfig;
    // Each string is stored as its length plus 2, then the type byte 3, then its characters
    // without a terminator. The three strings take 9, 18 and 14 bytes, so pos ends at 50.
    size_t pos = 9;
    const char* strings[] = {"Quillix", "Simulated Reader", "000000000001"};
    for (const char* text : strings) {
        size_t length = std::strlen(text);
        block[pos] = static_cast<uint8_t>(length + 2);
        block[pos + 1] = 3;
        std::memcpy(block + pos + 2, text, length);
        pos += length + 2;
    }
    // Zeroes bytes 50 to 67, the gap up to the inquiry strings at 68 (vendor, 8 bytes), 76
    // (product, 16) and 92 (revision, 4).
    std::memset(block + pos, 0, kConfig - 28 - pos);
    std::memcpy(block + kConfig - 28, "QUILLIX ", 8);
    std::memcpy(block + kConfig - 20, "SIM READER      ", 16);
    std::memcpy(block + kConfig - 4, "1.00", 4);
    // Eleven LUN bytes at 96 to 106 are the last bytes written, and the 128-byte precondition
    // leaves room for them.
    const uint8_t luns[] = {0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05};
    std::memcpy(block + kConfig, luns, sizeof(luns));
}

// Deterministic bytes that stand for firmware code.
void FillFirmware(uint8_t* data, size_t size, uint32_t seed) {
    // The seed is scrambled once. Each byte then takes bits 16 to 23 of a multiply-add sequence,
    // so the same seed always yields the same bytes.
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(state >> 16);
    }
}

} // namespace

// Built once on first use as a function-local static, so pointers into it stay valid for the rest
// of the program.
const std::vector<PresetInfo>& Presets() {
    // name, bus, memory, storage, PID, byte 7, byte 8, byte 14, extended, ext 21, ext 29,
    // EFUSE, EEPROM, FLASH sizes
    static const std::vector<PresetInfo> table = {
        {"eeprom-usb", Bus::Usb, Memory::Eeprom, true, 0x0201, 0x21, 0x10, 0x00, false, 0x00, 0x00, 0, 512,
         0},
        {"eeprom-pcie", Bus::Pcie, Memory::Eeprom, false, 0x0202, 0x22, 0x10, 0x00, false, 0x00, 0x00, 0, 512,
         0},
        {"efuse-usb", Bus::Usb, Memory::Efuse, true, 0x0301, 0x31, 0x10, 0x00, false, 0x00, 0x00, 16, 0, 0},
        {"efuse-usb-reg", Bus::Usb, Memory::Efuse, true, 0x0302, 0x84, 0x10, 0x00, false, 0x00, 0x00, 16, 0,
         0},
        {"efuse-usb-mapped", Bus::Usb, Memory::Efuse, true, 0x0303, 0x02, 0x10, 0x00, false, 0x00, 0x00, 40,
         0, 0},
        {"efuse-pcie", Bus::Pcie, Memory::Efuse, false, 0x0304, 0x32, 0x10, 0x00, false, 0x00, 0x00, 8, 0, 0},
        {"flash-usb", Bus::Usb, Memory::Flash, false, 0x0401, 0x01, 0x20, 0x00, true, 0x00, 0x02, 0, 0,
         0x20000},
        {"flash-usb16", Bus::Usb, Memory::Flash, false, 0x0402, 0x81, 0x20, 0x01, false, 0x00, 0x00, 0, 0,
         0x10000},
        {"flash-usb-ctrl", Bus::Usb, Memory::Flash, false, 0x0403, 0x51, 0x20, 0x00, false, 0x00, 0x00, 0, 0,
         0x10000},
    };
    return table;
}

// A linear scan by exact name, returning nullptr for an unknown name.
const PresetInfo* FindPreset(std::string_view name) {
    for (const PresetInfo& preset : Presets())
        if (name == preset.name)
            return &preset;
    return nullptr;
}

Reader MakeReader(const PresetInfo& preset, size_t index) {
    Reader reader;
    reader.preset = preset.name;
    reader.bus = preset.bus;
    reader.storageClass = preset.storageClass;
    reader.status[0] = static_cast<uint8_t>(kSimVendorId >> 8);
    reader.status[1] = static_cast<uint8_t>(kSimVendorId & 0xFF);
    reader.status[2] = static_cast<uint8_t>(preset.productId >> 8);
    reader.status[3] = static_cast<uint8_t>(preset.productId & 0xFF);
    reader.status[7] = preset.generation;
    reader.status[8] = preset.version;
    reader.status[14] = preset.status14;
    reader.status[15] = preset.extended ? 0x80 : 0x00;
    if (preset.extended) {
        reader.ext[0] = 0x00; // sub-version 0x0001
        reader.ext[1] = 0x01;
        reader.ext[21] = preset.ext21;
        reader.ext[29] = preset.ext29;
    }
    reader.memorySize[static_cast<size_t>(Memory::Efuse)] = preset.efuseSize;
    reader.memorySize[static_cast<size_t>(Memory::Eeprom)] = preset.eepromSize;
    reader.memorySize[static_cast<size_t>(Memory::Flash)] = preset.flashSize;
    // Index 0 gives instance 0x10000 and index 1 gives 0x20000, so readers made with distinct
    // indexes get distinct instances.
    reader.instance = 0x00010000u * static_cast<uint32_t>(index + 1);
    // USB readers sit on hub 1 at port index + 1. Other buses use location 0x100, with the index
    // itself as the second part.
    if (preset.bus == Bus::Usb) {
        reader.hub = 1;
        reader.port = static_cast<uint32_t>(index + 1);
        reader.locationA = reader.hub;
        reader.locationB = reader.port;
    } else {
        reader.locationA = 0x100;
        reader.locationB = static_cast<uint32_t>(index);
    }
    return reader;
}

std::vector<Reader> StationReaders() {
    struct Socket {
        uint32_t hub, port;
    };
    const Socket sockets[] = {{1, 7}, {1, 8}, {2, 7}}; // SD1, CF, SD2
    std::vector<Reader> readers;
    // flash-usb is in the table, so this lookup is not null.
    const PresetInfo& flash = *FindPreset("flash-usb");
    for (const Socket& socket : sockets) {
        // Passing readers.size() gives instances 0x10000, 0x20000 and 0x30000. The hub and port
        // MakeReader chose are then replaced by the socket's.
        Reader reader = MakeReader(flash, readers.size());
        reader.hub = socket.hub;
        reader.port = socket.port;
        reader.locationA = socket.hub;
        reader.locationB = socket.port;
        readers.push_back(reader);
    }
    return readers;
}

uint8_t BlankByte(const Reader& reader, Memory memory) {
    // Mapped-generation EFUSE readers program 0-bits into 1s; all others program 1-bits into 0s.
    if (memory == Memory::Efuse && ChipGenerationOf(reader.status[7]).efuse == EfuseGeneration::Mapped)
        return 0x00;
    return 0xFF;
}

std::vector<uint8_t> FactoryContent(const Reader& reader, Memory memory) {
    uint32_t size = reader.MemorySize(memory);
    // This blank fill stays for memories other than the preset's own, for an unknown preset, for
    // EFUSE memories, and for EEPROMs under 128 bytes.
    std::vector<uint8_t> data(size, BlankByte(reader, memory));
    const PresetInfo* preset = FindPreset(reader.preset);
    if (!preset || preset->memory != memory)
        return data;
    if (memory == Memory::Eeprom && reader.bus == Bus::Usb && size >= 128) {
        // The first two bytes name the EEPROM layout (0x0807).
        WriteVendorBlock(data.data(), 0x08, 0x07, reader);
    } else if (memory == Memory::Eeprom && size >= 128) {
        // Zeroes the 128-byte header area before the fixed head and the ID bytes are written over
        // it.
        std::fill(data.begin(), data.begin() + 128, 0x00);
        const uint8_t head[] = {0x0C, 0x00, 0x0C, 0xAA};
        std::memcpy(data.data(), head, sizeof(head));
        data[4] = reader.status[1]; // VID low byte at 4, high byte at 8
        data[8] = reader.status[0];
        data[12] = reader.status[3]; // PID low byte at 12, high byte at 16
        data[16] = reader.status[2];
    } else if (memory == Memory::Flash) {
        // The code region is capped at the memory size, and below 256 bytes nothing is written.
        // With code 0x8000, firmware fills 0 to 0x3FFF, the rest stays blank, and the vendor block
        // starts at 0x7F00, the last 256 bytes of the region.
        uint32_t code = std::min(ChipGenerationOf(reader.status[7]).flashCodeSize, size);
        if (code >= 256) {
            FillFirmware(data.data(), code / 2, preset->productId);
            WriteVendorBlock(data.data() + code - 256, 0x55, 0xAA, reader);
        }
    }
    return data;
}

} // namespace sim

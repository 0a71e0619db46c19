/*
 * Reads a shared library's exported names from its bytes, without loading it. ExportedNames reads
 * the whole file into Bytes and picks the ELF or PE reader by the leading magic. Each reader walks
 * the headers with bounds-checked little-endian reads, so an offset past the end gives nullopt.
 * ELF gives the defined global or weak dynamic symbols with default visibility; PE gives the
 * export name table.
 */
#include "tests/recorder/ExportNames.h"

#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace recordertest {

namespace {

// Little-endian reads that fail (nullopt) outside the file.
class Bytes {
public:
    explicit Bytes(const std::string& data) : m_data(data.begin(), data.end()) {}

    template <typename T> std::optional<T> At(uint64_t offset) const {
        // Written as a comparison plus a subtraction so that a huge offset cannot wrap around. For
        // a 10-byte file, At<uint32_t>(7) fails because only 3 bytes remain.
        if (offset > m_data.size() || m_data.size() - offset < sizeof(T))
            return std::nullopt;
        T value{};
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<T>(static_cast<T>(m_data[offset + i]) << (8 * i));
        return value;
    }

    // The NUL-terminated text at `offset`; nullopt when it runs off the file.
    std::optional<std::string> Text(uint64_t offset) const {
        // An offset at or past the end skips the loop and yields nullopt.
        for (uint64_t end = offset; end < m_data.size(); ++end)
            if (m_data[end] == 0)
                return std::string(m_data.begin() + static_cast<ptrdiff_t>(offset),
                                   m_data.begin() + static_cast<ptrdiff_t>(end));
        return std::nullopt;
    }

    bool StartsWith(const char* magic, size_t length) const {
        return m_data.size() >= length && std::memcmp(m_data.data(), magic, length) == 0;
    }

private:
    std::vector<uint8_t> m_data;
};

std::optional<std::set<std::string>> ElfNames(const Bytes& file) {
    constexpr uint32_t kDynamicSymbols = 11;                  // SHT_DYNSYM
    if (file.At<uint8_t>(4) != 2 || file.At<uint8_t>(5) != 1) // 64-bit, little-endian
        return std::nullopt;
    // ELF64 header fields: the section table offset, the size of one section header and the number
    // of headers.
    auto sections = file.At<uint64_t>(0x28);
    auto entrySize = file.At<uint16_t>(0x3A);
    auto count = file.At<uint16_t>(0x3C);
    if (!sections || !entrySize || !count)
        return std::nullopt;
    // For example, a table at 0x1000 with 64-byte headers puts header 3 at 0x10C0.
    auto section = [&](uint32_t index) { return *sections + uint64_t{index} * *entrySize; };
    for (uint32_t i = 0; i < *count; ++i) {
        if (file.At<uint32_t>(section(i) + 4) != kDynamicSymbols)
            continue;
        // Section header fields: the data's offset and size, the linked section and the entry
        // size. Entries under 24 bytes are refused, which also keeps the loop below from stepping
        // by zero.
        auto offset = file.At<uint64_t>(section(i) + 0x18);
        auto size = file.At<uint64_t>(section(i) + 0x20);
        auto link = file.At<uint32_t>(section(i) + 0x28);
        auto symbolSize = file.At<uint64_t>(section(i) + 0x38);
        if (!offset || !size || !link || !symbolSize || *symbolSize < 24)
            return std::nullopt;
        // The linked section is the string table; its offset is the base that symbol names count
        // from.
        auto strings = file.At<uint64_t>(section(*link) + 0x18);
        if (!strings)
            return std::nullopt;
        std::set<std::string> names;
        // Whole entries only: a size of 60 with 24-byte entries reads two.
        for (uint64_t at = *offset; at + *symbolSize <= *offset + *size; at += *symbolSize) {
            auto name = file.At<uint32_t>(at);
            auto info = file.At<uint8_t>(at + 4);
            auto other = file.At<uint8_t>(at + 5);
            // A section index of 0 marks an undefined symbol, which is skipped.
            auto defined = file.At<uint16_t>(at + 6);
            if (!name || !info || !other || !defined)
                return std::nullopt;
            const unsigned binding = *info >> 4; // 1 global, 2 weak
            // The low two bits of the other byte hold visibility; nonzero means not default.
            if (*defined == 0 || (binding != 1 && binding != 2) || (*other & 3) != 0)
                continue;
            auto text = file.Text(*strings + *name);
            if (!text)
                return std::nullopt;
            names.insert(*text);
        }
        // Only the first dynamic symbol section is read. A file without one gives an empty set,
        // not nullopt.
        return names;
    }
    return std::set<std::string>();
}

std::optional<std::set<std::string>> PeNames(const Bytes& file) {
    // The DOS header at 0x3C points to the PE signature.
    auto header = file.At<uint32_t>(0x3C);
    if (!header || file.At<uint32_t>(*header) != 0x00004550u) // "PE\0\0"
        return std::nullopt;
    auto sectionCount = file.At<uint16_t>(*header + 6);
    auto optionalSize = file.At<uint16_t>(*header + 20);
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const uint64_t optional = *header + 24;
    auto magic = file.At<uint16_t>(optional);
    if (!sectionCount || !optionalSize || !magic || (*magic != 0x10B && *magic != 0x20B))
        return std::nullopt;
    // The export directory is the first data directory: 96 bytes into a 32-bit optional header,
    // 112 into a 64-bit one.
    auto exportRva = file.At<uint32_t>(optional + (*magic == 0x10B ? 96 : 112));
    if (!exportRva)
        return std::nullopt;
    if (*exportRva == 0)
        return std::set<std::string>();
    // The section table follows the optional header, with 40 bytes per entry.
    const uint64_t sections = optional + *optionalSize;
    auto fileOffset = [&](uint32_t rva) -> std::optional<uint64_t> {
        for (uint32_t i = 0; i < *sectionCount; ++i) {
            const uint64_t at = sections + uint64_t{i} * 40;
            auto virtualSize = file.At<uint32_t>(at + 8);
            auto address = file.At<uint32_t>(at + 12);
            auto rawSize = file.At<uint32_t>(at + 16);
            auto rawOffset = file.At<uint32_t>(at + 20);
            if (!virtualSize || !address || !rawSize || !rawOffset)
                return std::nullopt;
            // Maps an address to a file offset through the section holding it. A section at 0x2000
            // with raw data at 0x800 maps 0x2010 to 0x810.
            if (rva >= *address && rva - *address < std::max(*virtualSize, *rawSize))
                return uint64_t{*rawOffset} + (rva - *address);
        }
        return std::nullopt;
    };
    auto directory = fileOffset(*exportRva);
    if (!directory)
        return std::nullopt;
    // Export directory fields: the number of names and the address of their table of 4-byte
    // addresses.
    auto nameCount = file.At<uint32_t>(*directory + 24);
    auto namesRva = file.At<uint32_t>(*directory + 32);
    if (!nameCount || !namesRva)
        return std::nullopt;
    auto table = fileOffset(*namesRva);
    if (!table)
        return std::nullopt;
    std::set<std::string> names;
    for (uint32_t i = 0; i < *nameCount; ++i) {
        auto nameRva = file.At<uint32_t>(*table + uint64_t{i} * 4);
        if (!nameRva)
            return std::nullopt;
        auto offset = fileOffset(*nameRva);
        auto text = offset ? file.Text(*offset) : std::nullopt;
        if (!text)
            return std::nullopt;
        names.insert(*text);
    }
    return names;
}

} // namespace

std::optional<std::set<std::string>> ExportedNames(const std::string& path) {
    Bytes file(testsupport::ReadFileBytes(path));
    if (file.StartsWith("\x7F"
                        "ELF",
                        4))
        return ElfNames(file);
    if (file.StartsWith("MZ", 2))
        return PeNames(file);
    return std::nullopt;
}

} // namespace recordertest

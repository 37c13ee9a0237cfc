/*
 * Reads a whole ELF file into memory and walks its section headers to the symbol tables of one
 * type, handing each symbol to a callback that can stop the walk. Both public functions are such
 * walks: one collects named dynamic symbols, the other stops at the first defined name that has
 * the prefix. Ranges taken from the file are checked with fits before record_at copies from them.
 */
#include "host/run/elf_symbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace velk::host {

namespace {

// A module is a few megabytes at most; a larger file is not read whole.
constexpr std::streamoff kMostBytes = std::streamoff{1} << 30;

// The `count` records of type T at `offset`, when they lie inside `bytes`.
template <class T>
bool fits(const std::vector<char> &bytes, uint64_t offset, uint64_t count) {
    // Dividing the room left, instead of multiplying count by the record size, cannot overflow: in
    // 100 bytes, offset 40 leaves 60, room for 2 records of 24 bytes. The first test keeps the
    // subtraction from wrapping.
    return offset <= bytes.size() && count <= (bytes.size() - offset) / sizeof(T);
}

template <class T>
T record_at(const std::vector<char> &bytes, uint64_t offset) {
    T record;
    // Copied rather than read through a cast pointer, because an offset from the file need not be
    // aligned for T. The caller must have checked the range.
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

std::optional<std::vector<char>> file_bytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    std::streamoff size = file.tellg();
    // The file was opened at its end, so tellg gives its size; a failed tellg (-1) is refused here
    // along with an empty file.
    if (size <= 0 || size > kMostBytes) return std::nullopt;
    std::vector<char> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

// Calls `visit` with each symbol of every table of `table_type` in the
// file at `path`, until it returns false. False when the file is no 64-bit
// little-endian ELF file or a table of that type lies outside it.
bool for_each_symbol(const std::string &path, uint32_t table_type,
                     const std::function<bool(const ElfSymbol &)> &visit) {
    std::optional<std::vector<char>> read = file_bytes(path);
    if (!read) return false;
    const std::vector<char> &bytes = *read;
    if (!fits<Elf64_Ehdr>(bytes, 0, 1)) return false;
    auto header = record_at<Elf64_Ehdr>(bytes, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        !fits<Elf64_Shdr>(bytes, header.e_shoff, header.e_shnum))
        return false;
    auto section = [&](uint64_t index) {
        return record_at<Elf64_Shdr>(bytes, header.e_shoff + index * sizeof(Elf64_Shdr));
    };
    bool found_table = false;
    for (uint64_t index = 0; index < header.e_shnum; ++index) {
        Elf64_Shdr symbols = section(index);
        // sh_link is the index of the section holding this table's names; it is checked here
        // because section() itself checks nothing.
        if (symbols.sh_type != table_type || symbols.sh_link >= header.e_shnum) continue;
        Elf64_Shdr names = section(symbols.sh_link);
        uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
        if (!fits<Elf64_Sym>(bytes, symbols.sh_offset, count) ||
            !fits<char>(bytes, names.sh_offset, names.sh_size))
            return false;
        found_table = true;
        for (uint64_t i = 0; i < count; ++i) {
            auto symbol = record_at<Elf64_Sym>(bytes, symbols.sh_offset + i * sizeof(Elf64_Sym));
            // A name offset outside the string table drops this symbol alone, and strnlen below
            // keeps an unterminated name from running past the table.
            if (symbol.st_name >= names.sh_size) continue;
            const char *name = bytes.data() + names.sh_offset + symbol.st_name;
            size_t room = names.sh_size - symbol.st_name;
            ElfSymbol seen{std::string(name, strnlen(name, room)),
                           static_cast<unsigned char>(ELF64_ST_TYPE(symbol.st_info)),
                           static_cast<unsigned char>(ELF64_ST_BIND(symbol.st_info)),
                           symbol.st_size, symbol.st_shndx != SHN_UNDEF};
            // A visitor that stops the walk has succeeded, so this is true and later tables are
            // not looked at.
            if (!visit(seen)) return true;
        }
    }
    return found_table;
}

}  // namespace

std::optional<std::vector<ElfSymbol>> dynamic_symbols(const std::string &path) {
    std::vector<ElfSymbol> symbols;
    bool read = for_each_symbol(path, SHT_DYNSYM, [&symbols](const ElfSymbol &symbol) {
        if (!symbol.name.empty()) symbols.push_back(symbol);
        return true;
    });
    if (!read) return std::nullopt;
    return symbols;
}

bool defines_symbol_with_prefix(const std::string &path, std::string_view prefix) {
    bool found = false;
    for_each_symbol(path, SHT_SYMTAB, [&](const ElfSymbol &symbol) {
        // Overwritten at each symbol, but the walk ends at the first true, so a match is never
        // lost. A name shorter than the prefix compares unequal.
        found = symbol.defined && std::string_view(symbol.name).substr(0, prefix.size()) == prefix;
        return !found;
    });
    return found;
}

}  // namespace velk::host

#include "host/run/elf_symbols.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace velk::host {

namespace {

// A module is a few megabytes at most; a larger file is not read whole.
constexpr std::streamoff kMostBytes = std::streamoff{1} << 30;

// The `count` records of type T at `offset`, when they lie inside `bytes`.
template <class T>
bool fits(const std::vector<char> &bytes, uint64_t offset, uint64_t count) {
    return offset <= bytes.size() && count <= (bytes.size() - offset) / sizeof(T);
}

template <class T>
T record_at(const std::vector<char> &bytes, uint64_t offset) {
    T record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

}  // namespace

bool defines_symbol_with_prefix(const std::string &path, std::string_view prefix) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    std::streamoff size = file.tellg();
    if (size <= 0 || size > kMostBytes) return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(bytes.data(), size)) return false;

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
    for (uint64_t index = 0; index < header.e_shnum; ++index) {
        Elf64_Shdr symbols = section(index);
        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header.e_shnum) continue;
        Elf64_Shdr names = section(symbols.sh_link);
        uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
        if (!fits<Elf64_Sym>(bytes, symbols.sh_offset, count) ||
            !fits<char>(bytes, names.sh_offset, names.sh_size))
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            auto symbol = record_at<Elf64_Sym>(bytes, symbols.sh_offset + i * sizeof(Elf64_Sym));
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= names.sh_size) continue;
            const char *name = bytes.data() + names.sh_offset + symbol.st_name;
            size_t room = names.sh_size - symbol.st_name;
            if (std::string_view(name, strnlen(name, room)).substr(0, prefix.size()) == prefix)
                return true;
        }
    }
    return false;
}

}  // namespace velk::host

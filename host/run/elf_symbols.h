// The symbol tables of a 64-bit little-endian ELF file (a module built for
// x86_64 or aarch64): its dynamic table, which holds the exports every
// module shares, and its full table (.symtab), whose names of the module's
// own functions tell one build of a solver from another solver. A stripped
// file has no full table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::host {

// One symbol as its table describes it.
struct ElfSymbol {
    std::string name;
    // STT_FUNC, STT_OBJECT, ... (elf.h), and STB_GLOBAL, STB_WEAK, ...
    unsigned char type = 0;
    unsigned char binding = 0;
    // Bytes of the object or function (0 where the table gives none).
    uint64_t size = 0;
    // Defined in the file (not an import, whose section is SHN_UNDEF).
    bool defined = false;
};

// The symbols of the dynamic symbol table (.dynsym) of the ELF file at
// `path`: what the loader binds, exports and imports alike. None when the
// file cannot be read, is no such ELF file, has no dynamic table, or is
// malformed: every offset is checked against the file's size.
std::optional<std::vector<ElfSymbol>> dynamic_symbols(const std::string &path);

// True when the ELF file at `path` has a symbol table (.symtab) that
// defines a symbol whose name begins with `prefix`. False for a file that
// cannot be read, is no such ELF file, is stripped, or is malformed.
bool defines_symbol_with_prefix(const std::string &path, std::string_view prefix);

}  // namespace velk::host

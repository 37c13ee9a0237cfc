// The symbol table of a 64-bit little-endian ELF file (a module built for
// x86_64 or aarch64): not its exports, which every module shares, but the
// names of its own functions, which tell one build of a solver from another
// solver. A stripped file has none.
#pragma once

#include <string>
#include <string_view>

namespace velk::host {

// True when the ELF file at `path` has a symbol table (.symtab) that
// defines a symbol whose name begins with `prefix`. False for a file that
// cannot be read, is no such ELF file, is stripped, or is malformed: every
// offset is checked against the file's size.
bool defines_symbol_with_prefix(const std::string &path, std::string_view prefix);

}  // namespace velk::host

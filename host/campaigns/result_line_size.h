// The sizes a result line may have before it is parsed: a line, each of its
// fields and its count of values are bounded, so that a crafted line inside
// the file-size limit cannot make every reader hold copies of one huge
// field (the parser's token, the value, the text that compares lines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk::host {

// The most bytes a result line may hold, as written.
inline constexpr uint64_t kMostResultLineBytes = uint64_t{8} << 20;
// The most values (strings, numbers, literals, arrays, objects) in one line.
inline constexpr uint64_t kMostResultLineValues = 1024;

// The most bytes a field's value may take as written (JSON-escaped): texts
// from a command line (--hyperparameters, --solver-command, --set) 1 MiB,
// six bytes of escape for each byte of the largest argument the kernel
// passes; a field name 256; every other field 64 KiB, which velk's own
// values (paths, the capped error message, digests, figures) stay far
// below.
uint64_t most_field_bytes(std::string_view field);

// Checks `line` against the bounds above without parsing it. Throws
// InputError naming `where` (the file and line) and, for a field too large,
// the field and its size.
void check_result_line_size(std::string_view line, const std::string &where);

}  // namespace velk::host

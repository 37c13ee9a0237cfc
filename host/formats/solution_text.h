// The text form of a Solution: one string, the Base64 encoding (standard
// alphabet, '=' padding) of the zlib-compressed binary serialization.
//
// Binary serialization: the number of variables n as an unsigned 64-bit
// little-endian integer, then n bytes, byte i the value of variable i + 1
// (0 false, 1 true).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::host {

std::string format_solution_text(const std::vector<uint8_t> &variables);

// Reads the text form (surrounding whitespace ignored) of at most
// `max_variables` variables (the challenge's count; by default the most a
// literal can name): the decompression stops there. Throws
// std::invalid_argument naming `source` and what failed, e.g. "expected a
// Base64 string of a zlib-compressed binary Solution (...)".
std::vector<uint8_t> parse_solution_text(std::string_view text, const std::string &source,
                                         uint64_t max_variables = INT32_MAX);

}  // namespace velk::host

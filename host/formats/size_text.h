// Sizes in bytes as a user writes them: 4096, 512K, 64M, 2G, 1T (powers of
// 1024, an optional trailing B or iB).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk::host {

// Throws std::invalid_argument naming the text unless it is a whole number
// of bytes, optionally with a suffix K, M, G or T, in 1..2^63-1.
uint64_t parse_size(std::string_view text);

// "1 GiB", "512 MiB", "300 bytes": a binary unit where it divides the size
// into fewer than 1024 of them, else bytes.
std::string size_text(uint64_t bytes);

}  // namespace velk::host

// Seeds as text: 64 hexadecimal digits, byte 0 first.
#pragma once

#include <string>
#include <string_view>

#include "host/formats/challenge_value.h"

namespace velk::host {

// The value of one hexadecimal digit (either case), or -1.
int hex_digit_value(char c);

// Throws std::invalid_argument naming the text unless it is exactly 64
// hexadecimal digits (either case).
Seed parse_seed_hex(std::string_view text);

// Lower-case hexadecimal, byte 0 first.
std::string seed_hex(const Seed &seed);

}  // namespace velk::host

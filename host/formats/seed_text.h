// Seeds as text, both ways: 64 hexadecimal digits, byte 0 first; a seed
// number, meaning its 32-byte little-endian encoding, after the bytes of a
// seed prefix when there is one; and back from a seed to its number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/challenge_value.h"

namespace velk::host {

// The value of one hexadecimal digit (either case), or -1.
int hex_digit_value(char c);

// Throws InputError naming the text unless it is exactly 64 hexadecimal
// digits (either case).
Seed parse_seed_hex(std::string_view text);

// Lower-case hexadecimal, byte 0 first.
std::string seed_hex(const Seed &seed);

// Seed number i as 32 bytes: the prefix bytes, then i little-endian in the
// bytes that remain (i must fit them: InputError otherwise), the rest zero.
// With no prefix, seed i is the 32-byte little-endian encoding of i.
Seed seed_for_number(uint64_t number, const std::vector<uint8_t> &prefix);

// The number i whose seed_for_number(i, prefix) is `seed`; none when
// `seed` is no such seed (another prefix, or bytes beyond a 64-bit number).
std::optional<uint64_t> seed_number_of(const Seed &seed, const std::vector<uint8_t> &prefix);

// A seed as a user types it: a seed number (decimal, below 2^64), meaning
// seed_for_number with no prefix, or exactly 64 hexadecimal digits, byte 0
// first. Throws InputError naming the text.
Seed parse_seed_argument(std::string_view text);

// Hexadecimal digit pairs, at most 32 bytes. Throws InputError.
std::vector<uint8_t> parse_seed_prefix(std::string_view hex);

}  // namespace velk::host

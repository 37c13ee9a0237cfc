// Which seeds a batch solves: an inclusive range of seed numbers, the
// 32-byte seed each number stands for, and the shard of the range that one
// machine takes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/formats/challenge_value.h"

namespace velk::host {

// Seed numbers first..last, both included.
struct SeedRange {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t size() const { return last - first + 1; }
};

// "A..B" (A <= B) or a single "A", decimal. Throws std::invalid_argument.
SeedRange parse_seed_range(std::string_view text);

// Shard `number` (1-based) of `count`: the seeds whose position in the
// range, (i - first), leaves remainder number - 1 when divided by count.
// The shards 1/N .. N/N partition the range exactly, each taking every N-th
// seed, so that hard and easy stretches of the range spread evenly.
struct Shard {
    uint64_t number = 1;
    uint64_t count = 1;
};

// "K/N" with 1 <= K <= N. Throws std::invalid_argument.
Shard parse_shard(std::string_view text);

// How many seeds of `range` belong to `shard`.
uint64_t shard_size(const SeedRange &range, const Shard &shard);

// The `position`-th seed number (from 0) of `shard` within `range`.
uint64_t shard_seed_number(const SeedRange &range, const Shard &shard, uint64_t position);

// Seed number i as 32 bytes: the prefix bytes, then i little-endian in the
// bytes that remain (i must fit them), the rest zero. With no prefix, seed i
// is the 32-byte little-endian encoding of i.
Seed seed_for_number(uint64_t number, const std::vector<uint8_t> &prefix);

// A seed as a user types it: a seed number (decimal, below 2^64), meaning
// the 32-byte little-endian encoding of that number (seed_for_number with no
// prefix), or exactly 64 hexadecimal digits, byte 0 first. Throws
// std::invalid_argument naming the text.
Seed parse_seed_argument(std::string_view text);

// Hexadecimal digit pairs, at most 32 bytes. Throws std::invalid_argument.
std::vector<uint8_t> parse_seed_prefix(std::string_view hex);

// Throws std::invalid_argument unless every number of `range` fits the
// bytes that `prefix` leaves.
void check_range_fits_prefix(const SeedRange &range, const std::vector<uint8_t> &prefix);

}  // namespace velk::host

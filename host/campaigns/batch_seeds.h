// Which seeds a batch solves: an inclusive range of seed numbers and the
// shard of the range that one machine takes (the 32-byte seed each number
// stands for is seed_text.h's).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/formats/seed_text.h"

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

// Throws std::invalid_argument unless every number of `range` fits the
// bytes that `prefix` leaves.
void check_range_fits_prefix(const SeedRange &range, const std::vector<uint8_t> &prefix);

}  // namespace velk::host

/*
 * Turns the text of seed ranges and shards into checked numbers, and does the arithmetic that
 * deals a range out to shards in turn. The parsers throw InputError on bad text; the shard
 * functions check nothing and rely on the bounds the parsers enforce. CampaignPlan applies the
 * same arithmetic to pair positions instead of seeds.
 */
#include "host/campaigns/batch_seeds.h"

#include <stdexcept>
#include <string>

#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"
#include "host/formats/text_words.h"

namespace velk::host {

SeedRange parse_seed_range(std::string_view text) {
    auto bad = [&](const std::string &why) {
        return InputError("seed range '" + std::string(text) + "' " + why + ".");
    };
    SeedRange range;
    size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        if (!parse_decimal(text, range.first))
            throw bad("is neither A..B nor a single seed number");
        range.last = range.first;
        return range;
    }
    if (!parse_decimal(text.substr(0, dots), range.first) ||
        !parse_decimal(text.substr(dots + 2), range.last))
        throw bad("must be A..B with A and B decimal numbers below 2^64");
    if (range.first > range.last) throw bad("runs backwards: its first number exceeds its last");
    // The full 64-bit range would hold 2^64 seeds, a count that uint64_t cannot represent. The
    // check above keeps this subtraction from wrapping.
    if (range.last - range.first == UINT64_MAX) throw bad("holds more than 2^64 - 1 seeds");
    return range;
}

Shard parse_shard(std::string_view text) {
    auto bad = [&](const std::string &why) {
        return InputError("shard '" + std::string(text) + "' " + why + ".");
    };
    size_t slash = text.find('/');
    Shard shard;
    if (slash == std::string_view::npos || !parse_decimal(text.substr(0, slash), shard.number) ||
        !parse_decimal(text.substr(slash + 1), shard.count))
        throw bad("must be K/N, shard K of N");
    if (shard.count == 0) throw bad("has no shards: N must be at least 1");
    // K of at least 1 keeps `shard.number - 1` from wrapping in the functions below.
    if (shard.number < 1 || shard.number > shard.count) throw bad("must have K between 1 and N");
    return shard;
}

uint64_t shard_size(const SeedRange &range, const Shard &shard) {
    uint64_t seeds = range.size();
    uint64_t offset = shard.number - 1;
    // Rounds up the seeds left from the shard's first one. For 10 seeds and shard 2/3, (10 - 1 -
    // 1) / 3 + 1 = 3: offsets 1, 4 and 7. The guard stops the subtraction wrapping when the shard
    // gets none.
    return offset >= seeds ? 0 : (seeds - offset - 1) / shard.count + 1;
}

uint64_t shard_seed_number(const SeedRange &range, const Shard &shard, uint64_t position) {
    // `position` counts from 0 and must stay below shard_size, or the result leaves the range.
    return range.first + (shard.number - 1) + position * shard.count;
}

void check_range_fits_prefix(const SeedRange &range, const std::vector<uint8_t> &prefix) {
    size_t room = 32 - prefix.size();
    // Eight bytes hold any uint64_t; returning here also keeps the shift below under 64 bits.
    if (room >= 8) return;
    // Two bytes of room give 65535; with no room, only seed number 0 passes.
    uint64_t limit = room == 0 ? 0 : (uint64_t{1} << (8 * room)) - 1;
    if (range.last > limit)
        throw InputError("seed number " + std::to_string(range.last) + " does not fit the " +
                         std::to_string(room) + " bytes that a " + std::to_string(prefix.size()) +
                         "-byte seed prefix leaves (at most " + std::to_string(limit) + ").");
}

}  // namespace velk::host

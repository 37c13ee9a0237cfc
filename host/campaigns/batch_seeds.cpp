#include "host/campaigns/batch_seeds.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"

namespace velk::host {

namespace {

bool parse_u64(std::string_view text, uint64_t &value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

SeedRange parse_seed_range(std::string_view text) {
    auto bad = [&](const std::string &why) {
        return InputError("seed range '" + std::string(text) + "' " + why + ".");
    };
    SeedRange range;
    size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        if (!parse_u64(text, range.first)) throw bad("is neither A..B nor a single seed number");
        range.last = range.first;
        return range;
    }
    if (!parse_u64(text.substr(0, dots), range.first) ||
        !parse_u64(text.substr(dots + 2), range.last))
        throw bad("must be A..B with A and B decimal numbers below 2^64");
    if (range.first > range.last) throw bad("runs backwards: its first number exceeds its last");
    if (range.last - range.first == UINT64_MAX) throw bad("holds more than 2^64 - 1 seeds");
    return range;
}

Shard parse_shard(std::string_view text) {
    auto bad = [&](const std::string &why) {
        return InputError("shard '" + std::string(text) + "' " + why + ".");
    };
    size_t slash = text.find('/');
    Shard shard;
    if (slash == std::string_view::npos || !parse_u64(text.substr(0, slash), shard.number) ||
        !parse_u64(text.substr(slash + 1), shard.count))
        throw bad("must be K/N, shard K of N");
    if (shard.count == 0) throw bad("has no shards: N must be at least 1");
    if (shard.number < 1 || shard.number > shard.count) throw bad("must have K between 1 and N");
    return shard;
}

uint64_t shard_size(const SeedRange &range, const Shard &shard) {
    uint64_t seeds = range.size();
    uint64_t offset = shard.number - 1;
    return offset >= seeds ? 0 : (seeds - offset - 1) / shard.count + 1;
}

uint64_t shard_seed_number(const SeedRange &range, const Shard &shard, uint64_t position) {
    return range.first + (shard.number - 1) + position * shard.count;
}

Seed seed_for_number(uint64_t number, const std::vector<uint8_t> &prefix) {
    Seed seed{};
    for (size_t i = 0; i < prefix.size(); ++i) seed[i] = prefix[i];
    for (size_t i = prefix.size(); i < seed.size() && number != 0; ++i, number >>= 8)
        seed[i] = static_cast<uint8_t>(number & 0xff);
    if (number != 0) throw InputError("the seed number does not fit beside the prefix.");
    return seed;
}

Seed parse_seed_argument(std::string_view text) {
    if (text.size() == 64) return parse_seed_hex(text);
    uint64_t number = 0;
    if (!parse_u64(text, number))
        throw InputError("seed '" + std::string(text) +
                         "' is neither a seed number (decimal, below 2^64) nor 64 "
                         "hexadecimal digits");
    return seed_for_number(number, {});
}

std::vector<uint8_t> parse_seed_prefix(std::string_view hex) {
    auto bad = [&](const std::string &why) {
        return InputError("seed prefix '" + std::string(hex) + "' " + why + ".");
    };
    if (hex.size() % 2 != 0) throw bad("has an odd number of hexadecimal digits");
    if (hex.size() > 64) throw bad("is longer than the 32 bytes of a seed");
    std::vector<uint8_t> prefix;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = hex_digit_value(hex[i]), low = hex_digit_value(hex[i + 1]);
        if (high < 0 || low < 0) throw bad("holds a character that is not a hexadecimal digit");
        prefix.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return prefix;
}

void check_range_fits_prefix(const SeedRange &range, const std::vector<uint8_t> &prefix) {
    size_t room = 32 - prefix.size();
    if (room >= 8) return;
    uint64_t limit = room == 0 ? 0 : (uint64_t{1} << (8 * room)) - 1;
    if (range.last > limit)
        throw InputError("seed number " + std::to_string(range.last) + " does not fit the " +
                         std::to_string(room) + " bytes that a " + std::to_string(prefix.size()) +
                         "-byte seed prefix leaves (at most " + std::to_string(limit) + ").");
}

}  // namespace velk::host

// Seeds and shards of a batch.
#include <gtest/gtest.h>

#include <set>

#include "host/campaigns/batch_seeds.h"

namespace velk::host {
namespace {

// Checks how a batch's seed range is split into shards, fitted beside a seed prefix and read from
// text. The split is proved by walking each shard's positions: numbers inside the range, none
// repeated and as many as the range holds leave no seed out. Ranges include both ends, so 5..15 is
// 11 seeds.
TEST(BatchSeeds, ShardsPartitionEveryRangeExactly) {
    struct Case {
        uint64_t first, last, count;
    };
    std::vector<Case> cases = {
        {0, 0, 1},
        {0, 9, 1},
        {0, 9, 3},
        {5, 15, 4},
        {0, 2, 5},                        // more shards than seeds
        {UINT64_MAX - 6, UINT64_MAX, 3},  // at the top of the numbers
    };
    for (const Case &c : cases) {
        SeedRange range{c.first, c.last};
        std::set<uint64_t> seen;
        uint64_t total = 0;
        for (uint64_t k = 1; k <= c.count; ++k) {
            Shard shard{k, c.count};
            uint64_t size = shard_size(range, shard);
            total += size;
            // With 3 seeds in 5 shards at least two shards have size 0 and are asked for no seed.
            for (uint64_t position = 0; position < size; ++position) {
                uint64_t number = shard_seed_number(range, shard, position);
                EXPECT_GE(number, c.first);
                EXPECT_LE(number, c.last);
                EXPECT_TRUE(seen.insert(number).second) << number << " in two shards";
            }
        }
        EXPECT_EQ(total, range.size()) << c.first << ".." << c.last << " in " << c.count;
        EXPECT_EQ(seen.size(), range.size());
    }
}

// A 31-byte prefix leaves one byte: 255 fits, 256 does not.
TEST(BatchSeeds, RangesMustFitBesideThePrefix) {
    std::vector<uint8_t> long_prefix(31, 0x11);
    EXPECT_NO_THROW(check_range_fits_prefix({0, 255}, long_prefix));
    EXPECT_THROW(check_range_fits_prefix({0, 256}, long_prefix), std::invalid_argument);
    EXPECT_THROW(check_range_fits_prefix({1, 1}, std::vector<uint8_t>(32, 0)),
                 std::invalid_argument);
    // Zero needs no byte of its own, so it fits even where the prefix fills all 32.
    EXPECT_NO_THROW(check_range_fits_prefix({0, 0}, std::vector<uint8_t>(32, 0)));
}

TEST(BatchSeeds, RangesAndShardsAreReadStrictly) {
    EXPECT_EQ(parse_seed_range("3..9").first, 3u);
    EXPECT_EQ(parse_seed_range("3..9").last, 9u);
    EXPECT_EQ(parse_seed_range("4").size(), 1u);
    // Both ends of the last range fit a uint64_t, but its 2^64 seeds are one more than a uint64_t
    // size can count.
    for (const char *bad :
         {"", "..", "3..", "..9", "a..b", "9..3", "-1..2", "0..18446744073709551615"})
        EXPECT_THROW(parse_seed_range(bad), std::invalid_argument) << bad;
    EXPECT_EQ(parse_shard("2/5").number, 2u);
    // Shard numbers run from 1 to the count, so a count of 0 leaves none valid.
    for (const char *bad : {"", "1", "0/3", "4/3", "1/0", "a/b", "1/3/4"})
        EXPECT_THROW(parse_shard(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace velk::host

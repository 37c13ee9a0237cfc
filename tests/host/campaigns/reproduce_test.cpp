// The seeds of a line's tries and the lines of a sample, as velk reproduce
// derives them.
#include <gtest/gtest.h>

#include <set>

#include "host/campaigns/reproduce.h"
#include "host/formats/seed_text.h"

namespace velk::host {
namespace {

// Batch gives try k of seed number n the number n + (k - 1) × the range's
// size, after the prefix: the tries' seeds follow from the first and the
// last alone, whatever the prefix.
TEST(ReproduceTrySeed, EachTrysSeedFollowsFromTheFirstAndTheLast) {
    struct Case {
        std::vector<uint8_t> prefix;
        uint64_t number, range_size, tries;
    };
    for (const Case &c : std::vector<Case>{{{}, 3, 10, 4},
                                           {{0xab, 0x00}, 0, 1, 3},
                                           {{0xff, 0xff, 0xff}, 255, 300, 5},
                                           {{}, UINT64_MAX - 20, 10, 3}}) {
        Seed first = seed_for_number(c.number, c.prefix);
        Seed last = seed_for_number(c.number + (c.tries - 1) * c.range_size, c.prefix);
        for (uint64_t k = 1; k <= c.tries; ++k)
            EXPECT_EQ(try_seed(first, last, c.tries, k),
                      seed_for_number(c.number + (k - 1) * c.range_size, c.prefix))
                << "try " << k << " of seed number " << c.number;
    }
    // A last seed no even step away, or the first again: no try's seed.
    EXPECT_FALSE(try_seed(seed_for_number(4, {}), seed_for_number(5, {}), 3, 2));
    EXPECT_FALSE(try_seed(seed_for_number(4, {}), seed_for_number(4, {}), 3, 2));
    EXPECT_EQ(try_seed(seed_for_number(4, {}), seed_for_number(4, {}), 1, 1),
              seed_for_number(4, {}));
}

TEST(ReproduceSample, PicksDistinctLinesInOrderTheSameForTheSameSeed) {
    std::vector<uint64_t> sample = sample_positions(1000, 50, 7);
    EXPECT_EQ(sample, sample_positions(1000, 50, 7));
    EXPECT_NE(sample, sample_positions(1000, 50, 8));
    ASSERT_EQ(sample.size(), 50u);
    EXPECT_TRUE(std::is_sorted(sample.begin(), sample.end()));
    EXPECT_EQ(std::set<uint64_t>(sample.begin(), sample.end()).size(), 50u);
    EXPECT_LT(sample.back(), 1000u);
    // Fixed by the engine's standard output and this file's draw: a change
    // of either picks other lines for a seed a user has published.
    EXPECT_EQ(sample_positions(10, 3, 0), (std::vector<uint64_t>{3, 4, 6}));
    EXPECT_EQ(sample_positions(4, 9, 1), (std::vector<uint64_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace velk::host

/*
 * Pins two pieces of arithmetic to exact doubles: the flip budget and improvement threshold worked
 * out from the clause and variable counts, and the walk probability that rises and falls with the
 * number of unsatisfied clauses. The two meet where a computed threshold is handed to
 * WalkProbability, which weighs each fall against it. Each adapt call is measured against the
 * count before it, so the order of calls within a test matters.
 */
#include "satisfiability/sat_maximize/search_parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "satisfiability/sat_maximize/walk_probability.h"

namespace velk_algorithms::satisfiability::sat_maximize {
namespace {

struct BudgetCase {
    uint64_t clauses;
    uint64_t variables;
    uint64_t max_flips;
    double improvement_threshold;
};

class BudgetTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetTest, MatchesTheWorkedFigures) {
    const BudgetCase &c = GetParam();
    SearchParameters parameters = search_parameters(c.clauses, c.variables);
    EXPECT_EQ(parameters.max_flips, c.max_flips);
    // Exact: every step is one rounding, so the doubles agree to the bit.
    EXPECT_EQ(parameters.improvement_threshold, c.improvement_threshold);
}

// At densities 0, 300, 400 and 410 the thresholds follow (density - 380) / 150, for example 20 /
// 150 = 0.133 at 400. The rows at 426 and 450 share one figure, so the threshold no longer climbs
// there.
INSTANTIATE_TEST_SUITE_P(Shapes, BudgetTest,
                         ::testing::Values(
                             // density 426: base 8,570,676.03..., stretched in single precision.
                             BudgetCase{21300, 5000, 9427744, 0.30000000000000004},
                             // 426.7 hundredths truncate to 426.
                             BudgetCase{42670, 10000, 9197892, 0.30000000000000004},
                             // b = 4,600,526; the float product 5,060,578.5 truncates.
                             BudgetCase{426700, 100000, 5060578, 0.30000000000000004},
                             BudgetCase{4000, 1000, 9955000, 0.13333333333333336},
                             // The numerator is exactly 0, then negative: a single flip.
                             BudgetCase{900000, 200000, 1, 0.30000000000000004},
                             BudgetCase{1000000, 250000, 1, 0.13333333333333336},
                             BudgetCase{4100, 1000, 9820090, 0.2},
                             // Below density 380 the threshold is negative.
                             BudgetCase{3000, 1000, 11538421, -0.5333333333333334},
                             // No clause at all still leaves a budget.
                             BudgetCase{0, 1, 21999990, -2.5333333333333332}),
                         [](const auto &info) {
                             // Test names must be unique within the suite, so two rows may not
                             // share both counts.
                             return std::to_string(info.param.clauses) + "_over_" +
                                    std::to_string(info.param.variables);
                         });

TEST(BudgetTest, TheClauseProductWrapsBeforeTheDivision) {
    // 2^62 clauses times 100 wraps to 2^64 * 25 mod 2^64 = 0: density 0.
    EXPECT_EQ(search_parameters(uint64_t{1} << 62, 1).max_flips, search_parameters(0, 1).max_flips);
}

WalkProbability walk_from(uint64_t unsat_count, double threshold = 0.2) {
    return WalkProbability(threshold, unsat_count);
}

TEST(WalkProbabilityTest, StartsAtBaseAndAnUnchangedCountKeepsIt) {
    WalkProbability walk = walk_from(7);
    EXPECT_EQ(walk.probability(), 0.52);
    walk.adapt(7);
    EXPECT_EQ(walk.probability(), 0.52);
}

TEST(WalkProbabilityTest, DoublingsRiseByTheStepUpToTheCeiling) {
    WalkProbability walk = walk_from(1);
    uint64_t count = 1;
    // The count doubles before each call, a relative rise of 1 that adds the full 0.025: 0.52 + 15
    // * 0.025 = 0.895. One more step would give 0.92, which is held at 0.9.
    for (int i = 0; i < 15; ++i) walk.adapt(count *= 2);
    EXPECT_EQ(walk.probability(), 0.8950000000000004);
    walk.adapt(count *= 2);
    EXPECT_EQ(walk.probability(), 0.9);
    walk.adapt(count *= 2);
    EXPECT_EQ(walk.probability(), 0.9);
}

TEST(WalkProbabilityTest, ASmallerRiseIsScaledByItsRatio) {
    WalkProbability walk = walk_from(4);
    walk.adapt(5);  // ratio 0.25
    EXPECT_EQ(walk.probability(), 0.52 + 0.25 * 0.025);
}

TEST(WalkProbabilityTest, AFallAtTheThresholdDecaysAndAboveItResets) {
    // The threshold of density 410 is exactly 0.2.
    double threshold = search_parameters(4100, 1000).improvement_threshold;
    WalkProbability walk = walk_from(5, threshold);
    walk.adapt(10);
    // The decay below starts from this value, so a mismatch ends the test here.
    ASSERT_EQ(walk.probability(), 0.545);
    walk.adapt(8);  // fell by 2 / 10 = 0.2: not more than the threshold
    // Decay keeps 0.8 of the distance to the base: 0.52 + 0.8 * 0.025 = 0.54.
    EXPECT_EQ(walk.probability(), 0.545 * 0.8 + 0.10400000000000001);
    EXPECT_GT(walk.probability(), 0.52);
    // Measured from 8, not from the earlier 10, so this is a full doubling that lifts the
    // probability off the base before the reset.
    walk.adapt(16);
    walk.adapt(12);  // fell by 0.25
    EXPECT_EQ(walk.probability(), 0.52);
}

TEST(WalkProbabilityTest, DecayLeavesTheBaseWhereItIs) {
    WalkProbability walk = walk_from(100);
    // A fall of 1 / 100 is within the default threshold of 0.2, so this decays; 0.8 * 0.52 + 0.104
    // gives 0.52 again.
    walk.adapt(99);
    EXPECT_EQ(walk.probability(), 0.52);
}

TEST(WalkProbabilityTest, ANegativeThresholdResetsOnEveryFall) {
    double threshold = search_parameters(3000, 1000).improvement_threshold;
    WalkProbability walk = walk_from(10, threshold);
    walk.adapt(20);
    // A fall of only 1 / 20 = 0.05 still exceeds -0.533; under a threshold of 0.2 it would decay
    // to 0.54 instead.
    walk.adapt(19);
    EXPECT_EQ(walk.probability(), 0.52);
}

}  // namespace
}  // namespace velk_algorithms::satisfiability::sat_maximize

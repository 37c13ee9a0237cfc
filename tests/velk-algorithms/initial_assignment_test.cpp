// Occurrence lists, the initial assignment with its draws, true counts and
// the unsatisfied-clause list, as build_search_state leaves them.
#include "satisfiability/sat_maximize/initial_assignment.h"

#include <gtest/gtest.h>

#include <string>

#include "host/run/allocator.h"
#include "satisfiability/sat_maximize/search_state.h"
#include "satisfiability/sat_maximize/simplify.h"
#include "stage_fixtures.h"

namespace velk_algorithms::satisfiability::sat_maximize {
namespace {

using testing::Clauses;
using Lists = std::vector<std::vector<uint64_t>>;

FastRng test_rng() { return FastRng::from_u64(0x5eed); }

// How many steps `advanced` is ahead of `start`, up to a few.
int steps_between(FastRng start, const FastRng &advanced) {
    for (int steps = 0; steps <= 8; ++steps) {
        bool same = true;
        for (int i = 0; i < 4; ++i) same = same && start.state(i) == advanced.state(i);
        if (same) return steps;
        start.next64();
    }
    return -1;
}

Lists list_values(const velk::List<OccurrenceList> &lists) {
    Lists values;
    for (const OccurrenceList &list : lists) values.push_back(testing::values(list));
    return values;
}

struct PolarityCase {
    uint64_t positive;
    uint64_t negative;
    int draws;
    // For a drawn value, the probability it was drawn with; else the value.
    double probability;
    bool value;
};

class PolarityTest : public ::testing::TestWithParam<PolarityCase> {};

TEST_P(PolarityTest, DrawsOnlyAboveTheRatioLimitAndBelowCertainty) {
    const PolarityCase &c = GetParam();
    FastRng rng = test_rng();
    bool value = polarity_value(c.positive, c.negative, rng);
    EXPECT_EQ(steps_between(test_rng(), rng), c.draws);
    if (c.draws == 1) {
        FastRng probe = test_rng();
        bool expected = probe.next64() < static_cast<uint64_t>(c.probability * 0x1p64);
        EXPECT_EQ(value, expected);
    } else {
        EXPECT_EQ(value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PolarityTest,
    ::testing::Values(PolarityCase{5, 4, 0, 0, false},
                      // 32 / 25 in single precision is the limit itself.
                      PolarityCase{32, 25, 0, 0, false}, PolarityCase{9, 7, 1, 9.0 / 16.0, false},
                      PolarityCase{3, 0, 0, 0, true}, PolarityCase{0, 3, 0, 0, false},
                      PolarityCase{0, 0, 1, 0.0, false}),
    [](const auto &info) {
        return std::to_string(info.param.positive) + "_over_" + std::to_string(info.param.negative);
    });

TEST(PolarityTest, ThirtyTwoOverTwentyFiveMeetsTheLimitExactly) {
    EXPECT_EQ(32.0f / 25.0f, kPolarityRatioLimit);
    EXPECT_GT(33.0f / 25.0f, kPolarityRatioLimit);
}

TEST(PolarityTest, AboveTheLimitTheDrawDecides) {
    // 9 over 7 is true for some seeds and false for others.
    bool seen[2] = {false, false};
    for (uint64_t seed = 0; seed < 64; ++seed) {
        FastRng rng = FastRng::from_u64(seed);
        seen[polarity_value(9, 7, rng)] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

SearchState build(const Clauses &working, uint64_t n, FastRng rng,
                  const std::vector<uint64_t> &fixed_true = {}) {
    velk::List<uint8_t> fixed_true_flags = velk::List<uint8_t>::zeroed(n);
    for (uint64_t v : fixed_true) fixed_true_flags[v - 1] = 1;
    velk::List<uint8_t> fixed_false_flags = velk::List<uint8_t>::zeroed(n);
    return build_search_state(testing::clause_list(working), n, fixed_true_flags, fixed_false_flags,
                              rng);
}

TEST(SearchStateTest, FourVariableExample) {
    SearchState state = build({{1, 2}, {-1, 3}, {-2, -4}}, 4, test_rng());
    EXPECT_EQ(list_values(state.pos_occurrences), (Lists{{0}, {0}, {1}, {}}));
    EXPECT_EQ(list_values(state.neg_occurrences), (Lists{{1}, {2}, {}, {2}}));
    EXPECT_EQ(testing::values(state.assignment), (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(testing::values(state.true_count), (std::vector<uint8_t>{0, 2, 2}));
    EXPECT_EQ(testing::values(state.unsat_clauses), (std::vector<uint64_t>{0}));
    EXPECT_EQ(testing::values(state.unsat_position), (std::vector<uint64_t>{0, kAbsent, kAbsent}));
    EXPECT_EQ(steps_between(test_rng(), state.rng), 0);
}

TEST(SearchStateTest, UnsatisfiedClausesAreListedInAscendingOrder) {
    // Each variable occurs twice each way, so all start false without a
    // draw: the clauses of positive literals are the unsatisfied ones.
    SearchState state =
        build({{1, 2}, {-1, -2}, {1, 3}, {-1, -3}, {2, 3}, {-2, -3}}, 3, test_rng());
    EXPECT_EQ(testing::values(state.assignment), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(testing::values(state.true_count), (std::vector<uint8_t>{0, 2, 0, 2, 0, 2}));
    EXPECT_EQ(testing::values(state.unsat_clauses), (std::vector<uint64_t>{0, 2, 4}));
    EXPECT_EQ(testing::values(state.unsat_position),
              (std::vector<uint64_t>{0, kAbsent, 1, kAbsent, 2, kAbsent}));
    EXPECT_EQ(state.unsat_clauses.capacity(), 6u);
}

TEST(SearchStateTest, FixedVariablesDrawLikeAbsentOnesThenTakeTheirValues) {
    // Simplification removes every clause and fixes all three variables.
    velk::List<Clause> clauses = testing::clause_list({{-1, 2}, {1, 1}, {-1, 3}});
    Simplification simplified = simplify_clauses(clauses, 3);
    ASSERT_FALSE(simplified.contradiction);
    SearchState state =
        build_search_state(std::move(simplified.working_clauses), 3, simplified.fixed_true,
                           simplified.fixed_false, test_rng());
    EXPECT_EQ(steps_between(test_rng(), state.rng), 3);
    EXPECT_EQ(testing::values(state.assignment), (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_TRUE(state.true_count.empty());
    EXPECT_TRUE(state.unsat_clauses.empty());
    EXPECT_TRUE(state.unsat_position.empty());
}

TEST(SearchStateTest, ListsReserveOnFirstUseAndGrowByTheRule) {
    // W = 5, n = 2: each list first met gets room for 5 / 2 + 1 = 3.
    SearchState state = build({{1, 2}, {1, -2}, {1, 2}, {1, -2}, {1, 2}}, 2, test_rng());
    EXPECT_EQ(list_values(state.pos_occurrences), (Lists{{0, 1, 2, 3, 4}, {0, 2, 4}}));
    EXPECT_EQ(list_values(state.neg_occurrences), (Lists{{}, {1, 3}}));
    EXPECT_EQ(state.pos_occurrences[0].capacity(), 6u);  // grew from 3 to max(6, 4, 4)
    EXPECT_EQ(state.pos_occurrences[1].capacity(), 3u);
    EXPECT_EQ(state.neg_occurrences[0].capacity(), 0u);  // never met: nothing reserved
    EXPECT_EQ(state.neg_occurrences[1].capacity(), 3u);
}

Clauses one_clause_of(int length) {
    std::vector<int32_t> clause;
    for (int32_t v = 1; v <= length; ++v) clause.push_back(v);
    return {clause};
}

TEST(SearchStateTest, ClausesTooLongForTheirByteCountAreRefused) {
    // Each variable occurs once, positively, so all start true: the count
    // is at its largest.
    SearchState fits = build(one_clause_of(255), 255, test_rng());
    EXPECT_EQ(fits.true_count[0], 255u);

    int64_t live_before = velk::host::allocator_live_bytes();
    EXPECT_THROW(build(one_clause_of(256), 256, test_rng()), velk::InternalFailure);
    EXPECT_EQ(velk::host::allocator_live_bytes(), live_before);
}

}  // namespace
}  // namespace velk_algorithms::satisfiability::sat_maximize

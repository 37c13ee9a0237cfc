// The search loop's ends, and its exact path on a fixed instance.
#include "satisfiability/sat_maximize/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "host/campaigns/generate.h"
#include "host/formats/challenge_value.h"
#include "host/run/report_recorder.h"
#include "host/run/solve.h"
#include "satisfiability/sat_maximize/simplify.h"
#include "stage_fixtures.h"

namespace velk_algorithms::satisfiability::sat_maximize {
namespace {

using testing::Clauses;

using velk::host::ReportRecorder;

// The callback pair of `recorder`, as the search takes it.
SaveSolution save_into(ReportRecorder &recorder) {
    return {recorder.state(), ReportRecorder::table()};
}

SearchState state_of(const Clauses &working, uint64_t n) {
    velk::List<uint8_t> no_fixed = velk::List<uint8_t>::zeroed(n);
    return build_search_state(testing::clause_list(working), n, no_fixed, no_fixed,
                              FastRng::from_u64(1));
}

// Both variables start false (one positive and one negative occurrence
// each), so {1, 2} is the one unsatisfied clause; flipping either variable
// breaks nothing, and the flip satisfies everything.
const Clauses kOneFlipFromSolved = {{1, 2}, {-1, -2}};

TEST(RunSearchTest, TheLastFlipOfTheBudgetIsNotFollowedByAReport) {
    SearchState state = state_of(kOneFlipFromSolved, 2);
    ASSERT_EQ(testing::values(state.unsat_clauses), (std::vector<uint64_t>{0}));
    ReportRecorder recorder;
    SearchOutcome outcome = run_search(state, SearchParameters{1, 0.2}, save_into(recorder));
    EXPECT_EQ(outcome.flips, 1u);
    EXPECT_FALSE(outcome.satisfied);
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_EQ(outcome.unsatisfied, 0u);
}

TEST(RunSearchTest, ReportsWhenAnIterationStartsSatisfied) {
    SearchState state = state_of(kOneFlipFromSolved, 2);
    ReportRecorder recorder;
    SearchOutcome outcome = run_search(state, SearchParameters{2, 0.2}, save_into(recorder));
    EXPECT_EQ(outcome.flips, 1u);
    EXPECT_TRUE(outcome.satisfied);
    ASSERT_EQ(recorder.reports.size(), 1u);
    // The first variable of {1, 2} after the swap was flipped; either way
    // exactly one of the two is true.
    const std::vector<uint8_t> &report = recorder.reports[0];
    EXPECT_EQ(report[0] + report[1], 1);
    // The report took the assignment's storage with it.
    EXPECT_EQ(state.assignment.capacity(), 0u);
}

TEST(RunSearchTest, ASatisfiedStartReportsWithoutFlippingOrDrawing) {
    SearchState state = state_of({{1, -2}}, 2);  // variable 1 starts true
    FastRng before = state.rng;
    ReportRecorder recorder;
    SearchOutcome outcome = run_search(state, SearchParameters{5, 0.2}, save_into(recorder));
    EXPECT_EQ(outcome.flips, 0u);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0], (std::vector<uint8_t>{1, 0}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(state.rng.state(i), before.state(i));
}

// The whole solve of one generated instance, stage by stage as
// solve_challenge runs them.
struct Solve {
    SearchOutcome outcome;
    std::vector<std::vector<uint8_t>> reports;
};

velk::host::ChallengeValue generated(uint64_t n, uint32_t ratio_permille, uint8_t seed_byte) {
    velk::host::Seed seed{};
    seed.fill(seed_byte);
    return velk::host::generate_challenge(seed, {n, ratio_permille});
}

Solve solve_stage_by_stage(const velk::host::ChallengeValue &value) {
    uint64_t n = value.num_variables;
    velk::host::BoundaryChallenge boundary(value);
    const auto &challenge =
        velk_challenges::satisfiability::Challenge::from_boundary(boundary.get());
    Simplification simplified = simplify_clauses(challenge.clauses, n);
    EXPECT_FALSE(simplified.contradiction);
    SearchState state =
        build_search_state(std::move(simplified.working_clauses), n, simplified.fixed_true,
                           simplified.fixed_false, seed_solver_rng(challenge.seed));
    ReportRecorder recorder;
    SearchOutcome outcome =
        run_search(state, search_parameters(challenge.clauses.size(), n), save_into(recorder));
    return Solve{outcome, std::move(recorder.reports)};
}

TEST(RunSearchTest, FollowsTheSamePathAsEver) {
    // Pinned figures: any change to the draws, the clause choice, the
    // literal swap, the tie-breaks or the flip's list order shows here.
    Solve solve = solve_stage_by_stage(generated(100, 4000, 3));
    EXPECT_TRUE(solve.outcome.satisfied);
    EXPECT_EQ(solve.outcome.flips, 3065u);
    ASSERT_EQ(solve.reports.size(), 1u);
    EXPECT_EQ(
        velk::host::assignment_text(solve.reports[0]),
        "1110110110100111001100100100100000100100110000100010110100011001010101010111100101111"
        "001010000011100");
}

TEST(RunSearchTest, FollowsTheSamePathAsEverOnMixedClauseLengths) {
    // A fourth literal on every other clause; simplification shortens a few
    // to two. Clauses of other lengths than three take the general path.
    velk::host::ChallengeValue challenge = generated(100, 6000, 1);
    std::vector<std::vector<int32_t>> clauses = challenge.clauses;
    for (size_t i = 0; i < clauses.size(); i += 2) {
        int32_t variable = static_cast<int32_t>(i % 97 + 1);
        clauses[i].push_back(i % 4 == 0 ? variable : -variable);
    }
    challenge.clauses = clauses;
    Solve solve = solve_stage_by_stage(challenge);
    EXPECT_TRUE(solve.outcome.satisfied);
    EXPECT_EQ(solve.outcome.flips, 2336u);
    ASSERT_EQ(solve.reports.size(), 1u);
    EXPECT_TRUE(velk::host::satisfies(challenge, solve.reports[0]));
    EXPECT_EQ(
        velk::host::assignment_text(solve.reports[0]),
        "1011111111101010000101110100111010110110100111111110011101011011010101010110101001111"
        "000011101011001");
}

TEST(RunSearchTest, CanSpendItsWholeBudgetOnASatisfiableChallenge) {
    // A local search proves nothing: on this challenge it spends every one
    // of its flips without finding what 3, 4, 6 and 9 true with 5, 7 and 8
    // false satisfies, as an independent model of the search does too.
    velk::host::ChallengeValue challenge;
    const uint8_t seed_start[] = {0x7f, 0xcb, 0xc8, 0x4a, 0x4a, 0x4a, 0x4a, 0x2d};
    std::copy(std::begin(seed_start), std::end(seed_start), challenge.seed.begin());
    challenge.num_variables = 9;
    challenge.clauses = {{3, -6, -4, 5}, {-4, 9, -4}, {-9, -7, -3}, {-6, -6, -8},  {-5, -6},
                         {-8, 3},        {-1, 6},     {1, 6},       {8, 5, 4, -6}, {-6, 4}};
    ASSERT_TRUE(velk::host::satisfies(challenge, {0, 0, 1, 1, 0, 1, 0, 0, 1}));
    Solve solve = solve_stage_by_stage(challenge);
    EXPECT_FALSE(solve.outcome.satisfied);
    EXPECT_EQ(solve.outcome.flips, 16'503'887u);
    EXPECT_TRUE(solve.reports.empty());
}

}  // namespace
}  // namespace velk_algorithms::satisfiability::sat_maximize

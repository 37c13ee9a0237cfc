// The counting build against the metered module: the same reports and
// memory figures on every challenge, and a count of flips that is the flip
// budget wherever the search ran out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/modules.h"
#include "host/campaigns/generate.h"
#include "host/run/counting_globals.h"
#include "host/run/flip_count.h"
#include "host/run/sat_maximize.h"
#include "satisfiability/sat_maximize/counting/flip_count.h"

namespace velk::host {
namespace {

using velk_algorithms::satisfiability::sat_maximize::kSearchWouldRun;

struct Counted {
    SolveOutcome outcome;
    uint64_t flips;
};

Counted count(const ChallengeValue &challenge, FlipCounting mode = FlipCounting::Whole) {
    CountingGlobals globals(testing::counting_module(), mode);
    SolveOutcome outcome = testing::solve_on(testing::counting_module(), challenge);
    return Counted{std::move(outcome), globals.counted()};
}

uint64_t budget_of(const ChallengeValue &challenge) {
    return sat_maximize().max_flips(challenge.clauses.size(), challenge.num_variables);
}

// Every sign of three variables: unsatisfiable, and nothing for
// simplification to fix, so that the search runs its whole budget. Over
// two million variables, most in no clause, the budget is a few thousand
// flips.
ChallengeValue unsatisfiable_wide(uint64_t num_variables, uint8_t seed_byte) {
    ChallengeValue challenge;
    challenge.seed.fill(seed_byte);
    challenge.num_variables = num_variables;
    auto v = static_cast<int32_t>(seed_byte) + 1;
    for (int signs = 0; signs < 8; ++signs)
        challenge.clauses.push_back(
            {signs & 1 ? v : -v, signs & 2 ? v + 7 : -(v + 7), signs & 4 ? v + 19 : -(v + 19)});
    return challenge;
}

// 50 challenges: 40 small random ones, most of them satisfied, and 10
// whose search runs out.
std::vector<ChallengeValue> challenges() {
    std::vector<ChallengeValue> all;
    for (uint8_t i = 0; i < 40; ++i) {
        Seed seed{};
        seed.fill(i);
        all.push_back(generate_challenge(seed, {uint64_t{20} + 5 * i, 3000u + 20 * i}));
    }
    for (uint8_t i = 0; i < 10; ++i) all.push_back(unsatisfiable_wide(1999000 + 97 * i, i));
    return all;
}

TEST(CountingBuildTest, ReportsAsTheModuleAndFlipsTheBudgetWhereTheSearchRanOut) {
    unsigned satisfied = 0, ran_out = 0;
    for (const ChallengeValue &challenge : challenges()) {
        SCOPED_TRACE(std::to_string(challenge.num_variables) + " variables, " +
                     std::to_string(challenge.clauses.size()) + " clauses");
        SolveOutcome metered = testing::solve_on(testing::metered_module(), challenge);
        Counted counted = count(challenge);
        ASSERT_EQ(counted.outcome.reports, metered.reports);
        EXPECT_EQ(counted.outcome.after.max_memory_usage - counted.outcome.before.max_memory_usage,
                  metered.after.max_memory_usage - metered.before.max_memory_usage);
        EXPECT_EQ(
            counted.outcome.after.total_memory_usage - counted.outcome.before.total_memory_usage,
            metered.after.total_memory_usage - metered.before.total_memory_usage);
        uint64_t budget = budget_of(challenge);
        if (metered.reports.size() == 2) {
            ++satisfied;
            EXPECT_GE(counted.flips, 1u);
            EXPECT_LE(counted.flips, budget);
        } else {
            ++ran_out;
            EXPECT_EQ(counted.flips, budget);
        }
    }
    // Both kinds were tried.
    EXPECT_GE(satisfied, 20u);
    EXPECT_GE(ran_out, 10u);
}

TEST(CountingBuildTest, SetUpAloneTellsWhetherTheSearchRuns) {
    ChallengeValue wide = unsatisfiable_wide(1999000, 3);
    ChallengeValue contradiction;
    contradiction.num_variables = 4;
    contradiction.clauses = {{1}, {-1}, {2, 3, 4}};
    struct Case {
        const char *name;
        const ChallengeValue &challenge;
        uint64_t set_up_only;
        uint64_t whole;
    } cases[] = {
        {"search runs", wide, kSearchWouldRun, budget_of(wide)},
        {"contradiction", contradiction, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Counted set_up = count(c.challenge, FlipCounting::SetUpOnly);
        EXPECT_EQ(set_up.flips, c.set_up_only);
        EXPECT_EQ(set_up.outcome.reports.size(), 1u);
        // The switch is the host's to set before every call.
        EXPECT_EQ(count(c.challenge).flips, c.whole);
    }
}

// Where the host takes the challenge alone to show that the search runs,
// the set-up says so too; a clause that names one variable leaves it to
// the set-up.
TEST(CountingBuildTest, TheChallengeShowsASearchOnlyWhereTheSetUpRunsOne) {
    std::vector<ChallengeValue> all = challenges();
    auto with = [](ChallengeValue challenge, std::vector<int32_t> clause) {
        challenge.clauses.push_back(ClauseList::Clause(clause));
        return challenge;
    };
    ChallengeValue wide = unsatisfiable_wide(1999000, 3);
    struct Case {
        const char *name;
        ChallengeValue challenge;
        bool always_searches;
    } cases[] = {
        {"three variables a clause", wide, true},
        {"a repeat and a tautology", with(with(wide, {5, 5, -6}), {7, -7, 8}), true},
        {"a unit that fixes an unused variable", with(wide, {1998999}), false},
        {"a repeated unit", with(wide, {-9, -9, -9}), false},
        {"a tautology of one variable", with(wide, {9, -9}), false},
        {"a contradiction", with(with(wide, {1}), {-1}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sat_maximize().always_searches(c.challenge), c.always_searches);
        all.push_back(c.challenge);
    }
    unsigned shown = 0;
    for (const ChallengeValue &challenge : all) {
        if (!sat_maximize().always_searches(challenge)) continue;
        ++shown;
        EXPECT_EQ(count(challenge, FlipCounting::SetUpOnly).flips, kSearchWouldRun)
            << challenge.num_variables << " variables";
    }
    EXPECT_GE(shown, 40u);
}

TEST(CountingBuildTest, AModuleWithoutTheCountIsRefused) {
    EXPECT_THROW(CountingGlobals(testing::metered_module(), FlipCounting::Whole), ModuleError);
}

}  // namespace
}  // namespace velk::host

#include "satisfiability/sat_maximize/simplify.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "host/run/allocator.h"
#include "stage_fixtures.h"

namespace velk_algorithms::satisfiability::sat_maximize {
namespace {

using testing::Clauses;

struct SimplifyCase {
    const char *name;
    uint64_t num_variables;
    Clauses clauses;
    bool contradiction;
    Clauses working;
    std::vector<uint64_t> fixed_true;
    std::vector<uint64_t> fixed_false;
    uint64_t passes;
};

void PrintTo(const SimplifyCase &c, std::ostream *out) { *out << c.name; }

class SimplifyTest : public ::testing::TestWithParam<SimplifyCase> {};

TEST_P(SimplifyTest, GivesTheWorkingClausesAndFixedVariables) {
    const SimplifyCase &c = GetParam();
    velk::List<Clause> clauses = testing::clause_list(c.clauses);
    Simplification result = simplify_clauses(clauses, c.num_variables);

    EXPECT_EQ(result.contradiction, c.contradiction);
    if (!c.contradiction) {
        EXPECT_EQ(testing::clause_values(result.working_clauses), c.working);
        EXPECT_EQ(testing::set_variables(result.fixed_true), c.fixed_true);
        EXPECT_EQ(testing::set_variables(result.fixed_false), c.fixed_false);
        EXPECT_EQ(result.passes, c.passes);
    }
    // The challenge's own clauses are only read.
    EXPECT_EQ(testing::clause_values(clauses), c.clauses);
}

INSTANTIATE_TEST_SUITE_P(
    Clauses, SimplifyTest,
    ::testing::Values(
        SimplifyCase{
            "nothing_to_change", 3, {{1, 2}, {-2, 3}}, false, {{1, 2}, {-2, 3}}, {}, {}, 1},
        SimplifyCase{"tautology_dropped", 3, {{1, -1, 2}, {2, 3}}, false, {{2, 3}}, {}, {}, 2},
        // The first 1 gives way to the second, which then meets -1.
        SimplifyCase{
            "repeat_then_negation_dropped", 3, {{1, 1, -1}, {2, 3}}, false, {{2, 3}}, {}, {}, 2},
        SimplifyCase{"last_repeat_kept", 3, {{1, 2, 1}}, false, {{2, 1}}, {}, {}, 2},
        SimplifyCase{"repeat_makes_a_unit", 3, {{3, 3}, {-3, 1, 2}}, false, {{1, 2}}, {3}, {}, 2},
        SimplifyCase{"negative_unit", 3, {{-2}, {2, 3, 1}}, false, {{3, 1}}, {}, {2}, 2},
        // A clause before the unit sees the fixed value only in the next
        // pass; one after it sees it at once.
        SimplifyCase{"fixing_ripples_over_three_passes",
                     3,
                     {{-1, 2}, {1, 1}, {-1, 3}},
                     false,
                     {},
                     {1, 2, 3},
                     {},
                     3},
        // Dropped at once after the unit, a pass later before it.
        SimplifyCase{
            "satisfied_by_a_fixed_variable", 4, {{2, 4}, {4}, {1, 4, 3}}, false, {}, {4}, {}, 3},
        SimplifyCase{"false_literal_left_out", 3, {{1}, {-1, 2, 3}}, false, {{2, 3}}, {1}, {}, 2},
        SimplifyCase{"every_literal_false", 1, {{1, 1, 1}, {-1, -1, -1}}, true, {}, {}, {}, 1},
        SimplifyCase{"empty_first_clause", 3, {{}, {1, 2}}, true, {}, {}, {}, 1},
        SimplifyCase{"empty_later_clause", 3, {{1, 2}, {}}, true, {}, {}, {}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

struct RejectedCase {
    const char *name;
    uint64_t num_variables;
    Clauses clauses;
};

void PrintTo(const RejectedCase &c, std::ostream *out) { *out << c.name; }

class SimplifyRejectsTest : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(SimplifyRejectsTest, RaisesAnInternalFailureAndReleasesEverything) {
    const RejectedCase &c = GetParam();
    velk::List<Clause> clauses = testing::clause_list(c.clauses);
    int64_t live_before = velk::host::allocator_live_bytes();
    EXPECT_THROW(simplify_clauses(clauses, c.num_variables), velk::InternalFailure);
    EXPECT_EQ(velk::host::allocator_live_bytes(), live_before);
}

INSTANTIATE_TEST_SUITE_P(
    Literals, SimplifyRejectsTest,
    ::testing::Values(RejectedCase{"no_clauses", 3, {}},
                      RejectedCase{"literal_zero", 3, {{1, 0, 2}}},
                      RejectedCase{"literal_above_n", 3, {{1, 4}}},
                      RejectedCase{"negative_literal_above_n", 3, {{-4, 1}}},
                      RejectedCase{"most_negative_literal", 3, {{INT32_MIN, 1}}},
                      RejectedCase{"no_variables", 0, {{1}}},
                      // Examined in order: the bad literal fails before the
                      // later empty clause is seen.
                      RejectedCase{"bad_literal_before_contradiction", 3, {{1, 5}, {}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimplifyTest, LiteralsAfterADecidingOneAreNotExamined) {
    // The clause is dropped at its tautology before the 0 is reached.
    velk::List<Clause> clauses = testing::clause_list({{1, -1, 0}, {2, 3}});
    Simplification result = simplify_clauses(clauses, 3);
    EXPECT_EQ(testing::clause_values(result.working_clauses), (Clauses{{2, 3}}));
}

}  // namespace
}  // namespace velk_algorithms::satisfiability::sat_maximize

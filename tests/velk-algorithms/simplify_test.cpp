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

// With 2^31 variables, -2^31 names the last of them: it is kept, repeated,
// fixed and satisfied like any literal. The fixed lists are 2^31 bytes each,
// obtained zeroed and never written but for the entries below, so only the
// last variable's entries are looked at.
TEST(SimplifyTest, MostNegativeLiteralNamesVariableTwoToTheThirtyFirst) {
    constexpr uint64_t kVariables = uint64_t{1} << 31;
    constexpr uint64_t kLast = kVariables - 1;  // index of variable 2^31
    struct Case {
        const char *name;
        Clauses clauses;
        Clauses working;
        bool last_fixed_false;
    };
    const Case cases[] = {
        {"kept", {{INT32_MIN, 1}}, {{INT32_MIN, 1}}, false},
        {"repeat_left_out", {{INT32_MIN, 2, INT32_MIN}}, {{2, INT32_MIN}}, false},
        {"beside_the_largest_positive", {{INT32_MAX, INT32_MIN}}, {{INT32_MAX, INT32_MIN}}, false},
        {"unit_fixes_it_false", {{INT32_MIN}, {INT32_MIN, 3}, {1, 2}}, {{1, 2}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        velk::List<Clause> clauses = testing::clause_list(c.clauses);
        Simplification result = simplify_clauses(clauses, kVariables);
        EXPECT_FALSE(result.contradiction);
        EXPECT_EQ(testing::clause_values(result.working_clauses), c.working);
        ASSERT_EQ(result.fixed_false.size(), kVariables);
        EXPECT_EQ(result.fixed_false[kLast], c.last_fixed_false ? 1 : 0);
        EXPECT_EQ(result.fixed_true[kLast], 0);
    }
    // One variable fewer, and -2^31 names none.
    velk::List<Clause> clauses = testing::clause_list({{INT32_MIN, 1}});
    EXPECT_THROW(simplify_clauses(clauses, kVariables - 1), velk::InternalFailure);
}

TEST(SimplifyTest, LiteralsAfterADecidingOneAreNotExamined) {
    // The clause is dropped at its tautology before the 0 is reached.
    velk::List<Clause> clauses = testing::clause_list({{1, -1, 0}, {2, 3}});
    Simplification result = simplify_clauses(clauses, 3);
    EXPECT_EQ(testing::clause_values(result.working_clauses), (Clauses{{2, 3}}));
}

}  // namespace
}  // namespace velk_algorithms::satisfiability::sat_maximize

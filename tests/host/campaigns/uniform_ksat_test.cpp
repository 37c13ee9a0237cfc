// Uniform random k-SAT: the draws the documentation states (a fixture
// computed from that text by another program), distinct variables in every
// clause, the clause count rounded, a planted model that satisfies all.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/campaigns/uniform_ksat.h"
#include "host/formats/input_error.h"

namespace velk::host {
namespace {

UniformKsat model(uint64_t variables, double ratio, uint32_t k, uint64_t seed,
                  bool planted = false) {
    UniformKsat m;
    m.variables = variables;
    m.ratio = ratio;
    m.k = k;
    m.seed = seed;
    m.planted = planted;
    return m;
}

// Drawn by a separate implementation of the documented draws, so that a
// change of generator or of order shows here before it reaches users'
// instances.
TEST(UniformKsat, DrawsWhatTheDocumentationStates) {
    std::vector<std::vector<int32_t>> expected = {
        {-1, -5, -2}, {-1, 3, 5},  {-1, 2, 5}, {1, -2, -4}, {2, 5, 3},
        {-1, -4, -2}, {-5, -1, 4}, {4, 5, -3}, {2, -5, -4}, {-1, 5, 4},
    };
    EXPECT_EQ(generate_uniform_ksat(model(5, 2, 3, 1)).clauses, expected);
}

TEST(UniformKsat, EveryClauseHasDistinctVariablesAndAPlantedModelSatisfiesAll) {
    for (bool planted : {false, true})
        for (uint32_t k : {2u, 3u, 7u}) {
            SCOPED_TRACE(std::to_string(k) + (planted ? " planted" : ""));
            UniformKsat m = model(7, 4.3, k, 11, planted);
            UniformInstance instance = generate_uniform_ksat(m);
            // round(4.3 x 7) = 30.
            ASSERT_EQ(instance.clauses.size(), 30u);
            std::set<std::vector<int32_t>> distinct;
            for (const std::vector<int32_t> &clause : instance.clauses) {
                std::set<int32_t> variables;
                for (int32_t literal : clause) {
                    EXPECT_TRUE(literal != 0 && literal >= -7 && literal <= 7);
                    variables.insert(literal < 0 ? -literal : literal);
                }
                EXPECT_EQ(variables.size(), k);
                distinct.insert(clause);
                if (!planted) continue;
                bool satisfied = false;
                for (int32_t literal : clause)
                    satisfied =
                        satisfied || instance.model[size_t(std::abs(literal) - 1)] == (literal > 0);
                EXPECT_TRUE(satisfied);
            }
            EXPECT_GT(distinct.size(), 1u);
            EXPECT_EQ(generate_uniform_ksat(m).clauses, instance.clauses);
            m.seed = 12;
            EXPECT_NE(generate_uniform_ksat(m).clauses, instance.clauses);
        }
    // Halves round away from zero: 1.5 clauses are 2.
    EXPECT_EQ(uniform_clause_count(model(3, 0.5, 2, 0)), 2u);
}

TEST(UniformKsat, RefusesWhatCannotBeDrawn) {
    struct Case {
        UniformKsat m;
        const char *message;
    } cases[] = {
        {model(0, 4, 3, 0), "--vars must be from 1 to 2147483646"},
        {model(3, 4, 4, 0), "--k must be from 2 to 64 and at most --vars"},
        {model(3, 4, 1, 0), "--k must be from 2"},
        {model(3, 0, 3, 0), "--ratio must be a finite number above 0"},
        {model(100000000, 100, 3, 0), "literals, beyond the"},
    };
    for (const Case &c : cases) {
        try {
            generate_uniform_ksat(c.m);
            ADD_FAILURE() << c.message;
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace velk::host

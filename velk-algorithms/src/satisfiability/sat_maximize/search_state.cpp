#include "search_state.h"

#include <utility>

#include "initial_assignment.h"
#include "occurrences.h"
#include "support/failure.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

// Largest clause whose true count fits the count's byte.
constexpr uint64_t kMaxClauseLength = UINT8_MAX;

// One load whichever the sign, and no branch.
bool literal_is_true(int32_t literal, const velk::List<uint8_t> &assignment) {
    uint32_t bits = static_cast<uint32_t>(literal);
    uint64_t variable = literal > 0 ? bits : 0u - bits;
    return (assignment[variable - 1] != 0) == (literal > 0);
}

}  // namespace

SearchState build_search_state(velk::List<Clause> working_clauses, uint64_t num_variables,
                               const velk::List<uint8_t> &fixed_true,
                               const velk::List<uint8_t> &fixed_false, FastRng rng) {
    Occurrences occurrences = build_occurrences(working_clauses, num_variables);
    velk::List<uint8_t> assignment = initial_assignment(occurrences, fixed_true, fixed_false, rng);

    uint64_t num_clauses = working_clauses.size();
    velk::List<uint8_t> true_count = velk::List<uint8_t>::zeroed(num_clauses);
    for (uint64_t c = 0; c < num_clauses; ++c) {
        const Clause &clause = working_clauses[c];
        // A longer clause could wrap its count during the search and pass
        // for unsatisfied (or satisfied) when it is not.
        if (clause.size() > kMaxClauseLength) [[unlikely]]
            velk::raise_failure("a working clause holds more than 255 literals");
        const int32_t *literals = clause.data();
        uint8_t count = 0;
        if (clause.size() == 3)
            count = literal_is_true(literals[0], assignment) +
                    literal_is_true(literals[1], assignment) +
                    literal_is_true(literals[2], assignment);
        else
            for (int32_t literal : clause) count += literal_is_true(literal, assignment);
        true_count[c] = count;
    }

    // Room for every clause from the start: the search never grows the list.
    velk::List<uint64_t> unsat_clauses = velk::List<uint64_t>::with_capacity(num_clauses);
    velk::List<uint64_t> unsat_position = velk::List<uint64_t>::with_capacity(num_clauses);
    for (uint64_t c = 0; c < num_clauses; ++c) unsat_position.push_back(kAbsent);
    for (uint64_t c = 0; c < num_clauses; ++c)
        if (true_count[c] == 0) {
            unsat_position[c] = unsat_clauses.size();
            unsat_clauses.push_back(c);
        }

    return SearchState{std::move(working_clauses), std::move(occurrences.pos),
                       std::move(occurrences.neg), std::move(assignment),
                       std::move(true_count),      std::move(unsat_clauses),
                       std::move(unsat_position),  rng};
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

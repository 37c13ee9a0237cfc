/*
 * Builds the search's starting state in dependency order: occurrence lists from the clauses, an
 * assignment from those lists and the fixed values, then true counts under that assignment, and
 * finally the unsatisfied list from the counts. Clause numbers are positions in the working list
 * and link all the per-clause data, so the clauses must keep their order throughout.
 */
#include "search_state.h"

#include <utility>

#include "initial_assignment.h"
#include "literal.h"
#include "occurrences.h"
#include "support/failure.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

// Largest clause whose true count fits the count's byte.
constexpr uint64_t kMaxClauseLength = UINT8_MAX;

}  // namespace

SearchState build_search_state(velk::List<Clause> working_clauses, uint64_t num_variables,
                               const velk::List<uint8_t> &fixed_true,
                               const velk::List<uint8_t> &fixed_false, FastRng rng) {
    Occurrences occurrences = build_occurrences(working_clauses, num_variables);
    velk::List<uint8_t> assignment = initial_assignment(occurrences, fixed_true, fixed_false, rng);

    uint64_t num_clauses = working_clauses.size();
    velk::List<uint8_t> true_count = velk::List<uint8_t>::zeroed(num_clauses);
    const uint8_t *truth = assignment.data();
    for (uint64_t c = 0; c < num_clauses; ++c) {
        // The length check precedes counting, so the byte-sized count below cannot wrap.
        const Clause &clause = working_clauses[c];
        // A longer clause could wrap its count during the search and pass
        // for unsatisfied (or satisfied) when it is not.
        if (clause.size() > kMaxClauseLength) [[unlikely]]
            velk::raise_failure("a working clause holds more than 255 literals");
        const int32_t *literals = clause.data();
        uint8_t count = 0;
        if (clause.size() == 3)
            count = literal_is_true(literals[0], truth) + literal_is_true(literals[1], truth) +
                    literal_is_true(literals[2], truth);
        else
            for (int32_t literal : clause) count += literal_is_true(literal, truth);
        true_count[c] = count;
    }

    // Room for every clause from the start: the search never grows the list.
    velk::List<uint64_t> unsat_clauses = velk::List<uint64_t>::with_capacity(num_clauses);
    // One 64-bit entry per clause is needed even for satisfied clauses, because the search later
    // lays its clause states over this storage.
    velk::List<uint64_t> unsat_position = velk::List<uint64_t>::with_capacity(num_clauses);
    for (uint64_t c = 0; c < num_clauses; ++c) unsat_position.push_back(kAbsent);
    for (uint64_t c = 0; c < num_clauses; ++c)
        if (true_count[c] == 0) {
            // The position is taken before the push, so it equals the index the clause is about to
            // get. True counts 1, 0, 2, 0 give the list 1, 3 and positions absent, 0, absent, 1.
            unsat_position[c] = unsat_clauses.size();
            unsat_clauses.push_back(c);
        }

    // The lists are moved only now, after the last read of the clauses and counts; `rng` goes
    // along as the initial assignment left it.
    return SearchState{std::move(working_clauses), std::move(occurrences.pos),
                       std::move(occurrences.neg), std::move(assignment),
                       std::move(true_count),      std::move(unsat_clauses),
                       std::move(unsat_position),  rng};
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

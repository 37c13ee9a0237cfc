// The search state that set-up builds and the local search works on, and the
// seeding of the solver's random stream.
#pragma once

#include <cstdint>

#include "challenges/satisfiability/challenge.h"
#include "challenges/satisfiability/fast_rng.h"
#include "occurrences.h"
#include "support/list.h"

namespace velk_algorithms::satisfiability::sat_maximize {

using velk_challenges::satisfiability::Clause;
using velk_challenges::satisfiability::FastRng;

// unsat_position of a clause that is not in unsat_clauses.
inline constexpr uint64_t kAbsent = UINT64_MAX;

// Variable v (1-based) is held at index v - 1 of every per-variable list; W
// is the number of working clauses.
struct SearchState {
    // W clauses of at least two literals, none repeated nor with its
    // negation, none of a fixed variable. The search reorders them and its
    // layout rewrites each as its variable (search_layout.h).
    velk::List<Clause> working_clauses;
    // Per variable: the clauses holding +v, and those holding -v.
    velk::List<OccurrenceList> pos_occurrences;
    velk::List<OccurrenceList> neg_occurrences;
    // Per variable: 0 (false) or 1 (true).
    velk::List<uint8_t> assignment;
    // Per clause: how many of its literals the assignment makes true.
    velk::List<uint8_t> true_count;
    // The clauses with no true literal, each once, with room for all W.
    velk::List<uint64_t> unsat_clauses;
    // Per clause: its index in unsat_clauses, or kAbsent.
    velk::List<uint64_t> unsat_position;
    // The search's workspace takes the last three lists over and lays its
    // own working data over their storage (search_layout.h).
    // Advanced by the initial assignment's draws; the search continues it.
    FastRng rng;
};

// The solver's stream: bytes 0 to 7 of the seed, little-endian, expanded by
// FastRng::from_u64. The other 24 bytes are never read.
inline FastRng seed_solver_rng(const uint8_t (&seed)[32]) {
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | seed[b];
    return FastRng::from_u64(word);
}

// Completes the state from the simplified clauses: occurrence lists, the
// initial assignment (drawing from `rng`, then imposing the fixed values),
// true counts and the ascending list of unsatisfied clauses, obtaining
// storage in that order. Requires every literal's variable to lie in
// 1..num_variables and at least two literals per clause, as simplification
// leaves them; raises an internal failure for a clause of more than 255
// literals, whose count would not fit its byte.
SearchState build_search_state(velk::List<Clause> working_clauses, uint64_t num_variables,
                               const velk::List<uint8_t> &fixed_true,
                               const velk::List<uint8_t> &fixed_false, FastRng rng);

}  // namespace velk_algorithms::satisfiability::sat_maximize

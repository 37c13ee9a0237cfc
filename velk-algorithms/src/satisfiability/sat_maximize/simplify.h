// Clause simplification: passes over the clauses until one changes nothing,
// dropping satisfied and tautological clauses, removing false and repeated
// literals, and fixing the variable of every unit clause.
#pragma once

#include <cstdint>

#include "challenges/satisfiability/challenge.h"
#include "support/list.h"

namespace velk_algorithms::satisfiability::sat_maximize {

using velk_challenges::satisfiability::Clause;

struct Simplification {
    // Per variable (index v - 1): 1 when a unit clause fixed v true / false.
    velk::List<uint8_t> fixed_true;
    velk::List<uint8_t> fixed_false;
    // The scratch list of kept literals; held until the solve ends.
    velk::List<int32_t> clause_buffer;
    // The surviving clauses in their original order, each shortened to its
    // kept literals; empty after a contradiction.
    velk::List<Clause> working_clauses;
    // A clause was left without literals: the solve ends here.
    bool contradiction = false;
    // Passes run, the last one (which changed nothing) included.
    uint64_t passes = 0;
};

// Simplifies a private copy of `clauses`. Within a clause the last of
// repeated literals is the one kept (1, 2, 1 becomes 2, 1); a fixed variable
// takes effect for the clauses after it in the same pass. Raises the
// index-out-of-range failure when `clauses` is empty or when a literal
// examined is 0 or names a variable beyond num_variables (-2147483648 names
// variable 2^31).
Simplification simplify_clauses(const velk::List<Clause> &clauses, uint64_t num_variables);

}  // namespace velk_algorithms::satisfiability::sat_maximize

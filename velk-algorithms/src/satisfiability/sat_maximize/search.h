// The WalkSAT local search and its report.
#pragma once

#include <cstdint>

#include "report.h"
#include "search_parameters.h"
#include "search_state.h"

namespace velk_algorithms::satisfiability::sat_maximize {

struct SearchOutcome {
    // Flips made.
    uint64_t flips;
    // Every working clause was satisfied and the assignment was reported.
    bool satisfied;
    // Working clauses left unsatisfied at the end.
    uint64_t unsatisfied;
};

// Searches from `state` as set-up left it. Each iteration picks an
// unsatisfied clause by one draw, swaps the literal at that draw's position
// in the clause to the front, and flips the first variable whose flip breaks
// no clause; failing that, with the walk probability, the variable of the
// front literal, else the first variable that breaks fewest. When an
// iteration starts with every clause satisfied, the assignment is reported
// through `save_solution` (its storage passes to the report and is released
// after the callback returns) and the search ends; after
// `parameters.max_flips` flips it ends without a report. Allocates nothing
// before the report. Takes over the state's true_count, unsat_clauses and
// unsat_position (search_layout.h), and releases them before returning;
// leaves state.rng past the search's last draw, which after a flip is the
// draw made ahead for an iteration that does not run.
SearchOutcome run_search(SearchState &state, const SearchParameters &parameters,
                         SaveSolution save_solution);

}  // namespace velk_algorithms::satisfiability::sat_maximize

// The flip budget and improvement threshold fixed before the search. Every
// floating step is one IEEE-754 operation rounded on its own (no
// contraction); single precision where the type says float. Built on its own
// (velk_search_parameters) for the host, which recomputes the flip budget.
#pragma once

#include <cstdint>

namespace velk_algorithms::satisfiability::sat_maximize {

struct SearchParameters {
    // Flips after which the search gives up; at least 1.
    uint64_t max_flips;
    // Relative fall of the unsatisfied count above which the walk
    // probability snaps back to its base; may be negative.
    double improvement_threshold;
};

// From the challenge's clause count (before simplification) and its variable
// count, which must be at least 1. The budget falls with size and density,
// down to a single flip.
SearchParameters search_parameters(uint64_t num_clauses, uint64_t num_variables);

}  // namespace velk_algorithms::satisfiability::sat_maximize

/*
 * Passes both counts to the solver's own search_parameters and keeps only max_flips, so no formula
 * is repeated here.
 */
#include "host/run/flip_budget.h"

#include "satisfiability/sat_maximize/search_parameters.h"

namespace velk::host {

uint64_t max_flips(uint64_t num_clauses, uint64_t num_variables) {
    return velk_algorithms::satisfiability::sat_maximize::search_parameters(num_clauses,
                                                                            num_variables)
        .max_flips;
}

}  // namespace velk::host

// The solver's flip budget, recomputed on the host: a solve that ends
// without a report after the first has made exactly this many flips, which
// is how a benchmark counts flips the module does not report.
#pragma once

#include <cstdint>

namespace velk::host {

// max_flips for a challenge of `num_clauses` clauses (as given, before any
// simplification) over `num_variables` variables (at least 1): the solver's
// own computation, built unmetered into the host.
uint64_t max_flips(uint64_t num_clauses, uint64_t num_variables);

}  // namespace velk::host

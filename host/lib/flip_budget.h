// The solver's flip budget, recomputed on the host: a solve that ends
// without a report after the first has made exactly this many flips, which
// is how a benchmark counts flips the module does not report.
#pragma once

#include <cstdint>

namespace velk::host {

// max_flips for a challenge of `num_clauses` clauses (as given, before any
// simplification) over `num_variables` variables (at least 1), with the
// solver's exact arithmetic: density = floor(C * 100 / n) with the product
// wrapping at 2^64; base = (1e10 - ((d * 100) + 5000) * N) / ((d * 1.5) + 500)
// in double precision, truncated to unsigned 64 bits with saturation
// (negative and NaN give 0); then converted to single precision, multiplied
// by 1.1f in single precision, truncated again; 0 becomes 1.
uint64_t max_flips(uint64_t num_clauses, uint64_t num_variables);

}  // namespace velk::host

#include "flip_budget.h"

#include <cmath>
#include <limits>

namespace velk::host {

namespace {

// Truncation toward zero that saturates: negative values and NaN give 0,
// values past the top give the largest u64. A plain cast would be undefined.
template <class Float>
uint64_t saturating_u64(Float value) {
    if (!(value > Float(0))) return 0;
    if (value >= Float(18446744073709551616.0)) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

}  // namespace

uint64_t max_flips(uint64_t num_clauses, uint64_t num_variables) {
    // Unsigned arithmetic: the product wraps as the solver's does. The
    // project builds with -ffp-contract=off, so each operation rounds once.
    uint64_t density = num_clauses * 100 / num_variables;
    double d = static_cast<double>(density);
    double n = static_cast<double>(num_variables);
    double t = ((d * 100.0) + 5000.0) * n;
    double numerator = 1e10 - t;
    double denominator = (d * 1.5) + 500.0;
    double base = numerator / denominator;
    float budget = static_cast<float>(saturating_u64(base));
    float stretched = budget * 1.1f;
    uint64_t flips = saturating_u64(stretched);
    return flips == 0 ? 1 : flips;
}

}  // namespace velk::host

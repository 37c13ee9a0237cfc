// A Bernoulli draw whose probability the caller guarantees to be valid.
#pragma once

#include "challenges/satisfiability/fast_rng.h"

namespace velk_algorithms::satisfiability::sat_maximize {

using velk_challenges::satisfiability::BernoulliOutcome;
using velk_challenges::satisfiability::FastRng;

// Raises an internal failure whose message names `probability`.
[[noreturn]] void raise_invalid_probability(double probability);

// True with probability p (one step for p < 1, none for p = 1). A p outside
// [0, 1] breaks the caller's invariant and raises an internal failure.
__attribute__((always_inline)) inline bool bernoulli_draw(FastRng &rng, double p) {
    BernoulliOutcome outcome = bernoulli(rng, p);
    if (outcome == BernoulliOutcome::InvalidProbability) [[unlikely]]
        raise_invalid_probability(p);
    return outcome == BernoulliOutcome::True;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

// A Bernoulli draw whose probability the caller guarantees to be valid.
#pragma once

#include "challenges/satisfiability/fast_rng.h"

namespace velk_algorithms::satisfiability::sat_maximize {

using velk_challenges::satisfiability::acceptance_threshold;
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

// The acceptance threshold of a draw with probability p in [0, 1), for a
// caller that draws with the same p many times: `rng.next64() < threshold`
// then has the outcome of bernoulli(rng, p), step included. p = 1 (a draw of
// no step) and a p outside [0, 1] raise an internal failure.
__attribute__((always_inline)) inline uint64_t bernoulli_threshold(double p) {
    if (!(p >= 0.0 && p < 1.0)) [[unlikely]]
        raise_invalid_probability(p);
    return acceptance_threshold(p);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

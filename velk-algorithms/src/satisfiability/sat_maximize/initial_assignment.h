// The initial assignment: a polarity rule per variable, then the values that
// simplification fixed.
#pragma once

#include <bit>
#include <cstdint>

#include "challenges/satisfiability/fast_rng.h"
#include "occurrences.h"

namespace velk_algorithms::satisfiability::sat_maximize {

using velk_challenges::satisfiability::FastRng;

// The float nearest 1.28, a little below it.
inline constexpr float kPolarityRatioLimit = 1.28f;
static_assert(std::bit_cast<uint32_t>(kPolarityRatioLimit) == 0x3FA3D70Au);

// The starting value of a variable with `positive` occurrences of +v and
// `negative` of -v. False outright when positive / negative (in single
// precision) is at most kPolarityRatioLimit; otherwise a draw that is true
// with probability positive / max(positive + negative, 1), which takes no
// step of `rng` when that probability is 1 (no negative occurrence) and one
// step otherwise (so a variable occurring nowhere draws once and is false).
bool polarity_value(uint64_t positive, uint64_t negative, FastRng &rng);

// One byte per variable from the polarity rule, variables in increasing
// order; then every variable fixed by simplification takes its fixed value,
// without drawing.
velk::List<uint8_t> initial_assignment(const Occurrences &occurrences,
                                       const velk::List<uint8_t> &fixed_true,
                                       const velk::List<uint8_t> &fixed_false, FastRng &rng);

}  // namespace velk_algorithms::satisfiability::sat_maximize

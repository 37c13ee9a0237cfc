// A literal's variable, and its truth under an assignment.
#pragma once

#include <cstdint>

namespace velk_algorithms::satisfiability::sat_maximize {

// 0-based variable of a literal. The magnitude is taken unsigned, so that
// -2^31 names variable 2^31 (there may be that many). Forced inline: it runs
// in the search loop, where a call would flush the metering counters.
__attribute__((always_inline)) inline uint64_t variable_index(int32_t literal) {
    uint32_t bits = static_cast<uint32_t>(literal);
    return uint64_t{literal > 0 ? bits : 0u - bits} - 1;
}

// Whether `assignment` (a 0/1 byte per variable) makes `literal` true: one
// load whichever the sign, and no branch.
__attribute__((always_inline)) inline bool literal_is_true(int32_t literal,
                                                           const uint8_t *assignment) {
    return (assignment[variable_index(literal)] != 0) == (literal > 0);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

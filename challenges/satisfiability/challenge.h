// The challenge's records: Challenge (one 3-SAT instance) and Track (the
// generator's difficulty parameters).
//
// Challenge is laid out exactly like its boundary form, so a record handed
// across the boundary is read in place.
#pragma once

#include <velk/boundary.h>

#include <cstddef>
#include <cstdint>

#include "support/list.h"

namespace velk_challenges::satisfiability {

using Clause = velk::List<int32_t>;

struct Track {
    uint64_t num_variables = 0;
    uint32_t clause_ratio_permille = 0;
};

struct Challenge {
    velk::List<Clause> clauses;
    uint8_t seed[32] = {};
    uint64_t num_variables = 0;

    // Builds the instance that `seed` and `track` define; the caller owns it.
    // Raises an internal failure for a variable count outside 1..2147483646
    // (low 32 bits) or a table shape too large.
    static Challenge generate_instance(const uint8_t (&seed)[32], const Track &track);

    // Reads the host's boundary record in place.
    static const Challenge &from_boundary(const VelkChallenge *record) {
        return *reinterpret_cast<const Challenge *>(record);
    }
};

static_assert(sizeof(Clause) == sizeof(VelkLiteralList));
static_assert(sizeof(Challenge) == sizeof(VelkChallenge));
static_assert(offsetof(Challenge, seed) == offsetof(VelkChallenge, seed));
static_assert(offsetof(Challenge, num_variables) == offsetof(VelkChallenge, num_variables));

}  // namespace velk_challenges::satisfiability

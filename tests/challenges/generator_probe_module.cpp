// A test module holding the generator exactly as the solver module compiles
// it (metered, same options), so a host can compare its instances with the
// host's own unmetered build of the same source.
#include <cstdint>

#include "challenges/satisfiability/challenge.h"
#include "instance_digest.h"

using velk_challenges::satisfiability::Challenge;
using velk_challenges::satisfiability::Track;

// The digest of the instance that the seed and track define.
extern "C" __attribute__((visibility("default"))) uint64_t probe_generate_digest(
    const uint8_t *seed_bytes, uint64_t num_variables, uint32_t clause_ratio_permille,
    uint64_t *num_clauses) {
    uint8_t seed[32];
    for (int i = 0; i < 32; ++i) seed[i] = seed_bytes[i];
    Challenge challenge =
        Challenge::generate_instance(seed, Track{num_variables, clause_ratio_permille});
    *num_clauses = challenge.clauses.size();
    return velk::testing::instance_digest(challenge.clauses);
}

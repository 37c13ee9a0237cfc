// A test module holding the generator exactly as the solver module compiles
// it (metered, same options), so a host can compare its instances with the
// host's own unmetered build of the same source.
#include <cstdint>

#include "challenges/satisfiability/challenge.h"

using velk_challenges::satisfiability::Challenge;
using velk_challenges::satisfiability::Track;

// FNV-1a over the clause count, then every clause's length and literals.
extern "C" __attribute__((visibility("default"))) uint64_t
probe_generate_digest(const uint8_t *seed_bytes, uint64_t num_variables,
                      uint32_t clause_ratio_permille, uint64_t *num_clauses) {
    uint8_t seed[32];
    for (int i = 0; i < 32; ++i) seed[i] = seed_bytes[i];
    Challenge challenge = Challenge::generate_instance(seed, Track{num_variables, clause_ratio_permille});
    uint64_t digest = 0xcbf29ce484222325ULL;
    auto mix = [&digest](uint64_t word) {
        for (int b = 0; b < 8; ++b) {
            digest ^= (word >> (8 * b)) & 0xff;
            digest *= 0x100000001b3ULL;
        }
    };
    *num_clauses = challenge.clauses.size();
    mix(challenge.clauses.size());
    for (const auto &clause : challenge.clauses) {
        mix(clause.size());
        for (int32_t literal : clause) mix(static_cast<uint32_t>(literal));
    }
    return digest;
}

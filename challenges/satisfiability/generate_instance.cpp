// The instance generator: the definition of how a challenge follows from a
// seed and a track. Every step here fixes the instance bit for bit, so the
// order of draws and the arithmetic must not change.
#include <cmath>
#include <cstring>
#include <utility>

#include "challenges/satisfiability/chacha12_stream.h"
#include "challenges/satisfiability/challenge.h"
#include "challenges/satisfiability/fast_rng.h"
#include "challenges/satisfiability/int_range.h"
#include "support/failure.h"
#include "support/list.h"

namespace velk_challenges::satisfiability {

namespace {

// Largest clause count whose 3-column table shape still fits a signed
// 64-bit element count.
constexpr uint64_t kMaxClauses = 3074457345618258602ULL;

// The FastRng seed: the low bytes of the first 32 words of the seed's
// ChaCha12 stream.
FastRng seed_fast_rng(const uint8_t (&seed)[32]) {
    ChaCha12Stream stream = ChaCha12Stream::from_bytes(seed);
    uint8_t bytes[32];
    for (uint8_t &byte : bytes) byte = static_cast<uint8_t>(stream.next32());
    return FastRng::from_bytes(bytes);
}

// floor(n * r / 1000) in double precision, product rounded before the
// quotient; values of 2^64 or more saturate. q is never negative or NaN.
uint64_t clause_count(uint64_t num_variables, uint32_t clause_ratio_permille) {
    double q =
        (static_cast<double>(num_variables) * static_cast<double>(clause_ratio_permille)) / 1000.0;
    q = std::floor(q);
    if (q >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(q);
}

}  // namespace

Challenge Challenge::generate_instance(const uint8_t (&seed)[32], const Track &track) {
    FastRng rng = seed_fast_rng(seed);

    // Variables are drawn from 1..V, V being the low 32 bits taken as
    // signed; V + 1 wraps, so V outside 1..2147483646 fails here, before any
    // table is made.
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(track.num_variables));
    IntRange variable_range =
        IntRange::new_range(1, static_cast<int32_t>(static_cast<uint32_t>(v) + 1u));

    uint64_t num_clauses = clause_count(track.num_variables, track.clause_ratio_permille);
    if (num_clauses > kMaxClauses) velk::raise_failure("the clause table shape is too large");
    uint64_t cells = 3 * num_clauses;

    // Row-major tables of num_clauses x 3 cells, each allocated once at its
    // final size. Every variable draw comes before any sign draw.
    velk::List<int32_t> literals = velk::List<int32_t>::with_capacity(cells);
    for (uint64_t i = 0; i < cells; ++i) literals.push_back(variable_range.sample(rng));
    velk::List<int32_t> signs = velk::List<int32_t>::with_capacity(cells);
    for (uint64_t i = 0; i < cells; ++i) signs.push_back(random_sign(rng));
    // The literal table replaces the variable table; variables lie in
    // 1..2147483646, so the product cannot overflow.
    for (uint64_t i = 0; i < cells; ++i) literals[i] *= signs[i];

    Challenge challenge;
    challenge.clauses = velk::List<Clause>::with_capacity(num_clauses);
    for (uint64_t r = 0; r < num_clauses; ++r) {
        Clause clause = Clause::with_capacity(3);
        for (uint64_t c = 0; c < 3; ++c) clause.push_back(literals[3 * r + c]);
        challenge.clauses.push_back(std::move(clause));
    }
    std::memcpy(challenge.seed, seed, sizeof challenge.seed);
    challenge.num_variables = track.num_variables;
    return challenge;
}

}  // namespace velk_challenges::satisfiability

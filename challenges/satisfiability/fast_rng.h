// FastRng: Xoshiro256++ over four 64-bit words, with its three seedings and
// the draws the solver makes in its innermost loop. Header-inline and
// allocation-free.
#pragma once

#include <cstdint>
#include <cstring>

namespace velk_challenges::satisfiability {

class FastRng {
public:
    // Little-endian words of the 32 bytes; all-zero bytes select the
    // SplitMix64 expansion of 0, since Xoshiro's state must not be all zero.
    static FastRng from_bytes(const uint8_t (&bytes)[32]) {
        bool all_zero = true;
        for (uint8_t byte : bytes) all_zero = all_zero && byte == 0;
        if (all_zero) return from_u64_splitmix(0);
        FastRng rng;
        for (int i = 0; i < 4; ++i) rng.s_[i] = load_le64(bytes + 8 * i);
        return rng;
    }

    // Seed expansion by SplitMix64: four outputs, little-endian.
    static FastRng from_u64_splitmix(uint64_t x) {
        uint8_t bytes[32];
        for (int i = 0; i < 4; ++i) {
            x += 0x9e3779b97f4a7c15ULL;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            z ^= z >> 31;
            store_le64(bytes + 8 * i, z);
        }
        return from_bytes(bytes);
    }

    // Seed expansion by PCG32: eight 32-bit outputs, little-endian; the state
    // advances before each output is formed.
    static FastRng from_u64(uint64_t state) {
        uint8_t bytes[32];
        for (int i = 0; i < 8; ++i) {
            state = state * 6364136223846793005ULL + 11634580027462260723ULL;
            uint32_t xorshifted = static_cast<uint32_t>(((state >> 45) ^ (state >> 27)));
            uint32_t rot = static_cast<uint32_t>(state >> 59);
            uint32_t out = (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
            for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(out >> (8 * b));
        }
        return from_bytes(bytes);
    }

    uint64_t next64() {
        uint64_t result = rotl(s_[0] + s_[3], 23) + s_[0];
        uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // The upper half of one step; the lower half is discarded.
    uint32_t next32() { return static_cast<uint32_t>(next64() >> 32); }

    uint64_t state(int i) const { return s_[i]; }

private:
    FastRng() = default;

    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    static uint64_t load_le64(const uint8_t *p) {
        uint64_t v = 0;
        for (int b = 7; b >= 0; --b) v = (v << 8) | p[b];
        return v;
    }

    static void store_le64(uint8_t *p, uint64_t v) {
        for (int b = 0; b < 8; ++b) p[b] = static_cast<uint8_t>(v >> (8 * b));
    }

    uint64_t s_[4];
};

// Outcome of a Bernoulli draw; an invalid probability is a value the caller
// inspects, not an exception.
enum class BernoulliOutcome : uint8_t { False, True, InvalidProbability };

// The acceptance threshold of a draw with probability p in [0, 1): the draw
// is true when the next word is below it. p * 2^64 is exact; its integer
// part is the threshold.
__attribute__((always_inline)) inline uint64_t acceptance_threshold(double p) {
    return static_cast<uint64_t>(p * 18446744073709551616.0);
}

// True with probability p: one step for 0 <= p < 1, none for p = 1, none and
// InvalidProbability for p outside [0, 1] or NaN.
inline BernoulliOutcome bernoulli(FastRng &rng, double p) {
    if (p >= 0.0 && p < 1.0)
        return rng.next64() < acceptance_threshold(p) ? BernoulliOutcome::True
                                                      : BernoulliOutcome::False;
    if (p == 1.0) return BernoulliOutcome::True;
    return BernoulliOutcome::InvalidProbability;
}

// +1 when bit 63 of the drawn word is set, else -1.
inline int32_t random_sign(FastRng &rng) { return (rng.next64() >> 63) != 0 ? 1 : -1; }

}  // namespace velk_challenges::satisfiability

// Uniform random k-SAT: every clause k distinct variables drawn uniformly,
// each negated with probability 1/2, the clauses independent; optionally
// planted (every clause satisfied by a model drawn first). Reproducible
// from one 64-bit seed, the draws in an order stated here so that any
// other program can repeat them:
//
//   The generator is SplitMix64 from the seed: state = seed; each draw adds
//   0x9e3779b97f4a7c15 to the state (mod 2^64) and returns it mixed,
//     z = state; z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
//     z = (z ^ (z >> 27)) * 0x94d049bb133111eb; z ^= z >> 31.
//   A number below n is a draw x taken as x mod n, drawn again while x is
//   at least 2^64 - (2^64 mod n) (so every number is as likely).
//   A sign is the top bit of a draw: 1 negates.
//
//   With --planted, first the model: for variables 1 to n in turn, the top
//   bit of a draw, 1 for true.
//   Then m = round(ratio x n) clauses (halves away from zero), one after
//   the other: k variables, each 1 + a number below n, drawn again while it
//   equals one drawn before in the clause; then the k signs in the order
//   of the variables. A planted instance draws the whole clause again
//   (variables and signs) while the model satisfies none of its literals.
#pragma once

#include <cstdint>
#include <vector>

#include "host/formats/challenge_value.h"

namespace velk::host {

struct UniformKsat {
    uint64_t variables = 0;
    double ratio = 0;
    uint32_t k = 3;
    uint64_t seed = 0;
    bool planted = false;
};

// The number of clauses: ratio x variables rounded to the nearest.
uint64_t uniform_clause_count(const UniformKsat &model);

struct UniformInstance {
    std::vector<std::vector<int32_t>> clauses;
    // With `planted`: the model, one value a variable (variable 1 first).
    std::vector<bool> model;
};

// Throws InputError naming the option when k is not from 2 to the number
// of variables (and at most 64), the variables not from 1 to 2147483646,
// the ratio not a finite number above 0, or the instance beyond 2^28
// literals.
UniformInstance generate_uniform_ksat(const UniformKsat &model);

// The instance in DIMACS: comment lines naming the model, its figures and
// the seed ("c expected: sat" when planted), the "p cnf" line, the clauses.
std::string uniform_ksat_dimacs(const UniformKsat &model, const UniformInstance &instance);

// The planted model as "v" lines ("v 1 -2 3 ... 0"), as verify reads them.
std::string planted_model_text(const UniformInstance &instance);

}  // namespace velk::host

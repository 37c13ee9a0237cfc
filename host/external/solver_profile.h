// What velk knows of another solver's program, as data: how to start it
// (its command line: file or standard input, seed, flip limit), how it
// seeds (seed numbers it would map to one run are never handed over), and
// how its output says what the competition's lines do not (its flips, a
// status in words of its own, a model without "v"). The table velk carries
// is a JSON object, one member a solver; a user's file of the same form
// (--solver-profiles) adds solvers or replaces them by name.
//
//   "name": {
//     "programs": ["name on PATH", ...],   looked up in order
//     "command": "{program} ... {file} {seed}",
//     "command_with_flips": "{program} ... {flips} ...",   optional
//     "seeds": {"offset": 1, "largest": 2147483647},   optional
//     "environment": {"NAME": "{seed}"},   optional
//     "flips": "regular expression with one capture group",   optional
//     "claims": {"^WHOLE LINE$": "satisfiable|unsatisfiable|unknown"},
//     "bare_values": true   optional: lines of literals without "v"
//   }
//
// The templates are --solver-command's, {program} standing for the
// program found; seed number i reaches the solver as offset + i, and a
// seed past "largest" is refused (a generator seeded from an unsigned int
// maps 2^32 + i to i).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/competition_output.h"

namespace velk::host {

struct SolverProfile {
    std::string name;
    std::vector<std::string> programs;
    std::string command;
    std::optional<std::string> command_with_flips;
    uint64_t seed_offset = 0;
    uint64_t largest_seed = UINT64_MAX;
    // NAME and value template, in name order.
    std::vector<std::pair<std::string, std::string>> environment;
    std::shared_ptr<const OutputPatterns> patterns;
    // The pattern texts, for the record.
    std::optional<std::string> flips_pattern;
};

// The profiles velk carries, with those of the JSON file `user_file`
// (when given) added or put in their place. Throws InputError naming the
// file and the member for a profile that is not of the form above.
std::map<std::string, SolverProfile> solver_profiles(const std::optional<std::string> &user_file);

// `patterns` with `flips` (a user's --solver-flips) in place of its flips
// pattern; InputError when it is no regular expression with one group.
std::shared_ptr<const OutputPatterns> with_flips_pattern(
    const std::shared_ptr<const OutputPatterns> &patterns, const std::string &flips);

}  // namespace velk::host

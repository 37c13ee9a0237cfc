// An external solver as a campaign runs it: the program velk starts (a
// profile's, or a user's command), how each run of it is asked (seed as
// the solver takes it, flip limit, the file on standard input, its
// environment), how its output is read, and which program ran the search
// (whose SHA-256 the lines record).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/external/external_solve.h"
#include "host/external/solver_command.h"
#include "host/external/solver_files.h"
#include "host/external/solver_profile.h"

namespace velk::host {

// What the user asked for: --solver, --solver-binary, --solver-command,
// --solver-flips, --solver-profiles and --max-flips.
struct ExternalSolverOptions {
    std::optional<std::string> profile;
    std::optional<std::string> binary;
    std::optional<std::string> command;
    std::optional<std::string> flips_pattern;
    std::optional<std::string> profiles_file;
    std::optional<uint64_t> max_flips;

    bool given() const { return profile || command; }
};

struct ExternalSolver {
    SolverProgram program;
    // The profile's name, when one applies.
    std::optional<std::string> profile;
    std::shared_ptr<const OutputPatterns> patterns;
    uint64_t seed_offset = 0;
    uint64_t largest_seed = UINT64_MAX;
    std::vector<std::pair<std::string, std::string>> environment;
    std::optional<uint64_t> max_flips;
    // The program that runs the search, and its SHA-256: the one velk
    // starts, unless a profile or --solver-binary names it (a wrapper's
    // solver); `declared` says which.
    std::string search_program;
    std::string search_sha256;
    bool declared = false;
    // Those programs and the files the template's words name, as hashed
    // before the first run, watched for a change at each (solver_files.h).
    std::shared_ptr<SolverFiles> files;
    // Whether a run's output can give its flips at all.
    bool reads_flips() const { return patterns && patterns->flips; }

    // The seed the solver is handed for seed number `seed_number` (the
    // profile's offset added); InputError when it cannot take it.
    uint64_t solver_seed(uint64_t seed_number) const;
    // The run of the pair (`file`, seed number `seed_number`).
    ExternalRunRequest run_request(const std::string &file, uint64_t seed_number) const;
};

// The solver the options name. Throws InputError for a profile velk does
// not know, a profile file or template it refuses, a flip limit the
// command cannot take (or a {flips} without one), and SolverExecError
// when a program is not found or cannot be read.
ExternalSolver prepare_external_solver(const ExternalSolverOptions &options);

}  // namespace velk::host

// How one isolated solve is shown to a user: the satisfiability-competition
// text (comment, status and value lines) or one JSON object.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/isolated_solve.h"
#include "host/run/solve_tries.h"

namespace velk::host {

// What reproduces a solve: the input, the seed, the budget, the module and
// velk itself, printed with every outcome.
struct RunRecord {
    // The file's path ("standard input" for -), or "track TEXT" when generated.
    std::string input;
    // SHA-256 of the challenge text (decompressed; for a generated
    // challenge, of the JSON form velk generate prints).
    std::string input_sha256;
    Seed seed{};
    int64_t fuel_budget = 0;
    // The solver's flip budget for the challenge's size, when velk knows the
    // module's solver (named in `solver`); absent otherwise, and without
    // variables.
    std::optional<uint64_t> max_flips;
    // The name of the module's solver, when velk knows it (known_solver.h):
    // the figures above that are the solver's are labelled with it.
    std::optional<std::string> solver;
    uint64_t memory_limit = 0;
    // The --timeout and --cpu-limit given, in seconds (with tries, for all
    // of them together); absent when not given.
    std::optional<double> timeout_seconds;
    std::optional<double> cpu_limit_seconds;
    // The hyperparameter text handed to the module; absent for none.
    std::optional<std::string> hyperparameters;
    std::string module_path;
    // The module file's SHA-256 (build_identity.h), and its counting
    // build's when one counted the flips (flip_count.h).
    std::string module_sha256;
    std::optional<std::string> counting_sha256;
    std::string velk_build;
    // The challenge's reading (or generation) by velk, which the outcome's
    // wall and CPU times include.
    std::optional<double> read_seconds;
    // Notes for the reader of the "c" lines, one line each, after the run's
    // settings (the JSON form carries none).
    std::vector<std::string> notes;
};

// The "v" lines of an assignment: signed literals, variable 1 first, at most
// 80 characters per line, the last line ended by " 0".
std::string value_lines(const std::vector<uint8_t> &variables);

// "c" lines with what the run was, the metering figures and how the solve
// ended, then `more_comments` (whole "c" lines), then "s SATISFIABLE" and
// the value lines, or "s UNKNOWN".
std::string competition_output(const ChallengeValue &challenge, const RunRecord &run,
                               const IsolatedOutcome &outcome,
                               const std::string &more_comments = "");

// The "c" lines of a solve's tries, for competition_output: a line per try
// (its seed, status, fuel, wall and CPU time), then how many ran and why
// they stopped, and the totals.
std::string tries_comments(const TriesRun &run, const TryBounds &bounds);

// The tries as JSON members added to outcome_json's object: "tries" (per
// try: seed, seed_number where it is one, status, fuel_used, flips, wall_seconds,
// cpu_seconds, peak_rss_bytes), "solved_on_try" (counting from 1; null when
// none was satisfied), "tries_ended" ("satisfied", "count", "time", "fuel"
// or "failure"), "total_fuel_used", "total_wall_seconds" and
// "total_cpu_seconds"; "flips" becomes the flips of all tries.
void add_tries_json(nlohmann::ordered_json &out, const TriesRun &run);

// The JSON object: reports (each a string of 0/1, variable 1 first), error,
// fuel_remaining, runtime_signature, the three memory figures (null where
// the child's end left them unknown), status, fuel_used, flips and
// last_try_flips (null where not known, flips_note then saying why when
// there is a reason to tell), wall_seconds,
// cpu_seconds and peak_rss_bytes (of the solve's process; null where the
// kernel gave none), and signature (fuel_exhausted), signal (signal) or
// refused_bytes (memory_limit) where they apply; then the run record: input,
// input_sha256, seed, fuel_budget, max_flips, memory_limit, hyperparameters
// and hyperparameters_sha256 (null for none), module, module_sha256,
// counting_sha256 (null without a counting build), velk.
nlohmann::ordered_json outcome_json(const RunRecord &run, const IsolatedOutcome &outcome);

}  // namespace velk::host

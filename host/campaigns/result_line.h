// The result line of one (instance, seed) pair of a campaign: everything a
// user needs to reproduce it, as one JSON object or one CSV row.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "host/campaigns/batch.h"
#include "host/run/isolated_solve.h"

namespace velk::host {

// What every line of a campaign records of the campaign itself.
struct CampaignIdentity {
    std::string module_path;
    // The module's build identity (module_identity).
    std::string module_sha256;
    // velk's build (velk_build_description).
    std::string velk_build;
    // The budget asked for; absent when the module's own applies.
    std::optional<int64_t> fuel;
    // The memory each solve may hold; absent for none.
    std::optional<uint64_t> memory_limit;
    // The time each solve may take (--timeout); absent for none.
    std::optional<double> timeout_seconds;
    // The CPU time each run's process tree may take (--cpu-limit); absent
    // for none.
    std::optional<double> cpu_limit_seconds;
    // The module's solver, when velk knows it: max_flips is its figure.
    std::optional<std::string> solver;
    // For a campaign of an external solver (module_path and module_sha256
    // then empty): its command's template, its program file and that
    // file's SHA-256.
    std::string solver_command;
    std::string solver_program;
    std::string solver_sha256;
    // The profile that reads its output and seeds it, when one does; the
    // program that runs the search when a wrapper starts it (whose SHA-256
    // is solver_sha256 then); its flip limit per run.
    std::optional<std::string> solver_profile;
    std::optional<std::string> solver_binary;
    std::optional<uint64_t> max_flips;
    // The SHA-256 of the other files its runs are made of, when there are
    // any (SolverFiles::other_files_sha256).
    std::optional<std::string> solver_files_sha256;
    // For a module's campaign: the SHA-256 of the counting build that
    // counts its flips (flip_count.h), when there is one.
    std::optional<std::string> counting_sha256;
    // The hyperparameter text handed to the module; absent for none.
    std::optional<std::string> hyperparameters;
    // Tries per pair (batch --tries), when more than one.
    std::optional<uint64_t> max_tries;
};

// The fields of a result line that say which campaign it belongs to, as
// result_line_json writes them for `identity`: module, module_sha256,
// counting_sha256, velk, fuel_budget, memory_limit, timeout, cpu_limit,
// hyperparameters, max_tries, solver_command, solver_sha256 and
// solver_files_sha256 (null where absent).
nlohmann::ordered_json campaign_fields(const CampaignIdentity &identity);

// Checks what every reader of result lines relies on: `line` is an object
// with "instance" (a string, or null beside a "track" string), "seed" (64
// hex digits), "status" (one of the solve statuses) and "wall_seconds" (a
// finite number from 0 to 10^10), and each other field it has of the
// writer's type and range (counts and figures whole numbers at least 0,
// digests 64 hex digits, texts strings; null where a figure may be
// unknown). Throws std::invalid_argument naming `where` and the field.
void check_result_line(const nlohmann::json &line, const std::string &where);

// The fields, in order: set, instance (the path; null for a generated
// challenge), track (generated challenges only), instance_sha256,
// seed_number, seed, status, fuel_used, fuel_budget, max_flips, flips (of
// all tries together; null where a try's are not known), last_try_flips,
// solver,
// runtime_signature, total_memory_usage, curr_memory_usage,
// max_memory_usage, num_reports, reports_sha256, wall_seconds, cpu_seconds
// (user + system) and peak_rss_bytes (of the solve's process), memory_limit,
// timeout, hyperparameters (the text; null for none) and
// hyperparameters_sha256, max_tries, tries, last_seed and, where the last
// try's fuel is not known, finished_tries_fuel (with tries), module,
// module_sha256, counting_sha256, velk, then error, signature or signal
// where they apply. Figures the child's end left unknown are null.
nlohmann::ordered_json result_line_json(const CampaignPair &pair, const IsolatedOutcome &outcome,
                                        const CampaignIdentity &identity);

// The line of an external solver's run, with the same fields in the same
// order: the module's and fuel's figures null, and wall_seconds followed by
// cpu_seconds and peak_rss_bytes (the kernel's accounting of the run's
// process); module and module_sha256 null, and after velk: solver_command
// (the template as given), solver (the program file), solver_sha256,
// solver_files_sha256 where the template names other files, model
// (what the check of a claimed model found, external_outcome.h; null
// without a claim of satisfiability), then error or signal where they
// apply, output_cut and descendants_killed where true.
nlohmann::ordered_json external_result_line_json(const CampaignPair &pair,
                                                 const ExternalOutcome &outcome,
                                                 const CampaignIdentity &identity);

// The CSV header line and one row: the fields above, every one a column
// (empty where a line lacks it), quoted where a value needs it.
std::string result_csv_header();
std::string result_csv_row(const nlohmann::ordered_json &line);

// The pair a result line is about: its instance (path, or "track " and the
// track text) and its seed (hex), as pair_key joins them. Throws
// std::invalid_argument naming `where` when the line lacks them.
std::string result_pair_key(const nlohmann::json &line, const std::string &where);

// The instance a result line is about, as result_pair_key names it.
std::string result_instance_name(const nlohmann::json &line, const std::string &where);

}  // namespace velk::host

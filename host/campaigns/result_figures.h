// What the summaries and comparisons of campaigns read of a result line:
// how the pair ended, what it measured, and which configuration ran it.
// Lines of an older velk lack the CPU time, the peak memory and the
// hyperparameter text: those read as absent, never as 0.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <tuple>

namespace velk::host {

// What the views count as solved: a satisfying model velk checked, or that
// and a claim of unsatisfiability (a complete solver's, which velk cannot
// check). Every view (summarize, compare, plot, report) takes one rule,
// the default the same in all.
enum class SolvedRule { Satisfiable, SatisfiableOrUnsatisfiable };
inline constexpr SolvedRule kDefaultSolvedRule = SolvedRule::Satisfiable;

// "sat" or "sat+unsat", as --solved names it; parse_solved_rule reads it
// back (throws InputError naming the option otherwise).
const char *solved_rule_name(SolvedRule rule);
SolvedRule parse_solved_rule(const std::string &name);

// What the rule counts solved, in a few words for a view's notes: "a model
// velk checked (--solved sat)".
std::string solved_rule_text(SolvedRule rule);

struct ResultFigures {
    // Any status text: velk's own, or one another tool writes ("wrong").
    std::string status;
    std::optional<double> fuel_used;
    std::optional<double> wall_seconds;
    // User + system time of the solve's process.
    std::optional<double> cpu_seconds;
    // The solve process's peak resident memory.
    std::optional<double> peak_rss_bytes;

    // Flips of all tries together, where the runner counts them.
    std::optional<double> flips;

    // A pair is solved when it is "satisfied" (its model checked), or, when
    // `rule` counts them, "unsatisfiable" (a claim that no verified model
    // and no expected answer contradicts: those are "wrong"). Every other
    // status, one velk does not know included, is not.
    bool solved(SolvedRule rule) const {
        return status == "satisfied" ||
               (rule == SolvedRule::SatisfiableOrUnsatisfiable && status == "unsatisfiable");
    }
};

// The status text of a run that gave a wrong answer (a solver velk ran
// outside its module, whose answer failed the check).
inline constexpr const char *kWrongStatus = "wrong";

// Reads "status" (a string) and the figures "fuel_used", "wall_seconds",
// "cpu_seconds", "peak_rss_bytes" and "flips" (each a number of at least 0, null or
// missing) of one line. Throws std::invalid_argument naming `where` and the
// field when one is of the wrong kind.
ResultFigures result_figures(const nlohmann::json &line, const std::string &where);

// The configuration a line was run with: the module's build (its SHA-256,
// else its path) or the external solver's program, the fuel budget, and the
// SHA-256 of the hyperparameter text ("" for none; a line of an older velk
// records none). Two lines of one campaign have equal configurations.
struct Configuration {
    // For an external solver's line: its program's SHA-256 and its command.
    std::string module;
    std::string solver_command;
    std::string budget;
    std::string hyperparameters_sha256;
    // The text itself, for the reader: not part of the comparison.
    std::string hyperparameters;
    // The time limit and the tries per pair ("" for none, or one try).
    std::string timeout;
    std::string max_tries;
    // The CPU limit of a run ("" for none).
    std::string cpu_limit;
    // What tells two configurations apart, in order.
    auto fields() const {
        return std::tie(module, solver_command, budget, hyperparameters_sha256, timeout, max_tries,
                        cpu_limit);
    }
    bool operator==(const Configuration &other) const { return fields() == other.fields(); }
    bool operator<(const Configuration &other) const { return fields() < other.fields(); }
};
Configuration result_configuration(const nlohmann::json &line);

// ", timeout T s, CPU limit C s, tries N", each where the configuration
// has it.
std::string limits_text(const Configuration &configuration);

// "module M, budget B", and ", hyperparameters TEXT" when there is one;
// "solver command 'C' (program P)" for an external solver's.
std::string configuration_text(const Configuration &configuration);

// A short name of what ran a line, for legends and for choosing it: the
// module's file name and the first 8 digits of its SHA-256
// ("sat_maximize.so facff115"; then ", settings " and the start of the
// hyperparameter text's SHA-256 where one was given), or an external solver's command with its
// program's file name for its path ("cadical -q --seed={seed} {file}").
std::string runner_label(const nlohmann::json &line);

// The name a legend or a table gives the runner of a line: a solver
// profile's name where the line records one ("solver_profile"), else the
// file name of the external solver's program or of the module ("cadical",
// "sat_maximize.so"); never a whole command line.
std::string runner_short_name(const nlohmann::json &line);

// Whether `name` chooses the runner `label`: it is the label, or the
// label's beginning up to a space ("cadical", "sat_maximize.so").
bool runner_named(const std::string &label, const std::string &name);

}  // namespace velk::host

// The options every view of result lines shares (summarize, compare, plot,
// report): what counts as solved, the answers known in advance, and which
// instances to show; and the steps they take alike with them.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/campaigns/plot_data.h"
#include "host/campaigns/result_views.h"

namespace velk::cli {

struct ViewOptions {
    std::string solved = host::solved_rule_name(host::kDefaultSolvedRule);
    std::vector<std::string> expect_files;
    std::optional<std::string> only;
    std::optional<std::string> instances;
    std::vector<std::string> sets;
};

// --solved sat|sat+unsat, --expect FILE, --only sat, --instances GLOB and
// --sets NAMES.
void add_view_options(CLI::App &command, ViewOptions &options);

// The options read: the rule, the expected answers (of the --expect files,
// read with `input_limit`) and the selection. Throws InputError naming the
// option or the file at fault.
struct ViewRules {
    host::SolvedRule solved = host::kDefaultSolvedRule;
    host::ExpectedAnswers expected;
    host::InstanceSelection selection;
};
ViewRules view_rules(const ViewOptions &options, uint64_t input_limit);

// Judges the claims of every line of `files` (judge_claims), the answers
// known taken also from the "c expected:" comments of the instance files
// the lines name.
host::JudgedClaims judge_views(ViewRules &rules,
                               const std::vector<std::vector<host::ResultLine> *> &files);

// Keeps in each of `files` the lines of the selected instances.
void select_views(const ViewRules &rules,
                  const std::vector<std::vector<host::ResultLine> *> &files);

// Prints view_notes on standard error as "velk COMMAND: note: ...".
void print_view_notes(const char *command, const host::JudgedClaims &judged,
                      const std::vector<std::vector<host::ResultLine> *> &files,
                      host::SolvedRule rule);

// --label values of plot and report: NAME names the next file's curves
// (in order), RUNNER=TEXT the runner RUNNER (its name in a legend, or the
// start of it up to a space) in every file.
struct Labels {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> runners;
};
Labels split_labels(const std::vector<std::string> &labels);

// Gives every file the runner labels, refusing one that names no runner
// of any line (a file label with '=' in it reads as one).
void apply_runner_labels(const Labels &labels, std::vector<host::LabelledResults> &results);

// The result files of plot and report, each read with `input_limit` as one
// verdict per pair (as summarize and compare read them) and named by its
// --label or its file name, with the runner labels given, the claims
// judged and the selected instances kept. Says on standard error, as "velk
// COMMAND: ...", which last lines were cut short, how many repeated lines
// were counted once, and the view notes.
std::vector<host::LabelledResults> read_viewed_results(const char *command,
                                                       const std::vector<std::string> &paths,
                                                       const Labels &labels, ViewRules &rules,
                                                       uint64_t input_limit);

// The footer paragraph the views' help shares.
extern const char kViewOptionsHelp[];

}  // namespace velk::cli

// velk compare: two result files side by side, paired by (instance, seed).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/compare.h"
#include "host/campaigns/comparison_text.h"
#include "host/campaigns/result_figures.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "options.h"
#include "view_options.h"

namespace velk::cli {

namespace {

// Ends without a newline: add_compare_command adds one and then the help of the view options.
constexpr char kFooter[] = R"(
Pairs the result lines of A and B by (instance, seed) and prints:
  - each side's file and configuration (module build or external solver,
    fuel budget, hyperparameter text, timeout, CPU limit and tries where
    the lines record them), the pairs in both and in one only;
  - how many were solved by both, by A only, by B only and by neither, and
    McNemar's exact test on the pairs one side alone solved (two-sided
    binomial on the discordant pairs): does one side solve more?
  - on the pairs both solved, the fuel, wall and CPU ratios B/A (median and
    quartiles by nearest rank) and a two-sided exact sign test of each (ties
    left out): does B use less? A ratio that means nothing (fuel 0 on a
    side, as an unmetered module charges none) is not computed, and said so;
  - the penalised average time (PAR-2) of each side: a solved pair counts
    its time, an unsolved one 2 x --timeout (a pair solved after the timeout
    counts unsolved), or --penalty SECONDS; without either, the timeout
    that every line records, when they were all run with the same one; CPU
    time's against the CPU limit every line records (--cpu-limit), when
    they record one and no --penalty is given;
  - wrong answers, if any; the pairs whose status differs, split into
    "solved by one only" and "both unsolved, different endings" (by ending);
  - the pairs whose reports differ (their number or SHA-256), which for two
    builds of the same module must be none.
--by instance adds a table of the same per instance. A file may hold the
lines of several solvers (the module's and external solvers' of batch
--solver-command, concatenated): --a-solver and --b-solver choose one for
each side, by its name as plot's legend gives it (a module's file name,
an external solver's command; its first word will do), so one file can be
compared with itself (velk compare all.jsonl all.jsonl --a-solver
sat_maximize.so --b-solver cadical). Lines of an older
velk lack the CPU time: its figures are left out, and said so. A last line
cut short is left out.

Examples:
  velk compare baseline.jsonl candidate.jsonl --timeout 60
  velk compare old-build.jsonl.xz new-build.jsonl --by instance --penalty 600)";

// The optional fields tell "not given" from any value, which decides where the penalties come
// from. timeout and penalty exclude each other, and penalty_of refuses the two together.
struct CompareOptions {
    std::string a, b;
    uint64_t input_limit = host::kDefaultInputLimit;
    std::optional<double> timeout;
    std::optional<double> penalty;
    std::optional<std::string> by;
    // The runner (runner_label) of each side, for a file holding several.
    std::optional<std::string> a_runner, b_runner;
    ViewOptions view;
};

// A last line cut short is a warning and not a failure, since a campaign that was stopped may
// still be compared. The warning goes to standard error and leaves the comparison alone on
// standard output.
host::ResultLines read_side(const std::string &path, uint64_t limit) {
    host::ResultLines lines = host::read_result_file(path, limit);
    if (lines.last_line_cut)
        std::fprintf(stderr, "velk compare: the last line of %s was cut short; left out.\n",
                     host::input_name(path).c_str());
    return lines;
}

// The lines of one side: those of the runner `chosen` names, or the whole
// file when it names none. Two runners on one side would pair one pair's
// lines of different solvers: refused, with the names to choose from.
std::vector<host::ResultLine> one_runner(std::vector<host::ResultLine> lines,
                                         const std::string &path,
                                         const std::optional<std::string> &chosen,
                                         const char *option) {
    // Gathers the labels of the whole file, in order of first appearance and including runners not
    // chosen, so that both refusals below can offer every name.
    std::vector<std::string> labels;
    std::vector<host::ResultLine> kept;
    for (host::ResultLine &line : lines) {
        // The label is taken before the line is moved into the kept ones; afterwards the line's
        // value could no longer be relied on.
        std::string label = host::runner_label(line.value);
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
        if (!chosen || host::runner_named(label, *chosen)) kept.push_back(std::move(line));
    }
    std::string listed;
    for (const std::string &label : labels) listed += (listed.empty() ? "'" : ", '") + label + "'";
    std::string name = host::input_name(path);
    // Only a choice that matches nothing is refused. A file with no lines and no choice made
    // passes through as an empty side.
    if (chosen && kept.empty())
        throw host::InputError(std::string(option) + " '" + host::escaped(*chosen) +
                               "' names none of what ran " + name + ": " + listed + ".");
    // Counted again over the kept lines, because one chosen name may fit several runners, such as
    // two commands that begin with the same word.
    std::set<std::string> runners;
    for (const host::ResultLine &line : kept) runners.insert(host::runner_label(line.value));
    if (runners.size() > 1)
        throw host::InputError(name + " holds the lines of several solvers (" + listed +
                               "): choose one with " + option +
                               " NAME (its first word will do when no other begins so).");
    return kept;
}

// Gives what an unsolved pair counts and the limit beyond which a solved one counts as unsolved.
// --timeout 60 gives 120 and 60; --penalty 600 gives 600 and no limit. With neither option the
// result is empty, and penalties_of turns to the limits the lines record.
std::optional<host::Penalty> penalty_of(const CompareOptions &options) {
    if (options.timeout && options.penalty)
        throw host::InputError(
            "give --timeout (an unsolved pair counts twice it) or --penalty (what an unsolved "
            "pair counts), not both.");
    if (options.timeout) return host::Penalty{2 * *options.timeout, *options.timeout};
    if (options.penalty) return host::Penalty{*options.penalty, std::nullopt};
    return std::nullopt;
}

// The option's penalty, else the time limit the lines record, for wall
// time; for CPU time the CPU limit the lines record (unless --penalty says
// what an unsolved pair counts), else the same as wall time's.
host::Penalties penalties_of(const CompareOptions &options,
                             const std::optional<host::Penalty> &given, const host::ResultLines &a,
                             const host::ResultLines &b) {
    // Both times start from the option's penalty, and the two steps below replace it where the
    // lines know better. When no option is given and no limit is recorded, both stay empty.
    host::Penalties penalties{given, given};
    // A recorded time limit of 60 gives 120 and 60 for wall and CPU time alike. The CPU part is
    // provisional, so this step has to come before the next one.
    if (!given)
        if (std::optional<double> limit = host::recorded_time_limit(a.lines, b.lines))
            penalties.wall = penalties.cpu = host::Penalty{2 * *limit, *limit};
    // Tests --penalty and not `given`, so --timeout does not keep a recorded CPU limit out. With
    // --timeout 60 and a recorded CPU limit of 100, wall time gets 120 and 60 while CPU time gets
    // 200 and 100.
    if (!options.penalty)
        if (std::optional<double> limit = host::recorded_cpu_limit(a.lines, b.lines))
            penalties.cpu = host::Penalty{2 * *limit, *limit};
    return penalties;
}

// The options are checked before the files are read, so that a contradiction between them is
// reported without waiting for two large files.
ExitStatus run_compare(const CompareOptions &options) {
    if (options.by && *options.by != "instance")
        throw host::InputError("--by: '" + host::escaped(*options.by) +
                               "' is no view of compare; the one there is: instance.");
    std::optional<host::Penalty> given = penalty_of(options);
    ViewRules rules = view_rules(options.view, options.input_limit);
    host::ResultLines a = read_side(options.a, options.input_limit),
                      b = read_side(options.b, options.input_limit);
    // A model in either file contradicts a claim in the other.
    host::JudgedClaims judged = judge_views(rules, {&a.lines, &b.lines});
    // Runners are chosen only after judging, so the judgement is given the lines of the solvers
    // that neither side picked too. The choice has to come before the pairing, where lines of two
    // solvers would fall on the same instance and seed.
    a.lines = one_runner(std::move(a.lines), options.a, options.a_runner, "--a-solver");
    b.lines = one_runner(std::move(b.lines), options.b, options.b_runner, "--b-solver");
    // Works on both lists through their addresses. The notes, the penalties and the comparison
    // below read the lists as this call leaves them, so it has to come first.
    select_views(rules, {&a.lines, &b.lines});
    print_view_notes("compare", judged, {&a.lines, &b.lines}, rules.solved);
    // Campaigns run with one --timeout (or --cpu-limit) say so in every
    // line: PAR-2 needs no option then.
    host::Penalties penalties = penalties_of(options, given, a, b);
    // Pairs the two lists under the same rule of what counts as solved that the notes and the
    // table per instance are given.
    host::Comparison comparison = host::compare_results(a.lines, b.lines, penalties, rules.solved);
    std::string text = host::comparison_text(comparison, host::input_name(options.a),
                                             host::input_name(options.b), penalties);
    // The table is computed from the same lists, penalties and rule as the summary, so that the
    // two can be read together.
    if (options.by)
        text += "\n" + host::instance_comparison_text(
                           host::compare_by_instance(a.lines, b.lines, penalties, rules.solved),
                           penalties);
    // The text is written in one go once it is complete: an exception while it is being built
    // leaves no half comparison on standard output.
    host::write_standard_output(text);
    // Means "done". Which side did better, or whether answers differed, does not show in the exit
    // status.
    return ExitStatus::Unknown;
}

}  // namespace

// The parser fills the shared options through references, and the returned function's copy of the
// pointer keeps them alive until the command has run.
Command add_compare_command(CLI::App &app) {
    auto options = std::make_shared<CompareOptions>();
    auto *command = app.add_subcommand(
        "compare",
        "Compare two result files pair by pair: solved counts, time and fuel ratios, PAR-2, tests");
    command->footer(std::string(kFooter) + "\n" + kViewOptionsHelp);
    // The empty type name keeps CLI11 from printing a type beside the positional argument in the
    // help.
    command->add_option("A", options->a, "Result file of the baseline")->type_name("")->required();
    command->add_option("B", options->b, "Result file compared with it")->type_name("")->required();
    command
        ->add_option("--timeout", options->timeout,
                     "The campaign's time limit: PAR-2 counts an unsolved pair 2 x SECONDS")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    command
        ->add_option("--penalty", options->penalty,
                     "What an unsolved pair counts in the penalised average, instead")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    // Has no check attached, so an unknown view gets through the parser and is refused by
    // run_compare, in its own words.
    command->add_option("--by", options->by, "Add a table per instance: --by instance")
        ->type_name("VIEW");
    command
        ->add_option("--a-solver", options->a_runner,
                     "A's lines of this module or solver, when A holds several (as named in "
                     "its legend: 'sat_maximize.so', 'cadical')")
        ->type_name("NAME");
    command->add_option("--b-solver", options->b_runner, "B's lines of this module or solver")
        ->type_name("NAME");
    // One limit serves both result files, each read under it, and is handed to view_rules as well.
    add_input_limit_option(*command, options->input_limit);
    add_view_options(*command, options->view);
    return Command{command, [options] { return run_compare(*options); }};
}

}  // namespace velk::cli

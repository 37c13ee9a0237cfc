// velk compare: two result files side by side, paired by (instance, seed).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "host/campaigns/compare.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/run/solve_status.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Pairs the result lines of A and B by (instance, seed) and prints: the pairs
in both and in one only; how many were solved by both, by A only, by B only
and by neither; the fuel ratio B/A (median and quartiles) on the pairs both
solved; a two-sided exact sign test of whether B uses less or more fuel than
A on those pairs (ties left out), with its p-value; how many pairs ended
with another status; and the pairs whose reports differ (their number or
their SHA-256), which for two builds of the same module must be none. A last line cut short is left out.

Examples:
  velk compare baseline.jsonl candidate.jsonl
  velk compare old-build.jsonl.xz new-build.jsonl)";

struct CompareOptions {
    std::string a, b;
    uint64_t input_limit = host::kDefaultInputLimit;
};

host::ResultLines read_side(const std::string &path, uint64_t limit) {
    host::ResultLines lines = host::read_result_file(path, limit);
    if (lines.last_line_cut)
        std::fprintf(stderr, "velk compare: the last line of %s was cut short; left out.\n",
                     host::input_name(path).c_str());
    return lines;
}

ExitStatus run_compare(const CompareOptions &options) {
    host::ResultLines a = read_side(options.a, options.input_limit),
                      b = read_side(options.b, options.input_limit);
    host::Comparison comparison = host::compare_results(a.lines, b.lines);
    std::string text =
        host::comparison_text(comparison, host::input_name(options.a), host::input_name(options.b));
    std::fputs(text.c_str(), stdout);
    host::flush_standard_output();
    return ExitStatus::Unknown;
}

}  // namespace

Command add_compare_command(CLI::App &app) {
    auto options = std::make_shared<CompareOptions>();
    auto *command = app.add_subcommand(
        "compare", "Compare two result files pair by pair: solved counts, fuel ratio, sign test");
    command->footer(kFooter);
    command->add_option("A", options->a, "Result file of the baseline")->type_name("")->required();
    command->add_option("B", options->b, "Result file compared with it")->type_name("")->required();
    add_input_limit_option(*command, options->input_limit);
    return Command{command, [options] { return run_compare(*options); }};
}

}  // namespace velk::cli

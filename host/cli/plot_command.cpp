// velk plot: the pictures of campaigns, drawn from their result files.
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/plot_data.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/plot/chart_file.h"
#include "options.h"
#include "view_options.h"

namespace velk::cli {

namespace {

// Before the input forms (input_file.h), and after them.
constexpr char kFooterStart[] = R"(
Draws from result lines of velk batch ()";
constexpr char kFooter[] = R"():
  --kind cactus        solved (instance, seed) pairs against fuel used: for
                       each curve the solved pairs sorted by fuel, the k-th
                       point at (k, fuel of the k-th); the default
  --kind cactus-wall   the same against wall time
  --kind cactus-cpu    the same against CPU time
  --kind cactus-flips  the same against flips (where the runners count them)
  --kind scatter       two curves' fuel per pair, the first across and the
                       second up, both axes log: pairs both solved as discs,
                       the others as rings at the edge (the budget where the
                       lines share one, else beyond the largest figure), with
                       the diagonal y = x
  --kind scatter-wall  the same with wall time (the edge at the timeout the
                       lines record, or --timeout)
  --kind scatter-cpu   the same with CPU time (the edge at --timeout, else
                       the CPU limit the lines record, else their timeout)
  --kind scatter-flips the same with flips (no limit: the edge beyond the
                       largest figure)
  --kind rld           the run-length distribution: per curve, the fraction
                       of its pairs solved within x flips (the empirical CDF
                       of the solved pairs' flips, a step of 1/n for each of
                       its n pairs), flips on a log axis
  --kind rld-cpu       the same with CPU time
  --kind seeds         the fuel each seed used on one --instance (its path
                       as the lines name it, or "track " and the track),
                       solved seeds as discs, the others as rings
One curve per result file (named by --label, in order, else by the file),
or per module when one file holds several. A curve or point with nothing to
put on a log axis (fuel 0 of an unmetered module or another solver, a line
without the figure) is left out with a note on standard error. The
picture's form follows the name of --output: .svg, .png or .pdf; --size
WIDTHxHEIGHT in pixels (PNG) or points (SVG, PDF), 800x500 by default. A
build without cairo (the Arm cross build) says so and draws nothing.

Examples:
  velk plot baseline.jsonl candidate.jsonl --output cactus.svg
  velk plot baseline.jsonl candidate.jsonl --kind scatter --output scatter.pdf
  velk plot results.jsonl --kind cactus-wall --size 1200x750 --output wall.png
  velk plot results.jsonl --kind seeds --instance uf50/uf50-01.cnf --output seeds.png)";

// The values of one velk plot call, filled by CLI11 and read by run_plot. Kind and size stay plain
// text until run_plot interprets them.
struct PlotOptions {
    std::vector<std::string> files;
    std::string output;
    std::string kind = "cactus";
    // Optional so that run_plot can tell a missing --instance from a given one: seeds needs it,
    // and other kinds refuse it.
    std::optional<std::string> instance;
    std::vector<std::string> labels;
    std::string size = "800x500";
    // Empty unless --timeout is given; chart_of_kind passes it on in that form to the scatter
    // charts.
    std::optional<double> timeout_seconds;
    uint64_t input_limit = host::kDefaultInputLimit;
    ViewOptions view;
};

// The chart of --kind, or std::nullopt for a kind velk does not draw.
std::optional<host::Chart> chart_of_kind(const PlotOptions &options,
                                         const std::vector<host::LabelledResults> &results,
                                         host::SolvedRule rule) {
    using host::PlotMeasure;
    // Each name picks a chart form and the measure it draws: "scatter-cpu" is the scatter form
    // over CPU time, and a name without a suffix takes fuel for cactus and scatter but flips for
    // rld. A new kind needs a line here, and its name in the option's help, the footer and the
    // refusal message of run_plot.
    const std::string &kind = options.kind;
    host::ScatterLimit limit{options.timeout_seconds};
    if (kind == "cactus") return host::cactus_chart(results, PlotMeasure::Fuel, rule);
    if (kind == "cactus-wall") return host::cactus_chart(results, PlotMeasure::WallTime, rule);
    if (kind == "cactus-cpu") return host::cactus_chart(results, PlotMeasure::CpuTime, rule);
    if (kind == "scatter") return host::scatter_chart(results, PlotMeasure::Fuel, limit, rule);
    if (kind == "scatter-wall")
        return host::scatter_chart(results, PlotMeasure::WallTime, limit, rule);
    if (kind == "scatter-cpu")
        return host::scatter_chart(results, PlotMeasure::CpuTime, limit, rule);
    if (kind == "cactus-flips") return host::cactus_chart(results, PlotMeasure::Flips, rule);
    if (kind == "scatter-flips")
        return host::scatter_chart(results, PlotMeasure::Flips, limit, rule);
    if (kind == "rld") return host::run_length_chart(results, PlotMeasure::Flips, rule);
    if (kind == "rld-cpu") return host::run_length_chart(results, PlotMeasure::CpuTime, rule);
    // The dereference relies on run_plot having refused seeds without an instance; a new caller
    // must make the same test first.
    if (kind == "seeds") return host::seed_chart(results, *options.instance, rule);
    return std::nullopt;
}

// Checks the options first, then reads the results, builds the chart and writes it last. Bad input
// leaves as an InputError, so the picture is written only when the steps before it have passed.
ExitStatus run_plot(const PlotOptions &options) {
    // Only labels.files is counted against the result files below; a RUNNER=TEXT label names a
    // runner and takes no file's place. With two files, three file names are refused, and one name
    // gives the warning further down.
    Labels labels = split_labels(options.labels);
    if (labels.files.size() > options.files.size())
        throw host::InputError("more --label names (" + std::to_string(labels.files.size()) +
                               ") than result files (" + std::to_string(options.files.size()) +
                               ").");
    if (options.kind == "seeds" && !options.instance)
        throw host::InputError("--kind seeds needs --instance NAME: the instance to draw.");
    if (options.kind != "seeds" && options.instance)
        throw host::InputError("--instance applies to --kind seeds only.");
    // rfind with position 0 tests for a prefix: "scatter-wall" gives 0 and passes, while plain
    // "scatter" lacks the dash, gives npos and is refused, as are the cactus kinds.
    if (options.timeout_seconds && options.kind.rfind("scatter-", 0) != 0)
        throw host::InputError("--timeout applies to --kind scatter-wall and scatter-cpu only.");
    host::ChartSize size = host::parse_chart_size(options.size);
    // The output name is looked at before any result file is read, so a name refused here costs no
    // reading of what may be large files. What picture_form returns is not kept.
    host::picture_form(options.output);
    host::check_output_file(options.output);
    // Too few names is not an error: names go to files in order and the rest fall back to their
    // paths. With no file names at all nothing is printed. Too many were refused above, so only
    // the smaller count can arrive here.
    if (!labels.files.empty() && labels.files.size() < options.files.size())
        std::fprintf(stderr,
                     "velk plot: warning: %zu --label %s for %zu result files; the curves of "
                     "the files after the first %zu are named by their paths.\n",
                     labels.files.size(), labels.files.size() == 1 ? "name" : "names",
                     options.files.size(), labels.files.size());
    // One set of rules serves both steps: it shapes what read_viewed_results returns, and its
    // solved member tells the chart which lines count as solved. Building it twice could let the
    // two disagree.
    ViewRules rules = view_rules(options.view, options.input_limit);
    std::vector<host::LabelledResults> results =
        read_viewed_results("plot", options.files, labels, rules, options.input_limit);
    // The kind is first matched against the known names here, so a misspelt one such as
    // "cactus-time" comes back empty and is refused just below, before anything is drawn.
    std::optional<host::Chart> chart = chart_of_kind(options, results, rules.solved);
    if (!chart)
        throw host::InputError(
            "--kind must be cactus, cactus-wall, cactus-cpu, cactus-flips, scatter, scatter-wall, "
            "scatter-cpu, scatter-flips, rld, rld-cpu or seeds, not '" +
            host::escaped(options.kind) + "'.");
    // Printed before the picture is written, so the notes on what was left out appear even if
    // writing fails. They go to standard error and leave standard output alone.
    for (const std::string &note : chart->notes)
        std::fprintf(stderr, "velk plot: note: %s\n", note.c_str());
    host::write_chart(*chart, options.output, size);
    // The ordinary result of a finished plot, which has no verdict of its own to return; failures
    // leave as exceptions instead.
    return ExitStatus::Unknown;
}

}  // namespace

Command add_plot_command(CLI::App &app) {
    // CLI11 stores references into this struct and fills it during the parse, after this function
    // has returned. The action's copy of the pointer keeps it alive.
    auto options = std::make_shared<PlotOptions>();
    auto *command = app.add_subcommand(
        "plot",
        "Draw a cactus or scatter plot, or the fuel per seed, from result files (SVG, PNG or PDF)");
    // The std::string in the middle is what makes the chain work: two character arrays cannot be
    // joined with +, but an array and a string can.
    command->footer(kFooterStart + std::string(host::kInputForms) + kFooter + "\n" +
                    kViewOptionsHelp);
    command->add_option("FILE", options->files, "Result files of velk batch")
        ->type_name("")
        ->required();
    command->add_option("--output", options->output, "The picture: NAME.svg, NAME.png or NAME.pdf")
        ->type_name("FILE")
        ->required();
    // No validator is attached, so any text is accepted at parse time; chart_of_kind decides later
    // whether it is a known kind.
    command
        ->add_option("--kind", options->kind,
                     "cactus, cactus-wall, cactus-cpu, cactus-flips, scatter, scatter-wall, "
                     "scatter-cpu, scatter-flips, rld, rld-cpu or seeds")
        ->type_name("KIND")
        ->capture_default_str();
    command->add_option("--instance", options->instance, "The instance of --kind seeds")
        ->type_name("NAME");
    // The check runs on each label given, since CLI11 applies validators to every value of a list
    // option. Their order matters: file names are matched to files by position.
    command
        ->add_option("--label", options->labels,
                     "Legend name of each file's curve, in order; RUNNER=TEXT names a runner")
        ->type_name("NAME")
        ->check(utf8_text());
    command->add_option("--size", options->size, "The picture's size in pixels (PNG) or points")
        ->type_name("WxH")
        ->capture_default_str();
    command
        ->add_option("--timeout", options->timeout_seconds,
                     "The campaigns' timeout, where a time scatter plot draws unsolved pairs "
                     "(default: the one the lines record; for CPU time, their CPU limit first)")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    add_input_limit_option(*command, options->input_limit);
    add_view_options(*command, options->view);
    // The action runs after the parse and reads the finished values through the shared pointer.
    return Command{command, [options] { return run_plot(*options); }};
}

}  // namespace velk::cli

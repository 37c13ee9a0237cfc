// velk report: campaigns' result files as one HTML page to look at.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/report_data.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/plot/chart_file.h"
#include "host/report/report_page.h"
#include "host/run/build_identity.h"
#include "options.h"
#include "view_options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Writes one HTML page that opens offline in any browser (its style, script
and pictures are inside it; it loads nothing): a table per instance set
with a row per (instance, seed) pair and, for each configuration (each
result file, or each module of a file that holds several), its status,
fuel, wall time, CPU time and peak memory, with the solved count and the
medians over the solved pairs above. With --by instance, a row per
instance: the seeds each configuration solved of those it ran, and the
medians of the figures over the solved seeds. A click on a column's
heading sorts by it (again for the other direction); a box filters by
instance name, a menu shows only the rows solved by some configurations or
unsolved by some. Below: the cactus plots of fuel, wall time and (where the
lines record it) CPU time, and with two configurations the scatter plots of
each. Figures a line lacks (fuel of another solver, CPU time of an older
velk) are empty cells. A build without cairo writes the page without
pictures and says so.

Examples:
  velk report baseline.jsonl candidate.jsonl --output report.html
  velk report results.jsonl.xz --label "budget 10^11" --title "uf250" --output uf250.html)";

// The values of one velk report call, filled by CLI11 and only read by run_report.
struct ReportOptions {
    std::vector<std::string> files;
    std::string output;
    std::vector<std::string> labels;
    std::string title = "velk report";
    // "pair" or "instance"; run_report refuses other text, as the option has no validator.
    std::string by = "pair";
    std::optional<double> timeout_seconds;
    uint64_t input_limit = host::kDefaultInputLimit;
    ViewOptions view;
};

// The pictures of the report: cactus plots of each measure, and scatter
// plots when there are exactly two configurations.
std::vector<host::ReportPicture> pictures_of(const std::vector<host::LabelledResults> &results,
                                             size_t configurations,
                                             std::optional<double> timeout_seconds,
                                             host::SolvedRule rule) {
    using host::PlotMeasure;
    // The order of this list is the order of the pictures on the page, within the cactus plots and
    // again within the scatter plots.
    std::vector<PlotMeasure> measures = {PlotMeasure::Fuel, PlotMeasure::WallTime};
    // CPU time where any line records it (an older velk's lines do not).
    bool cpu = false;
    // A single line with the figure in any file is enough to add the CPU pictures. Once the flag
    // is true the || skips further lookups.
    for (const host::LabelledResults &file : results)
        for (const host::ResultLine &line : file.lines)
            cpu = cpu || line.value.contains("cpu_seconds");
    if (cpu) measures.push_back(PlotMeasure::CpuTime);
    std::vector<host::Chart> charts;
    // One cactus plot per measure comes first, whatever the number of configurations. With CPU
    // time and two configurations this gives three cactus and three scatter charts; without CPU
    // time and with three configurations, just two cactus charts.
    for (PlotMeasure measure : measures)
        charts.push_back(host::cactus_chart(results, measure, rule));
    // A scatter plot sets one configuration against another, so any count other than two leaves it
    // out.
    if (configurations == 2)
        for (PlotMeasure measure : measures)
            charts.push_back(host::scatter_chart(results, measure, {timeout_seconds}, rule));
    std::vector<host::ReportPicture> pictures;
    for (const host::Chart &chart : charts) {
        // Starts with no drawing and a copy of the chart's notes, so that notes added below reach
        // the page but leave the chart unchanged.
        host::ReportPicture picture{chart.title, "", chart.notes};
        for (const std::string &note : chart.notes)
            std::fprintf(stderr, "velk report: note: %s: %s\n", chart.title.c_str(), note.c_str());
        // The order of the tests matters. An empty chart says so even in a build without cairo,
        // and chart_picture is reached only when there is something to draw and plotting is
        // available. In the other two cases the picture stays in the list with a note in place of
        // its drawing.
        if (chart.series.empty())
            picture.notes.push_back("Nothing to draw.");
        else if (!host::plotting_available())
            picture.notes.push_back(
                "This velk was built without plotting (cairo); write the report with a native "
                "build to see the picture.");
        else
            picture.svg = host::chart_picture(chart, host::PictureForm::Svg, {}, chart.title);
        // The picture is moved, as its SVG text can be large; it must not be used after this line.
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Checks the options, reads the results once, and builds both the tables and the pictures from
// them before the page is written in one piece at the end. An exception on the way means the page
// is not written.
ExitStatus run_report(const ReportOptions &options) {
    Labels labels = split_labels(options.labels);
    // Counts only the names meant for files, not the RUNNER=TEXT ones: three names for two files
    // are refused here, one name for two files only brings the warning below.
    if (labels.files.size() > options.files.size())
        throw host::InputError("more --label names (" + std::to_string(labels.files.size()) +
                               ") than result files (" + std::to_string(options.files.size()) +
                               ").");
    // Refused before any file is read. The later test for "instance" relies on this: anything else
    // must then be "pair".
    if (options.by != "pair" && options.by != "instance")
        throw host::InputError("--by must be pair or instance, not '" + host::escaped(options.by) +
                               "'.");
    // Comes before the reading and drawing, so that an output refused here does not cost that
    // work.
    host::check_output_file(options.output);
    if (!labels.files.empty() && labels.files.size() < options.files.size())
        std::fprintf(stderr,
                     "velk report: warning: %zu --label %s for %zu result files; the files "
                     "after the first %zu are named by their paths.\n",
                     labels.files.size(), labels.files.size() == 1 ? "name" : "names",
                     options.files.size(), labels.files.size());
    // The same rules govern the reading, the tables and the pictures, so that a line counted as
    // solved in one is judged alike in the others.
    ViewRules rules = view_rules(options.view, options.input_limit);
    std::vector<host::LabelledResults> results =
        read_viewed_results("report", options.files, labels, rules, options.input_limit);
    // The page names each file beside its label as given, before any runner's.
    host::ReportPageText text{options.title, {}, host::velk_build_description()};
    // Labels go to files by position. With files A and B and the single label "new", A is listed
    // as "new" beside its own name, while B has its name in both places. The bound check on `i` is
    // needed because there may be fewer labels than files.
    for (size_t i = 0; i < options.files.size(); ++i) {
        std::string file = host::input_name(options.files[i]);
        text.sources.push_back({i < labels.files.size() ? labels.files[i] : file, file});
    }
    host::Report report = host::build_report(results, rules.solved, options.timeout_seconds);
    // The report is built by pair in either case and folded afterwards. It is moved into the fold
    // and replaced by the result, so the pair form is gone from here on.
    if (options.by == "instance") report = host::report_by_instance(std::move(report));
    // Drawn from the result lines, not from the tables, so folding by instance does not thin out
    // the points. Only the number of configurations is taken from the report.
    std::vector<host::ReportPicture> pictures =
        pictures_of(results, report.configurations.size(), options.timeout_seconds, rules.solved);
    host::write_output_file(options.output, host::report_page(report, pictures, text));
    return ExitStatus::Unknown;
}

}  // namespace

Command add_report_command(CLI::App &app) {
    // Shared with the returned action because the parse fills these fields after this function has
    // ended.
    auto options = std::make_shared<ReportOptions>();
    auto *command = app.add_subcommand(
        "report", "Write result files as one HTML page: sortable tables per instance set, plots");
    // The conversion to std::string is needed: character arrays cannot be joined with + on their
    // own.
    command->footer(std::string(kFooter) + "\n" + kViewOptionsHelp);
    command->add_option("FILE", options->files, "Result files of velk batch")
        ->type_name("")
        ->required();
    command->add_option("--output", options->output, "The page, such as report.html")
        ->type_name("FILE")
        ->required();
    command
        ->add_option("--label", options->labels,
                     "Name of each file's configuration, in order; RUNNER=TEXT names a runner")
        ->type_name("NAME")
        ->check(utf8_text());
    command
        ->add_option("--by", options->by,
                     "A row per pair (instance, seed), or per instance with its seeds folded")
        ->type_name("pair|instance")
        ->capture_default_str();
    command->add_option("--title", options->title, "The page's title")
        ->type_name("TEXT")
        ->check(utf8_text())
        ->capture_default_str();
    command
        ->add_option("--timeout", options->timeout_seconds,
                     "The campaigns' timeout, where the time scatter plots draw unsolved pairs "
                     "(default: the one the lines record; for CPU time, their CPU limit first)")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    // Starts from the default already set in the struct and overwrites it only when --input-limit
    // is given.
    add_input_limit_option(*command, options->input_limit);
    add_view_options(*command, options->view);
    return Command{command, [options] { return run_report(*options); }};
}

}  // namespace velk::cli

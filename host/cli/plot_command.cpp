// velk plot: the pictures of campaigns, drawn from their result files.
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/plot_data.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/plot/chart_file.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Draws from the result lines of velk batch (each FILE plain, .gz or .xz):
  --kind cactus       solved (instance, seed) pairs against fuel used: for
                      each curve the solved pairs sorted by fuel, the k-th
                      point at (k, fuel of the k-th); the default
  --kind cactus-wall  the same against wall time
  --kind seeds        the fuel each seed used on one --instance (its path
                      as the lines name it, or "track " and the track),
                      solved seeds as discs, the others as rings
One curve per result file (named by --label, in order, else by the file),
or per module when one file holds several. The picture's form follows the
name of --output: .svg or .png. A build without cairo (the Arm cross build)
says so and draws nothing.

Examples:
  velk plot baseline.jsonl candidate.jsonl --output cactus.svg
  velk plot results.jsonl --kind cactus-wall --output wall.png
  velk plot results.jsonl --kind seeds --instance uf50/uf50-01.cnf --output seeds.png)";

struct PlotOptions {
    std::vector<std::string> files;
    std::string output;
    std::string kind = "cactus";
    std::optional<std::string> instance;
    std::vector<std::string> labels;
    uint64_t input_limit = host::kDefaultInputLimit;
};

ExitStatus run_plot(const PlotOptions &options) {
    if (options.labels.size() > options.files.size())
        throw host::InputError("more --label names than result files.");
    if (options.kind == "seeds" && !options.instance)
        throw host::InputError("--kind seeds needs --instance NAME: the instance to draw.");
    if (options.kind != "seeds" && options.instance)
        throw host::InputError("--instance applies to --kind seeds only.");
    host::check_output_file(options.output);
    std::vector<host::LabelledResults> results;
    for (size_t i = 0; i < options.files.size(); ++i) {
        host::ResultLines lines = host::read_result_file(options.files[i], options.input_limit);
        if (lines.last_line_cut)
            std::fprintf(stderr, "velk plot: the last line of %s was cut short; left out.\n",
                         host::input_name(options.files[i]).c_str());
        std::string label =
            i < options.labels.size() ? options.labels[i] : host::input_name(options.files[i]);
        results.push_back({label, std::move(lines.lines)});
    }
    host::Chart chart;
    if (options.kind == "cactus")
        chart = host::cactus_chart(results, host::CactusMeasure::Fuel);
    else if (options.kind == "cactus-wall")
        chart = host::cactus_chart(results, host::CactusMeasure::WallTime);
    else if (options.kind == "seeds")
        chart = host::seed_chart(results, *options.instance);
    else
        throw host::InputError("--kind must be cactus, cactus-wall or seeds, not '" + options.kind +
                               "'.");
    host::write_chart(chart, options.output);
    return ExitStatus::Unknown;
}

}  // namespace

Command add_plot_command(CLI::App &app) {
    auto options = std::make_shared<PlotOptions>();
    auto *command = app.add_subcommand(
        "plot", "Draw a cactus plot or the fuel per seed from result files (SVG or PNG)");
    command->footer(kFooter);
    command->add_option("FILE", options->files, "Result files of velk batch")
        ->type_name("")
        ->required();
    command->add_option("--output", options->output, "The picture: NAME.svg or NAME.png")
        ->type_name("FILE")
        ->required();
    command->add_option("--kind", options->kind, "cactus, cactus-wall or seeds")
        ->type_name("KIND")
        ->capture_default_str();
    command->add_option("--instance", options->instance, "The instance of --kind seeds")
        ->type_name("NAME");
    command->add_option("--label", options->labels, "Legend name of each file's curve, in order")
        ->type_name("NAME");
    add_input_limit_option(*command, options->input_limit);
    return Command{command, [options] { return run_plot(*options); }};
}

}  // namespace velk::cli

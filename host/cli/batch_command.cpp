// velk batch: solve the generated challenges of a seed range, several at
// once, one JSON line per seed, and a summary at the end.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/batch.h"
#include "host/campaigns/batch_summary.h"
#include "host/formats/hyperparameter_text.h"
#include "host/formats/output_file.h"
#include "host/formats/seed_text.h"
#include "host/run/memory_limit.h"
#include "host/run/module.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Seed number i stands for the 32-byte little-endian encoding of i; with
--seed-prefix HEX, for the prefix bytes followed by i little-endian in the
bytes that remain. --shard K/N takes the seeds whose position in the range
(i - A) leaves remainder K-1 modulo N: shards 1/N..N/N partition the range
exactly, so N machines can each run one and the results be concatenated.

Standard output: one JSON line per seed as it finishes (seed_number, seed,
status, fuel_used, wall_seconds, runtime_signature, the memory figures,
num_reports, and error, signature or signal where they apply). Standard
error: a progress line when it is a terminal, and a summary at the end.
Ctrl-C ends the running solves and still prints the summary (exit status
130).

Examples:
  velk batch --track num_variables=500,clause_ratio_permille=4267 --seeds 0..99 --fuel 1000000000 > results.jsonl
  velk batch --track num_variables=500,clause_ratio_permille=4267 --seeds 0..9999 --shard 3/8 --jobs 16 > shard3.jsonl
  cat shard*.jsonl | velk summarize)";

// More solves at once than any machine has processors for.
constexpr unsigned kMostJobs = 4096;

struct BatchOptions {
    std::string track;
    std::string seeds;
    std::optional<std::string> seed_prefix;
    std::optional<unsigned> jobs;
    std::string shard = "1/1";
    host::IsolatedSolveRequest solve;
};

std::string duration_text(double seconds) {
    if (!std::isfinite(seconds)) return "?";
    long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lldh%02lldm", whole / 3600, whole / 60 % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%lldm%02llds", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%llds", whole);
    return text;
}

void show_progress(const host::BatchProgress &progress) {
    double rate =
        progress.elapsed_seconds > 0 ? double(progress.done) / progress.elapsed_seconds : 0;
    double eta = rate > 0 ? double(progress.total - progress.done) / rate : NAN;
    std::fprintf(stderr, "\r\033[K%llu/%llu done, %llu satisfied, %.2f seeds/s, ETA %s",
                 (unsigned long long)progress.done, (unsigned long long)progress.total,
                 (unsigned long long)progress.satisfied, rate, duration_text(eta).c_str());
    std::fflush(stderr);
}

void run_batch_command(const BatchOptions &options) {
    if (options.solve.hyperparameters)
        host::check_hyperparameter_text(*options.solve.hyperparameters);
    host::BatchRequest request;
    request.track = host::parse_track(options.track);
    request.range = host::parse_seed_range(options.seeds);
    request.shard = host::parse_shard(options.shard);
    if (options.seed_prefix) request.seed_prefix = host::parse_seed_prefix(*options.seed_prefix);
    request.jobs = options.jobs.value_or(host::available_processors());
    request.solve = options.solve;
    if (!request.solve.fuel) request.solve.fuel = host::kLargestFuelBudget;
    // Solves run side by side: by default they share what one solve would get.
    if (!request.solve.memory_limit)
        request.solve.memory_limit = host::default_memory_limit() / request.jobs;
    host::check_track_solve_fits(request.track, *request.solve.memory_limit);

    bool terminal = isatty(STDERR_FILENO) != 0;
    // Results on the same terminal as the progress line: clear the line
    // before each result, so that the two never run together.
    bool shared_terminal = terminal && isatty(STDOUT_FILENO) != 0;
    std::vector<host::SeedRecord> records;
    host::BatchCallbacks callbacks;
    callbacks.on_result = [&](uint64_t number, const host::Seed &seed,
                              const host::IsolatedOutcome &outcome) {
        if (shared_terminal) std::fputs("\r\033[K", stderr);
        nlohmann::ordered_json line = host::seed_result_json(number, seed, outcome);
        std::printf("%s\n", line.dump().c_str());
        host::flush_standard_output();
        records.push_back(host::seed_record_from_json(line, "seed " + std::to_string(number)));
    };
    if (terminal) callbacks.on_progress = show_progress;

    host::BatchRun run = host::run_batch(request, callbacks);
    if (terminal) std::fputs("\r\033[K", stderr);
    std::string lowered = run.jobs < request.jobs ? " (of " + std::to_string(request.jobs) +
                                                        " asked: the system refused more)"
                                                  : "";
    std::fprintf(stderr, "velk batch: track %s, seeds %s, shard %llu/%llu, %u jobs%s\n",
                 host::format_track(request.track).c_str(), options.seeds.c_str(),
                 (unsigned long long)request.shard.number, (unsigned long long)request.shard.count,
                 run.jobs, lowered.c_str());
    host::SummaryContext context{run.planned, run.total_seconds, run.interrupted};
    std::fputs(host::summary_table(records, context).c_str(), stderr);
    command_exit_status = static_cast<int>(run.interrupted ? host::ExitStatus::Interrupted
                                                           : host::ExitStatus::Unknown);
}

}  // namespace

void add_batch_command(CLI::App &app) {
    auto options = std::make_shared<BatchOptions>();
    auto *command =
        app.add_subcommand("batch", "Solve the generated challenges of a range of seeds");
    command->footer(kFooter);
    command->add_option("--track", options->track, "num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK")
        ->required();
    command
        ->add_option("--seeds", options->seeds, "Seed numbers A..B, both included (or one number)")
        ->type_name("A..B")
        ->required();
    command
        ->add_option("--seed-prefix", options->seed_prefix,
                     "Hex bytes that begin every seed; the seed number fills the rest")
        ->type_name("HEX");
    command
        ->add_option("--jobs", options->jobs,
                     "Solves running at once (default: the processors available)")
        ->type_name("N")
        ->check(whole_number(1, kMostJobs));
    command->add_option("--shard", options->shard, "Take shard K of N: K/N")
        ->type_name("K/N")
        ->capture_default_str();
    add_run_options(*command, options->solve);
    command->callback([options] { run_batch_command(*options); });
}

}  // namespace velk::cli

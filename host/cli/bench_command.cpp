// velk bench: flips per second of the search, the metered module against
// its unmetered build, side by side.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "host/campaigns/bench.h"
#include "host/formats/hyperparameter_text.h"
#include "host/run/memory_limit.h"
#include "host/run/module.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
The module reports no flip count, but a solve that returns with no report
after the first has made exactly max_flips flips, which velk computes from
the challenge's size; flips/s is max_flips over the entry_point call's wall
time (the solver's set-up included, the module's loading not). Solves that
find a solution stop at an unknown flip count and are counted apart: pick a
track whose seeds mostly exhaust the budget (a clause ratio above about
4300 permille). Runs go one at a time, alternating metered and unmetered.

Examples:
  velk bench --track num_variables=1000,clause_ratio_permille=4500 --seeds 0..4
  velk bench --track num_variables=200,clause_ratio_permille=5000 --seeds 0..9 --rounds 5)";

constexpr uint64_t kMostRounds = 1000000;

struct BenchOptions {
    std::string track;
    std::string seeds = "0..4";
    unsigned rounds = 3;
    std::optional<std::string> unmetered_path;
    host::IsolatedSolveRequest run;
};

// The unmetered build that sits beside the metered module.
std::string sibling_unmetered(const std::string &metered) {
    size_t slash = metered.rfind('/');
    return (slash == std::string::npos ? std::string() : metered.substr(0, slash + 1)) +
           "sat_maximize_unmetered.so";
}

void run_bench_command(const BenchOptions &options) {
    if (options.run.hyperparameters) host::check_hyperparameter_text(*options.run.hyperparameters);
    host::BenchRequest request;
    request.track = host::parse_track(options.track);
    request.seeds = host::parse_seed_range(options.seeds);
    request.rounds = options.rounds;
    request.metered_module = options.run.module_path;
    request.unmetered_module =
        options.unmetered_path.value_or(sibling_unmetered(options.run.module_path));
    if (options.run.fuel) request.fuel = *options.run.fuel;
    request.hyperparameters = options.run.hyperparameters;
    request.timeout_seconds = options.run.timeout_seconds;
    request.memory_limit = options.run.memory_limit.value_or(host::default_memory_limit());

    bool terminal = isatty(STDERR_FILENO) != 0;
    uint64_t total = request.seeds.size() * request.rounds * 2, done = 0;
    auto on_run = [&](const host::BenchRun &) {
        ++done;
        if (terminal)
            std::fprintf(stderr, "\r\033[Krun %llu/%llu", (unsigned long long)done,
                         (unsigned long long)total);
    };
    std::vector<host::BenchRun> runs = host::run_bench(request, on_run);
    if (terminal) std::fputs("\r\033[K", stderr);
    std::printf("metered   %s\nunmetered %s\n", request.metered_module.c_str(),
                request.unmetered_module.c_str());
    std::fputs(host::bench_table(request, runs).c_str(), stdout);
}

}  // namespace

void add_bench_command(CLI::App &app) {
    auto options = std::make_shared<BenchOptions>();
    auto *command =
        app.add_subcommand("bench", "Flips per second: metered module against unmetered build");
    command->footer(kFooter);
    command->add_option("--track", options->track, "num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK")
        ->required();
    command->add_option("--seeds", options->seeds, "Seed numbers A..B (seed i: i little-endian)")
        ->type_name("A..B")
        ->capture_default_str();
    command->add_option("--rounds", options->rounds, "Runs of each module per seed")
        ->type_name("N")
        ->capture_default_str()
        ->check(whole_number(1, kMostRounds));
    add_run_options(*command, options->run);
    command->get_option("--module")->description("The metered module");
    command->get_option("--fuel")->description(
        "Budget of the metered runs (default 2^62: never runs out)");
    command
        ->add_option("--unmetered", options->unmetered_path,
                     "The unmetered build (default: sat_maximize_unmetered.so beside --module)")
        ->type_name("PATH");
    command->callback([options] { run_bench_command(*options); });
}

}  // namespace velk::cli

// velk bench: search speed, set-up time and fuel per flip, the metered
// module against its unmetered build or against another module, side by side.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "host/campaigns/bench.h"
#include "host/campaigns/generate.h"
#include "host/formats/challenge_file.h"
#include "host/formats/hyperparameter_check.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/run/solve_defaults.h"
#include "host/run/solver_lookup.h"
#include "host/supervise/interrupt_signals.h"
#include "options.h"

namespace velk::cli {

namespace {

// Before the input forms (input_file.h), and after them.
constexpr char kFooterStart[] = R"(
The challenges are generated from --track and --seeds, or read from FILEs
(DIMACS CNF, )";
// The help text comes in two halves because the list of input forms is spliced in between when the
// command is registered. This half therefore starts in mid-sentence, with the comma that follows
// the list.
constexpr char kFooter[] = R"(, or the JSON form), so that
other solvers can be timed on the same files. Each run is one isolated
solve; runs go one at a time, the two modules alternating (and which goes
first alternating from round to round).

The module reports no flip count, but a solve of sat_maximize that returns
with no report after the first has made exactly max_flips flips, which velk
computes from the challenge's size. The call is split where the module's
allocation requests say: the set-up runs from the call's start to its last
allocation of at least 4 bytes per challenge clause, the search from there
to its first release of that size (sat_maximize allocates nothing while it
searches, and its last set-up allocation takes 8 bytes per clause). These
are sat_maximize's figures, applied to a module velk recognises as a build
of it (the "solver" line says so). flips/s is max_flips over the search
time; fuel/flip is the call's fuel over max_flips (metered modules only).

Every module, known to velk or not, gets what the boundary gives: the fuel
each call charged, that fuel per second of the call, the call's time (each
with the ratios A/B of the same round), and the memory figures after the
call, in the first two tables. Solves that find a solution stop at an unknown flip count
and are counted apart: pick challenges that mostly exhaust the budget (a
clause ratio above about 4300 permille). Every round's two runs must agree
on their reports, and with --against on the three memory figures too; velk
says where they do not and exits with status 8.

Examples:
  velk bench --track num_variables=1000,clause_ratio_permille=4500 --seeds 0..4
  velk bench --track num_variables=5000,clause_ratio_permille=4267 --seeds 0..2 --against old/sat_maximize.so
  velk bench c5000.cnf c50000.cnf --rounds 5 --module build/bin/sat_maximize_unmetered.so --against old/sat_maximize_unmetered.so
  velk bench c5000.cnf --module my_module.so --against build/bin/sat_maximize.so)";

// Upper limit that the check on --rounds enforces. It lies well inside the range of the unsigned
// field that receives the number.
constexpr uint64_t kMostRounds = 1000000;

// Filled in by the command-line parser and read once the command runs. An empty optional means the
// option was not given, which is how the code tells a default from a choice.
struct BenchOptions {
    std::vector<std::string> files;
    std::optional<std::string> track;
    // Both ends count, so the default makes five challenges. Only the --track branch reads this;
    // with challenge files it has no effect.
    std::string seeds = "0..4";
    unsigned rounds = 3;
    std::optional<std::string> unmetered_path;
    host::SolveRequest run;
    // When set, this module is side B in place of an unmetered build. It excludes unmetered_path,
    // which run_bench_command enforces, not the parser.
    std::optional<std::string> against_path;
};

// The challenges of the options, and the heading that names them.
void add_challenges(const BenchOptions &options, host::BenchRequest &request) {
    // The two sides are equal in just the refused cases: true == true when a track and files are
    // both given, false == false when neither is.
    if (options.track.has_value() == !options.files.empty())
        throw host::InputError("velk bench needs either --track or challenge files, not both.");
    if (options.track) {
        host::Track track = host::parse_track(*options.track);
        host::SeedRange seeds = host::parse_seed_range(options.seeds);
        // The end test sits in the body because the range includes its last seed. With a condition
        // of number <= last, a range ending at the largest 64-bit value would never stop, as
        // ++number wraps to 0. The loop relies on first not being above last.
        for (uint64_t number = seeds.first;; ++number) {
            // Every challenge is built and kept in memory before the first run, so a long seed
            // range costs time and memory up front.
            request.challenges.push_back(host::BenchChallenge{
                "seed " + std::to_string(number),
                host::generate_challenge(host::seed_for_number(number, {}), track)});
            if (number == seeds.last) break;
        }
        request.challenges_description = "track " + host::format_track(track) + ", seeds " +
                                         std::to_string(seeds.first) + ".." +
                                         std::to_string(seeds.last);
        return;
    }
    for (const std::string &path : options.files)
        request.challenges.push_back(
            host::BenchChallenge{host::input_name(path), host::load_challenge_file(path)});
    request.challenges_description = std::to_string(options.files.size()) + " challenge file" +
                                     (options.files.size() == 1 ? "" : "s");
}

// Turns the options into one request, runs it, prints the table and picks the exit status. Cheap
// checks come before the challenges are made, so that a bad combination of options fails without
// waiting for them.
ExitStatus run_bench_command(const BenchOptions &options) {
    // From the start: an interrupt while the challenges are made still ends
    // with the table of what was measured (none) and the interrupted status.
    host::InterruptGuard interrupts;
    if (options.run.hyperparameters) host::check_hyperparameter_text(*options.run.hyperparameters);
    if (options.against_path && options.unmetered_path)
        throw host::InputError("velk bench takes --against or --unmetered, not both.");
    host::BenchRequest request;
    add_challenges(options, request);
    request.rounds = options.rounds;
    request.run = options.run;
    // Works on the request's copy of the run options, so it has to follow the assignment above;
    // the parsed options stay as the user gave them.
    host::apply_solve_defaults(request.run, {host::kBenchFuelBudget});
    if (options.against_path) {
        request.against = true;
        request.module_b = *options.against_path;
        request.name_a = "module";
        request.name_b = "against";
    } else {
        // The argument of value_or is evaluated even when --unmetered was given, so the default
        // path is worked out either way and then dropped.
        request.module_b =
            options.unmetered_path.value_or(host::default_unmetered_path(options.run.module_path));
    }
    // Each module is read once: every run of it loads those bytes.
    host::ModuleIdentity module_a = host::identify_module(request.run.module_path);
    host::ModuleIdentity module_b = host::identify_module(request.module_b);
    request.run.module_copy = module_a.copy;
    request.module_b_copy = module_b.copy;
    request.solver_a = module_a.solver;
    request.solver_b = module_b.solver;

    bool terminal = isatty(STDERR_FILENO) != 0;
    // Two runs, A and B, per challenge and round: the default five seeds and three rounds give 5 *
    // 3 * 2 = 30.
    uint64_t total = request.challenges.size() * request.rounds * 2, done = 0;
    auto on_run = [&](const host::BenchRun &) {
        ++done;
        if (terminal)
            std::fprintf(stderr, "\r\033[Krun %llu/%llu", (unsigned long long)done,
                         (unsigned long long)total);
    };
    std::vector<host::BenchRun> runs = host::run_bench(request, on_run, &interrupts);
    // Progress goes to stderr and the table to stdout, so redirected output holds the table alone.
    // Returning to column one and erasing the line keeps the last counter from running into the
    // table on a terminal.
    if (terminal) std::fputs("\r\033[K", stderr);
    std::fputs(host::bench_table(request, runs).c_str(), stdout);
    // Tested before the disagreements, so an interrupted bench reports Interrupted even if the
    // rounds it finished disagree. Two runs make a round, hence the halving: 14 runs are 7 rounds.
    if (interrupts.interrupted()) {
        std::fprintf(stderr, "velk bench: interrupted; the table holds the %llu rounds finished.\n",
                     (unsigned long long)runs.size() / 2);
        return ExitStatus::Interrupted;
    }
    if (!host::bench_disagreements(request, runs).empty()) return ExitStatus::NotVerified;
    // Reached when all rounds ran and agreed. The measured speeds have no influence on the status.
    return ExitStatus::Unknown;
}

}  // namespace

Command add_bench_command(CLI::App &app) {
    // The parser keeps references to these fields and writes to them after this function has
    // returned, so they cannot be locals. The callback returned below holds a share of the
    // ownership and keeps them alive until the command runs.
    auto options = std::make_shared<BenchOptions>();
    auto *command = app.add_subcommand(
        "bench", "Search speed and set-up time: the module against its unmetered build or another");
    command->footer(kFooterStart + std::string(host::kInputForms) + kFooter);
    command
        ->add_option("files", options->files,
                     "Challenge files: DIMACS CNF (" + std::string(host::kInputForms) + ") or JSON")
        ->type_name("FILE");
    command->add_option("--track", options->track, "num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK");
    command->add_option("--seeds", options->seeds, "Seed numbers A..B (seed i: i little-endian)")
        ->type_name("A..B")
        ->capture_default_str();
    command->add_option("--rounds", options->rounds, "Runs of each module per challenge")
        ->type_name("N")
        ->capture_default_str()
        ->check(whole_number(1, kMostRounds));
    // Has to precede the two get_option calls, which throw if the option is not registered yet.
    // They replace the shared descriptions with wording that fits a comparison.
    add_run_options(*command, options->run);
    command->get_option("--module")->description("The module measured (A)");
    command->get_option("--fuel")->description(
        "Budget of the metered runs (default 2^62: never runs out)");
    command
        ->add_option("--unmetered", options->unmetered_path,
                     "B: its unmetered build (default: sat_maximize_unmetered.so beside --module)")
        ->type_name("PATH")
        ->transform(module_path());
    command
        ->add_option("--against", options->against_path,
                     "B: another module (another build, an earlier commit) instead")
        ->type_name("MODULE")
        ->transform(module_path());
    return Command{command, [options] { return run_bench_command(*options); }};
}

}  // namespace velk::cli

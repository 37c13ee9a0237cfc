// velk solve: one challenge, solved in a child process, reported by the
// satisfiability-competition conventions or as JSON.
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "host/campaigns/generate.h"
#include "host/formats/challenge_file.h"
#include "host/formats/challenge_json.h"
#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/formats/hyperparameter_check.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/formats/seed_text.h"
#include "host/formats/solution_text.h"
#include "host/formats/track_text.h"
#include "host/run/isolated_solve.h"
#include "host/run/memory_limit.h"
#include "host/run/read_clock.h"
#include "host/run/solve_defaults.h"
#include "host/run/solve_output.h"
#include "host/run/solve_tries.h"
#include "host/supervise/interrupt_signals.h"
#include "options.h"

namespace velk::cli {

namespace {

// More tries than a run could make.
constexpr uint64_t kMostTries = 1000000000000;

// The behaviour promised here is carried out by seed_option, build_challenge, try_bounds and
// run_solve below, so a change to how seeds, tries, budgets or the solution file work there needs
// the matching sentence changed here.
constexpr char kFooter[] = R"(
The challenge is a FILE (or --challenge FILE; "-" reads standard input):
DIMACS CNF, plain, gzip, bzip2 or xz, or the JSON form, recognised by content. Or
it is generated from --track (and --seed, default 0). A DIMACS file's seed
is --seed if given, else its "c seed <64 hex>" line, else zero. A seed is a
seed number i (decimal), meaning the 32-byte little-endian encoding of i, as
batch seed i, or 64 hex digits, byte 0 first.

Output: "c" lines with the metering figures, then "s SATISFIABLE" and "v"
lines when the last report satisfies every clause (checked by velk), else
"s UNKNOWN". The status is one of satisfied, unknown, error,
fuel_exhausted, signal, timeout, memory_limit and interrupted, and gives the
exit status (velk --help lists them all): 10 satisfied, 0 unknown, and a
non-zero status of its own for each failure. With no --fuel the budget is
the largest (2^63-1): the search's own flip budget ("c max flips") bounds
the run. A budget does not shorten a run: the metering commits the search's
fuel only when the search returns, so a search that overspends its budget
still runs to its end, then ends with fuel_exhausted (exit status 4). Fuel
decides exactly which runs are solved within a budget; --timeout SECONDS
bounds the time a run takes. The first "c" lines say what reproduces it: velk's build, the
input and its SHA-256, the seed, the module and its SHA-256, the budget.
--tries N restarts the search (local search's MAX-TRIES): it solves with the
seed s, then s+1, s+2, ... (s the seed above; the clauses stay the same,
for --track those generated from --seed) until one is satisfied, at most N;
--tries unlimited goes on until one is satisfied or --timeout (then the
time of all tries together) or --total-fuel (the fuel of all tries
together) runs out. Try k is exactly batch seed s+k-1 of the same file
(velk batch FILE --seeds s..s+N-1 makes the same solves). A try that ends
otherwise than unknown or fuel_exhausted ends the tries. The output shows
the last try, with a "c try" line for each and the totals ("tries",
"solved_on_try", "total_fuel_used", ... with --json).

Ctrl-C, SIGTERM or another signal that ends a process stops the solve and
prints what is known so far with "s UNKNOWN" (status interrupted, exit
status 128 + N: 130 for Ctrl-C).

Examples:
  velk solve uf20-01.cnf --fuel 100000000
  velk solve instance.cnf.xz --seed 3
  velk solve instance.cnf.xz --seed 0101010101010101010101010101010101010101010101010101010101010101
  velk solve --track num_variables=100,clause_ratio_permille=4000 --fuel 100000000 --solution sol.txt
  velk generate --track num_variables=50,clause_ratio_permille=4000 --format dimacs | velk solve - --fuel 100000000
  velk solve examples/small.json --json --timeout 10
  velk solve hard.cnf --tries 20
  velk solve hard.cnf --tries unlimited --timeout 60)";

// Filled while the command line is parsed, through the references add_solve_command registers. An
// empty string or an absent optional means the option was not given, which the checks below depend
// on.
struct SolveOptions {
    std::string file;
    std::string challenge_flag;
    // Kept as text, so that seed_option can report a bad value under the option's name.
    std::optional<std::string> seed;
    std::optional<std::string> track;
    // The request as the user gave it. run_solve fills in a copy, and later looks here again to
    // tell a given value from a default.
    host::SolveRequest request;
    uint64_t input_limit = host::kDefaultInputLimit;
    bool json = false;
    // --tries: a count, or "unlimited"; --total-fuel.
    std::optional<std::string> tries;
    // Accepted only together with --tries; the parser has already refused values below 1.
    std::optional<int64_t> total_fuel;
    std::string solution_path;
};

// Absent text stays absent instead of becoming seed zero: the file reader must be able to tell a
// missing --seed, which leaves a DIMACS file's own seed in force, from an explicit 0.
std::optional<host::Seed> seed_option(const std::optional<std::string> &text) {
    if (!text) return std::nullopt;
    try {
        return host::parse_seed_argument(*text);
    } catch (const std::invalid_argument &error) {
        // The parser's exception does not know which option it was reading, so the name is added
        // here and the error becomes an InputError like the other refusals in this command.
        throw host::InputError(std::string("--seed: ") + error.what() + ".");
    }
}

// The challenge to solve, and what the run record says of where it came from.
struct SolveInput {
    // Owned here. run_solve hands the solve a pointer to it, so the SolveInput has to stay in
    // place until the last run has ended.
    host::ChallengeValue challenge;
    std::string name;
    // For a file, the hash that came with reading its content; for a generated challenge, the hash
    // of its JSON form.
    std::string sha256;
};

// `memory_limit` is the solve's: a track whose challenge could never fit
// it (with the tables of `solver`, when velk knows them) is refused before
// it is generated.
SolveInput build_challenge(const SolveOptions &options, uint64_t memory_limit,
                           const host::KnownSolver *solver) {
    if (!options.file.empty() && !options.challenge_flag.empty())
        throw host::InputError(
            "give the challenge file once: as FILE or as --challenge FILE, not both.");
    // At most one of the two is non-empty after the check above, so this picks the one given, or
    // stays empty when the challenge is to be generated.
    std::string file = options.file.empty() ? options.challenge_flag : options.file;
    // Parsed before the source is chosen, so a malformed --seed is refused for files and tracks
    // alike.
    std::optional<host::Seed> seed = seed_option(options.seed);
    if (!file.empty()) {
        if (options.track)
            throw host::InputError(
                "give either a challenge file or --track to generate one, not both.");
        host::ChallengeFile read = host::read_challenge_file(file, seed, options.input_limit);
        return SolveInput{std::move(read.challenge), host::input_name(file),
                          std::move(read.content_sha256)};
    }
    if (!options.track)
        throw host::InputError(
            "no challenge given: name a FILE (or --challenge FILE), or --track TEXT [--seed SEED] "
            "to generate one.");
    host::Track track = host::parse_track(*options.track);
    host::check_track_solve_fits(track, memory_limit, solver);
    // Without --seed a value-initialised Seed is used, the default 0 of the help text.
    host::ChallengeValue challenge = host::generate_challenge(seed.value_or(host::Seed{}), track);
    // There are no file bytes to hash, so the JSON form stands in for them. This has to come
    // before the return statement, which moves the challenge away.
    std::string sha256 = host::sha256_hex(host::challenge_json(challenge));
    return SolveInput{std::move(challenge), "track " + host::format_track(track), sha256};
}

// The bounds of --tries and --total-fuel, and the request's --timeout as
// the time of all tries; absent without --tries.
std::optional<host::TryBounds> try_bounds(const SolveOptions &options) {
    // The absent result is what sends run_solve down its single-run path. A lone --total-fuel is
    // refused, since on that path nothing would apply it.
    if (!options.tries) {
        if (options.total_fuel)
            throw host::InputError(
                "--total-fuel bounds all tries together: give --tries N, or --tries unlimited.");
        return std::nullopt;
    }
    host::TryBounds bounds;
    // With "unlimited" the count stays unset, and the check further down then insists on some
    // other bound.
    if (*options.tries != "unlimited") {
        uint64_t count = 0;
        // from_chars accepts no leading space or sign and stops at the first character that is not
        // a digit, so the end has to be compared too: "20x" parses as 20 but ends at the x and is
        // refused. A number too large for 64 bits sets the error, and "0" is caught by the count
        // test.
        auto [end, error] = std::from_chars(options.tries->data(),
                                            options.tries->data() + options.tries->size(), count);
        if (error != std::errc() || end != options.tries->data() + options.tries->size() ||
            count == 0 || count > kMostTries)
            throw host::InputError("--tries: '" + host::escaped(*options.tries) +
                                   "' is neither a whole number from 1 to " +
                                   std::to_string(kMostTries) + " nor unlimited.");
        bounds.count = count;
    }
    // Read from the options, where the timeout is still set; run_solve clears it only in its own
    // copy of the request.
    bounds.total_seconds = options.request.timeout_seconds;
    bounds.total_fuel = options.total_fuel;
    // Without a bound, an unsatisfied search would restart forever. "--tries 20" passes by its
    // count and "--tries unlimited --timeout 60" by its seconds. A CPU limit counts as a bound
    // too, though it stays in the request and is not copied into the bounds.
    if (!bounds.count && !bounds.total_seconds && !bounds.total_fuel &&
        !options.request.cpu_limit_seconds)
        throw host::InputError(
            "--tries unlimited needs a bound for all tries together: --timeout SECONDS, "
            "--cpu-limit SECONDS or --total-fuel N.");
    return bounds;
}

// Runs in a fixed order: option checks that need no challenge, then the module's identity, the
// challenge, the solve, the printed outcome and last the solution file. Bad input and a failed
// setup leave by exception before anything is printed to standard output; every other ending
// becomes an outcome whose status gives the exit status.
ExitStatus run_solve(const SolveOptions &options) {
    // From the start: an interrupt while the challenge is read still ends
    // with the interrupted outcome.
    host::InterruptGuard interrupts;
    // A copy, because the steps below add defaults, the module copy and the challenge pointer, and
    // may drop the timeout, while the options must keep what was typed.
    host::SolveRequest request = options.request;
    std::optional<host::TryBounds> bounds = try_bounds(options);
    // Each try gets what is left of the time of all tries.
    if (bounds) request.timeout_seconds.reset();
    if (request.hyperparameters) host::check_hyperparameter_text(*request.hyperparameters);
    // A path that cannot be written is found now, not after a long solve.
    if (!options.solution_path.empty()) host::check_output_file(options.solution_path);
    // Has to run before the memory limit and the fuel are dereferenced below: neither need have
    // been given on the command line.
    host::apply_solve_defaults(request);
    host::ModuleIdentity module = host::identify_module(request.module_path);
    request.module_copy = module.copy;
    // Started after the module is identified, so that only reading or generating the challenge is
    // charged to the solve's times.
    host::ReadClock read_clock;
    SolveInput input = build_challenge(options, *request.memory_limit, module.solver);
    double read_seconds = read_clock.wall_seconds(), read_cpu_seconds = read_clock.cpu_seconds();
    const host::ChallengeValue &challenge = input.challenge;
    // Points into `input`, which lives to the end of this function and so outlasts every try.
    request.challenge = &challenge;
    // For a file this is the first check against the memory limit; for a track it repeats the
    // earlier estimate on the challenge actually generated.
    host::check_solve_fits(challenge, *request.memory_limit, input.name, module.solver);

    host::RunRecord record;
    record.input = input.name;
    record.input_sha256 = input.sha256;
    record.seed = challenge.seed;
    record.fuel_budget = *request.fuel;
    if (module.solver) {
        record.solver = std::string(module.solver->name());
        // A challenge without variables leaves max_flips absent, and so does a solver velk does
        // not know; the search below then gets 0 in its place.
        if (challenge.num_variables != 0)
            record.max_flips =
                module.solver->max_flips(challenge.clauses.size(), challenge.num_variables);
    }
    record.memory_limit = *request.memory_limit;
    // Taken from the options, not the request: with --tries the request's timeout was cleared
    // above, and the record would lose the limit the user set.
    record.timeout_seconds = options.request.timeout_seconds;
    record.cpu_limit_seconds = options.request.cpu_limit_seconds;
    record.hyperparameters = request.hyperparameters;
    // A small budget looks like a way to cut a long solve short; it is not.
    if (options.request.fuel && !options.request.timeout_seconds)
        record.notes.push_back("--fuel does not shorten the search; --timeout SECONDS does");
    record.module_path = module.path;
    record.module_sha256 = module.sha256;
    record.velk_build = module.velk_build;

    host::FlipCounter counter(host::counting_build_path(module.path, module.solver), module.solver);
    // The hash is recorded only when a counting build is available; otherwise the field stays
    // unset.
    if (counter.available()) record.counting_sha256 = counter.counting_sha256();
    host::ChallengeSearch search{record.max_flips.value_or(0), std::nullopt};
    std::optional<host::TriesRun> tries;
    host::IsolatedOutcome outcome;
    if (bounds) {
        tries = host::run_tries(request, *bounds, &interrupts, counter, search);
        // The last try is the outcome shown: the satisfied one, or the one
        // the tries stopped after.
        outcome = tries->tries.back().outcome;
        // The seed moves on with each try: starting from seed 5 and stopping after the third try,
        // the record shows seed 7, which together with the budget below reproduces the solve
        // shown.
        record.seed = tries->tries.back().seed;
        // The last try's budget: less than --fuel when the total ran low.
        if (outcome.before) record.fuel_budget = outcome.before->fuel_remaining;
    } else {
        outcome = host::run_isolated(request, &interrupts);
        // run_tries is handed the counter and does its own counting; a single run has to be
        // counted here, after its outcome is known.
        counter.count(outcome, request, search, &interrupts);
    }
    if (outcome.setup_failed) throw host::ModuleError(*outcome.error);
    // Reading the challenge counts in the solve's times, as it does in a
    // solver's that reads the file itself; once for all tries.
    record.read_seconds = read_seconds;
    // Reading for 0.5 s and solving for 2 s is reported as 2.5 s. With tries, the same 0.5 s goes
    // into the last try, which is the one shown, and once into the totals below, but not into the
    // earlier tries.
    outcome.wall_seconds += read_seconds;
    // An unmeasured CPU time stays absent; adding the read time alone would pass for a
    // measurement.
    if (outcome.cpu_seconds) *outcome.cpu_seconds += read_cpu_seconds;
    if (tries) {
        tries->wall_seconds += read_seconds;
        tries->cpu_seconds += read_cpu_seconds;
    }
    // The module's own failure reports, as it wrote them.
    if (!outcome.diagnostics.empty()) std::fputs(outcome.diagnostics.c_str(), stderr);

    if (options.json) {
        nlohmann::ordered_json out = host::outcome_json(record, outcome);
        if (tries) host::add_tries_json(out, *tries);
        std::printf("%s\n", out.dump(2).c_str());
    } else {
        // Dereferencing the bounds relies on the branch above: tries are set only when bounds are.
        std::string more = tries ? host::tries_comments(*tries, *bounds) : "";
        std::fputs(host::competition_output(challenge, record, outcome, more).c_str(), stdout);
    }
    // Comes before the solution file is written, so the result is already out if that write fails.
    host::flush_standard_output();

    // An interrupted solve leaves the solution file alone, even when it had made a report. A solve
    // that ended without any report only prints a note, and its exit status stays that of the
    // outcome.
    if (!options.solution_path.empty() && outcome.status != host::SolveStatus::Interrupted) {
        if (outcome.reports.empty())
            std::fprintf(stderr, "velk: nothing written to %s: the module made no report.\n",
                         host::escaped(options.solution_path).c_str());
        else
            host::write_output_file(options.solution_path,
                                    host::format_solution_text(outcome.reports.back()) + "\n");
    }
    return exit_status_of(outcome.status);
}

}  // namespace

// The parser keeps references to the option fields and fills them after this function has
// returned. The shared pointer captured by the returned action keeps them alive until the command
// runs.
Command add_solve_command(CLI::App &app) {
    auto options = std::make_shared<SolveOptions>();
    auto *command =
        app.add_subcommand("solve", "Solve one challenge with the module, in a child process");
    command->footer(kFooter);
    command
        ->add_option("FILE", options->file,
                     "Challenge file: DIMACS CNF (" + std::string(host::kInputForms) +
                         ") or JSON; - for stdin")
        ->type_name("");
    command->add_option("--challenge", options->challenge_flag, "The challenge file, as an option")
        ->type_name("FILE");
    command
        ->add_option("--seed", options->seed,
                     "Seed number i (i little-endian, as batch seed i) or 64 hex digits: of the "
                     "generated challenge, or replacing a DIMACS file's")
        ->type_name("SEED");
    command
        ->add_option("--track", options->track,
                     "Generate the challenge: num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK");
    // Binds the run options to the request directly, so run_solve finds them there and not in
    // fields of SolveOptions.
    add_run_options(*command, options->request);
    add_input_limit_option(*command, options->input_limit);
    // Bound as text because "unlimited" is allowed beside a number; try_bounds does the range
    // check that the parser does for --total-fuel.
    command
        ->add_option(
            "--tries", options->tries,
            "Restarts: solve with seeds s, s+1, ... until one is satisfied, at most N "
            "tries, or unlimited (bounded by --timeout, --cpu-limit or --total-fuel, which "
            "bound all tries together)")
        ->type_name("N|unlimited");
    command
        ->add_option("--total-fuel", options->total_fuel,
                     "With --tries: the fuel of all tries together (each try's budget is "
                     "--fuel or what is left)")
        ->type_name("N")
        ->check(whole_number(1, INT64_MAX));
    command->add_flag("--json", options->json, "Print the outcome as one JSON object");
    command
        ->add_option("--solution", options->solution_path,
                     "Write the last report to FILE in the Solution text form")
        ->type_name("FILE");
    return Command{command, [options] { return run_solve(*options); }};
}

}  // namespace velk::cli

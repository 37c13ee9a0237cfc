// velk solve: one challenge, solved in a child process, reported by the
// satisfiability-competition conventions or as JSON.
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "host/campaigns/generate.h"
#include "host/formats/challenge_file.h"
#include "host/formats/escaped_text.h"
#include "host/formats/hyperparameter_text.h"
#include "host/formats/output_file.h"
#include "host/formats/seed_text.h"
#include "host/formats/solution_text.h"
#include "host/formats/track_text.h"
#include "host/run/isolated_solve.h"
#include "host/run/module.h"
#include "host/run/solve_output.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
The challenge is a FILE (or --challenge FILE; "-" reads standard input):
DIMACS CNF, plain, gzip, bzip2 or xz, or the JSON form, recognised by content. Or
it is generated from --track (and --seed, default 32 zero bytes). A DIMACS
file's seed is --seed if given, else its "c seed <64 hex>" line, else zero.

Output: "c" lines with the metering figures, then "s SATISFIABLE" and "v"
lines when the last report satisfies every clause (checked by velk), else
"s UNKNOWN". The status is one of satisfied, unknown, error,
fuel_exhausted, signal, timeout, memory_limit and interrupted, and gives the
exit status (velk --help lists them all): 10 satisfied, 0 unknown, and a
non-zero status of its own for each failure. With no --fuel the module's own
initial budget (10000) applies.

Examples:
  velk solve uf20-01.cnf --fuel 100000000
  velk solve instance.cnf.xz --seed 0101010101010101010101010101010101010101010101010101010101010101
  velk solve --track num_variables=100,clause_ratio_permille=4000 --fuel 100000000 --solution sol.txt
  velk generate --track num_variables=50,clause_ratio_permille=4000 --format dimacs | velk solve - --fuel 100000000
  velk solve examples/small.json --json --timeout 10)";

struct SolveOptions {
    std::string file;
    std::string challenge_flag;
    std::optional<std::string> seed;
    std::optional<std::string> track;
    host::IsolatedSolveRequest request;
    uint64_t input_limit = host::kDefaultInputLimit;
    bool json = false;
    std::string solution_path;
};

std::optional<host::Seed> seed_option(const std::optional<std::string> &text) {
    if (!text) return std::nullopt;
    try {
        return host::parse_seed_hex(*text);
    } catch (const std::invalid_argument &error) {
        throw std::invalid_argument(std::string("--seed: ") + error.what() + ".");
    }
}

host::ChallengeValue build_challenge(const SolveOptions &options) {
    if (!options.file.empty() && !options.challenge_flag.empty())
        throw std::invalid_argument(
            "give the challenge file once: as FILE or as --challenge FILE, not both.");
    std::string file = options.file.empty() ? options.challenge_flag : options.file;
    std::optional<host::Seed> seed = seed_option(options.seed);
    if (!file.empty()) {
        if (options.track)
            throw std::invalid_argument(
                "give either a challenge file or --track to generate one, not both.");
        return host::load_challenge_file(file, seed, options.input_limit);
    }
    if (!options.track)
        throw std::invalid_argument(
            "no challenge given: name a FILE (or --challenge FILE), or --track TEXT [--seed HEX64] "
            "to generate one.");
    return host::generate_challenge(seed.value_or(host::Seed{}), host::parse_track(*options.track));
}

void run_solve(const SolveOptions &options) {
    if (options.request.hyperparameters)
        host::check_hyperparameter_text(*options.request.hyperparameters);
    host::ChallengeValue challenge = build_challenge(options);
    host::IsolatedOutcome outcome = host::run_isolated(challenge, options.request);
    if (outcome.setup_failed)
        throw host::CommandFailure(host::ExitStatus::ModuleError, *outcome.error);
    // The module's own failure reports, as it wrote them.
    if (!outcome.diagnostics.empty()) std::fputs(outcome.diagnostics.c_str(), stderr);

    if (options.json)
        std::printf("%s\n", host::outcome_json(outcome).dump(2).c_str());
    else
        std::fputs(host::competition_output(challenge, outcome).c_str(), stdout);
    std::fflush(stdout);

    if (!options.solution_path.empty()) {
        if (outcome.reports.empty())
            std::fprintf(stderr, "velk: nothing written to %s: the module made no report.\n",
                         host::escaped(options.solution_path).c_str());
        else
            host::write_file_atomically(options.solution_path,
                                        host::format_solution_text(outcome.reports.back()) + "\n");
    }
    command_exit_status = host::solve_exit_status(outcome);
}

}  // namespace

void add_solve_command(CLI::App &app) {
    auto options = std::make_shared<SolveOptions>();
    auto *command =
        app.add_subcommand("solve", "Solve one challenge with the module, in a child process");
    command->footer(kFooter);
    command
        ->add_option("FILE", options->file,
                     "Challenge file: DIMACS CNF (plain, .gz, .bz2, .xz) or JSON; - for stdin")
        ->type_name("");
    command->add_option("--challenge", options->challenge_flag, "The challenge file, as an option")
        ->type_name("FILE");
    command
        ->add_option(
            "--seed", options->seed,
            "Seed, 64 hex digits: of the generated challenge, or replacing a DIMACS file's")
        ->type_name("HEX64");
    command
        ->add_option("--track", options->track,
                     "Generate the challenge: num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK");
    add_run_options(*command, options->request);
    add_input_limit_option(*command, options->input_limit);
    command->add_flag("--json", options->json, "Print the outcome as one JSON object");
    command
        ->add_option("--solution", options->solution_path,
                     "Write the last report to FILE in the Solution text form")
        ->type_name("FILE");
    command->callback([options] { run_solve(*options); });
}

}  // namespace velk::cli

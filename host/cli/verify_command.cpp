// velk verify: does a solution satisfy a challenge, and if not, which clause fails.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "host/formats/challenge_file.h"
#include "host/formats/input_file.h"
#include "host/formats/solution_file.h"
#include "host/formats/verify.h"
#include "host/run/solve_status.h"
#include "options.h"

namespace velk::cli {

namespace {

// The exit statuses named here come from two places: 0 and 8 are returned by run_verify, while 1
// belongs to the errors thrown while the files are read.
constexpr char kFooter[] = R"(
CHALLENGE is any challenge file velk solve reads. SOLUTION is recognised by
content: the Solution text form (--solution of velk solve), "v" lines (the
output of velk solve, or of another solver), a MiniSat result file ("SAT",
then the literals ended by 0), or the JSON of velk solve --json (its last
report). Variables that "v" lines or a MiniSat result leave out are
unassigned. "v" lines are read as batch reads a solver's output: their
final 0 may be left out when they give every variable, and a status line
"s UNKNOWN" (or "s UNSATISFIABLE") claims no assignment, whatever follows.
Exit status 0 when every clause is satisfied, 8 when one is not, 1 when a
file cannot be read or is not of a form velk reads.

Examples:
  velk solve challenge.cnf --fuel 100000000 --solution sol.txt; velk verify challenge.cnf sol.txt
  velk solve challenge.cnf --fuel 100000000 > out.txt; velk verify challenge.cnf out.txt)";

struct VerifyOptions {
    std::string challenge_path;
    std::string solution_path;
    uint64_t input_limit = host::kDefaultInputLimit;
};

// The challenge is loaded first because the solution can only be read against its number of
// variables. Either file being unreadable ends the command by exception, before any verdict is
// printed.
ExitStatus run_verify(const VerifyOptions &options) {
    // No seed is passed, so the file's own is left as it is; verify has no --seed option, and the
    // check is of clauses against an assignment.
    host::ChallengeValue challenge =
        host::load_challenge_file(options.challenge_path, std::nullopt, options.input_limit);
    std::string solution_name = host::input_name(options.solution_path);
    host::Assignment assignment =
        host::parse_solution_file(host::read_input_file(options.solution_path, options.input_limit),
                                  solution_name, challenge.num_variables);
    host::Verdict verdict = host::verify_assignment(
        challenge, assignment, host::input_name(options.challenge_path), solution_name);
    // A failing clause decides both the wording here and the exit status below, so the two cannot
    // disagree.
    std::printf("%s %s\n",
                verdict.failing_clause ? "not verified:" : "verified:", verdict.message.c_str());
    // Unknown serves as exit value 0, the success of the help text, and does not mean that the
    // verdict is open.
    return verdict.failing_clause ? ExitStatus::NotVerified : ExitStatus::Unknown;
}

}  // namespace

// Both files are required, so the parser refuses a call that lacks one and run_verify need not
// test for empty paths. The captured pointer keeps the options alive until then.
Command add_verify_command(CLI::App &app) {
    auto options = std::make_shared<VerifyOptions>();
    auto *command = app.add_subcommand("verify", "Check a solution against a challenge");
    command->footer(kFooter);
    command->add_option("CHALLENGE", options->challenge_path, "Challenge file")
        ->type_name("FILE")
        ->required();
    command->add_option("SOLUTION", options->solution_path, "Solution file")
        ->type_name("FILE")
        ->required();
    // One limit is registered, and run_verify applies it to the challenge and the solution
    // separately.
    add_input_limit_option(*command, options->input_limit);
    return Command{command, [options] { return run_verify(*options); }};
}

}  // namespace velk::cli

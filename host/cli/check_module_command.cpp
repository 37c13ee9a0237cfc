// velk check-module: a module checked against the boundary's contract,
// each check one line, before anyone else loads it.
#include <algorithm>
#include <memory>
#include <string>

#include "commands.h"
#include "host/campaigns/batch.h"
#include "host/campaigns/module_check.h"
#include "host/formats/output_file.h"
#include "host/formats/size_text.h"
#include "host/run/memory_limit.h"
#include "host/run/solve_defaults.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Checks, each one line (pass, fail or skip, and why):
  exports                entry_point and help are exported functions and the five
                         metering globals exported 8-byte variables (from the ELF
                         dynamic symbol table, without calling anything)
  help                   help returns and prints something
  calls return           every call of the built-in challenges returns within
                         --timeout and --memory-limit
  error objects          a returned error object gives a UTF-8 message of at
                         most 4096 bytes
  reports                every report holds one value, 0 or 1, per variable
  deterministic          each challenge solved twice, in fresh processes: the same
                         reports, fuel, signature and memory figures
  memory released        what a call takes through the allocation entry points it
                         releases, and __curr_memory_usage ends where it began
  standard output        no call writes on standard output
  hyperparameter text    the text's buffer is released through the entry points
  threads and processes  no thread and no process the module starts outlives a call
  metering               the module charges fuel on every call, and no call
                         returns with its fuel below zero; a module that charges
                         none is unmetered, and the fuel checks are skipped
  fuel exhaustion        with the budget set to the fuel a call used less one, the
                         process ends with status 87 after exactly one signature line

The built-in challenges are three generated tracks (20, 100 and 1000
variables) and three edge cases (a clause and its negation, no clause,
repeated literals and a tautology). Every call runs in a child process of
its own, so whatever the module does (crash, hang, fork, exhaust memory)
ends only that process and fails a check. The first call runs alone: when
it does not return, no other is made. Exit status 0 when no check fails,
8 when one does.

Examples:
  velk check-module build/bin/sat_maximize.so
  velk check-module my_module.so --json)";

// Calls at once unless told: a hostile module may take its whole memory
// limit in each.
constexpr unsigned kDefaultJobs = 4;

// CLI11 writes the parsed words straight into these fields, and run_check_module_command fills in
// the rest of the request afterwards. The timeout and the memory limit keep the defaults the
// request is built with when their options are not given.
struct CheckModuleOptions {
    std::string module_path;
    bool json = false;
    host::ModuleCheckRequest request;
    // Empty when --jobs is not given, so that the default can depend on the machine the command
    // runs on.
    std::optional<unsigned> jobs;
};

// Takes the options by plain reference because it completes the request in place: the path, the
// copy and the number of jobs are set here, whatever the request held before.
ExitStatus run_check_module_command(CheckModuleOptions &options) {
    // A module that cannot be read at all is bad input, said at once.
    host::ModuleIdentity module = host::identify_module(options.module_path);
    // check_module is handed this guard's address, so the guard has to live until that call has
    // returned.
    host::InterruptGuard interrupts;
    options.request.module_path = options.module_path;
    options.request.module_copy = module.copy;
    // Without --jobs, a machine with 2 processors gives min(4, 2) = 2 calls at once and one with
    // 16 gives 4. A number given by the user is taken as it is, even above the processors
    // available.
    options.request.jobs =
        options.jobs.value_or(std::min(kDefaultJobs, host::available_processors()));
    host::ModuleCheck check = host::check_module(options.request, &interrupts);
    // Tested before anything is printed: an interrupted check has no verdict to show. The notice
    // goes to standard error, so a reader of --json finds nothing on standard output rather than
    // half an answer.
    if (check.interrupted) {
        std::fputs("velk check-module: interrupted; no check was made.\n", stderr);
        return ExitStatus::Interrupted;
    }
    // The JSON text gets its closing newline here, while the plain text is written as it comes.
    // Writing precedes the verdict, so an exception thrown by the write ends the command with
    // failure_of's status instead.
    host::write_standard_output(options.json ? host::module_check_json(check).dump() + "\n"
                                             : host::module_check_text(check));
    // Unknown is the status for "done" here, not a doubt about the module. One failed check is
    // enough for NotVerified.
    return check.passed() ? ExitStatus::Unknown : ExitStatus::NotVerified;
}

}  // namespace

// The option bindings refer to fields of the shared options, and the returned function holds a
// share of them, so they outlive this function and are still there when the command line is parsed
// and the command runs.
Command add_check_module_command(CLI::App &app) {
    auto options = std::make_shared<CheckModuleOptions>();
    auto *command = app.add_subcommand(
        "check-module", "Check a module against the boundary's contract, one line per check");
    command->footer(kFooter);
    command->add_option("module", options->module_path, "The module file to check")
        ->type_name("MODULE")
        ->required();
    command->add_flag("--json", options->json, "One JSON object instead of the lines");
    command
        ->add_option("--timeout", options->request.timeout_seconds,
                     "Kill a call (or the help) after SECONDS of wall time")
        ->type_name("SECONDS")
        ->check(positive_seconds())
        ->capture_default_str();
    command
        ->add_option_function<std::string>(
            "--memory-limit",
            [options](const std::string &text) {
                // A ValidationError is what CLI11 reports as a bad command line. An
                // invalid_argument left to pass would be a plain std::exception, which failure_of
                // counts as an internal error.
                try {
                    options->request.memory_limit = host::parse_memory_limit(text);
                } catch (const std::invalid_argument &error) {
                    throw CLI::ValidationError("--memory-limit", error.what());
                }
            },
            "Memory a call may hold at once, bounded as solve's --memory-limit (default " +
                host::size_text(options->request.memory_limit) + ")")
        ->type_name("SIZE");
    // The range starts at 1, so a request for no calls at all is refused while parsing. The
    // default in the help text is written by hand and has to follow kDefaultJobs.
    command
        ->add_option("--jobs", options->jobs,
                     "Calls running at once (default: 4, or the processors available if fewer)")
        ->type_name("N")
        ->check(whole_number(1, 4096));
    return Command{command, [options] { return run_check_module_command(*options); }};
}

}  // namespace velk::cli

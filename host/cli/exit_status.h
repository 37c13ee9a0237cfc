// The process exit statuses of velk: one table for every command, printed
// by --help and kept in the user guide (docs/guide.md).
#pragma once

#include <string>
#include <string_view>

#include "host/run/solve_status.h"

namespace velk::cli {

// 10 and 0 are the satisfiability competition's; 20 (unsatisfiable) never
// occurs, since a local search proves nothing unsatisfiable.
enum class ExitStatus : int {
    Satisfied = 10,  // solve: the last report satisfies every clause
    Unknown = 0,     // the command did its work (solve: ended without an answer)
    // bad input or arguments: nothing was solved; reproduce: a line lacks
    // what its re-run needs here, or none can be re-run
    BadInput = 1,
    OutputFailed = 2,   // an output could not be written, or a process not started
    ModuleError = 3,    // the module could not be loaded or returned an error
    FuelExhausted = 4,  // the fuel budget ran out
    Timeout = 5,        // --timeout or --cpu-limit ran out
    Signal = 6,         // the solve process was killed by a signal (a crash)
    MemoryLimit = 7,    // the solve (or velk) reached its memory limit
    // verify: the solution does not satisfy the challenge; bench: the modules
    // disagree; check-module: a check failed; reproduce: a line's re-run
    // differs from it
    NotVerified = 8,
    InternalError = 70,  // a fault of velk itself (the sysexits.h EX_SOFTWARE)
    // A signal N that ends a process (SIGINT, SIGTERM, SIGHUP, SIGPIPE, ...):
    // velk stopped and printed what it had. The process exits with 128 + N
    // (main, interrupted_status); 130 is SIGINT's.
    Interrupted = 130,
};

// Every exit status, in the order the help's table lists them.
inline constexpr ExitStatus kExitStatuses[] = {
    ExitStatus::Satisfied,    ExitStatus::Unknown,       ExitStatus::BadInput,
    ExitStatus::OutputFailed, ExitStatus::ModuleError,   ExitStatus::FuelExhausted,
    ExitStatus::Timeout,      ExitStatus::Signal,        ExitStatus::MemoryLimit,
    ExitStatus::NotVerified,  ExitStatus::InternalError, ExitStatus::Interrupted,
};

// The exit status of a solve that ended with `status`.
ExitStatus exit_status_of(host::SolveStatus status);

// What `status` means, as the help's table says it (a line break before
// each further line); empty for a value that is no ExitStatus.
std::string_view exit_status_meaning(ExitStatus status);

// The exit-status table as help text: each status of kExitStatuses and
// its meaning, further lines indented under the first.
std::string exit_status_help();

}  // namespace velk::cli

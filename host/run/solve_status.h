// How a solve can end, and the process exit status velk gives each ending:
// one table for every command, printed by --help and kept in the README.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velk::host {

enum class SolveStatus {
    Satisfied,      // the last report satisfies every clause, as the host checked
    Unknown,        // entry_point returned without such a report
    Error,          // entry_point returned an error, or the child failed otherwise
    FuelExhausted,  // the module ended the process with status 87 and its signature
    Signal,         // the child was killed by a signal
    Timeout,        // the child ran past its time limit and was killed
    MemoryLimit,    // the child asked for more memory than its limit allows
    Interrupted,    // SIGINT or SIGTERM reached velk, which ended the child
};

// Every status, in the order summaries list them.
inline constexpr SolveStatus kSolveStatuses[] = {
    SolveStatus::Satisfied,   SolveStatus::Unknown,    SolveStatus::FuelExhausted,
    SolveStatus::Error,       SolveStatus::Signal,     SolveStatus::Timeout,
    SolveStatus::MemoryLimit, SolveStatus::Interrupted};

// "satisfied", "unknown", "error", "fuel_exhausted", "signal", "timeout",
// "memory_limit", "interrupted".
std::string_view status_name(SolveStatus status);

// The process exit statuses of velk. 10 and 0 are the satisfiability
// competition's; 20 (unsatisfiable) never occurs, since a local search
// proves nothing unsatisfiable.
enum class ExitStatus : int {
    Satisfied = 10,     // solve: the last report satisfies every clause
    Unknown = 0,        // the command did its work (solve: ended without an answer)
    BadInput = 1,       // bad input or arguments: nothing was solved
    OutputFailed = 2,   // an output could not be written, or a process not started
    ModuleError = 3,    // the module could not be loaded or returned an error
    FuelExhausted = 4,  // the fuel budget ran out
    Timeout = 5,        // --timeout ran out
    Signal = 6,         // the solve process was killed by a signal (a crash)
    MemoryLimit = 7,    // the solve (or velk) reached its memory limit
    NotVerified =
        8,  // verify: the solution does not satisfy the challenge; bench: the modules disagree
    Interrupted = 130,  // SIGINT or SIGTERM: velk stopped and printed what it had
};

// The exit status of a solve that ended with `status`.
ExitStatus exit_status_of(SolveStatus status);

// The exit-status table as help text, one status a line.
std::string exit_status_help();

// A failure that ends a command with its own exit status (std::exception's
// message is the one line velk prints).
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(ExitStatus status, const std::string &message)
        : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

private:
    ExitStatus status_;
};

}  // namespace velk::host

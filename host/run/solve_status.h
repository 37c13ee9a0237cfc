// How a solve can end (host/cli/exit_status.h gives each ending its exit
// status).
#pragma once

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
    // External solvers' runs only (host/external/):
    Unsatisfiable,  // the solver claimed unsatisfiability, which velk cannot check
    Wrong,          // the solver's answer is false: a model that fails a clause, or a claim
                    // that contradicts itself
};

// Every status, in the order summaries list them.
inline constexpr SolveStatus kSolveStatuses[] = {
    SolveStatus::Satisfied,   SolveStatus::Unknown,     SolveStatus::FuelExhausted,
    SolveStatus::Error,       SolveStatus::Signal,      SolveStatus::Timeout,
    SolveStatus::MemoryLimit, SolveStatus::Interrupted, SolveStatus::Unsatisfiable,
    SolveStatus::Wrong};

// "satisfied", "unknown", "error", "fuel_exhausted", "signal", "timeout",
// "memory_limit", "interrupted", "unsatisfiable", "wrong".
std::string_view status_name(SolveStatus status);

}  // namespace velk::host

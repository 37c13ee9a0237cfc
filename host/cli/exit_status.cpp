#include "exit_status.h"

namespace velk::cli {

using host::SolveStatus;

ExitStatus exit_status_of(SolveStatus status) {
    switch (status) {
        case SolveStatus::Satisfied:
            return ExitStatus::Satisfied;
        case SolveStatus::Unknown:
            return ExitStatus::Unknown;
        case SolveStatus::Error:
            return ExitStatus::ModuleError;
        case SolveStatus::FuelExhausted:
            return ExitStatus::FuelExhausted;
        case SolveStatus::Signal:
            return ExitStatus::Signal;
        case SolveStatus::Timeout:
            return ExitStatus::Timeout;
        case SolveStatus::MemoryLimit:
            return ExitStatus::MemoryLimit;
        case SolveStatus::Interrupted:
            return ExitStatus::Interrupted;
        // Only a batch of an external solver ends so, and a batch exits 0
        // whatever each run ended with.
        case SolveStatus::Unsatisfiable:
            return ExitStatus::Unknown;
        case SolveStatus::Wrong:
            return ExitStatus::NotVerified;
    }
    return ExitStatus::ModuleError;
}

std::string exit_status_help() {
    return "Exit status:\n"
           "  10   satisfied: the last report satisfies every clause (solve)\n"
           "   0   done; for solve: the search ended without an answer (unknown)\n"
           "   1   bad input or arguments: nothing was solved\n"
           "   2   an output could not be written, or a solve process not started\n"
           "   3   module error: the module could not be loaded or returned an error\n"
           "   4   fuel exhausted: the budget ran out\n"
           "   5   timeout: --timeout ran out\n"
           "   6   signal: the solve process was killed by a signal\n"
           "   7   memory limit: the solve (or velk) ran out of the memory allowed\n"
           "   8   not verified: the solution does not satisfy the challenge (verify), or\n"
           "       the two modules disagree on a report or memory figure (bench)\n"
           "  70   internal error: a fault of velk itself, not of the input or the module\n"
           "       (velk says so and how to report it)\n"
           " 130   interrupted: SIGINT or SIGTERM; velk printed what it had\n";
}

}  // namespace velk::cli

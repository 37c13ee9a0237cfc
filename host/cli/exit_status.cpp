/*
 * Translates how a solve ended into velk's exit status and words the table of statuses for the
 * help. The meanings carry their own line breaks but no indentation; exit_status_help adds that
 * when it sets them beside the numbers. It walks kExitStatuses, so a new status needs an entry
 * there as well as a case in exit_status_meaning to be listed with its text.
 */
#include "exit_status.h"

namespace velk::cli {

using host::SolveStatus;

// Several endings may share a status: an error the module returned gives the same one as a module
// that could not be loaded.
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
    // Reached only by a value that is none of the cases above, such as a number cast to the enum.
    return ExitStatus::ModuleError;
}

// The views point at string literals, which last as long as the program, so a caller may keep
// them.
std::string_view exit_status_meaning(ExitStatus status) {
    // No default: the compiler names an ExitStatus left out.
    switch (status) {
        case ExitStatus::Satisfied:
            return "satisfied: the last report satisfies every clause (solve)";
        case ExitStatus::Unknown:
            return "done; for solve: the search ended without an answer (unknown)";
        case ExitStatus::BadInput:
            return "bad input or arguments: nothing was solved; for reproduce: a line lacks\n"
                   "what its re-run needs here (its instance, its module's build), or no line\n"
                   "can be re-run";
        case ExitStatus::OutputFailed:
            return "an output could not be written, or a solve process not started";
        case ExitStatus::ModuleError:
            return "module error: the module could not be loaded or returned an error";
        case ExitStatus::FuelExhausted:
            return "fuel exhausted: the budget ran out";
        case ExitStatus::Timeout:
            return "timeout: --timeout or --cpu-limit ran out";
        case ExitStatus::Signal:
            return "signal: the solve process was killed by a signal";
        case ExitStatus::MemoryLimit:
            return "memory limit: the solve (or velk) ran out of the memory allowed";
        case ExitStatus::NotVerified:
            return "not verified: the solution does not satisfy the challenge (verify),\n"
                   "the two modules disagree on a report or memory figure (bench), a\n"
                   "check of the module failed (check-module), or a line's re-run differs\n"
                   "from it (reproduce)";
        case ExitStatus::InternalError:
            return "internal error: a fault of velk itself, not of the input or the module\n"
                   "(velk says so and how to report it)";
        case ExitStatus::Interrupted:
            return "interrupted by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP, 141 SIGPIPE\n"
                   "and any other that ends a process): velk ended its runs and printed what\n"
                   "it had";
    }
    // For a value outside the enum: the caller gets an empty text instead of undefined behaviour.
    return "";
}

std::string exit_status_help() {
    std::string help = "Exit status:\n";
    // The order of kExitStatuses is the order of the lines in the help.
    for (ExitStatus status : kExitStatuses) {
        // A signal's status is 128 + N (main, interrupted_status).
        std::string number = status == ExitStatus::Interrupted
                                 ? std::string("128+N")
                                 : std::to_string(static_cast<int>(status));
        std::string meaning(exit_status_meaning(status));
        // Indents continuation lines by seven columns, four for the number and three for the gap.
        // Each round moves on by 8, the newline and the seven spaces just put in; without that
        // step the search would find the same newline for ever.
        for (size_t at = 0; (at = meaning.find('\n', at)) != std::string::npos; at += 8)
            meaning.insert(at + 1, "       ");
        // Sets short numbers flush right in four columns: "8" gets three spaces before it. The
        // size test keeps the unsigned subtraction from wrapping round for a longer text such as
        // "128+N".
        std::string pad(number.size() < 4 ? 4 - number.size() : 0, ' ');
        help += pad + number + (number.size() < 5 ? "   " : " ") + meaning + "\n";
    }
    return help;
}

}  // namespace velk::cli

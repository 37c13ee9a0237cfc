/*
 * Gives each solve ending the fixed text that stands for it in output.
 */
#include "host/run/solve_status.h"

namespace velk::host {

std::string_view status_name(SolveStatus status) {
    // Without a default label, a compiler can warn when a new status has no case here.
    switch (status) {
        case SolveStatus::Satisfied:
            return "satisfied";
        case SolveStatus::Unknown:
            return "unknown";
        case SolveStatus::Error:
            return "error";
        case SolveStatus::FuelExhausted:
            return "fuel_exhausted";
        case SolveStatus::Signal:
            return "signal";
        case SolveStatus::Timeout:
            return "timeout";
        case SolveStatus::MemoryLimit:
            return "memory_limit";
        case SolveStatus::Interrupted:
            return "interrupted";
        case SolveStatus::Unsatisfiable:
            return "unsatisfiable";
        case SolveStatus::Wrong:
            return "wrong";
    }
    // Reached only by a value outside the enumerators, which then reads the same as Unknown.
    return "unknown";
}

}  // namespace velk::host

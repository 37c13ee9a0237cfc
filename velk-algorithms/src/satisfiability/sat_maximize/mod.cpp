#include "mod.h"

#include <cstdio>

#include "report.h"

namespace velk_algorithms::satisfiability::sat_maximize {

VelkErrorHandle solve_challenge(const VelkChallenge *challenge, SaveSolution save_solution,
                                const HyperparameterMap *) {
    uint64_t num_variables = challenge->num_variables;
    // The host holds the all-false assignment before any other work.
    report(save_solution, velk::List<uint8_t>::zeroed(num_variables));
    return 0;
}

void help() {
    static const char kText[] = "No help information available.\n";
    if (std::fwrite(kText, 1, sizeof kText - 1, stdout) != sizeof kText - 1 ||
        std::fflush(stdout) != 0)
        velk::raise_failure("failed to write the help text to standard output");
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

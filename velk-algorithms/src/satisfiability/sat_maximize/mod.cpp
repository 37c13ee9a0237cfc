#include "mod.h"

#include <cstdio>
#include <utility>

#include "challenges/satisfiability/challenge.h"
#include "report.h"
#include "search.h"
#include "search_parameters.h"
#include "search_state.h"
#include "simplify.h"

namespace velk_algorithms::satisfiability::sat_maximize {

using velk_challenges::satisfiability::Challenge;

VelkErrorHandle solve_challenge(const VelkChallenge *record, SaveSolution save_solution,
                                const HyperparameterMap *) {
    const Challenge &challenge = Challenge::from_boundary(record);
    uint64_t num_variables = challenge.num_variables;
    // The host holds the all-false assignment before any other work.
    report(save_solution, velk::List<uint8_t>::zeroed(num_variables));

    FastRng rng = seed_solver_rng(challenge.seed);
    // Held until the solve ends: the fixed values, the scratch list.
    Simplification simplified = simplify_clauses(challenge.clauses, num_variables);
    if (simplified.contradiction) return 0;

    SearchState state = build_search_state(std::move(simplified.working_clauses), num_variables,
                                           simplified.fixed_true, simplified.fixed_false, rng);
    // The budget counts the challenge's clauses, not the working ones.
    SearchParameters parameters = search_parameters(challenge.clauses.size(), num_variables);
    run_search(state, parameters, save_solution);
    return 0;
}

void help() {
    static const char kText[] = "No help information available.\n";
    if (std::fwrite(kText, 1, sizeof kText - 1, stdout) != sizeof kText - 1 ||
        std::fflush(stdout) != 0)
        velk::raise_failure("failed to write the help text to standard output");
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

// sat_maximize: a WalkSAT local search for one 3-SAT challenge.
#pragma once

#include <velk/boundary.h>

#include "report.h"
#include "support/json/json_value.h"

namespace velk_algorithms::satisfiability::sat_maximize {

// The hyperparameter text, read; keys in ascending byte order.
using HyperparameterMap = velk::json::Object;

// Solves one challenge, reporting assignments through `save_solution`: at once
// the all-false assignment, and later one that satisfies every clause, if the
// search finds it within its flip budget. `hyperparameters` (null when the
// host gave no text) is not read. Always returns success; a malformed
// challenge raises an internal failure after the first report.
VelkErrorHandle solve_challenge(const VelkChallenge *challenge, SaveSolution save_solution,
                                const HyperparameterMap *hyperparameters);

// Prints the algorithm's help text on standard output; raises an internal
// failure when the write fails.
void help();

}  // namespace velk_algorithms::satisfiability::sat_maximize

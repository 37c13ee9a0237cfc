// DIMACS CNF output of a challenge.
#pragma once

#include <ostream>

#include "host/formats/challenge_value.h"

namespace velk::host {

// Writes `challenge` as DIMACS CNF: a "c seed <64 lowercase hex digits>"
// comment, the "p cnf <num_variables> <num_clauses>" header, then one clause
// per line, its literals separated by spaces and ended by " 0".
void write_dimacs(std::ostream &out, const ChallengeValue &challenge);

}  // namespace velk::host

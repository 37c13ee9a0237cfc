// What velk knows of sat_maximize, the solver this project builds, and of
// nothing else: its flip budget, the allocation that ends its set-up, and
// the least size of its tables. The one place in the host that names the
// solver's code.
//
// How velk tells that a module is sat_maximize: the module file's ELF
// symbol table (not its exports, which every module shares) defines the
// solver's entry, velk_algorithms::satisfiability::sat_maximize::
// solve_challenge. Every build of it does, metered or not, of this commit
// or another; another solver does not. A stripped build is not recognised,
// and is then run as any module is, without these figures.
#pragma once

#include <string>

#include "host/run/known_solver.h"

namespace velk::host {

bool is_sat_maximize(const std::string &module_path);

const KnownSolver &sat_maximize();

}  // namespace velk::host

// Which of the solvers velk knows (known_solver.h) a module file is a build
// of.
#pragma once

#include <string>

#include "host/run/known_solver.h"

namespace velk::host {

// The solver that the module file at `path` is a build of, or nullptr when
// velk knows nothing of it (then no figure of this kind applies).
const KnownSolver *known_solver(const std::string &module_path);

}  // namespace velk::host

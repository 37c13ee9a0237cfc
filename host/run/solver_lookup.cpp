/*
 * Recognises a module's solver from its path; null means none is known.
 */
#include "host/run/solver_lookup.h"

#include "host/run/sat_maximize.h"

namespace velk::host {

const KnownSolver *known_solver(const std::string &module_path) {
    if (is_sat_maximize(module_path)) return &sat_maximize();
    return nullptr;
}

}  // namespace velk::host

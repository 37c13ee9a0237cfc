// Handing one assignment to the host.
#pragma once

#include <cstdint>

#include <velk/boundary.h>

#include "support/list.h"

namespace velk_algorithms::satisfiability::sat_maximize {

// The callback pair through which every report reaches the host.
struct SaveSolution {
    void *state;
    const VelkSaveSolutionTable *table;
};

// Reports `variables` (one 0/1 byte per variable) through the callback's
// shared-access entry, releases any error it returns (a failed save changes
// nothing for the solver), then releases the storage of `variables`.
void report(SaveSolution save_solution, velk::List<uint8_t> variables);

// Releases an error object that a host handed back.
void release_host_error(VelkErrorHandle error);

}  // namespace velk_algorithms::satisfiability::sat_maximize

#include "report.h"

#include <utility>

namespace velk_algorithms::satisfiability::sat_maximize {

void release_host_error(VelkErrorHandle error) {
    VelkError *object = reinterpret_cast<VelkError *>(error);
    object->table->release(object);
}

void report(SaveSolution save_solution, velk::List<uint8_t> variables) {
    // The Solution record is the list's own triple, so no copy is made.
    VelkSolution solution{variables.capacity(), variables.data(), variables.size()};
    VelkErrorHandle error = save_solution.table->call_shared(save_solution.state, &solution);
    if (error != 0) release_host_error(error);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

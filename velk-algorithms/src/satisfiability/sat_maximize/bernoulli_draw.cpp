#include "bernoulli_draw.h"

#include <cstdio>

#include "support/failure.h"

namespace velk_algorithms::satisfiability::sat_maximize {

void raise_invalid_probability(double probability) {
    // Formatted on the stack: a failing solve obtains no further storage.
    char message[96];
    std::snprintf(message, sizeof message, "invalid probability %.17g for a Bernoulli draw",
                  probability);
    velk::raise_failure(message);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize

// Checking an assignment against a challenge, clause by clause.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/formats/challenge_value.h"
#include "host/formats/solution_file.h"

namespace velk::host {

struct Verdict {
    // Index (from 0) of the first clause no literal of which is true, if any.
    std::optional<uint64_t> failing_clause;
    // One sentence for the user: which clause fails and its literals, or
    // that every clause is satisfied.
    std::string message;
};

// A literal is true when its variable is assigned the value its sign asks
// for; unassigned variables make no literal true. Throws
// std::invalid_argument when the assignment names more variables than the
// challenge has, or (a full Solution) fewer.
Verdict verify_assignment(const ChallengeValue &challenge, const Assignment &assignment,
                          const std::string &challenge_name, const std::string &solution_name);

}  // namespace velk::host

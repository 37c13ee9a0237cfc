// The JSON form of a challenge:
//   {"seed": "<64 hex digits>", "num_variables": N, "clauses": [[1, -2, 3], ...]}
#pragma once

#include <string>
#include <string_view>

#include "host/formats/challenge_value.h"

namespace velk::host {

// Parses the JSON form; `source` names the input in errors. Throws
// std::invalid_argument with one sentence naming the input and the problem.
ChallengeValue parse_challenge_json(std::string_view text, const std::string &source);

// The JSON form, one clause per line.
std::string challenge_json(const ChallengeValue &challenge);

}  // namespace velk::host
